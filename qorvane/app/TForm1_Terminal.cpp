// The main window's side of the terminal: host output and script output
// written into it (script output goes to the drawing window while that is
// active), the screen-reading requests of scripts (mark, rows after the
// mark, scan, clear), typed keys sent on to the communications program, and
// the terminal pane's focus and Insert-key indications.
//
// Scrolling needs no help here: the scroll area repaints the exposed part
// of the terminal while its bar is dragged or the wheel turns.
#include "app/TForm1.h"

#include "app/CaptureLogController.h"
#include "app/PanesController.h"

#include "app/UserScriptPort.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "DrawWindow/TDrawWindow.h"
#include "StatusCoolBar/TStatusCoolBar.h"
#include "Terminal/TKelm.h"
#include "zel.h"

#include <QApplication>
#include <QPalette>
#include <QScrollArea>

#include <algorithm>
#include <string_view>

namespace {

// Script output is cyan; "^" in it switches to white; the end resets.
constexpr const char* kCyan = "\033[36m";
constexpr const char* kWhite = "\033[37m";
constexpr const char* kResetColour = "\033[0m";
constexpr const char* kClearScreen = "\033[2J";
// A message cell holds at most this many bytes.
constexpr size_t kCellBytes = 255;
// The most host output written to the terminal in one piece.
constexpr size_t kTermRunBytes = 64 * 1024;

}  // namespace

void TForm1::BindTerminalEvents() {
    Kelm->OnKeyData = [this](TKelm*, const std::string& data) { TermKeyData(data); };
    Kelm->OnInsertKey = [this](TKelm*) { TermOvertypeStatus(); };
    Kelm->OnLogStopped = [this](TKelm*, const std::string& reason) { captureLog_->Stopped(reason); };
    panes_->MarkActive(std::nullopt);
    // Focus moving into the terminal pane (the terminal or the pane itself)
    // enters it; moving to another control of the program leaves it. The
    // program losing the focus as a whole changes nothing.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == nullptr) return;
        const bool inPane = TerminalPaneHas(now);
        if (inPane && !terminalFocused_) {
            terminalFocused_ = true;
            TermEnter();
        } else if (!inPane && terminalFocused_) {
            terminalFocused_ = false;
            TermExit();
        }
    });
}

void TForm1::ApplyScrollback() {
    const int32_t asked = settings_.bufferLines;
    Kelm->SetBufferSize(asked);
    settings_.bufferLines = static_cast<int32_t>(Kelm->GetBufferSize());
    if (settings_.bufferLines != asked) {
        LogLine("bufferlines=" + std::to_string(asked) + " in qorvane.ini is not a scroll-back of 1 to " +
                std::to_string(TKelm::kMaxScrollbackLines) + " lines: the terminal keeps " +
                std::to_string(settings_.bufferLines));
    }
}

bool TForm1::TerminalPaneHas(QWidget* widget) const {
    return panes_->Holds(Pane::Terminal, widget);
}

// MAIN 101: one chunk of host output, NUL bytes included.
void TForm1::PutTermText(ZELmessage& message) {
    char bytes[kCellBytes + 1];
    const int32_t length = message.GetAttribute(0, bytes, int32_t(sizeof bytes));
    if (length <= 0) return;
    if (pendingTermText_.size() >= kTermRunBytes) FlushTermText();
    pendingTermText_.append(bytes, size_t(length));
    automation_.FeedTerminalOutput(std::string(bytes, size_t(length)));
}

// One write of a run of host output costs the terminal one pass of its view
// updates instead of one per message.
void TForm1::FlushTermText() {
    if (pendingTermText_.empty()) return;
    Kelm->Put(pendingTermText_.data(), int(pendingTermText_.size()));
    pendingTermText_.clear();
}

void TForm1::SetLeadSpaceStripping(int32_t count) { Kelm->SetLeadSpaceStripping(count); }

// MAIN 138 from the communications program, 238 (MARK) from a script.
void TForm1::SetTermMark(int32_t rows, bool answer) {
    Kelm->SetMark(rows);
    if (answer) AnswerScript(true);
}

