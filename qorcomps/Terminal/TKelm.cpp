/*
 * Draws a terminal's decoded screen and scroll-back in a Qt widget and turns keys and mouse moves
 * into host bytes, local cursor moves or selections. Host output enters through Put, goes to
 * model_, and AfterOutput then resizes the view, scrolls it to the cursor and asks for a paint.
 * Keys come in through KeyDown and KeyPress, and what is meant for the host leaves through KeyData
 * and the OnKeyData callback. Painting, scrolling and local moves share the decoder's rows and
 * cursor, and turn cells into pixels with charWidth_ and lineHeight_, which ApplyFont sets. Loaded
 * builds the popup menu, so the methods that touch its items test for null first.
 */
#include "Terminal/TKelm.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cctype>
#include <cstring>

#include "Cp437.h"
#include "Fonts.h"
#include "Latin1.h"
#include "MessageService.h"

using platform::TShiftState;
namespace vk = platform::vk;

namespace {

// Used by both timers: the cursor's blink phase and the writing of buffered log data.
constexpr int kTimerMs = 500;
// The low digit is the foreground and the high one the background, both counted from 1 as in
// ColourIndex: 8 picks clWhite and 5 picks clBlue.
constexpr std::uint32_t kSelectedAttr = 0x58;  // white on blue
constexpr std::uint32_t kCursorAttr = 0x81;    // black on white

// A font family with its size in points; the tables below are indexed by the menu's font number
// less one.
struct FontChoice {
    const char* family;
    int points;
};
// SetFont's fonts, and the fonts the popup menu's items then apply.
constexpr FontChoice kSetFontChoices[] = {{"Terminal", 9}, {"Courier", 10}, {"Terminal", 12}};
constexpr FontChoice kMenuFontChoices[] = {{"Terminal", 10}, {"Courier", 10}, {"Terminal", 12}};
constexpr const char* kFontItemCaptions[] = {"Terminal 9pt font", "Courier 10pt font", "Terminal 12pt font"};

// Indexes 1 to 8 pick from the table; 0 and 9 to 15 mean no colour of the cell's own and give the
// fallback, which is the view's foreground or background colour.
QColor ColourIndex(std::uint32_t index, platform::TColor fallback) {
    static constexpr platform::TColor kTable[] = {platform::clBlack,  platform::clRed,     platform::clGreen,
                                                  platform::clYellow, platform::clBlue,    platform::clFuchsia,
                                                  platform::clAqua,   platform::clWhite};
    if (index >= 1 && index <= 8) return platform::ToQColor(kTable[index - 1]);
    return platform::ToQColor(fallback);
}

}  // namespace

// Wires the callbacks, starts the timers and sets a first font, so that the view can be fed and
// measured before Loaded has built the menu.
TKelm::TKelm(QWidget* parent) : QWidget(parent) {
    // Qt then does not clear the widget before a paint, so paintEvent has to fill the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    // OnLogStopped is looked up when the event happens, so the owner may set or replace it after
    // construction. The bell handler below works the same way.
    model_.OnLogStopped = [this](const std::string& reason) {
        if (OnLogStopped) OnLogStopped(this, reason);
    };
    decoder_.OnBell = [this] {
        if (OnBell)
            OnBell();
        else
            QApplication::beep();
    };
    // The widget is the timer's parent and deletes it; the same holds for logTimer_.
    blinkTimer_ = new QTimer(this);
    blinkTimer_->setInterval(kTimerMs);
    connect(blinkTimer_, &QTimer::timeout, this, [this] { TimerTick(); });
    blinkTimer_->start();
    logTimer_ = new QTimer(this);
    logTimer_->setInterval(kTimerMs);
    connect(logTimer_, &QTimer::timeout, this, [this] { PurgeLogBuffer(); });
    logTimer_->start();
    // A program that ends through the event loop still writes what is pending.
    if (QCoreApplication::instance() != nullptr)
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { PurgeLogBuffer(); });
    // Must come before anything is laid out, since the cell width and height are used as divisors
    // throughout.
    ApplyFont("Terminal", 10);
    decoder_.SetMaxLines(kDefaultScrollbackLines);
}

TKelm::~TKelm() = default;

