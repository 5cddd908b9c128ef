/*
 * Shows an emulation in a scrolling widget and sends the user's keys and pasted text out through
 * OnKeyData. Host bytes come in by Put, PutString or PutLots, pass through Feed to the log and the
 * active emulation, and AfterFeed then asks for painting. A teletype and a screen exist side by
 * side, and active_ points to the one being fed and drawn, so it must be set again when its target
 * is rebuilt. The list selections_ is turned into the cells' selected bits by ApplySelections;
 * painting and copying read those bits, not the list.
 */
#include "MyVT/TMyVT.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "Cp437.h"
#include "Fonts.h"
#include "Latin1.h"
#include "MessageService.h"
#include "RegularFile.h"

using platform::TShiftState;
namespace vk = platform::vk;

namespace {

constexpr int kRepaintAfterBytes = 2000;
constexpr int kMaxSelections = 10;
constexpr const char* kRestartQuestion =
    "Search has reached the end of the\nscreen buffer. Do you want to continue\nsearching from the beginning?";

QColor Colour(int index) { return platform::ToQColor(MyVTColour(index)); }

// std::tolower needs a value in unsigned char range, hence the cast. The length does not change,
// so an offset found in the lowered text also holds for the original row.
std::string ToLower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

TMyVT::TMyVT(QWidget* parent) : QAbstractScrollArea(parent) {
    // The emulations keep a reference to settings_, and OnBell is looked up at each ring, so both
    // can be changed later without a rebuild.
    settings_.bell = [this] {
        if (OnBell)
            OnBell();
        else
            QApplication::beep();
    };
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    horizontalScrollBar()->setRange(0, baseemulation::kColumns - 1);
    setToolTip("Select text with the left mouse button; Ctrl+C copies it,\nCtrl+V pastes the clipboard to the host.");
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });

    menu_ = new QMenu(this);
    // The handler is captured by value because this helper ends with the constructor while the
    // connections live on.
    const auto add = [this](const char* caption, void (TMyVT::*handler)()) {
        QAction* action = menu_->addAction(QString::fromLatin1(caption));
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };
    copyItem_ = add("Copy", &TMyVT::CopyClick);
    copyAsHexItem_ = add("Copy As Hex", &TMyVT::CopyAsHexClick);
    pasteItem_ = add("Paste", &TMyVT::PasteClick);
    blockSelectItem_ = add("Block Select Mode", &TMyVT::BlockSelectModeClick);
    blockSelectItem_->setCheckable(true);
    add("Select All", &TMyVT::SelectAllClick);
    hexModeItem_ = add("Hex Mode", &TMyVT::HexModeClick);
    hexModeItem_->setCheckable(true);
    menu_->addSeparator();
    // The keys in these two captions are plain text, not Qt shortcuts; KeyDown answers F3 and
    // Shift+F3 itself.
    add("Find            Shift-F3", &TMyVT::FindClick);
    add("Find Again          F3", &TMyVT::FindAgainClick);
    menu_->addSeparator();
    add("Clear All", &TMyVT::ClearAllClick);
    menu_->addSeparator()->setVisible(false);
    // Hidden, yet it has to exist: SetVT100Mode sets its check mark on each switch.
    linesModeItem_ = add("25 Lines Mode", &TMyVT::LinesModeClick);
    linesModeItem_->setCheckable(true);
    linesModeItem_->setVisible(false);

    timer_ = new QTimer(this);
    // Half a second for each phase of the blinking cursor. The timer does not run before Loaded
    // starts it.
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, [this] { TimerTick(); });
    // The emulations come first because MeasureFont ends in UpdateScrollBars, which reads active_.
    BuildEmulations();
    MeasureFont();
}

TMyVT::~TMyVT() { CloseLog(); }

// Rebuilds both emulations so that their empty cells and starting attributes take the colours set
// since construction. Text fed before this call is lost.
void TMyVT::Loaded() {
    BuildEmulations();
    MeasureFont();
    timer_->start();
}

void TMyVT::BuildEmulations() {
    // This must be read before screen_ is replaced; afterwards active_ would still hold the old
    // address and the comparison would fail. A null active_, as on a first build, selects the
    // teletype.
    const bool vt100 = active_ != nullptr && active_ == screen_.get();
    teletype_ = std::make_unique<dumbemul>(rows_, settings_);
    screen_ = std::make_unique<vt100emul>(settings_);
    active_ = vt100 ? static_cast<baseemulation*>(screen_.get()) : teletype_.get();
    selections_.clear();
    UpdateScrollBars();
    viewport()->update();
}

