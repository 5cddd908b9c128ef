/*
 * Keeps three things in step: the CommandHistoryList, the grid's cells and one line editor laid
 * over the current row. The list is the master copy. Typing reaches it through textChanged, while
 * operations that change several rows alter the list first and then call ShowRows, which refills
 * the grid and ends in MakeCurrent. MakeCurrent moves the list's row, the grid's cell and the
 * editor's text together. Editor keys come in through eventFilter and are handled by KeyDown and
 * KeyPress, which set their argument to 0 for input they have dealt with.
 */
#include "CommandHistory/CommandHistory.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <utility>

#include "FileFilters.h"
#include "Fonts.h"
#include "KeyAdapter.h"
#include "Latin1.h"
#include "MessageService.h"
#include "PathNames.h"
#include "RegularFile.h"
#include "Shared/FileBytes.h"

using platform::FromLatin1;
using platform::ToLatin1;

namespace {

constexpr const char* kHistoryFilter = "Text files (*.txt)|*.TXT|All files (*.*)|*.*";

}  // namespace

CommandHistory::CommandHistory(QWidget* parent) : platform::StringGrid(parent), list_(64) {
    setFrameShape(QFrame::NoFrame);
    setFont(platform::MakeFixedFont(QStringLiteral("Courier New"), 10));
    SetColCount(1);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setToolTip(tr("Command History: Enter or double-click (when enabled) runs the command of a row;\n"
                  "Insert toggles overtype; right-click for the commands menu"));
    SetDefaultRowHeight(QFontMetrics(font()).height() + 4);

    // As a child of the viewport the editor shares its coordinates with visualRect, so PlaceEditor
    // can use cell rectangles unchanged.
    editor_ = new QLineEdit(viewport());
    editor_->setFrame(false);
    // With this policy Qt leaves the context menu to the parent, so a right click on the editor
    // brings up the pane's menu and not the line edit's own.
    editor_->setContextMenuPolicy(Qt::NoContextMenu);
    editor_->installEventFilter(this);
    // Each edit is stored in the list at once, so running or saving a command needs no commit step
    // first. The comparison skips text the list already holds.
    connect(editor_, &QLineEdit::textChanged, this, [this](const QString& text) {
        const int row = list_.CurrentRow();
        const std::string bytes = ToLatin1(text);
        if (list_.Cell(row) == bytes) return;
        list_.SetCell(row, bytes);
        SetCell(0, row, text);
    });

    // These calls use editor_, directly or through ShowRows and MakeCurrent, so the editor has to
    // exist before them.
    SetMaxCommands(64);
    SetMaxCommandLength(255);
    BuildMenu();
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row) {
        // Follows row changes the grid makes by itself. Changes made by MakeCurrent do not come
        // back here because it blocks the grid's signals.
        if (row >= 0 && row != list_.CurrentRow()) MakeCurrent(row);
    });
    MakeCurrent(0);
}

