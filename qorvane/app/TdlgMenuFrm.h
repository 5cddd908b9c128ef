// The @MENU dialog: the operator picks one item of a script's list. The
// items fill up to four columns of 30 from the left, each shown as
// "<number>. <text>"; typing into the search edit selects the first item
// whose text starts with what was typed, the arrow keys move through the
// columns, and an optional time limit (restarted by every click, typed key
// and OK) cancels the menu when it runs out. The dialog answers once per
// request: OK with a selection, Cancel, Escape, the time limit or the window
// closed.
#pragma once

#include "app/PendingAnswer.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

class TdlgMenuFrm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kColumns = 4;
    static constexpr int kRowsPerColumn = 30;
    static constexpr int kMaxItems = kColumns * kRowsPerColumn;

    // How the dialog ended.
    enum class Result { OK, Cancel, Abort };

    explicit TdlgMenuFrm(QWidget* owner = nullptr);

    // Empties the columns, the search text and the selection.
    void Clear();
    // False when the menu is full (the item is not taken).
    bool AddItem(const std::string& text);
    // AddItem for each text in order; false at the first that is not taken.
    bool Fill(const std::vector<std::string>& texts);
    // Selects row `row` of column `column` (0-based) and shows its text in
    // the search edit; false, with nothing changed, when there is no such item.
    bool SelectItem(int column, int row);
    // The selected item's text, and the selection number set from it
    // (column * 30 + row + 1); empty with the number 0 when none.
    std::string GetSelection();
    // Selects the first item whose text starts with `typed` (any case).
    bool FindItem(const std::string& typed);
    void ClearSelections();

    // Sets the time limit in seconds (0 or less: none) and the title.
    void SetTimeLimit(int32_t seconds) { timeLimit_ = remaining_ = seconds; }
    void SetTitle(const std::string& title);

    // Lays the dialog out for its items and shows it above all windows; an
    // empty menu is cancelled at once instead.
    void Present();
    // The script no longer waits: the dialog goes away without answering.
    void Withdraw();

    // The answer: the selection number, 0 unless the dialog ended with OK.
    std::function<void(Result result, int32_t selection)> OnDone;

    int32_t Selection() const { return selection_; }
    int32_t ItemCount() const { return itemCount_; }
    int32_t Remaining() const { return remaining_; }

    // The controls' handlers.
    void listClick(QListWidget* column);
    void listDblClick(QListWidget* column);
    void btnOkClick();
    void btnCancelClick();
    // A character typed into the search edit; true when it was taken as a
    // search (and so swallowed).
    bool lbeSearchKeyPress(char typed);
    void tmrInactiveTick();
    // Escape and the arrow keys; true when the key was handled (swallowed).
    bool KeyDownHandler(int key);

    std::array<QListWidget*, kColumns> lstOptions{};
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QLineEdit* lbeSearch;
    QLabel* lbeSearchLabel;
    QLabel* staAtMenu;
    QTimer* tmrInactive;

public slots:
    // Escape on the dialog itself: as Cancel.
    void reject() override { btnCancelClick(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The items of the columns that hold any, from the left.
    int UsedColumns() const;
    int RowCount(int column) const;
    // The text of an item: what follows the first blank of its label.
    std::string ItemText(int column, int row) const;
    void ShowInSearch(const std::string& text);
    void MoveSelection(int key);
    void Finish(Result result);
    void RestartTime() { remaining_ = timeLimit_; }
    void ShowRemaining();

    int32_t selection_ = 0;
    int32_t itemCount_ = 0;
    int32_t timeLimit_ = 0;
    int32_t remaining_ = 0;
    PendingAnswer pending_;
};
