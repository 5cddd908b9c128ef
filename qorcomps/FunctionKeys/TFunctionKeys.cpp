/*
 * Shows the function key table in a grid and lets the operator change it through a context menu
 * and a modal dialog. Grid row numbers equal key numbers because row 0 holds the headings, so the
 * current row serves directly as the key. A right click first sets the menu's state and moves the
 * current row, and the chosen handler then works on that row. Handlers change the table and
 * afterwards copy the key's row back into the grid, which holds no data of its own. Define and
 * Modify share one loop that reopens the dialog until the mandatory fields are filled or the
 * operator cancels.
 */
#include "FunctionKeys/TFunctionKeys.h"

#include "Shared/ComponentConstants.h"

#include "FileFilters.h"
#include "Latin1.h"
#include "MessageService.h"
#include "StringGrid.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <new>

namespace {

const char* KeysHint =
    "                                                  Function Key Selection\n"
    "                            ------------------------------------------------------------------------------------\n"
    "To define a Function Key, complete the three fields for the desired shortcut key-\n"
    "  - Action Type: Either \"RUN\", \"HOSTCMD\", \"KEYSTROKES\" or \"SEND\"\n"
    "  - Action Text: Path of script to \"RUN\", \"HOSTCMD\" to be executed, \"KEYSTROKES\" to be\n"
    "    executed or characters to \"SEND\"\n"
    "  - Description: Description of Function Key";

std::string ApplicationTitle() { return platform::ToLatin1(QGuiApplication::applicationDisplayName()); }

}  // namespace

// Builds the dialog at fixed pixel positions. The Browse button starts disabled, and its state
// then follows the focus and the type field through the event filter and the signal connected
// below.
TFunctionKeyDlg::TFunctionKeyDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Function Key");
    setModal(true);
    setFixedSize(269, 176);
    auto label = [this](const char* caption, int top) {
        auto* text = new QLabel(caption, this);
        text->move(8, top + 4);
    };
    label("Action Type", 8);
    label("Action Text", 40);
    label("Description", 72);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setEditable(true);
    ComboBox1->addItems({"RUN", "HOSTCMD", "KEYSTROKES", "SEND"});
    ComboBox1->setGeometry(88, 8, 169, 21);
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(88, 40, 169, 21);
    Edit2 = new QLineEdit(this);
    Edit2->setGeometry(88, 72, 169, 21);
    auto button = [this](const char* caption, int left) {
        auto* push = new QPushButton(caption, this);
        push->setGeometry(left, 136, 75, 25);
        // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could press
        // whichever has the focus. Turning this off leaves OK as the button for Enter.
        push->setAutoDefault(false);
        return push;
    };
    Button1 = button("OK", 8);
    Button2 = button("Browse", 96);
    Button3 = button("Cancel", 184);
    Button1->setDefault(true);
    Button2->setEnabled(false);
    // The casts give the list one element type, which the loop needs to deduce it.
    for (QWidget* control : {static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2)})
        control->installEventFilter(this);
    // A changed type disables Browse at once. It comes back when the action text field next gains
    // the focus and the type is checked again.
    connect(ComboBox1, &QComboBox::currentTextChanged, this, &TFunctionKeyDlg::ActionEnter);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &TFunctionKeyDlg::BrowseClick);
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
}

// Only watches: the event is passed on to QDialog, so the fields still handle their focus
// normally. Focus moving to a button is not watched, which keeps Browse enabled while it is being
// clicked.
bool TFunctionKeyDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == Edit1) TextEnter();
        else ActionEnter();
    }
    return QDialog::eventFilter(watched, event);
}

// Numbers 0 and 1 match the focus value of a MissingField, and 2 is the description. Other numbers
// are ignored.
void TFunctionKeyDlg::FocusField(int n) {
    QWidget* fields[] = {ComboBox1, Edit1, Edit2};
    if (n >= 0 && n < 3) fields[n]->setFocus();
}

void TFunctionKeyDlg::ActionEnter() { Button2->setEnabled(false); }

// The comparison is exact, so the letter "T" or a lower-case "run" leaves Browse disabled although
// TypeWord accepts both.
void TFunctionKeyDlg::TextEnter() { Button2->setEnabled(ComboBox1->currentText() == "RUN"); }

void TFunctionKeyDlg::BrowseClick() {
    const std::string name = platform::AskOpenFileName(this, ApplicationTitle() + " - Select script file to run",
                                                       qorcomps::ScriptFileFilter, "");
    // An empty name leaves the action text as it was. The focus moves on to the description either
    // way.
    if (!name.empty()) Edit1->setText(platform::FromLatin1(name));
    Edit2->setFocus();
    Button2->setEnabled(false);
}

// ---------------------------------------------------------------------------