// Builds the popup menu in display order and keeps the items whose check mark, caption or enabled
// state changes later. The menu is a child of the widget, which deletes it.
void TKelm::Loaded() {
    popupMenu_ = new QMenu(this);
    // Adds one item and binds it to a member function without arguments; the action is returned so
    // that the caller can keep it.
    const auto add = [this](const char* caption, void (TKelm::*handler)()) {
        QAction* action = popupMenu_->addAction(QString::fromLatin1(caption));
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };
    copyItem_ = add("Copy (Ctrl-Alt-C)", &TKelm::PopupMenuCopyClick);
    copyAsHexItem_ = add("Copy As Hex", &TKelm::PopupMenuCopyAsHexClick);
    pasteItem_ = add("Paste (Ctrl-Alt-V)", &TKelm::PopupMenuPasteClick);
    blockSelectItem_ = add("Block Select Mode", &TKelm::PopupMenuBlockSelectModeClick);
    blockSelectItem_->setCheckable(true);
    add("Select All", &TKelm::PopupMenuSelectAllClick);
    popupMenu_->addSeparator();
    hexModeItem_ = add("Hex Mode", &TKelm::PopupMenuHexModeClick);
    hexModeItem_->setCheckable(true);
    hideMarkItem_ = add("Hide @MARK line", &TKelm::PopupMenuHideMarkClick);
    hideMarkItem_->setCheckable(true);
    popupMenu_->addSeparator();
    for (int i = 0; i < 3; ++i) {
        fontItems_[i] = popupMenu_->addAction(QString::fromLatin1(kFontItemCaptions[i]));
        fontItems_[i]->setCheckable(true);
        // The index is captured by value, since the loop variable is gone when the item is
        // clicked. Handlers count fonts from 1.
        connect(fontItems_[i], &QAction::triggered, this, [this, i] { PopupMenuFontClick(i + 1); });
    }
    popupMenu_->addSeparator();
    add("Find", &TKelm::PopupMenuFindClick);
    add("Find Again (F3)", &TKelm::PopupMenuFindAgainClick);
    popupMenu_->addSeparator();
    add("Clear All", &TKelm::PopupMenuClearAllClick);
    // Run again with the current value because the item has only now been created and needs its
    // check mark and caption.
    SetHideMark(hideMark_);

    ApplyFont("Terminal", 10);
    UpdateViewSize();
}

// ---------------------------------------------------------------- feeding

void TKelm::KeyData(const std::string& data) {
    if (OnKeyData) OnKeyData(this, data);
}

void TKelm::InsertKey() {
    if (OnInsertKey) OnInsertKey(this);
}

// Feeds a single byte, zero included, and logs it.
void TKelm::Put(unsigned char byte) {
    const char data = static_cast<char>(byte);
    model_.Put(&data, 1, true);
    AfterOutput();
}

// Takes text up to its terminating zero, so data that may hold zero bytes needs the overload with
// a length. The flag is inverted on the way: the model is told whether to log.
void TKelm::Put(const char* text, bool noLog) {
    if (text == nullptr) return;
    model_.Put(text, std::strlen(text), !noLog);
    AfterOutput();
}

void TKelm::Put(const char* data, int length) {
    if (data == nullptr || length <= 0) return;
    model_.Put(data, static_cast<std::size_t>(length), true);
    AfterOutput();
}

// The common step after anything that changes the buffer or the cursor. The size is brought up to
// date before the scroll, because the scroll bars' ranges follow the view's size.
void TKelm::AfterOutput() {
    const auto& cursor = decoder_.GetCursor();
    // Only the cursor's row is measured, which keeps the cost of output independent of the
    // buffer's length. Wider rows written earlier in the same call are found by paintEvent when
    // they are shown.
    if (cursor.row < decoder_.GetRows().size())
        widestRow_ = std::max(widestRow_, static_cast<int>(decoder_.GetRows()[cursor.row].size()));
    UpdateViewSize();
    ScrollToCursor();
    update();
    // Each of the next two paints queues another scroll to the cursor, by which time the scroll
    // area has taken in the new size.
    revalidateCount_ = 2;
}

// The view spans the whole buffer (one spare line) and at least the box.
void TKelm::UpdateViewSize() {
    // With 24 rows of 16 pixels the height is 25 * 16 = 400.
    int height = (decoder_.GetRows().size() + 1) * lineHeight_;
    int width = (widestRow_ + 2) * charWidth_;
    if (scrollBox_ != nullptr) {
        const QSize box = scrollBox_->viewport()->size();
        height = std::max(height, box.height());
        // The hex column starts at half the box's width and takes three characters a cell, two
        // digits and a blank, as PaintRow draws it.
        if (hexMode_) width = std::max(width, box.width() / 2 + charWidth_ * widestRow_ * 3);
        width = std::max(width, box.width());
    }
    // Resizing only on a real change spares needless layout and paint work, since this runs after
    // each piece of output.
    if (size() != QSize(width, height)) resize(width, height);
}

// In the MANUAL and UNIX modes, in any letter case, the arrow keys are sent to the host; in other
// modes KeyDown makes them local moves.
void TKelm::SetOperatingMode(const std::string& mode) {
    std::string upper = mode;
    // The cast to unsigned char is required: std::toupper is undefined for negative values, which
    // a char above 0x7F can have.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    hostCursor_ = upper == "MANUAL" || upper == "UNIX";
}

void TKelm::SetInsertMode(bool on) { decoder_.SetInsertMode(on); }

// May be called before Loaded: the flag is stored, and Loaded applies it to the menu item.
void TKelm::SetHideMark(bool hide) {
    hideMark_ = hide;
    if (hideMarkItem_ != nullptr) {
        hideMarkItem_->setChecked(hide);
        hideMarkItem_->setText(hide ? "Show @MARK line" : "Hide @MARK line");
    }
    update();
}

// At least one line is kept and at most kMaxScrollbackLines. The clamp is done on the long, before
// the value is narrowed to int.
void TKelm::SetBufferSize(long lines) {
    decoder_.SetMaxLines(static_cast<int>(std::clamp<long>(lines, 1, kMaxScrollbackLines)));
}