void TMyVT::MeasureFont() {
    QFont font = platform::MakeFixedFont("Courier New", fontSize_);
    viewport()->setFont(font);
    const QFontMetrics metrics(font);
    // Both sizes are divisors in the geometry methods, so neither may be 0.
    cellWidth_ = std::max(1, metrics.horizontalAdvance('1'));
    cellHeight_ = std::max(1, metrics.height());
    UpdateScrollBars();
}

// ---------------------------------------------------------------- properties

void TMyVT::SetTabSize(int size) {
    // Other sizes are ignored and the old one stays. The lower bound matters because the emulation
    // divides by the tab size.
    if (size >= 1 && size <= 15) settings_.tabSize = size;
}

void TMyVT::SetVisibleMark(bool visible) {
    if (visible == visibleMark_) return;
    visibleMark_ = visible;
    viewport()->update();
}

void TMyVT::SetFontSize(int points) {
    fontSize_ = points;
    MeasureFont();
}

void TMyVT::SetRows(int rows) {
    rows_ = std::clamp(rows, 100, 10000);
    // The new teletype starts empty; the 25-row screen is not affected. active_ may still hold the
    // old teletype's address in the next line, which is enough to compare it with screen_ before
    // it is replaced.
    teletype_ = std::make_unique<dumbemul>(rows_, settings_);
    if (active_ != screen_.get()) active_ = teletype_.get();
    selections_.clear();
    UpdateScrollBars();
    viewport()->update();
}

// Written cells keep their colours, and the emulation goes on with its current attribute until a
// sequence changes it or it is rebuilt.
void TMyVT::SetFGColour(int colour) { settings_.fgColour = colour % 8; }
void TMyVT::SetBGColour(int colour) { settings_.bgColour = colour % 8; }

// ---------------------------------------------------------------- feeding

void TMyVT::Feed(std::uint8_t byte, bool log) {
    // The raw byte is logged before it is interpreted, escape sequences included. A failed write
    // closes the log, so a full disk ends the logging and not the terminal. As the stream is
    // buffered, the failure may show up some bytes late.
    if (log && log_ != nullptr && std::fputc(byte, log_) == EOF) CloseLog();
    active_->Put(byte);
}

// update() only queues a paint, which a long burst of input could hold off, so past the limit the
// view is painted at once. If no paint comes between, four calls of 500 bytes reach 2000 and still
// queue; the fifth paints directly.
void TMyVT::AfterFeed(int count) {
    bytesSincePaint_ += count;
    UpdateScrollBars();
    if (bytesSincePaint_ > kRepaintAfterBytes) {
        bytesSincePaint_ = 0;
        viewport()->repaint();
    } else {
        viewport()->update();
    }
}

void TMyVT::Put(char byte) {
    Feed(static_cast<std::uint8_t>(byte), true);
    AfterFeed(1);
}

// Stops at the first NUL and so cannot deliver one; PutLots takes a count and passes NUL bytes on.
// Both ask for painting once per call, not once per byte.
void TMyVT::PutString(const char* text, bool noLog) {
    if (text == nullptr) return;
    int count = 0;
    for (; text[count] != '\0'; ++count) Feed(static_cast<std::uint8_t>(text[count]), !noLog);
    AfterFeed(count);
}

void TMyVT::PutLots(const char* bytes, int count) {
    if (bytes == nullptr || count <= 0) return;
    for (int i = 0; i < count; ++i) Feed(static_cast<std::uint8_t>(bytes[i]), true);
    AfterFeed(count);
}