TFunctionKeys::TFunctionKeys(QWidget* owner) : QWidget(owner) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grid_ = new platform::StringGrid(this);
    layout->addWidget(grid_);
    grid_->SetFixedRows(1);
    grid_->SetFixedCols(1);
    // One row more than there are keys, for the headings. This offset makes grid row 7 the row of
    // Ctrl-F7, which ShowKey and CurrentKey rely on.
    grid_->SetRowCount(FunctionKeyTable::KeyCount + 1);
    grid_->SetColCount(4);
    const char* titles[] = {"Key", "Action Type", "Action Text", "Description"};
    for (int col = 0; col < 4; ++col) grid_->SetCell(col, 0, titles[col]);
    for (int key = 1; key <= FunctionKeyTable::KeyCount; ++key)
        grid_->SetCell(0, key, platform::FromLatin1(FunctionKeyTable::KeyName(key)));
    // Cells cannot be edited in place, so the operator's changes pass through the dialog and the
    // table's checks.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 5);
    grid_->setToolTip(KeysHint);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);

    popup_ = new QMenu(this);
    defineAction = popup_->addAction("Define Function Key", this, &TFunctionKeys::NewFunctionKeyHandler);
    modifyAction = popup_->addAction("Modify Function Key", this, &TFunctionKeys::ModifyFunctionKeyHandler);
    removeAction = popup_->addAction("Remove Function Key", this, &TFunctionKeys::RemoveFunctionKeyHandler);
    popup_->addSeparator();
    copyAction = popup_->addAction("Copy Function Key", this, &TFunctionKeys::CopyFunctionKeyHandler);
    cutAction = popup_->addAction("Cut Function Key", this, &TFunctionKeys::CutFunctionKeyHandler);
    pasteAction = popup_->addAction("Paste Function Key", this, &TFunctionKeys::PasteFunctionKeyHandler);
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        // The handler has to run before the menu opens, because it enables the actions and selects
        // the row they will act on. The position is relative to the viewport, so the viewport maps
        // it to the screen.
        ContextPopupHandler(position);
        popup_->popup(grid_->viewport()->mapToGlobal(position));
    });
    // The viewport is watched rather than the grid, since its width is what Loaded shares out
    // among the columns.
    grid_->viewport()->installEventFilter(this);
    Loaded();
}

// Key and type columns get the width of their longest texts, and the other two share what is left.
void TFunctionKeys::Loaded() {
    const QFontMetrics metrics = grid_->fontMetrics();
    // A cell keeps a margin each side of its text and a grid line.
    const int cellExtra = 2 * (grid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid_) + 1) + 2;
    const int keyWidth = metrics.horizontalAdvance("Ctrl-F20") + cellExtra;
    const int typeWidth =
        std::max(metrics.horizontalAdvance("Action Type"), metrics.horizontalAdvance("KEYSTROKES")) + cellExtra;
    // The key column is the grid's fixed column, beside the viewport.
    const int rest = std::max(0, grid_->viewport()->width() - typeWidth);
    grid_->SetColWidth(0, keyWidth);
    grid_->SetColWidth(1, typeWidth);
    // Action text gets two thirds, rounded down, and the description the remainder, so no pixel is
    // lost: a rest of 400 splits into 266 and 134.
    grid_->SetColWidth(2, rest * 2 / 3);
    grid_->SetColWidth(3, rest - rest * 2 / 3);
}

bool TFunctionKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_->viewport() && event->type() == QEvent::Resize) Loaded();
    return QWidget::eventFilter(watched, event);
}

void TFunctionKeys::ShowKey(int key) {
    // Callers pass keys unchecked, and RowOf indexes its array without a check, so this test has
    // to come first.
    if (!FunctionKeyTable::Valid(key)) return;
    const FunctionKeyTable::Row& row = table_.RowOf(key);
    grid_->SetCell(1, key, platform::FromLatin1(row.type));
    grid_->SetCell(2, key, platform::FromLatin1(row.action));
    grid_->SetCell(3, key, platform::FromLatin1(row.description));
}

bool TFunctionKeys::SetKey(int key, const std::string& type, const std::string& action, const std::string& description) {
    const bool set = table_.SetKey(key, type, action, description);
    // The row is redrawn from the table even after a refusal, so the grid shows what is stored and
    // not what was asked for.
    ShowKey(key);
    return set;
}

void TFunctionKeys::SelectAction(bool kavane) {
    table_.SelectAction(kavane);
    for (int key = 1; key <= FunctionKeyTable::KeyCount; ++key) ShowKey(key);
}

void TFunctionKeys::ReadFromINIFile(const platform::TVelmundIniFile& ini) {
    table_.ReadFromINIFile(ini);
    // Shows the Zel texts until SelectAction is called for the mode in force.
    for (int key = 1; key <= FunctionKeyTable::KeyCount; ++key) ShowKey(key);
}

int TFunctionKeys::CurrentKey() const { return grid_->Row(); }