// The widest row in pixels, found by walking the whole buffer, so the cost grows with the
// scroll-back; widestRow_ is the cheap running figure that the layout uses.
int TKelm::GetTermWidth() const {
    int widest = 0;
    const TermLines& rows = decoder_.GetRows();
    for (int r = 0; r < rows.size(); ++r) widest = std::max(widest, static_cast<int>(rows[r].size()));
    return widest * charWidth_;
}

void TKelm::SetFGColor(platform::TColor colour) {
    fgColor_ = colour;
    update();
}

void TKelm::SetBGColor(platform::TColor colour) {
    bgColor_ = colour;
    update();
}

// ---------------------------------------------------------------- fonts

void TKelm::ApplyFont(const QString& family, int points) {
    QWidget::setFont(platform::MakeFixedFont(family, points));
    const QFontMetrics metrics(font());
    charWidth_ = std::max(1, metrics.horizontalAdvance('a'));
    lineHeight_ = std::max(1, metrics.height());
}

// Fonts are numbered 1 to 3 and anything else becomes 1. The check marks are set here as well, and
// GetFont reads its answer back from them.
void TKelm::SetFont(int font) {
    if (font < 1 || font > 3) font = 1;
    for (int i = 0; i < 3; ++i)
        if (fontItems_[i] != nullptr) fontItems_[i]->setChecked(i == font - 1);
    ApplyFont(kSetFontChoices[font - 1].family, kSetFontChoices[font - 1].points);
    UpdateViewSize();
    update();
}

// Answers 1 while the menu does not exist or no font item is checked.
int TKelm::GetFont() const {
    for (int i = 0; i < 3; ++i)
        if (fontItems_[i] != nullptr && fontItems_[i]->isChecked()) return i + 1;
    return 1;
}

// The scroll-back keeps its length whatever the font: the view is as tall
// as it needs.
void TKelm::PopupMenuFontClick(int font) {
    // Called for its check marks; the font it applies is then replaced by the one from the menu's
    // table. Item 1, for example, ends with Terminal at 10 points where SetFont alone gives 9.
    SetFont(font);
    const FontChoice& choice = kMenuFontChoices[font - 1];
    ApplyFont(choice.family, choice.points);
    auto& cursor = decoder_.GetCursor();
    // Brings a cursor that stands below the last row back onto it.
    if (cursor.row > decoder_.GetRows().size() - 1) cursor.row = decoder_.GetRows().size() - 1;
    terminalFont_ = choice.family;
    UpdateViewSize();
    ScrollToCursor();
    update();
}

// ---------------------------------------------------------------- scrolling

void TKelm::SetScrollBoxContainer(QScrollArea* box) {
    scrollBox_ = box;
    if (box != nullptr) {
        // The view sets its own size in UpdateViewSize; a resizable area would stretch or shrink
        // it to the box instead.
        box->setWidgetResizable(false);
        if (box->widget() != this) box->setWidget(this);
        box->verticalScrollBar()->setSingleStep(lineHeight_);
        box->horizontalScrollBar()->setSingleStep(charWidth_);
        UpdateViewSize();
    }
}

// Counts from 0; a row that is partly scrolled off at the top still counts as the first.
int TKelm::FirstVisibleRow() const {
    if (scrollBox_ == nullptr) return 0;
    return scrollBox_->verticalScrollBar()->value() / lineHeight_;
}

int TKelm::VisibleRows() const {
    if (scrollBox_ == nullptr) return height() / lineHeight_;
    return scrollBox_->viewport()->height() / lineHeight_;
}

// Moves the view by the least amount that shows the cell; row and col count from 0. A cell already
// in view moves nothing.
void TKelm::ScrollTo(long row, long col) {
    if (scrollBox_ == nullptr) return;
    QScrollBar* horizontal = scrollBox_->horizontalScrollBar();
    QScrollBar* vertical = scrollBox_->verticalScrollBar();
    const QSize box = scrollBox_->viewport()->size();

    const long firstCol = horizontal->value() / charWidth_;
    const long visibleCols = box.width() / charWidth_;
    // Aligns the column's right edge with the box's. With 8-pixel cells and a 640-pixel box at the
    // left end, column 100 gives 101 * 8 - 640 = 168.
    if (col >= firstCol + visibleCols)
        horizontal->setValue(static_cast<int>((col + 1) * charWidth_ - box.width()));
    else if (col < firstCol)
        horizontal->setValue(static_cast<int>(col * charWidth_));

    // At least one row, so that a box lower than a line still gives a usable range.
    const long visibleRows = std::max(1, box.height() / lineHeight_);
    const long firstRow = vertical->value() / lineHeight_;
    const long lastRow = firstRow + visibleRows - 1;
    if (row < firstRow) {
        vertical->setValue(static_cast<int>(row * lineHeight_));
    } else if (row > lastRow) {
        // The last row goes to the very bottom, which also shows the spare line. Any other row
        // becomes the lowest one in view: row 30 with 25 visible puts row 6 at the top.
        if (row >= decoder_.GetRows().size() - 1)
            vertical->setValue(vertical->maximum());
        else
            vertical->setValue(static_cast<int>((row + 1 - visibleRows) * lineHeight_));
    }
}