void TMyVT::SetLogFile(const std::string& name) {
    // The old log is closed before the name is examined, so an empty name simply ends logging, and
    // a failed open also leaves none running.
    CloseLog();
    if (name.empty()) return;
    // O_APPEND keeps what an existing file holds and adds behind it.
    const int handle = platform::OpenWithoutWaiting(name, O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (handle < 0) return;
    // On success the stream owns the handle and fclose will close it. On failure the handle still
    // belongs to this method and has to be closed here.
    log_ = ::fdopen(handle, "ab");
    if (log_ == nullptr) {
        ::close(handle);
        return;
    }
    logFileName_ = name;
}

// May be called with no log open, as SetLogFile and the destructor do.
void TMyVT::CloseLog() {
    if (log_ != nullptr) std::fclose(log_);
    log_ = nullptr;
    logFileName_.clear();
}

void TMyVT::SetVT100Mode(bool on) {
    // Has to precede the switch, because the selected bits are cleared in the active emulation
    // only; the one being left would otherwise keep its marks. Both emulations keep their text
    // across a switch.
    ClearSelections();
    active_ = on ? static_cast<baseemulation*>(screen_.get()) : teletype_.get();
    linesModeItem_->setChecked(on);
    UpdateScrollBars();
    viewport()->update();
}

// Searches the teletype even while the screen is shown. A null text becomes an empty view, for
// which the emulation reports no hit.
bool TMyVT::Scan(const char* text, int& line, int& column) const {
    return teletype_->Scan(text != nullptr ? std::string_view(text) : std::string_view(), line, column);
}

// ---------------------------------------------------------------- geometry

int TMyVT::VisibleRows() const { return std::max(1, viewport()->height() / cellHeight_); }

int TMyVT::VisibleColumns() const {
    return std::clamp(viewport()->width() / cellWidth_, 1, baseemulation::kColumns);
}

void TMyVT::UpdateScrollBars() {
    // 100 rows with 24 visible give a range of 0..76. Qt pulls the current value back into a range
    // that has shrunk.
    verticalScrollBar()->setRange(0, std::max(0, active_->Rows() - VisibleRows()));
    verticalScrollBar()->setPageStep(VisibleRows());
    horizontalScrollBar()->setRange(0, std::max(0, baseemulation::kColumns - VisibleColumns()));
}

// During a drag the position can lie outside the viewport, so both results are clamped to existing
// cells.
void TMyVT::CellAt(const QPoint& position, int& row, int& col) const {
    row = std::clamp(verticalScrollBar()->value() + position.y() / cellHeight_, 0, active_->Rows() - 1);
    col = std::clamp(horizontalScrollBar()->value() + position.x() / cellWidth_, 0, baseemulation::kColumns - 1);
}

void TMyVT::HomeClick() {
    // Makes the cursor row the last visible one: row 50 with 24 rows visible scrolls to 27. A
    // negative result is clamped to 0 by the scroll bar.
    verticalScrollBar()->setValue(active_->CursorRow() - VisibleRows() + 1);
    const int first = horizontalScrollBar()->value();
    // The view moves sideways only if the cursor is past the right edge, and then brings it to
    // about the middle.
    if (active_->CursorCol() >= first + VisibleColumns())
        horizontalScrollBar()->setValue(active_->CursorCol() - VisibleColumns() / 2);
    setFocus();
}

// ---------------------------------------------------------------- painting

void TMyVT::paintEvent(QPaintEvent*) {
    if (viewport()->size() != lastSize_) {
        // Stored before the callback runs, so a paint that the handler causes does not report the
        // same size again.
        lastSize_ = viewport()->size();
        UpdateScrollBars();
        if (OnTermResize) OnTermResize(this, VisibleRows(), VisibleColumns());
    }
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Colour(settings_.bgColour));
    const int ascent = painter.fontMetrics().ascent();
    const int firstRow = verticalScrollBar()->value();
    const int firstCol = horizontalScrollBar()->value();
    const int columns = VisibleColumns();
    // In hex mode a character needs one text column and two digit columns, plus one blank column
    // between the halves. 80 columns hold (80 - 2) / 3 = 26 characters, with the digits in columns
    // 27..78.
    const int visibleText = hexMode_ ? std::max(1, (columns - 2) / 3) : columns;
    // One row more than fits is drawn, to fill a partly visible line at the bottom.
    for (int screenRow = 0; screenRow <= VisibleRows(); ++screenRow) {
        const int row = firstRow + screenRow;
        if (row >= active_->Rows()) break;
        const int y = screenRow * cellHeight_;
        const auto drawCell = [&](int x, QChar glyph, QColor fg, QColor bg) {
            painter.fillRect(x, y, cellWidth_, cellHeight_, bg);
            painter.setPen(fg);
            painter.drawText(x, y + ascent, QString(glyph));
        };
        for (int i = 0; i < visibleText; ++i) {
            const int col = firstCol + i;
            if (col >= baseemulation::kColumns) break;
            std::uint16_t cell = active_->Cell(row, col);
            // This changes a local copy, so the blinking never reaches the grid.
            if (cursorInverted_ && row == active_->CursorRow() && col == active_->CursorCol()) cell ^= myvtcell::kReverse;
            QColor fg = Colour((cell & myvtcell::kForeground) >> 8);
            QColor bg = Colour((cell & myvtcell::kBackground) >> 12);
            // Selection and reverse video cancel each other: a selected reverse cell is drawn in
            // plain colours and so still stands out from its neighbours.
            if (((cell & myvtcell::kReverse) != 0) != ((cell & myvtcell::kSelected) != 0)) std::swap(fg, bg);
            drawCell(i * cellWidth_, platform::Cp437Glyph(active_->DisplayCode(row, col)), fg, bg);
            if (hexMode_) {
                // Two digits per character after one blank column, the pairs
                // alternating between normal and reverse video.
                const int ch = cell & myvtcell::kChar;
                const int hx = (visibleText + 1 + 2 * i) * cellWidth_;
                QColor hfg = Colour(settings_.fgColour), hbg = Colour(settings_.bgColour);
                if (i % 2 == 1) std::swap(hfg, hbg);
                // Swapped colours already separate the digit pairs here, so the selection is shown
                // by a colour of its own.
                if (cell & myvtcell::kSelected) hfg = Colour(selectedHexColour_);
                // An empty cell shows two blanks, not 00.
                const QString digits = ch == 0 ? QString("  ") : QString::asprintf("%02X", ch);
                drawCell(hx, digits[0], hfg, hbg);
                drawCell(hx + cellWidth_, digits[1], hfg, hbg);
            }
        }
        // The line goes under the marked row, between old and new output. A mark of -1 matches no
        // row and draws nothing.
        if (visibleMark_ && active_ == teletype_.get() && row == teletype_->GetMark()) {
            painter.setPen(Qt::red);
            painter.drawLine(0, y + cellHeight_ - 1, viewport()->width(), y + cellHeight_ - 1);
        }
    }
    // Restarts the count AfterFeed works with, whichever way this paint came about.
    bytesSincePaint_ = 0;
}

