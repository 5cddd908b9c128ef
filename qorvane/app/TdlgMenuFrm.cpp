/*
 * Runs a menu held in up to four list widgets that act as one list. Clear, AddItem and
 * SetTimeLimit prepare a request, Present arms the answer and shows the dialog, and Finish ends it
 * for OK, Cancel, the time limit and closing alike. The lists themselves hold the current choice;
 * selection_ is only worked out from them by GetSelection, which btnOkClick calls before it
 * finishes. Clicks, arrow keys and typed text each leave one item selected across the columns and
 * its text in the search edit.
 */
#include "app/TdlgMenuFrm.h"

#include "app/DialogPlacement.h"
#include "app/TdlgCustomMsg.h"
#include "Latin1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cctype>

namespace {

constexpr int kMargin = 15;
constexpr int kColumnLeft[TdlgMenuFrm::kColumns] = {15, 210, 405, 600};
constexpr int kColumnTop = 60;
constexpr int kColumnWidth = 180;
constexpr int kSearchTop = 24;
constexpr int kStatusHeight = 19;

std::string Upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

TdlgMenuFrm::TdlgMenuFrm(QWidget* owner) : QDialog(owner) {
    setWindowTitle("@MENU");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    lbeSearchLabel = new QLabel("Search For", this);
    lbeSearchLabel->setGeometry(kMargin, kSearchTop - 16, kColumnWidth, 16);
    lbeSearch = new QLineEdit(this);
    lbeSearch->setGeometry(kMargin, kSearchTop, kColumnWidth, 21);
    lbeSearch->installEventFilter(this);
    // Lines tall enough for the font, never less than the form's 13 pixels.
    const int itemHeight = std::max(13, fontMetrics().height() + 2);
    for (int c = 0; c < kColumns; ++c) {
        auto* column = new QListWidget(this);
        column->setGeometry(kColumnLeft[c], kColumnTop, kColumnWidth, 285);
        column->setUniformItemSizes(true);
        // Items are as wide as the column; a horizontal scroll bar would
        // only take the last row's room.
        column->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Kept on the column because AddItem sizes each item with it and Present works out the
        // column's height from it; the two must agree for the last row to fit.
        column->setProperty("itemHeight", itemHeight);
        column->hide();
        column->installEventFilter(this);
        connect(column, &QListWidget::itemClicked, this, [this, column] { listClick(column); });
        connect(column, &QListWidget::itemDoubleClicked, this, [this, column] { listDblClick(column); });
        lstOptions[size_t(c)] = column;
    }
    btnOk = new QPushButton("OK", this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    for (QPushButton* button : {btnOk, btnCancel}) button->installEventFilter(this);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    staAtMenu = new QLabel("(Timer Display)", this);
    staAtMenu->setFrameShape(QFrame::StyledPanel);
    tmrInactive = new QTimer(this);
    tmrInactive->setInterval(1000);
    connect(tmrInactive, &QTimer::timeout, this, [this] { tmrInactiveTick(); });
    resize(982, 418);
}

void TdlgMenuFrm::SetTitle(const std::string& title) { lbeSearchLabel->setText(platform::FromLatin1(title)); }

void TdlgMenuFrm::Clear() {
    selection_ = 0;
    itemCount_ = 0;
    lbeSearch->clear();
    // Back to the width of one column, 15 + 180 + 15 = 210; AddItem widens the dialog again as
    // columns come into use.
    setFixedWidth(kColumnLeft[0] + kColumnWidth + kMargin);
    for (QListWidget* column : lstOptions) {
        column->clear();
        column->hide();
    }
}

bool TdlgMenuFrm::AddItem(const std::string& text) {
    if (itemCount_ >= kMaxItems) return false;
    // The first column with room takes the item, so columns fill strictly from the left. The
    // number on the label then equals the one GetSelection computes: item 31 stands in column 1,
    // row 0, and 1 * 30 + 0 + 1 = 31.
    auto free = std::find_if(lstOptions.begin(), lstOptions.end(),
                             [](QListWidget* column) { return column->count() < kRowsPerColumn; });
    if (free == lstOptions.end()) return false;
    QListWidget* column = *free;
    ++itemCount_;
    auto* item = new QListWidgetItem(platform::FromLatin1(std::to_string(itemCount_) + ". " + text), column);
    item->setSizeHint(QSize(kColumnWidth, column->property("itemHeight").toInt()));
    // isHidden() tells of the column's own state, so this works while the dialog itself is not yet
    // shown. The first item of a column reveals it and widens the dialog to its right edge plus
    // 20: 410 for the second column.
    if (column->isHidden()) {
        column->show();
        setFixedWidth(column->geometry().right() + 1 + 20);
    }
    return true;
}

bool TdlgMenuFrm::Fill(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        if (!AddItem(text)) return false;
    }
    return true;
}

int TdlgMenuFrm::UsedColumns() const {
    int used = 0;
    while (used < kColumns && lstOptions[size_t(used)]->count() > 0) ++used;
    return used;
}

int TdlgMenuFrm::RowCount(int column) const { return lstOptions[size_t(column)]->count(); }

std::string TdlgMenuFrm::ItemText(int column, int row) const {
    const std::string label = platform::ToLatin1(lstOptions[size_t(column)]->item(row)->text());
    // The first blank is the one after the number, so "12. Open file" gives "Open file" and blanks
    // within the text stay.
    const size_t blank = label.find(' ');
    return blank == std::string::npos ? std::string() : label.substr(blank + 1);
}

void TdlgMenuFrm::ShowInSearch(const std::string& text) {
    lbeSearch->setText(platform::FromLatin1(text));
    lbeSearch->setFocus();
    lbeSearch->selectAll();
}

bool TdlgMenuFrm::SelectItem(int column, int row) {
    if (column < 0 || column >= kColumns || row < 0 || row >= RowCount(column)) return false;
    // Each list keeps a selection of its own, so the others must be emptied or two columns could
    // show a choice at once.
    ClearSelections();
    lstOptions[size_t(column)]->setCurrentRow(row);
    ShowInSearch(ItemText(column, row));
    btnOk->setEnabled(true);
    return true;
}

std::string TdlgMenuFrm::GetSelection() {
    selection_ = 0;
    for (int c = 0; c < kColumns; ++c) {
        const QList<QListWidgetItem*> chosen = lstOptions[size_t(c)]->selectedItems();
        if (chosen.isEmpty()) continue;
        const int row = lstOptions[size_t(c)]->row(chosen.front());
        // Column 1, row 4 gives 1 * 30 + 4 + 1 = 35; counting from 1 leaves 0 free to mean no
        // selection.
        selection_ = c * kRowsPerColumn + row + 1;
        btnOk->setEnabled(true);
        return ItemText(c, row);
    }
    return {};
}

// An item matches when the typed text comes first right after the label's
// number, so a digit typed finds no item by its number.
bool TdlgMenuFrm::FindItem(const std::string& typed) {
    const std::string wanted = Upper(typed);
    for (int c = 0; c < UsedColumns(); ++c) {
        for (int row = 0; row < RowCount(c); ++row) {
            const std::string label = Upper(platform::ToLatin1(lstOptions[size_t(c)]->item(row)->text()));
            const size_t found = label.find(wanted);
            // In "3. SAVE" the blank is at 2, so "SA" must be found at 3. Empty text is found at 0
            // and so matches nothing.
            if (found != std::string::npos && found == label.find(' ') + 1) return SelectItem(c, row);
        }
    }
    return false;
}

void TdlgMenuFrm::ClearSelections() {
    for (QListWidget* column : lstOptions) {
        column->clearSelection();
        // Clearing the selection leaves the list's current row in place, so that is dropped as
        // well.
        column->setCurrentRow(-1, QItemSelectionModel::Clear);
    }
}

void TdlgMenuFrm::Present() {
    // Armed before the test for an empty menu, because Finish calls OnDone only for an armed
    // answer; otherwise the script would not hear of the cancel.
    pending_.Arm();
    if (lstOptions[0]->count() == 0 || lstOptions[0]->isHidden()) {
        btnCancelClick();
        return;
    }
    SelectItem(0, 0);
    RestartTime();
    const int itemHeight = lstOptions[0]->property("itemHeight").toInt();
    // The rows, the list's frame above and below them, and the form's 5
    // pixels to spare: the last row shows whole.
    const int columnHeight =
        std::min(RowCount(0), kRowsPerColumn) * itemHeight + 2 * lstOptions[0]->frameWidth() + 5;
    for (QListWidget* column : lstOptions) column->setFixedHeight(columnHeight);
    const int width = this->width();
    const int buttonWidth = btnOk->sizeHint().width();
    // Three equal gaps around two buttons: a width of 210 with buttons of 75 gives 20, placing
    // them at 20 and 115.
    const int gap = (width - 2 * buttonWidth) / 3;
    const int buttonTop = kColumnTop + columnHeight + kMargin;
    btnOk->setGeometry(gap, buttonTop, buttonWidth, btnOk->sizeHint().height());
    btnCancel->setGeometry(btnOk->geometry().right() + 1 + gap, buttonTop, buttonWidth, btnOk->height());
    const int height = btnOk->geometry().bottom() + 1 + kStatusHeight + 35;
    setFixedHeight(height);
    staAtMenu->setGeometry(0, height - kStatusHeight, 200, kStatusHeight);
    if (const QScreen* screen = QApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - QPoint(width / 2, height / 2));
    }
    if (timeLimit_ <= 0) {
        staAtMenu->setText("No selection time limit");
        tmrInactive->stop();
    } else {
        ShowRemaining();
        tmrInactive->start();
    }
    ShowOnTop(this);
    lbeSearch->setFocus();
}