// A host that writes a row's 80th column leaves the cursor just past it,
// where a VT100 holds it until the next character: the view then keeps to
// the screen's 80 columns rather than shift them left by one (a full-screen
// program would lose its first column). Printing on past column 80, as a
// long printout line does, moves the view as before.
void TKelm::ScrollToCursor() {
    const auto& cursor = decoder_.GetCursor();
    const TermLines& rows = decoder_.GetRows();
    int col = cursor.col;
    if (col == VT100Decoder::kScreenColumns && cursor.row < rows.size() &&
        rows[cursor.row].size() <= VT100Decoder::kScreenColumns)
        col = VT100Decoder::kScreenColumns - 1;
    ScrollTo(cursor.row, col);
}

// Moves the decoder's cursor itself, not just the view, to just past the last cell of the last
// row. In insert mode it does nothing and answers false.
bool TKelm::ScrollToEnd() {
    if (decoder_.GetInsertMode()) return false;
    auto& cursor = decoder_.GetCursor();
    cursor.row = decoder_.GetRows().size() - 1;
    cursor.col = static_cast<int>(decoder_.GetRows()[cursor.row].size());
    ScrollToCursor();
    return true;
}

// The scroll area shows its bars as needed; the view only keeps its size.
void TKelm::ShowHideVertScrollBar() { UpdateViewSize(); }

// Turns a pixel position into a cursor cell. A position outside the text is pulled to the nearest
// row, and to at most the column just past that row's end.
void TKelm::PutCursor(int x, int y) {
    const TermLines& rows = decoder_.GetRows();
    auto& cursor = decoder_.GetCursor();
    cursor.row = std::clamp(y / lineHeight_, 0, rows.size() - 1);
    cursor.col = std::clamp(x / charWidth_, 0, static_cast<int>(rows[cursor.row].size()));
    update();
}

void TKelm::wheelEvent(QWheelEvent* event) {
    if (scrollBox_ == nullptr) return;
    QScrollBar* vertical = scrollBox_->verticalScrollBar();
    // Qt reports 120 units for one notch of a usual wheel, and each notch moves three lines.
    // Turning away from the user is positive, so it lowers the scroll position.
    const int steps = event->angleDelta().y() / 120;
    const int limit = std::max(0, (decoder_.GetRows().size() - 1) * lineHeight_);
    const int position = vertical->value() - lineHeight_ * steps * 3;
    vertical->setValue(std::clamp(position, 0, limit));
    update();
    event->accept();
}

// ---------------------------------------------------------------- painting

TKelm::Colours TKelm::SetDisplayAttributes(std::uint32_t attr) const {
    Colours colours{ColourIndex(attr & 0xF, fgColor_), ColourIndex((attr >> 4) & 0xF, bgColor_),
                    (attr & termattr::kUnderline) != 0};
    switch ((attr & termattr::kDisplayField) >> 12) {
        case 2: colours.foreground = colours.background; break;  // hidden
        case 3:                                                  // reverse
            // Reverse swaps the view's two default colours and does not look at the cell's own
            // colour indexes.
            colours.foreground = platform::ToQColor(bgColor_);
            colours.background = platform::ToQColor(fgColor_);
            break;
        default: break;
    }
    return colours;
}

// Chooses the glyph by the cell's character set. Outside the special cases the byte is used
// directly as a Unicode code point, which is how Latin-1 maps.
QChar TKelm::GetDisplayChar(const TermChar& cell) const {
    if ((cell.attr & termattr::kCharSet) == termattr::kDecGraphics)
        return platform::Cp437Glyph(platform::DecSpecialGraphicsToCp437(cell.ch));
    if ((cell.attr & termattr::kCharSet) == termattr::kUnitedKingdom && cell.ch == '#')
        return QChar(u'\u00A3');  // the pound sign, the one place the set differs from ASCII
    if (cell.ch == 0x09) return platform::Cp437Glyph(0x09);
    return QChar(static_cast<char16_t>(cell.ch));
}