void TMyVT::TimerTick() {
    // Without the focus or during a drag the cursor rests. An inverted one is restored once, and
    // later ticks then cause no painting.
    if (!hasFocus() || dragging_) {
        if (cursorInverted_) {
            cursorInverted_ = false;
            viewport()->update();
        }
        return;
    }
    cursorInverted_ = !cursorInverted_;
    viewport()->update();
}

// ---------------------------------------------------------------- selection

void TMyVT::ClearSelections() {
    selections_.clear();
    ApplySelections();
}

void TMyVT::ApplySelections() {
    // The bits are rebuilt from the whole list each time, so overlapping ranges and shrinking
    // drags need no special care.
    active_->ClearSelectedBits();
    const auto mark = [this](int row, int col) {
        const std::uint16_t cell = active_->Cell(row, col);
        // Cells without a character are not marked, which keeps the highlight to the text itself.
        if (cell & myvtcell::kChar) active_->SetCell(row, col, static_cast<std::uint16_t>(cell | myvtcell::kSelected));
    };
    for (const Selection& s : selections_) {
        // The mode applies to the whole list: the same corner points are read as rectangles here
        // and as running text below, so switching it reshapes existing selections.
        if (blockSelect_) {
            for (int r = std::min(s.startRow, s.endRow); r <= std::max(s.startRow, s.endRow); ++r)
                for (int c = std::min(s.startCol, s.endCol); c <= std::max(s.startCol, s.endCol); ++c) mark(r, c);
            continue;
        }
        std::pair<int, int> from{s.startRow, s.startCol}, to{s.endRow, s.endCol};
        // Pairs compare by row and then by column, so a drag upwards or to the left gives the same
        // run.
        if (to < from) std::swap(from, to);
        for (int r = from.first; r <= to.first; ++r) {
            // From row 2, column 10 to row 4, column 5 this marks columns 10..254 of row 2, all of
            // row 3 and columns 0..5 of row 4.
            const int first = r == from.first ? from.second : 0;
            const int last = r == to.first ? to.second : baseemulation::kColumns - 1;
            for (int c = first; c <= last; ++c) mark(r, c);
            // An empty line in the run still yields its line end when copied.
            if (first == 0 && (active_->Cell(r, 0) & myvtcell::kChar) == 0)
                active_->SetCell(r, 0, static_cast<std::uint16_t>(active_->Cell(r, 0) | myvtcell::kSelected));
        }
    }
    viewport()->update();
}

