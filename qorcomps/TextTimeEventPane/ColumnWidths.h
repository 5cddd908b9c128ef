// Column widths that keep their proportions over repeated resizing: the
// exact widths are kept as doubles while the grid shows whole pixels, and a
// column the operator has dragged takes its dragged width as the new exact
// width before the next resize scales it. A column is shown no narrower than
// its minimum (its title's width), unless the operator drags it narrower.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

class ColumnWidths {
public:
    // Each column's fraction of the client width.
    explicit ColumnWidths(std::vector<double> fractions);

    // Every exact width becomes its fraction of the client width.
    void Reset(int clientWidth);
    // False until Reset has seen a client width above 0.
    bool HasClientWidth() const { return lastClientWidth_ > 0; }
    // The factor a resize to the new client width scales the columns by;
    // remembers the new width.
    double NewClientWidth(int clientWidth);

    // The exact width of a column the grid shows `shown` pixels wide: when
    // that is more than a pixel off the width it was given, the operator
    // dragged the column, and the shown width becomes the exact one (and its
    // minimum, when narrower).
    double Get(int col, int shown);
    void Set(int col, double width) { exact_[size_t(col)] = width; }
    void SetMinimum(int col, int pixels) { minimum_[size_t(col)] = pixels; }

    // The pixel width the grid shows: the exact width without its fraction,
    // at least the minimum.
    int Pixels(int col) const { return std::max(int(exact_[size_t(col)]), minimum_[size_t(col)]); }
    int Count() const { return int(exact_.size()); }

private:
    std::vector<double> fractions_;
    std::vector<double> exact_;
    std::vector<int> minimum_;
    int lastClientWidth_ = 0;
};