void TFunctionKeys::ContextPopupHandler(const QPoint& position) {
    const int row = grid_->RowAtPoint(position);
    const int col = grid_->ColAtPoint(position);
    // The heading row fails Valid, so a click there leaves the actions for defining and changing a
    // key disabled.
    const bool usable = FunctionKeyTable::Valid(row) && col >= 0 && col <= 3;
    const bool defined = usable && table_.Defined(row);
    defineAction->setEnabled(usable && !defined);
    for (QAction* action : {modifyAction, removeAction, copyAction, cutAction}) action->setEnabled(defined);
    // Pasting an empty type would empty the target row, so the action needs a clipboard that holds
    // a type.
    pasteAction->setEnabled(table_.ClipboardHasType());
    // The handlers read the key back through CurrentKey, so the clicked row must become the
    // current one. Row 0 and points outside the rows leave it alone.
    if (row > 0) grid_->SetRow(row);
    if (col > 0) grid_->SetCol(col);
}

// Returns true only when the dialog is accepted. Running out of memory is passed on to the caller,
// while other exceptions count as a cancel.
bool TFunctionKeys::NewFunctionKey(TFunctionKeyDlg* dialog, const std::string& keyName) {
    try {
        dialog->setWindowTitle(platform::FromLatin1(ApplicationTitle() + " - Define Function Key " + keyName));
        dialog->ComboBox1->setCurrentText("");
        dialog->Edit1->clear();
        dialog->Edit2->clear();
        dialog->FocusField(0);
        return dialog->exec() == QDialog::Accepted;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return false;
    }
}

// Fills the fields from its arguments before each run, so it serves both for a first edit and for
// reopening after a missing field.
bool TFunctionKeys::EditFunctionKey(TFunctionKeyDlg* dialog, const std::string& keyName, const std::string& type,
                                    const std::string& action, const std::string& description, int focus) {
    try {
        dialog->setWindowTitle(platform::FromLatin1("Edit Function Key " + keyName));
        dialog->ComboBox1->setCurrentText(platform::FromLatin1(type));
        dialog->Edit1->setText(platform::FromLatin1(action));
        dialog->Edit2->setText(platform::FromLatin1(description));
        dialog->FocusField(focus);
        return dialog->exec() == QDialog::Accepted;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return false;
    }
}

// Takes the result of a dialog run that has already ended. With type "RUN" and no action text, the
// operator sees the message and gets the dialog back with "RUN" kept and the focus on field 1.
// Cancelling any run ends the loop with the table untouched.
void TFunctionKeys::DefineThroughDialog(TFunctionKeyDlg& dialog, int key, bool accepted) {
    const std::string keyName = FunctionKeyTable::KeyName(key);
    while (accepted) {
        const std::string type = platform::ToLatin1(dialog.ComboBox1->currentText());
        const std::string action = platform::ToLatin1(dialog.Edit1->text());
        const std::string description = platform::ToLatin1(dialog.Edit2->text());
        const std::optional<FunctionKeyTable::MissingField> missing = FunctionKeyTable::CheckMandatory(type, action);
        if (!missing) {
            SetKey(key, type, action, description);
            return;
        }
        platform::MessageService::Show(this, platform::ToLatin1(dialog.windowTitle()), missing->message, platform::MessageButtons::Ok,
                                       platform::MessageIcon::Error);
        accepted = EditFunctionKey(&dialog, keyName, type, action, description, missing->focus);
    }
}

void TFunctionKeys::NewFunctionKeyHandler() {
    const int key = CurrentKey();
    if (!FunctionKeyTable::Valid(key)) return;
    TFunctionKeyDlg dialog(this);
    // The argument runs the dialog before DefineThroughDialog is entered.
    DefineThroughDialog(dialog, key, NewFunctionKey(&dialog, FunctionKeyTable::KeyName(key)));
}

void TFunctionKeys::ModifyFunctionKeyHandler() {
    const int key = CurrentKey();
    if (!FunctionKeyTable::Valid(key)) return;
    TFunctionKeyDlg dialog(this);
    // A copy of the row, so the texts offered for editing do not depend on the table while the
    // dialog is open.
    const FunctionKeyTable::Row row = table_.RowOf(key);
    DefineThroughDialog(dialog, key,
                        EditFunctionKey(&dialog, FunctionKeyTable::KeyName(key), row.type, row.action, row.description, 0));
}

void TFunctionKeys::RemoveFunctionKeyHandler() {
    // An invalid current row is harmless, as Remove and ShowKey both ignore it.
    table_.Remove(CurrentKey());
    ShowKey(CurrentKey());
}

void TFunctionKeys::CopyFunctionKeyHandler() { table_.Copy(CurrentKey()); }

void TFunctionKeys::CutFunctionKeyHandler() {
    table_.Cut(CurrentKey());
    ShowKey(CurrentKey());
}

void TFunctionKeys::PasteFunctionKeyHandler() {
    // The clipboard is not emptied, so one copied key can be pasted into several rows.
    table_.Paste(CurrentKey());
    ShowKey(CurrentKey());
}