// Draws one row as runs of neighbouring cells with equal attributes, so that a plain line costs
// one fill and one drawText. widest is raised to the row's length in cells, from which paintEvent
// learns of rows wider than known.
void TKelm::PaintRow(QPainter& painter, int row, int& widest) {
    const TermRow& cells = decoder_.GetRows()[row];
    const int y = row * lineHeight_;
    const int ascent = painter.fontMetrics().ascent();
    // Columns are painted in order, so the spans are walked once.
    const std::vector<TerminalSelection::Span> selected = model_.SelectedSpans(row);
    auto span = selected.begin();
    // Steps past spans that end at or before the column. Spans are half open: one from 5 to 9
    // covers columns 5 to 8. Asking for columns out of order would miss spans already passed.
    const auto isSelected = [&](int col) {
        while (span != selected.end() && span->end <= col) ++span;
        return span != selected.end() && span->first <= col;
    };
    // Draws the text at x and moves x on by its width in cells, not by the font's measured width,
    // so the next run starts on the column grid.
    const auto drawRun = [&](const QString& text, std::uint32_t attr, int& x) {
        if (text.isEmpty()) return;
        const Colours colours = SetDisplayAttributes(attr);
        const int width = static_cast<int>(text.size()) * charWidth_;
        painter.fillRect(x, y, width, lineHeight_, colours.background);
        QFont font = painter.font();
        font.setUnderline(colours.underline);
        painter.setFont(font);
        painter.setPen(colours.foreground);
        if ((attr & termattr::kCharSet) == termattr::kDecGraphics) {
            // Line-drawing glyphs often come from a fallback font whose
            // advance is not the cell's: each goes in its own cell, so a
            // box's corners meet its sides.
            for (qsizetype i = 0; i < text.size(); ++i)
                painter.drawText(x + static_cast<int>(i) * charWidth_, y + ascent, QString(text[i]));
        } else {
            painter.drawText(x, y + ascent, text);
        }
        x += width;
    };

    QString run;
    QString hex;
    std::uint32_t runAttr = 0;
    int x = 0;
    for (int col = 0; col < static_cast<int>(cells.size()); ++col) {
        const TermChar& cell = cells[static_cast<std::size_t>(col)];
        // Only the low byte, the two colour indexes, is replaced. The bits above it stay, so a
        // selected cell keeps its character set, and hidden text remains hidden.
        const std::uint32_t attr = isSelected(col) ? ((cell.attr & ~0xFFu) | kSelectedAttr) : cell.attr;
        if (hexMode_) hex += QString::asprintf("%02X ", cell.ch);
        if (cell.ch == 0x09) {  // a TAB ends the run: its blanks, then its own glyph
            drawRun(run, runAttr, x);
            run = QString(tabSize_, QChar(' ')) + GetDisplayChar(cell);
            drawRun(run, attr, x);
            run.clear();
            continue;
        }
        // A change of attribute closes the run. After a TAB the run is empty, so nothing is drawn
        // and the next cell just sets the new attribute.
        if (!run.isEmpty() && attr != runAttr) {
            drawRun(run, runAttr, x);
            run.clear();
        }
        runAttr = attr;
        run += GetDisplayChar(cell);
    }
    // The loop draws a run only when something ends it, so the last one is still waiting here.
    drawRun(run, runAttr, x);
    widest = std::max(widest, static_cast<int>(cells.size()));
    if (hexMode_ && !hex.isEmpty()) {
        int hx = scrollBox_ != nullptr ? scrollBox_->viewport()->width() / 2 : width() / 2;
        QFont font = painter.font();
        // drawRun leaves its last font in the painter, and an underlined run would otherwise
        // underline the hex digits too.
        font.setUnderline(false);
        font.setBold(false);
        painter.setFont(font);
        const int hexWidth = static_cast<int>(hex.size()) * charWidth_;
        painter.fillRect(hx, y, hexWidth, lineHeight_, Qt::black);
        painter.setPen(Qt::yellow);
        painter.drawText(hx, y + ascent, hex);
    }
}

// The cursor's cell in the view's pixels; TimerTick uses the same rectangle to limit its repaint.
QRect TKelm::CursorRect() const {
    const auto& cursor = decoder_.GetCursor();
    return QRect(cursor.col * charWidth_, cursor.row * lineHeight_, charWidth_, lineHeight_);
}

// Over an existing cell the lit phase replaces the cell's colour indexes and the dark phase draws
// the cell with its own. Past the end of a row there is no character, so a plain block in the
// view's foreground or background colour is drawn.
void TKelm::PaintCursor(QPainter& painter) {
    if (!decoder_.GetCursorVisible()) return;
    const auto& cursor = decoder_.GetCursor();
    const TermLines& rows = decoder_.GetRows();
    const QRect cell = CursorRect();
    if (cursor.row < rows.size() && cursor.col < static_cast<int>(rows[cursor.row].size())) {
        const TermChar& c = rows[cursor.row][static_cast<std::size_t>(cursor.col)];
        const std::uint32_t attr = cursor.on ? ((c.attr & ~0xFFu) | kCursorAttr) : c.attr;
        const Colours colours = SetDisplayAttributes(attr);
        painter.fillRect(cell, colours.background);
        painter.setPen(colours.foreground);
        painter.drawText(cell.x(), cell.y() + painter.fontMetrics().ascent(), QString(GetDisplayChar(c)));
    } else {
        painter.fillRect(cell, platform::ToQColor(cursor.on ? fgColor_ : bgColor_));
    }
}

// Paints in layers: background, exposed rows, the mark line, then the cursor on top of them. The
// painter is ended before OnPaintEnd runs, so the callback finds no painter active on the widget.
void TKelm::paintEvent(QPaintEvent* event) {
    if (OnPaintStart) OnPaintStart(this);
    QPainter painter(this);
    painter.setFont(font());
    const QRect area = event->rect();
    painter.fillRect(area, platform::ToQColor(bgColor_));
    const TermLines& rows = decoder_.GetRows();
    // Only the rows the paint exposes: the cost does not grow with the buffer.
    const int first = std::max(0, area.top() / lineHeight_);
    // The bottom of a QRect is inclusive, so dividing it gives the last row touched, limited to
    // the rows that exist.
    const int last = std::min(rows.size() - 1, area.bottom() / lineHeight_);
    int widest = 0;
    for (int row = first; row <= last; ++row) PaintRow(painter, row, widest);
    if (!hideMark_) {
        // The line runs along the lower edge of the marked row: mark 4 with 16-pixel lines puts it
        // at 80.
        const int y = (decoder_.GetMark() + 1) * lineHeight_;
        painter.setPen(Qt::red);
        painter.drawLine(0, y, width(), y);
    }
    PaintCursor(painter);
    painter.end();
    if (widest > widestRow_) {
        widestRow_ = widest;
        // The resize waits for the event loop, because changing the widget's size from inside its
        // own paint would start layout and painting again.
        QTimer::singleShot(0, this, [this] { UpdateViewSize(); });
    }
    if (revalidateCount_ > 0) {
        --revalidateCount_;
        QTimer::singleShot(0, this, [this] { ScrollToCursor(); });
    }
    if (OnPaintEnd) OnPaintEnd(this);
}

