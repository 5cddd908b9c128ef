/*
 * Shows the queued messages as coloured lines in a read-only text pane and lets the user search,
 * copy and jump from them. Messages only collect in log_ until PaintWin transfers them, repeating
 * on the document the removals and additions that the log made to its shown lines. That keeps text
 * blocks and shown lines in step, and a double click relies on it to look up a message by block
 * number. Searching shares searchText_ and searchPosition_: DoSearch finds a hit, DoFind selects
 * it and steps on, and the two Find commands decide where to start and what to ask.
 */
#include "DebugMessages/TDebugMessages.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>

#include "FindReplaceDialog.h"
#include "Fonts.h"
#include "KeyAdapter.h"
#include "Latin1.h"
#include "MessageService.h"
#include "WinColors.h"

using platform::MessageService;

TDebugMessages::TDebugMessages(QWidget* parent, std::string logPath)
    : QPlainTextEdit(parent), log_(std::move(logPath)) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Set after setReadOnly, which chooses interaction flags of its own and would replace these.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFont(platform::MakeFixedFont(QStringLiteral("Courier New"), 10));
    setToolTip(QStringLiteral(
        "                                        Debug Messages Tab\n"
        "                       ----------------------------------------------------------------\n"
        "  - Double-Click on a Script Error / Warning to jump to it in the Script Editor\n"
        "  - Right-Click to bring up a local functions menu"));

    menu_ = new QMenu(this);
    connect(menu_->addAction(tr("Clear")), &QAction::triggered, this, &TDebugMessages::ClearClick);
    connect(menu_->addAction(tr("Find")), &QAction::triggered, this, &TDebugMessages::FindClick);
    QAction* again = menu_->addAction(tr("Find Again"));
    again->setShortcut(QKeySequence(Qt::Key_F3));
    connect(again, &QAction::triggered, this, &TDebugMessages::FindAgain);
    QAction* copyItem = menu_->addAction(tr("Copy"));
    copyItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(copyItem, &QAction::triggered, this, &TDebugMessages::CopyClick);
}

void TDebugMessages::PaintWin() {
    const DebugMessageLog::Paint paint = log_.TakeQueued();
    if (paint.added.empty()) return;
    QTextCursor cursor(document());
    // The edit block groups all removals and insertions into one change of the document.
    cursor.beginEditBlock();
    for (size_t i = 0; i < paint.droppedLines; ++i) {
        cursor.movePosition(QTextCursor::Start);
        // Selecting up to the next block takes the line break along with the line. The last
        // remaining block has no successor, so its text is selected up to the end instead.
        if (!cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor)) {
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        }
        cursor.removeSelectedText();
    }
    for (const DebugMessage& message : paint.added) {
        cursor.movePosition(QTextCursor::End);
        // One block per shown line, so block n is the log's line n.
        QTextCharFormat format;
        format.setForeground(platform::ToQColor(message.colour));
        // An empty document already has one block, which takes the first message; a break here
        // would leave a blank line on top and shift every block number by one.
        if (!document()->isEmpty()) cursor.insertBlock();
        cursor.insertText(platform::FromLatin1(message.text), format);
    }
    cursor.endEditBlock();
    // The last line comes into view from its start: messages are read from
    // the left, and a long one would otherwise scroll every line's start
    // out of sight.
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock);
    setTextCursor(cursor);
    ensureCursorVisible();
}

// Pane and log are emptied together, since block numbers serve as indexes into the log's shown
// lines.
void TDebugMessages::Clear() {
    QPlainTextEdit::clear();
    log_.Clear();
}

void TDebugMessages::DblClicked() {
    if (!OnMessageDblClkd) return;
    const DebugMessage* message = log_.ShownLine(size_t(textCursor().blockNumber()));
    if (message == nullptr) return;
    OnMessageDblClkd(this, message->fileIndex, message->line);
}