// Collects marked cells from top to bottom, whatever order the ranges were made in. Hex mode turns
// plain copying into hex as well.
std::string TMyVT::SelectedText(bool asHex) const {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (int r = 0; r < active_->Rows(); ++r) {
        std::string row;
        bool selected = false;
        for (int c = 0; c < baseemulation::kColumns; ++c) {
            const std::uint16_t cell = active_->Cell(r, c);
            if (!(cell & myvtcell::kSelected)) continue;
            // Set before the NUL test, so an empty line marked through its first cell still
            // contributes a line end.
            selected = true;
            const auto ch = static_cast<unsigned char>(cell & myvtcell::kChar);
            if (ch == 0) continue;
            if (asHex || hexMode_) {
                row.push_back(kDigits[ch >> 4]);
                row.push_back(kDigits[ch & 0xF]);
                row.push_back(' ');
            } else {
                row.push_back(static_cast<char>(ch));
            }
        }
        if (!selected) continue;
        text += row;
        // Teletype rows hold their CR and LF as characters, and adding another pair would double
        // the line break. Screen rows have none, and in hex output the pair is only digits, so
        // both need one.
        if (asHex || hexMode_ || row.find("\r\n") == std::string::npos) text += "\r\n";
    }
    return text;
}

void TMyVT::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    int row = 0, col = 0;
    CellAt(event->position().toPoint(), row, col);
    const auto modifiers = event->modifiers();
    // Shift moves the end of the newest range and leaves its start. Otherwise a new range begins,
    // and Ctrl keeps the earlier ones.
    if ((modifiers & Qt::ShiftModifier) && !selections_.empty()) {
        selections_.back().endRow = row;
        selections_.back().endCol = col;
    } else {
        if (!(modifiers & Qt::ControlModifier)) selections_.clear();
        // Both ends are inclusive, so a plain click selects one cell. With ten ranges in the list,
        // no further one is added.
        if (static_cast<int>(selections_.size()) < kMaxSelections) selections_.push_back({row, col, row, col});
    }
    dragging_ = true;
    ApplySelections();
}

void TMyVT::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || selections_.empty()) return;
    const QPoint at = event->position().toPoint();
    // Outside the text area the view scrolls towards the pointer.
    if (at.y() < 0) verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    if (at.y() >= viewport()->height()) verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    if (at.x() < 0) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - 1);
    if (at.x() >= viewport()->width()) horizontalScrollBar()->setValue(horizontalScrollBar()->value() + 1);
    int row = 0, col = 0;
    // Taken after the scrolling above, so the range ends at the cell that is now under the
    // pointer.
    CellAt(at, row, col);
    selections_.back().endRow = row;
    selections_.back().endCol = col;
    ApplySelections();
}

void TMyVT::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

// ---------------------------------------------------------------- keyboard

bool TMyVT::focusNextPrevChild(bool) { return false; }  // arrows and TAB are keys for the host

void TMyVT::keyPressEvent(QKeyEvent* event) {
    platform::DeliverKey(*event, [this](int& key, TShiftState shift) { KeyDown(key, shift); },
                         [this](char& ch) { KeyPress(ch); });
    // Accepted whether or not the key was used, so that it does not travel on to the parent
    // widget.
    event->accept();
}

// Sent text is not written to the emulation, so typing shows up only if it comes back as input.
// Without a handler it is dropped.
void TMyVT::SendText(const std::string& text) {
    if (OnKeyData && !text.empty()) OnKeyData(this, text);
}