// Only the actions whose text or enabled state changes later are kept in members.
void CommandHistory::BuildMenu() {
    menu_ = new QMenu(this);
    auto add = [this](const QString& text, void (CommandHistory::*handler)()) {
        QAction* action = menu_->addAction(text);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    executeAction_ = add(tr("Execute Command"), &CommandHistory::ExecuteCommandHandler);
    enableExecAction_ = add(tr("Enable Execute On DblClick"), &CommandHistory::EnableExecHandler);
    menu_->addSeparator();
    add(tr("New Command"), &CommandHistory::NewCommandHandler);
    clearAction_ = add(tr("Clear Command"), &CommandHistory::ClearCommandHandler);
    add(tr("Clear All Commands"), &CommandHistory::ClearAllCommandsHandler);
    menu_->addSeparator();
    add(tr("Open File"), &CommandHistory::OpenFileHandler);
    add(tr("Reopen File"), &CommandHistory::ReopenFileHandler);
    add(tr("Save Commands"), &CommandHistory::SaveCommandsHandler);
    add(tr("Save Commands As"), &CommandHistory::SaveCommandsAsHandler);
    menu_->addSeparator();
    cutAction_ = add(tr("Cut (Ctrl-Alt-X)"), &CommandHistory::CutHandler);
    copyAction_ = add(tr("Copy (Ctrl-Alt-C)"), &CommandHistory::CopyHandler);
    pasteAction_ = add(tr("Paste (Ctrl-Alt-V)"), &CommandHistory::PasteHandler);
}

void CommandHistory::SetMaxCommands(int count) {
    list_.SetRowCount(count);
    // ShowRows takes the row count back from the list, so the grid follows what the list accepted.
    ShowRows();
}

void CommandHistory::SetMaxCommandLength(int length) {
    // A length of 0 or less becomes 1. The column is as wide as that many underscores plus 4
    // pixels, which fits the longest command because the font is fixed-pitch.
    maxCommandLength_ = std::max(1, length);
    editor_->setMaxLength(maxCommandLength_);
    SetColWidth(0, QFontMetrics(font()).horizontalAdvance(QString(maxCommandLength_, QLatin1Char('_'))) + 4);
    PlaceEditor();
}

void CommandHistory::SetEnableExec(bool enable) {
    enableExec_ = enable;
    if (enableExecAction_ != nullptr) {
        // The text names what choosing the item will do next, so it is the opposite of the current
        // state.
        enableExecAction_->setText(enable ? tr("Disable Execute On DblClick") : tr("Enable Execute On DblClick"));
    }
}

// The grid shows the list's rows; the editor shows the current row.
void CommandHistory::ShowRows() {
    // Changing the row count can move the grid's current cell. Unblocked, that would reach the
    // currentCellChanged handler and move the list's current row during the refill.
    const QSignalBlocker block(this);
    SetRowCount(list_.RowCount());
    for (int row = 0; row < list_.RowCount(); ++row) SetCell(0, row, FromLatin1(list_.Cell(row)));
    MakeCurrent(list_.CurrentRow());
}

void CommandHistory::MakeCurrent(int row) {
    list_.SetCurrentRow(row);
    {
        const QSignalBlocker block(this);
        setCurrentCell(list_.CurrentRow(), 0);
    }
    // setText cuts a command longer than the editor's maximum length. With the signal live, the
    // textChanged handler would write the shortened text back, so merely visiting a row would
    // change it.
    const QSignalBlocker block(editor_);
    editor_->setText(FromLatin1(list_.Cell(list_.CurrentRow())));
    if (restoreCaret_) {
        // Up and Down keep the caret's column.
        editor_->setCursorPosition(selStart_);
        restoreCaret_ = false;
    }
    PlaceEditor();
}

void CommandHistory::PlaceEditor() {
    if (rowCount() == 0) return;
    const QRect cell = visualRect(model()->index(list_.CurrentRow(), 0));
    // A cell without a valid rectangle hides the editor instead of leaving it over another row.
    editor_->setGeometry(cell.isValid() ? cell : QRect());
    editor_->setVisible(cell.isValid());
}

void CommandHistory::resizeEvent(QResizeEvent* event) {
    platform::StringGrid::resizeEvent(event);
    PlaceEditor();
}

void CommandHistory::scrollContentsBy(int dx, int dy) {
    platform::StringGrid::scrollContentsBy(dx, dy);
    // The cells have moved by now, so the editor is laid over its cell again.
    PlaceEditor();
}

void CommandHistory::AddCommand(const std::string& command) {
    if (!list_.AddCommand(command)) return;
    ShowRows();
    ScrollTo(list_.CurrentRow());
}

std::string CommandHistory::Next() {
    const std::string command = list_.Next();
    MakeCurrent(list_.CurrentRow());
    return command;
}

std::string CommandHistory::Previous() {
    const std::string command = list_.Previous();
    MakeCurrent(list_.CurrentRow());
    return command;
}

void CommandHistory::Clear() {
    list_.Clear();
    ShowRows();
}

// Asks for a name only when none is set, and the name chosen stays for later loads and saves.
bool CommandHistory::Load() {
    if (fileName_.empty()) {
        fileName_ = platform::AskOpenFileName(this, "Select Command History File to Load from:", kHistoryFilter, "txt");
        if (fileName_.empty()) {
            lastError_ = "no file chosen";
            return false;
        }
    }
    std::string bytes;
    // The rows stay as they are when the file cannot be read.
    switch (platform::ReadRegularFile(fileName_, kMaxFileBytes, bytes, lastError_)) {
    case platform::FileRefusal::None: break;
    case platform::FileRefusal::CannotOpen: return false;
    case platform::FileRefusal::NotRegular: lastError_ = "not a regular file"; return false;
    case platform::FileRefusal::TooLarge:
        // The limit of 1024 * 1024 bytes reads as 1024 KB in the message.
        lastError_ = "larger than " + std::to_string(kMaxFileBytes / 1024) + " KB";
        return false;
    }
    // Checked before LoadLines, so a refused file changes neither the rows nor commandsLeftOut_.
    if (bytes.find('\0') != std::string::npos) {
        lastError_ = "not a text file (it holds NUL bytes)";
        return false;
    }
    commandsLeftOut_ = list_.LoadLines(SplitTextLines(bytes));
    ShowRows();
    return true;
}

bool CommandHistory::LoadFromFile(const std::string& name, bool create) {
    if (create && !platform::PathExists(name)) {
        // The rows are cleared first so that the file created is an empty history, which Load then
        // reads back. If the write fails, the rows are already empty and fileName_ already holds
        // the new name.
        Clear();
        if (!SaveToFile(name)) return false;
    }
    fileName_ = name;
    return Load();
}

bool CommandHistory::Save() {
    if (fileName_.empty()) {
        fileName_ = platform::AskSaveFileName(this, "Select Command History File to Save to:", kHistoryFilter, "txt");
        if (fileName_.empty()) {
            lastError_ = "no file chosen";
            return false;
        }
    }
    return WriteFileBytes(fileName_, list_.SaveText(), lastError_);
}

bool CommandHistory::SaveToFile(const std::string& name) {
    fileName_ = name;
    return Save();
}

void CommandHistory::ScrollTo(int row) {
    if (row < 0 || row >= rowCount()) return;
    scrollToItem(item(row, 0), QAbstractItemView::EnsureVisible);
    PlaceEditor();
}

// Insertion starts at the selection's left edge. With the caret there at 4 and a text of 3
// characters, the caret ends at 7, whether or not anything was selected. Latin-1 has one byte per
// character, so the byte count serves as a column count. Changed text reaches the list through
// textChanged.
void CommandHistory::InsertText(const std::string& text) {
    const int row = list_.CurrentRow();
    const int caret = editor_->hasSelectedText() ? editor_->selectionStart() : editor_->cursorPosition();
    const int selected = int(editor_->selectedText().size());
    const std::string result = list_.InsertText(list_.Cell(row), text, caret, selected, overtype_);
    editor_->setText(FromLatin1(result));
    editor_->setCursorPosition(caret + int(text.size()));
}

void CommandHistory::CommandExecute(const std::string& command) {
    if (OnCommandExecute) OnCommandExecute(this, command);
    // Puts back the selection remembered from the last click or arrow key after the owner's
    // handler has run. Values 3 and 7 select four characters; equal values only place the caret.
    editor_->setSelection(selStart_, selEnd_ - selStart_);
}

void CommandHistory::ExecuteCommandHandler() {
    const std::string command = list_.Current();
    if (!command.empty()) CommandExecute(command);
}

void CommandHistory::EnableExecHandler() { SetEnableExec(!enableExec_); }

void CommandHistory::NewCommandHandler() {
    list_.NewCommand();
    ShowRows();
    ScrollTo(list_.CurrentRow());
    editor_->setFocus();
}

// The row itself stays. Clearing the editor emits textChanged, which empties the row in the list
// and the grid.
void CommandHistory::ClearCommandHandler() { editor_->clear(); }

void CommandHistory::ClearAllCommandsHandler() { Clear(); }

void CommandHistory::ShowFileError() {
    platform::MessageService::Show(this, "Command History", "File " + fileName_ + ": " + lastError_,
                                   platform::MessageButtons::Ok, platform::MessageIcon::Error);
}

void CommandHistory::OpenFileHandler() {
    const std::string name =
        platform::AskOpenFileName(this, "Select Command History File to Load from:", kHistoryFilter, "txt");
    if (!name.empty() && !LoadFromFile(name, false)) ShowFileError();
}

void CommandHistory::ReopenFileHandler() {
    // An empty fileName_ after a failure means the user cancelled the file dialog, which calls for
    // no error message. Saving uses the same test.
    if (!Load() && !fileName_.empty()) ShowFileError();
}

void CommandHistory::SaveCommandsHandler() {
    if (!Save() && !fileName_.empty()) ShowFileError();
}

void CommandHistory::SaveCommandsAsHandler() {
    const std::string name =
        platform::AskSaveFileName(this, "Select Command History File to Save to:", kHistoryFilter, "txt", fileName_);
    if (!name.empty() && !SaveToFile(name)) ShowFileError();
}

void CommandHistory::CutHandler() { editor_->cut(); }

void CommandHistory::CopyHandler() { editor_->copy(); }

void CommandHistory::PasteHandler() {
    const std::string clip = ToLatin1(QApplication::clipboard()->text());
    if (clip.empty()) return;
    // Deleting the selection first makes the paste replace it, and the text and caret read on the
    // next line are those after the deletion. An empty clipboard has returned before this, so the
    // selection survives then.
    if (editor_->hasSelectedText()) editor_->del();
    const auto place = list_.Paste(clip, ToLatin1(editor_->text()), editor_->cursorPosition());
    if (!place) return;
    ShowRows();
    // Must follow ShowRows, whose setText moves the caret.
    editor_->setCursorPosition(place->caret);
    ScrollTo(place->row);
}

// Keys of the in-place editor, as virtual key codes and shift states
// (KeyAdapter.h).
void CommandHistory::KeyDown(int& key, unsigned shift) {
    using namespace platform;
    const bool ctrl = shift & ssCtrl, alt = shift & ssAlt, shifted = shift & ssShift;
    if (key == vk::Return) {
        ExecuteCommandHandler();
        key = 0;
        return;
    }
    // Asks for no modifiers at all, so that Shift+Insert falls through to the paste below.
    if (key == vk::Insert && shift == 0) {
        overtype_ = !overtype_;
        if (OnOvertypeChange) OnOvertypeChange(overtype_);
        key = 0;
        return;
    }
    // The clipboard keys are consumed with any character they would type.
    if ((ctrl && alt && key == 'V') || (shift == ssShift && key == vk::Insert)) {
        PasteHandler();
        key = 0;
        swallowNextChar_ = true;
        return;
    }
    if (ctrl && alt && (key == 'X' || key == 'C')) {
        key == 'X' ? CutHandler() : CopyHandler();
        key = 0;
        swallowNextChar_ = true;
        return;
    }
    if (key == vk::Up || key == vk::Down) {
        // The caret is saved before any row change, because loading another row's text into the
        // editor moves it.
        selStart_ = editor_->hasSelectedText() ? editor_->selectionStart() : editor_->cursorPosition();
        selEnd_ = selStart_ + int(editor_->selectedText().size());
        restoreCaret_ = true;
        const int row = list_.CurrentRow();
        // Down on the last row starts a new command, unless that row is still empty.
        if (key == vk::Down && row == list_.RowCount() - 1 && !list_.IsEmptyRow(row)) NewCommandHandler();
        // Worked out only now, since NewCommandHandler may have moved the current row.
        const int target = key == vk::Up ? list_.CurrentRow() - 1 : list_.CurrentRow() + 1;
        // Set again because NewCommandHandler runs MakeCurrent, which uses the flag up.
        restoreCaret_ = true;
        if (target >= 0 && target < list_.RowCount()) MakeCurrent(target);
        ScrollTo(list_.CurrentRow());
        // Up on row 0 gives target -1 and no MakeCurrent. Without this reset, the next unrelated
        // row change would restore an old caret position.
        restoreCaret_ = false;
        key = 0;
        return;
    }
    // Ctrl+V has a letter key and is set to 0 here, while Ctrl+Q and Ctrl+S keep their key. The
    // Ctrl+Alt clipboard keys have returned earlier.
    if (ctrl) {
        const bool letter = key >= 'A' && key <= 'Z' && key != 'Q' && key != 'S';
        const bool superOrMenuKey = key >= vk::LWin && key <= vk::Apps;
        const bool ctrlShiftKey = shifted && (key == '6' || key == vk::Insert);
        if (letter || superOrMenuKey || ctrlShiftKey) key = 0;
    }
}

void CommandHistory::KeyPress(char& ch) {
    // Reads the flag and resets it in one step, so at most one character is dropped.
    if (std::exchange(swallowNextChar_, false)) {
        ch = 0;
        return;
    }
    const std::optional<char> typed = FilterTypedChar(ch, uppercase_);
    if (!typed) {
        ch = 0;
        return;
    }
    if (*typed == '\b') return;  // the editor's own backspace
    // Overtype selects the character after the caret so that insert replaces it: typing x at
    // position 1 of ABCD gives AxCD. At the end of the text, or with a selection, the plain insert
    // does the right thing.
    if (overtype_ && !editor_->hasSelectedText() && editor_->cursorPosition() < editor_->text().size()) {
        editor_->setSelection(editor_->cursorPosition(), 1);
    }
    editor_->insert(FromLatin1(std::string(1, *typed)));
    // The character is already in the text; left set, it could be entered a second time.
    ch = 0;
}

bool CommandHistory::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_) {
        if (event->type() == QEvent::KeyPress) {
            auto* keyEvent = static_cast<QKeyEvent*>(event);
            // A clipboard key that produced no character would leave the flag set, and the next
            // key typed would lose its character.
            swallowNextChar_ = false;
            return platform::DeliverKey(
                *keyEvent, [this](int& key, unsigned shift) { KeyDown(key, shift); }, [this](char& ch) { KeyPress(ch); });
        }
        if (event->type() == QEvent::MouseButtonDblClick && enableExec_) {
            ExecuteCommandHandler();
            return true;
        }
        // Remembers the selection for CommandExecute. The event is not consumed and goes on to the
        // base class.
        if (event->type() == QEvent::MouseButtonRelease) {
            selStart_ = editor_->hasSelectedText() ? editor_->selectionStart() : editor_->cursorPosition();
            selEnd_ = selStart_ + int(editor_->selectedText().size());
            previousClickRow_ = list_.CurrentRow();
        }
    }
    return platform::StringGrid::eventFilter(watched, event);
}