void TdlgMenuFrm::Withdraw() {
    // Taking the answer here without calling OnDone keeps a later Finish, such as one from
    // closeEvent, silent.
    pending_.Take();
    tmrInactive->stop();
    hide();
}

void TdlgMenuFrm::Finish(Result result) {
    tmrInactive->stop();
    if (result != Result::OK) selection_ = 0;
    hide();
    // Take() lets the first ending through and stops later ones. OnDone is called last, when the
    // timer is off and the dialog hidden.
    if (pending_.Take() && OnDone) OnDone(result, result == Result::OK ? selection_ : 0);
}

void TdlgMenuFrm::ShowRemaining() {
    staAtMenu->setText(QString("Select item within %1 seconds").arg(remaining_));
}

void TdlgMenuFrm::listClick(QListWidget* column) {
    // ShowInSearch moves the focus to the edit, so a call that finds the focus outside the lists
    // only restarts the time.
    if (std::find(lstOptions.begin(), lstOptions.end(), focusWidget()) != lstOptions.end()) {
        for (int c = 0; c < UsedColumns(); ++c) {
            // GetSelection takes the leftmost column with a selection, so an old choice in column
            // 0 would win over a click in column 2.
            if (lstOptions[size_t(c)] != column) lstOptions[size_t(c)]->clearSelection();
        }
        ShowInSearch(GetSelection());
    }
    RestartTime();
}