void TMyVT::KeyDown(int& key, TShiftState shift) {
    const bool ctrl = (shift & platform::ssCtrl) != 0;
    const bool withShift = (shift & platform::ssShift) != 0;
    const bool alt = (shift & platform::ssAlt) != 0;
    // Assumed until the last branch takes it back; KeyPress reads the flag afterwards.
    keyAnswered_ = true;
    if (ctrl && withShift && key == '6') {
        SendText(std::string(1, '\x1e'));
    } else if (ctrl && withShift && key == vk::Insert) {
        SendText(std::string(1, '\x1f'));
    } else if (ctrl && withShift && key == 'H') {
        // Ctrl+H without Shift falls through to the control-letter branch and sends code 8.
        HomeClick();
    } else if (ctrl && !withShift && key == 'V') {
        // Paste and copy have to be tested before the control-letter branch, which would send 22
        // and 3 for these keys. Ctrl+C is answered even with nothing selected.
        PasteClick();
    } else if (ctrl && !withShift && key == 'C') {
        if (!selections_.empty()) CopyClick();
    } else if (ctrl && !withShift && ((key >= 'A' && key <= 'Z') || (key >= 91 && key <= 93))) {
        // Subtracting 64 gives the control code: "A", 65, becomes 1 and "Z" becomes 26, while
        // 91..93 become 27..29.
        SendText(std::string(1, static_cast<char>(key - 64)));
    } else if (key == vk::Left || key == vk::Up || key == vk::Right || key == vk::Down) {
        // While the mouse button is held the arrows scroll the view and send nothing.
        if (dragging_) {
            if (key == vk::Left) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - 1);
            if (key == vk::Right) horizontalScrollBar()->setValue(horizontalScrollBar()->value() + 1);
            if (key == vk::Up) verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
            if (key == vk::Down) verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
        } else {
            const char final = key == vk::Up ? 'A' : key == vk::Down ? 'B' : key == vk::Right ? 'C' : 'D';
            // Up sends ESC O A in VT100 mode and ESC [ A otherwise.
            SendText(std::string{'\033', GetVT100Mode() ? 'O' : '[', final});
        }
    } else if (key == vk::F3 && !alt) {
        if (withShift)
            FindClick();
        else
            FindAgainClick();
    } else {
        keyAnswered_ = false;
    }
    if (keyAnswered_) key = 0;
}

void TMyVT::KeyPress(char& key) {
    // Without this check the character of an answered key could go out twice; Ctrl+A, for
    // instance, has already sent code 1. The flag is spent here, so it suppresses a single
    // character.
    if (keyAnswered_) {  // already answered in key-down
        keyAnswered_ = false;
        key = 0;
        return;
    }
    SendText(std::string(1, key));
}

// ---------------------------------------------------------------- menu

void TMyVT::contextMenuEvent(QContextMenuEvent* event) {
    UpdateMenu();
    menu_->popup(event->globalPos());
}

// Runs just before the popup opens, since neither a changed selection nor new clipboard text
// updates the items by itself.
void TMyVT::UpdateMenu() {
    const bool selected = !SelectedText(false).empty();
    copyItem_->setEnabled(selected);
    copyAsHexItem_->setEnabled(selected);
    pasteItem_->setEnabled(!QApplication::clipboard()->text().isEmpty());
    blockSelectItem_->setChecked(blockSelect_);
}

void TMyVT::CopyClick() { QApplication::clipboard()->setText(platform::FromLatin1(SelectedText(false))); }
void TMyVT::CopyAsHexClick() { QApplication::clipboard()->setText(platform::FromLatin1(SelectedText(true))); }
// The clipboard goes to the host and not into the grid; an empty one sends nothing because
// SendText drops empty text.
void TMyVT::PasteClick() { SendText(platform::ToLatin1(QApplication::clipboard()->text())); }

void TMyVT::BlockSelectModeClick() {
    blockSelect_ = !blockSelect_;
    blockSelectItem_->setChecked(blockSelect_);
    ApplySelections();
}

void TMyVT::SelectAllClick() {
    // The single range spans the whole buffer. Outside block mode the unused rows get their first
    // cell marked too, and each of them copies as a bare line end.
    selections_.assign(1, Selection{0, 0, active_->Rows() - 1, baseemulation::kColumns - 1});
    ApplySelections();
}

void TMyVT::HexModeClick() {
    hexMode_ = !hexMode_;
    hexModeItem_->setChecked(hexMode_);
    viewport()->update();
}