void CommandHistory::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton) {
        platform::StringGrid::mousePressEvent(event);
        return;
    }
    const int row = RowAtPoint(event->position().toPoint());
    // A click outside the rows goes to the last row and starts a new command.
    if (row < 0) {
        MakeCurrent(list_.RowCount() - 1);
        NewCommandHandler();
    } else {
        MakeCurrent(row);
        if (row != previousClickRow_) {
            // The mapping has to follow MakeCurrent, which has just moved the editor onto the
            // clicked row.
            const QPoint inEditor = editor_->mapFrom(viewport(), event->position().toPoint());
            editor_->setCursorPosition(editor_->cursorPositionAt(inEditor));
        }
    }
    editor_->setFocus();
    selStart_ = editor_->cursorPosition();
    selEnd_ = selStart_;
    previousClickRow_ = list_.CurrentRow();
}

void CommandHistory::mouseDoubleClickEvent(QMouseEvent* event) {
    // Serves double clicks that reach the grid itself; those on the editor are caught in
    // eventFilter. The base class is not called when a command is run.
    if (enableExec_) {
        ExecuteCommandHandler();
        return;
    }
    platform::StringGrid::mouseDoubleClickEvent(event);
}

void CommandHistory::contextMenuEvent(QContextMenuEvent* event) {
    // The scroll area hands the event on in viewport coordinates.
    const int row = RowAtPoint(event->pos());
    if (row < 0) {
        // Without a row under the pointer, the items that act on a row are disabled, while the
        // file items and New Command stay available.
        for (QAction* a : {executeAction_, clearAction_, cutAction_, copyAction_, pasteAction_}) a->setEnabled(false);
    } else {
        // The clicked row becomes current first, because the menu handlers act on the current row.
        MakeCurrent(row);
        const bool hasCommand = !list_.IsEmptyRow(row);
        for (QAction* a : {executeAction_, clearAction_, cutAction_, copyAction_}) a->setEnabled(hasCommand);
        // Paste stays enabled on an empty row too, as it needs no existing command.
        pasteAction_->setEnabled(true);
    }
    menu_->popup(event->globalPos());
}