void TdlgMenuFrm::listDblClick(QListWidget* column) {
    listClick(column);
    btnOkClick();
}

void TdlgMenuFrm::btnOkClick() {
    // Arrow keys and searching change only the lists, so selection_ has to be brought up to date
    // before it is tested.
    GetSelection();
    RestartTime();
    if (selection_ != 0) {
        Finish(Result::OK);
        return;
    }
    ShowMessageBox(this, true, "Please make a selection from the @MENU or press Cancel", "@MENU", msgbox::kOk);
    lstOptions[0]->setFocus();
    RestartTime();
}

void TdlgMenuFrm::btnCancelClick() { Finish(Result::Cancel); }

// A menu the operator has left (another window is active) keeps no time
// limit: the timer stays off for the rest of this menu.
void TdlgMenuFrm::tmrInactiveTick() {
    if (!isActiveWindow()) {
        tmrInactive->stop();
        return;
    }
    // With a limit of 3 the ticks show 2, then 1, and the third ends the menu.
    if (--remaining_ <= 0) {
        Finish(Result::Abort);
        return;
    }
    ShowRemaining();
}

bool TdlgMenuFrm::lbeSearchKeyPress(char typed) {
    RestartTime();
    // The caret is where a selection starts: typed over a selected text,
    // the character replaces it.
    const int caret = lbeSearch->hasSelectedText() ? lbeSearch->selectionStart() : lbeSearch->cursorPosition();
    // Only the text before the caret counts, not the completed rest: with "Op" typed and "en file"
    // selected, the key "e" searches for "Ope".
    const std::string candidate = platform::ToLatin1(lbeSearch->text().left(caret)) + typed;
    if (FindItem(candidate)) {
        // The item's text stands in the edit; what follows the typed part is
        // selected, so the next key typed replaces it.
        const int length = int(lbeSearch->text().size());
        // The negative length selects backwards from the end, leaving the caret after the typed
        // part. For "Open file" (9 characters) and a "p" typed at caret 1, this is setSelection(9,
        // -7): "en file" is selected and the caret stands at 2.
        lbeSearch->setSelection(length, -(length - std::min(length, caret + 1)));
        return true;
    }
    // Without a match OK stays disabled until an item is selected again; returning false lets the
    // edit insert the character itself.
    ClearSelections();
    btnOk->setEnabled(false);
    return false;
}