// REPLY: the row counted from the mark, up to its first NUL, CR or LF, as
// a script text of at most 255 characters; empty beyond the buffer.
void TForm1::GetTermRow(int32_t row) {
    std::string text = Kelm->GetRow(row);
    if (text.size() > kCellBytes) text.resize(kCellBytes);
    const size_t end = text.find_first_of(std::string_view("\0\r\n", 3));
    if (end != std::string::npos) text.resize(end);
    SetRegisterText(0, text);
    AnswerScript(true);
}

void TForm1::LinesSinceMark() {
    SetRegisterInt(0, Kelm->GetLinesSinceMark());
    AnswerScript(true);
}

// SCAN: row and column (1-based, after the mark) of the first hit, 0 and 0
// when the text is not on the screen.
void TForm1::ScanTerm(ZELmessage& message) {
    const std::string text = msg::GetText(message, 0);
    int row = 0, col = 0;
    Kelm->Scan(text.c_str(), row, col);
    SetRegisterInt(0, row);
    SetRegisterInt(1, col);
    AnswerScript(true);
}

void TForm1::PutUnlogged(const char* text) { Kelm->Put(text, true); }

// MAIN 203: a script's output line (a1 newline, a2 force the terminal).
// On the terminal it is cyan, "*" switches back to cyan and "^" to white;
// the colour changes never reach the capture log, the text does.
void TForm1::TermRequest(ZELmessage& message) {
    const std::string text = msg::GetText(message, 0);
    const bool newLine = msg::GetByte(message, 1) != 0;
    const bool forceTerminal = msg::GetByte(message, 2) != 0;
    if (!forceTerminal && DrawWindow1->Active > 0) {
        DrawWindow1->Display(text, newLine);
        ScrollToDrawCursor();
        return;
    }
    PutUnlogged(kCyan);
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '*' && text[i] != '^') continue;
        Kelm->Put(text.data() + start, int(i - start));
        PutUnlogged(text[i] == '*' ? kCyan : kWhite);
        start = i + 1;
    }
    Kelm->Put(text.data() + start, int(text.size() - start));
    PutUnlogged(kResetColour);
    if (newLine) Kelm->Put("\r\n", 2);
}

// CLRSCR: the drawing window while it is active, unless a0 asks for the
// terminal.
void TForm1::ClearScreen(int32_t forceTerminal) {
    if (forceTerminal != 0 || DrawWindow1->Active <= 0)
        PutUnlogged(kClearScreen);
    else
        DrawWindow1->Clear();
    AnswerScript(true);
}

// Keys typed at the terminal, in order, in pieces a message cell holds.
void TForm1::TermKeyData(const std::string& data) {
    for (size_t at = 0; at < data.size(); at += kCellBytes) {
        ZELmessage* message = bus_->GetMessage(msg::Comm::SendBytes);
        message->SetAttribute(0, data.data() + at, int32_t(std::min(kCellBytes, data.size() - at)));
        if (!bus_->Post(msg::CommQueue, message, true)) bus_->ReleaseMessage(message);
    }
}

// The terminal pane has the focus: its marker turns blue and the status bar
// shows the terminal's insert flag (1 "OVERWRITE" while the flag is set, as
// the status bar has always shown it on entry).
void TForm1::TermEnter() {
    panes_->MarkActive(Pane::Terminal);
    StatusBar->SetInsert(Kelm->GetInsertMode() ? 1 : 0);
    Kelm->EnableKeys();
}

// The marker is left to the pane that takes the focus.
void TForm1::TermExit() { Kelm->DisableKeys(); }

// The Insert key: the insert flag toggles and the indicator shows
// "Insert" (0) while it is set.
void TForm1::TermOvertypeStatus() {
    const bool insert = !Kelm->GetInsertMode();
    Kelm->SetInsertMode(insert);
    StatusBar->SetInsert(insert ? 0 : 1);
}
