// DrawMenu: a menu bar moving over item texts already written on the canvas,
// in one or two columns. The left column's items are numbered 1..L, the right
// column's L+1..L+R; item k of a column stands on canvas row k + 1.
#pragma once

#include "DrawWindow/DrawCanvas.h"

#include <optional>
#include <string>
#include <vector>

class DrawMenu {
public:
    explicit DrawMenu(DrawCanvas& canvas) : canvas_(canvas) {}

    // Starts a menu over left + right items; the key string's character at
    // position p (1-based) chooses item p. The bar goes on item 1. False,
    // and the menu stays inactive, when there is no item.
    bool Enable(long left, long right, const std::string& keys);
    // Moves the bar to item n of column c (1 left, 2 right), wrapping round
    // the columns' ends. False when the menu is not active or has no item.
    bool Select(long column, long item);
    // Removes the bar and forgets the menu.
    void Clear();

    // Arrow keys, Tab and Shift+Tab move the bar; true when the key was the
    // menu's. Virtual key codes (KeyAdapter.h).
    bool KeyDown(int virtualKey, bool shift);
    // A typed character: a letter or digit of the key string, carriage return
    // or Esc finishes the menu; the selection to report, else nothing.
    std::optional<long> KeyPress(char character, bool uppercaseInput);
    // The item under a canvas cell (0 for none), for a mouse choice.
    long ItemAt(int col, int row) const;

    // The selection a finished menu reports: below 0 or beyond the items is 0.
    long Finish(long selection) const;

    bool Active() const { return active_; }
    long Column() const { return column_; }
    long Item() const { return item_; }
    long Number() const { return number_; }
    long Left() const { return left_; }
    long Right() const { return right_; }

    struct Place {
        int col = 0;
        int row = 0;
        int width = 0;
    };
    // The geometry of item number n (1-based over both columns).
    const Place& ItemPlace(long number) const { return places_[size_t(number - 1)]; }

    // The canvas rows the bar last changed, for the window to repaint.
    std::vector<int> TakeChangedRows();

private:
    long Count(long column) const { return column == 1 ? left_ : right_; }
    void SetupItems();
    void ToggleBar(long number);

    DrawCanvas& canvas_;
    bool active_ = false;
    long left_ = 0;
    long right_ = 0;
    long column_ = 0;
    long item_ = 0;
    long number_ = 0;
    std::string keys_;
    std::vector<Place> places_;
    std::vector<int> changedRows_;
};