bool TdlgMenuFrm::KeyDownHandler(int key) {
    switch (key) {
    case Qt::Key_Escape: btnCancelClick(); return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right: MoveSelection(key); return true;
    default: return false;
    }
}

void TdlgMenuFrm::MoveSelection(int key) {
    const int used = UsedColumns();
    if (used == 0) return;
    int c = -1, r = -1;
    for (int column = 0; column < used && c < 0; ++column) {
        const QList<QListWidgetItem*> chosen = lstOptions[size_t(column)]->selectedItems();
        if (!chosen.isEmpty()) {
            c = column;
            r = lstOptions[size_t(column)]->row(chosen.front());
        }
    }
    if (c < 0) {
        SelectItem(0, 0);
        return;
    }
    const int last = used - 1;
    // Keeps the row within a shorter column: with 35 items, Right from row 20 of column 0 lands on
    // row 4 of column 1.
    const auto rowIn = [this](int column, int row) { return std::min(row, RowCount(column) - 1); };
    switch (key) {
    case Qt::Key_Up:
        if (r > 0) {
            SelectItem(c, r - 1);
        } else {
            // Up from the top goes to the bottom of the column before, and from the first column
            // round to the last: with 35 items, from item 1 to item 35.
            const int to = c > 0 ? c - 1 : last;
            SelectItem(to, RowCount(to) - 1);
        }
        break;
    case Qt::Key_Down:
        if (r + 1 < RowCount(c)) {
            SelectItem(c, r + 1);
        } else {
            SelectItem(c < last ? c + 1 : 0, 0);
        }
        break;
    case Qt::Key_Left: {
        const int to = c > 0 ? c - 1 : last;
        SelectItem(to, rowIn(to, r));
        break;
    }
    case Qt::Key_Right:
        if (c < last) {
            SelectItem(c + 1, rowIn(c + 1, r));
        } else {
            SelectItem(0, rowIn(0, r));
        }
        break;
    default: break;
    }
}

bool TdlgMenuFrm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Comes before the watched control sees the key, so Left and Right change columns even in the
    // search edit and do not move its caret.
    if (KeyDownHandler(key->key())) return true;
    if (watched == lbeSearch) {
        const std::string typed = platform::ToLatin1(key->text());
        // Only a single printable character starts a search; Backspace and Enter carry control
        // characters and go on to the control. The cast keeps accented Latin-1 letters from
        // counting as negative.
        if (typed.size() == 1 && static_cast<unsigned char>(typed[0]) >= 0x20 && typed[0] != 0x7f) {
            return lbeSearchKeyPress(typed[0]);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The window closed another way (the program ends): the script is released
// as by Cancel.
void TdlgMenuFrm::closeEvent(QCloseEvent* event) {
    Finish(Result::Cancel);
    event->accept();
}