void TMyVT::ClearAllClick() {
    // Clears the screen when that is the active emulation, as only the teletype is replaced below.
    // The bytes bypass Feed and so do not appear in the log.
    for (const char c : std::string("\033[2J")) active_->Put(static_cast<std::uint8_t>(c));
    teletype_ = std::make_unique<dumbemul>(rows_, settings_);
    // The old teletype is gone, so active_ must be pointed at the new one unless the screen is
    // showing.
    if (active_ != screen_.get()) active_ = teletype_.get();
    selections_.clear();
    UpdateScrollBars();
    viewport()->update();
}

void TMyVT::LinesModeClick() { SetVT100Mode(!GetVT100Mode()); }

// ---------------------------------------------------------------- find

// Searches the teletype from (row, col), ignoring case; a hit is selected
// and scrolled into view.
bool TMyVT::FindFrom(int row, int col) {
    // Only the teletype is searched, while a hit is marked in the active emulation, so the two
    // must be the same.
    if (findText_.empty() || GetVT100Mode()) return false;
    const std::string wanted = ToLower(findText_);
    for (int r = std::max(row, 0); r < teletype_->Rows(); ++r) {
        const std::string text = ToLower(teletype_->RowText(r));
        // The starting column counts in the first row alone; later rows are searched from 0. A
        // start behind the end of the text finds nothing.
        const std::size_t at = text.find(wanted, r == row ? static_cast<std::size_t>(std::max(col, 0)) : 0);
        if (at == std::string::npos) continue;
        const int start = static_cast<int>(at);
        // The end is inclusive: three characters found at column 4 select 4..6.
        selections_.assign(1, Selection{r, start, r, start + static_cast<int>(wanted.size()) - 1});
        ApplySelections();
        findRow_ = r;
        // One past the start of the hit, not past its end, so overlapping hits are found too: "aa"
        // occurs twice in "aaa".
        findCol_ = start + 1;
        // The view moves only for a hit outside it, which then lands about halfway down.
        if (r < verticalScrollBar()->value() || r >= verticalScrollBar()->value() + VisibleRows())
            verticalScrollBar()->setValue(r - VisibleRows() / 2);
        horizontalScrollBar()->setValue(std::max(0, start - VisibleColumns() / 2));
        return true;
    }
    return false;
}

void TMyVT::FindClick() {
    const std::string selected = SelectedText(false);
    std::string text = findText_;
    // A selection within one line is offered as the search text: in "abc" plus CR LF the pair is
    // at 3, and 3 + 2 is the full length. A selection over several lines leaves the previous text
    // on offer.
    const std::size_t lineEnd = selected.find("\r\n");
    if (!selected.empty() && (lineEnd == std::string::npos || lineEnd + 2 == selected.size()))
        text = selected.substr(0, lineEnd);
    // Cancelling returns before the stored text and position are changed, so Find Again goes on as
    // before.
    if (!platform::MessageService::Input(this, "Find", "Find What:", text)) return;
    findText_ = text;
    findRow_ = 0;
    findCol_ = 0;
    if (!FindFrom(0, 0)) platform::MessageService::Show(this, "Find", "Not found");
}

void TMyVT::FindAgainClick() {
    if (findText_.empty()) {
        std::string text;
        if (!platform::MessageService::Input(this, "Find", "Find What", text) || text.empty()) return;
        findText_ = text;
        findRow_ = 0;
        findCol_ = 0;
    }
    // Continues behind the last hit. If nothing follows, the search from the top decides between
    // reporting failure and asking.
    if (FindFrom(findRow_, findCol_)) return;
    if (!FindFrom(0, 0)) {
        platform::MessageService::Show(this, "Find", "Search text not found");
        return;
    }
    // Found only behind the start: ask before wrapping round.
    const Selection hit = selections_.back();
    // This empties the list, which is why the hit was copied first. It stays unmarked while the
    // question is open.
    ClearSelections();
    const auto answer = platform::MessageService::Show(this, "Find", kRestartQuestion, platform::MessageButtons::YesNo,
                                                       platform::MessageIcon::Question);
    if (answer == platform::MessageAnswer::Yes) {
        // FindFrom has already stored the position behind this hit, so restoring the selection is
        // enough.
        selections_.assign(1, hit);
        ApplySelections();
    } else {
        // Puts the position behind the last row, so the next Find Again finds nothing ahead and
        // asks this question again.
        findRow_ = teletype_->Rows();
    }
}