void TDebugMessages::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class goes first because it moves the text cursor to the clicked line, which
    // DblClicked then reads.
    QPlainTextEdit::mouseDoubleClickEvent(event);
    DblClicked();
}

void TDebugMessages::CopyClick() { copy(); }

void TDebugMessages::contextMenuEvent(QContextMenuEvent* event) { menu_->popup(event->globalPos()); }

void TDebugMessages::keyPressEvent(QKeyEvent* event) {
    const int key = platform::VirtualKeyOf(*event);
    const platform::TShiftState shift = platform::ShiftStateOf(event->modifiers());
    // Only F3 without modifiers repeats the search; with a modifier it goes on to the base class.
    if (key == platform::vk::F3 && shift == 0) {
        FindAgain();
        return;
    }
    if (key == 'C' && shift == platform::ssCtrl) {
        copy();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// A selection other than a bare line break becomes the search text.
void TDebugMessages::TakeSelectionAsSearchText() {
    // A search text that is already set wins over the selection, so the hit selected by DoFind
    // does not replace it.
    if (!searchText_.empty()) return;
    const QString selected = textCursor().selectedText();
    // Qt gives line breaks in selectedText as paragraph separators, hence the last comparison.
    if (selected.isEmpty() || selected == QStringLiteral("\r\n") || selected == QStringLiteral("\r") ||
        selected == QStringLiteral("\n") || selected == QChar(QChar::ParagraphSeparator)) {
        return;
    }
    searchText_ = platform::ToLatin1(selected);
}

void TDebugMessages::AskSearchText() { MessageService::Input(this, "Find", "Find What:", searchText_); }

bool TDebugMessages::DoSearch() {
    const qsizetype at = platform::FindText(toPlainText(), platform::FromLatin1(searchText_), searchPosition_, {});
    if (at >= 0) {
        searchPosition_ = int(at);
        return true;
    }
    // A failed search rewinds, so the next one begins at the top.
    searchPosition_ = 0;
    return false;
}

void TDebugMessages::DoFind() {
    QTextCursor cursor(document());
    cursor.setPosition(searchPosition_);
    // Latin-1 text has one byte per character, so the byte count is also the length to select.
    // Call this only after DoSearch has succeeded, as searchPosition_ must be the start of a hit.
    cursor.setPosition(searchPosition_ + int(searchText_.size()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
    // Moving on by one character, not by the whole hit, lets overlapping hits be found: "aa" in
    // "aaa" is hit at 0 and then at 1.
    ++searchPosition_;
}

void TDebugMessages::FindClick() {
    TakeSelectionAsSearchText();
    AskSearchText();
    searchPosition_ = 0;
    if (DoSearch()) {
        DoFind();
    } else {
        MessageService::Show(this, "Find", "Not found", platform::MessageButtons::Ok, platform::MessageIcon::Information);
    }
}

void TDebugMessages::FindAgain() {
    TakeSelectionAsSearchText();
    if (searchText_.empty()) {
        AskSearchText();
        if (searchText_.empty()) return;
        searchPosition_ = 0;
    }
    // Noted before DoSearch, which sets the position to 0 when it fails and would hide where the
    // search began.
    const bool searchedFromStart = searchPosition_ == 0;
    if (DoSearch()) {
        DoFind();
        return;
    }
    // A search that began at the top has covered the whole text, so the offer to start over is
    // made only for one that began further down. Answering anything but Yes ends without the
    // not-found message.
    if (!searchedFromStart) {
        const platform::MessageAnswer answer = MessageService::Show(
            this, "Find",
            "Search has reached the end of the\nscreen buffer. Do you want to continue\nsearching from the beginning?",
            platform::MessageButtons::YesNo, platform::MessageIcon::Question);
        searchPosition_ = 0;
        if (answer != platform::MessageAnswer::Yes) return;
        if (DoSearch()) {
            DoFind();
            return;
        }
    }
    MessageService::Show(this, "Find", "Search text not found", platform::MessageButtons::Ok,
                         platform::MessageIcon::Information);
}