// Flips the blink phase and repaints just the cursor's cell, so an idle terminal costs little.
void TKelm::TimerTick() {
    auto& cursor = decoder_.GetCursor();
    cursor.on = !cursor.on;
    update(CursorRect());
}

// ---------------------------------------------------------------- keyboard

bool TKelm::focusNextPrevChild(bool) { return false; }  // TAB is a key for the host

void TKelm::keyPressEvent(QKeyEvent* event) {
    const bool handled = platform::DeliverKey(
        *event, [this](int& key, TShiftState shift) { KeyDown(key, shift); }, [this](char& ch) { KeyPress(ch); });
    if (handled)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

// A local move may reach any row of the scroll-back, unlike the host's
// cursor addressing; it is neither logged nor sent.
void TKelm::LocalMove(long row, long col) {
    decoder_.MoveCursorTo(static_cast<int>(std::clamp<long>(row, 1, VT100Decoder::kLineLimitCap)),
                          static_cast<int>(std::clamp<long>(col, 1, VT100Decoder::kMaxColumns)));
    AfterOutput();
}

// Sends, moves or acts on keys that do not come as plain characters. The order of the tests
// matters: chords with Shift or Alt come before the general Ctrl range, and Ctrl with a navigation
// key before the key alone, or the wider test would take them.
void TKelm::KeyDown(int& key, TShiftState shift) {
    const bool ctrl = (shift & platform::ssCtrl) != 0;
    const bool alt = (shift & platform::ssAlt) != 0;
    const bool withShift = (shift & platform::ssShift) != 0;
    if (!keysEnabled_) return;
    // In this mode only Ctrl chords without Alt get through; the key is left unchanged for the
    // others.
    if (controlCharsOnly_ && !(ctrl && !alt)) return;

    auto& cursor = decoder_.GetCursor();
    const TermLines& rows = decoder_.GetRows();
    bool localMove = false;
    bool clearPending = false;
    // The chords that send a byte whose character the key also types are
    // answered here only; the key-press step must not send it again.
    if (ctrl && withShift && key == vk::Home) {
        ScrollToCursor();
    } else if (ctrl && withShift && key == vk::Insert) {
        KeyData("\x1f");
        suppressKeyPress_ = true;
    } else if (ctrl && withShift && key == '6') {
        KeyData("\x1e");
        suppressKeyPress_ = true;
    } else if (ctrl && withShift && key == 'H') {
        KeyData("\033[H");
        suppressKeyPress_ = true;
    } else if (ctrl && alt && key == 'C') {
        CopyToClipboard(false);
        suppressKeyPress_ = true;
    } else if (ctrl && alt && key == 'V') {
        PasteFromClipboard();
        suppressKeyPress_ = true;
    } else if (ctrl && alt) {
        // Other Ctrl-Alt chords send nothing here. KeyPress drops only a control character they
        // type, so a character such as '@' typed with AltGr is still sent.
        suppressKeyPress_ = true;
    } else if (ctrl && key >= 65 && key <= 93) {
        // Maps a letter to its control code: 'C' is 67 and gives 3. The range runs on past 'Z' to
        // 93, which gives 0x1D.
        KeyData(std::string(1, static_cast<char>(key - 64)));
        suppressKeyPress_ = true;
    } else if (ctrl && key == vk::Prior) {
        // The view's rows count from 0 and LocalMove's from 1, so with row 10 at the top this goes
        // to row 9, one line above the view.
        LocalMove(std::max(FirstVisibleRow(), 1), cursor.col + 1);
        localMove = true;
    } else if (ctrl && key == vk::Next) {
        // The row just below the view: with 25 rows visible from row 10, the argument 36 means row
        // 35 counted from 0.
        LocalMove(VisibleRows() + FirstVisibleRow() + 1, cursor.col + 1);
        localMove = true;
    } else if (ctrl && key == vk::Home) {
        LocalMove(1, 1);
        localMove = true;
    } else if (ctrl && key == vk::End) {
        LocalMove(rows.size(), 1);
        localMove = true;
        clearPending = true;
    } else if (key == vk::Prior) {
        // A full page up: from row 40 with 25 rows visible, the argument is 16, which is row 15
        // counted from 0. The move stops at the first row.
        LocalMove(std::max(cursor.row - VisibleRows() + 1, 1), cursor.col + 1);
        localMove = true;
    } else if (key == vk::Next) {
        // A full page down, stopping at the last existing row.
        LocalMove(std::min(cursor.row + VisibleRows() + 1, rows.size()), cursor.col + 1);
        localMove = true;
    } else if (key == vk::Home) {
        LocalMove(cursor.row + 1, 1);
        localMove = true;
    } else if (key == vk::End) {
        if (cursor.row < rows.size()) {
            // One past the row's last cell, where the next character would be appended.
            LocalMove(cursor.row + 1, static_cast<long>(rows[cursor.row].size()) + 1);
            localMove = true;
        }
    } else if (key == vk::Left || key == vk::Up || key == vk::Right || key == vk::Down) {
        const char final = key == vk::Left ? 'D' : key == vk::Up ? 'A' : key == vk::Right ? 'C' : 'B';
        if (hostCursor_) {
            // Cursor key mode 1 is the VT100's application mode, in which Up is sent as ESC O A;
            // otherwise it is ESC [ A.
            const char introducer = decoder_.GetCursorKeyMode() == 1 ? 'O' : '[';
            KeyData(std::string{'\033', introducer, final});
            if (key == vk::Up || key == vk::Down) ScrollToCursor();
            if (key == vk::Down) UpdateViewSize();
        } else {
            // A local move, free to go into the scroll-back (the host's
            // cursor moves keep to the screen).
            const long row = cursor.row + 1, col = cursor.col + 1;
            if (key == vk::Up) LocalMove(std::max(row - 1, 1L), col);
            if (key == vk::Down) LocalMove(row + 1, col);
            if (key == vk::Left) LocalMove(row, std::max(col - 1, 1L));
            if (key == vk::Right) LocalMove(row, col + 1);
        }
        decoder_.SetKeyPending(true);
        update();
    } else if (key == vk::Insert) {
        // The decoder is switched before InsertKey tells the owner, so a handler that asks for the
        // mode gets the new one.
        insertToggle_ = !insertToggle_;
        SetInsertMode(insertToggle_);
        InsertKey();
    } else if (key == vk::F3 && withShift) {
        PopupMenuFindClick();
    } else if (key == vk::F3) {
        PopupMenuFindAgainClick();
    } else if (alt && key == 'K') {
        KeyData("\033");
    }
    if (localMove) {
        // Ctrl-End is the one local move that leaves the decoder's key-pending flag cleared; the
        // others set it.
        decoder_.SetKeyPending(!clearPending);
        update();
    }
    // Every key that passes the two tests at the top is handed back as zero, whether or not a
    // branch acted on it.
    key = 0;
}

// Sends a typed character to the host and drops any selection. After a chord that KeyDown has
// already answered, the control character it types is swallowed: Ctrl-C has sent 3 from there, and
// the 3 arriving here must not go out twice.
void TKelm::KeyPress(char& key) {
    ClearSelection();
    if (suppressKeyPress_ && static_cast<signed char>(key) < 32) {
        suppressKeyPress_ = false;
        key = 0;
        return;
    }
    // The flag covers one character only; left set, it would swallow a later control character
    // that nobody has sent.
    suppressKeyPress_ = false;
    KeyData(std::string(1, key));
}

// ---------------------------------------------------------------- selection

void TKelm::ClearSelection() {
    if (!model_.HasSelection()) return;
    model_.ClearSelection();
    update();
}

// Passes to the model the cells between the last mouse position and this one, so each call depends
// on lastRow_ and lastCol_ as the previous call or the press left them. Block mode also measures
// from the anchor.
void TKelm::DoSelect(int x, int y) {
    const long r = y / lineHeight_;
    const long c = x / charWidth_;
    // Mouse moves within one cell change nothing.
    if (r == lastRow_ && c == lastCol_) return;
    const TermLines& rows = decoder_.GetRows();
    const auto rowExists = [&rows](long row) { return row >= 0 && row < rows.size(); };
    if (!blockSelect_) {
        if (r == lastRow_) {
            // The cell at the larger column is left out: going from column 5 to 9 selects four
            // cells, 5 to 8.
            Select(r, std::min(c, lastCol_), std::labs(c - lastCol_));
        } else {
            // Puts the two ends in order from top to bottom, so that the code below serves both
            // drag directions.
            const bool movingUp = r < lastRow_;
            const long upperRow = movingUp ? r : lastRow_;
            const long upperCol = movingUp ? c : lastCol_;
            const long lowerRow = movingUp ? lastRow_ : r;
            const long lowerCol = movingUp ? lastCol_ : c;
            if (rowExists(upperRow)) {
                const long length = static_cast<long>(rows[static_cast<int>(upperRow)].size());
                // From the upper end to the end of its row; a row that ends before that column has
                // nothing to select.
                if (length > upperCol) Select(upperRow, upperCol, length - upperCol);
            }
            if (rowExists(r)) Select(lowerRow, 0, lowerCol);
            // Every cell of the existing rows between them, up to the first missing one.
            const long firstBetween = upperRow + 1;
            if (rowExists(firstBetween))
                model_.SelectRows(firstBetween, std::min<long>(lowerRow, static_cast<long>(rows.size())) - 1);
        }
    } else {
        // Both calls take their rectangle from the anchor: this one reaches to the previous
        // position, the next one to the current cell.
        model_.SelectBlock(std::min(anchorRow_, lastRow_), std::max(anchorRow_, lastRow_),
                           std::min(lastCol_, anchorCol_), std::labs(lastCol_ - anchorCol_));
        model_.SelectBlock(std::min(anchorRow_, r), std::max(anchorRow_, r), std::min(c, anchorCol_),
                           std::labs(c - anchorCol_));
    }
    update();
    lastRow_ = r;
    lastCol_ = c;
}

void TKelm::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    selecting_ = true;
    // Shift extends from the last position, Ctrl keeps what is selected, and a plain click clears
    // it.
    if (event->modifiers() & Qt::ShiftModifier) {
        DoSelect(at.x(), at.y());
    } else if (!(event->modifiers() & Qt::ControlModifier)) {
        model_.ClearSelection();
        update();
    }
    // Set only after the Shift case, because DoSelect measures from the old last position. This
    // cell then starts the next drag.
    anchorRow_ = lastRow_ = at.y() / lineHeight_;
    anchorCol_ = lastCol_ = at.x() / charWidth_;
}

void TKelm::mouseMoveEvent(QMouseEvent* event) {
    if (selecting_) DoSelect(event->position().toPoint().x(), event->position().toPoint().y());
}

void TKelm::mouseReleaseEvent(QMouseEvent* event) {
    // The owner hears of the release before anything else is changed, while selecting_ is still
    // set.
    if (OnMouseUp) OnMouseUp(this, event);
    repaint();
    setFocus(Qt::MouseFocusReason);
    selecting_ = false;
    // Later paints stop queuing scrolls to the cursor, which would pull the view away from text
    // just selected; the next output turns them on again.
    revalidateCount_ = 0;
}

// ---------------------------------------------------------------- find

bool TKelm::Find(const char* text, long row, long col) {
    if (!model_.Find(text, row, col)) return false;
    ScrollTo(model_.FindRow(), model_.FindCol() - 1);
    update();
    return true;
}

// ---------------------------------------------------------------- popup menu

void TKelm::contextMenuEvent(QContextMenuEvent* event) {
    if (popupMenu_ == nullptr) return;
    // The items' states depend on the selection and the clipboard, so they are worked out each
    // time the menu opens.
    UpdatePopupMenu();
    popupMenu_->popup(event->globalPos());
}

void TKelm::UpdatePopupMenu() {
    if (popupMenu_ == nullptr) return;
    copyItem_->setEnabled(model_.HasSelection());
    copyAsHexItem_->setEnabled(model_.HasSelection());
    blockSelectItem_->setChecked(blockSelect_);
    pasteItem_->setEnabled(!QApplication::clipboard()->text().isEmpty());
}

// The selection is held as Latin-1 bytes and is converted for the clipboard.
void TKelm::CopyToClipboard(bool asHex) {
    QApplication::clipboard()->setText(platform::FromLatin1(GetSelection(asHex)));
    if (pasteItem_ != nullptr) pasteItem_->setEnabled(true);
}

// The text takes the same path as host output, through Put, and is logged because noLog is false.
// KeyData is not called here.
void TKelm::PasteFromClipboard() {
    const std::string text = platform::ToLatin1(QApplication::clipboard()->text());
    if (!text.empty()) Put(text.c_str(), false);
}

void TKelm::PopupMenuCopyClick() { CopyToClipboard(false); }
void TKelm::PopupMenuCopyAsHexClick() { CopyToClipboard(true); }
void TKelm::PopupMenuPasteClick() { PasteFromClipboard(); }

void TKelm::PopupMenuBlockSelectModeClick() {
    blockSelect_ = !blockSelect_;
    // Keeps the item's check mark equal to the flag, whichever way the change came about.
    if (blockSelectItem_ != nullptr) blockSelectItem_->setChecked(blockSelect_);
}

void TKelm::PopupMenuSelectAllClick() {
    model_.SelectAll();
    update();
}

void TKelm::PopupMenuHexModeClick() {
    hexMode_ = !hexMode_;
    if (hexModeItem_ != nullptr) hexModeItem_->setChecked(hexMode_);
    // The hex column widens the view, so the size has to follow the mode.
    UpdateViewSize();
    update();
}

void TKelm::PopupMenuHideMarkClick() { SetHideMark(!hideMark_); }

// Offers the last search text as the starting value, stores what the dialog leaves in it and
// searches from the top of the buffer.
void TKelm::PopupMenuFindClick() {
    std::string text = model_.GetFindText();
    platform::MessageService::Input(this, "Find", "Find What:", text);
    model_.SetFindText(text);
    if (!Find(text.c_str(), 0, 0)) platform::MessageService::Show(this, "Find", "Not found");
}

// Continues from the last hit. When nothing more is found it asks before starting again from the
// top, and a second miss ends without a message.
void TKelm::PopupMenuFindAgainClick() {
    const std::string text = model_.GetFindText();
    if (Find(text.c_str(), model_.FindRow(), model_.FindCol())) return;
    const auto answer = platform::MessageService::Show(
        this, "Find",
        "Search has reached the end of the\nscreen buffer. Do you want to continue\nsearching from the beginning?",
        platform::MessageButtons::YesNo, platform::MessageIcon::Question);
    if (answer == platform::MessageAnswer::Yes) Find(text.c_str(), 0, 0);
}

void TKelm::PopupMenuClearAllClick() {
    model_.ClearAll();
    AfterOutput();
    // Reset after AfterOutput, which may only raise it, so that rows from before the clearing no
    // longer set the view's width the next time it is computed.
    widestRow_ = 0;
    ScrollToCursor();
}
