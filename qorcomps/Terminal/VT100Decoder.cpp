#include "VT100Decoder.h"

#include "Terminal/PrintableRun.h"

#include <algorithm>
#include <cstring>
#include <utility>

// ---------------------------------------------------------------- rows

TermLines::TermLines(int reserve) {
    std::size_t slots = 1;
    while (slots < static_cast<std::size_t>(std::max(reserve, 1))) slots <<= 1;
    slots_.resize(slots);
    mask_ = slots - 1;
}

TermRow& TermLines::push_back() {
    if (static_cast<std::size_t>(count_) == slots_.size()) Grow();
    TermRow& row = slots_[Slot(count_)];
    row.clear();  // keeps the storage of the row that lived here before
    ++count_;
    return row;
}

void TermLines::PrefetchNext() const {
    if (static_cast<std::size_t>(count_) == slots_.size()) return;
    const TermRow& next = slots_[Slot(count_)];
    constexpr std::size_t kLine = 64, kMostBytes = 16 * kLine;
    const auto* storage = reinterpret_cast<const char*>(next.data());
    const std::size_t bytes = std::min(next.capacity() * sizeof(TermChar), kMostBytes);
    for (std::size_t at = 0; at < bytes; at += kLine) __builtin_prefetch(storage + at, 1);
}

void TermLines::pop_front() {
    if (count_ == 0) return;
    head_ = (head_ + 1) & mask_;
    --count_;
}

void TermLines::truncate(int count) {
    if (count >= 0 && count < count_) count_ = count;
}

void TermLines::Reverse(int first, int last) {
    for (; first < last; ++first, --last) std::swap((*this)[first], (*this)[last]);
}

// A rotation by three reversals: every row is swapped about once, so the
// cost does not depend on how far the rows move.
void TermLines::rotate_up(int first, int last, int count) {
    const int height = last - first + 1;
    if (height <= 1 || count % height == 0) return;
    count %= height;
    Reverse(first, first + count - 1);
    Reverse(first + count, last);
    Reverse(first, last);
}

void TermLines::rotate_down(int first, int last, int count) {
    const int height = last - first + 1;
    if (height <= 1) return;
    rotate_up(first, last, height - count % height);
}

void TermLines::Grow() {
    std::vector<TermRow> grown(slots_.size() * 2);
    for (int i = 0; i < count_; ++i) grown[static_cast<std::size_t>(i)] = std::move((*this)[i]);
    slots_ = std::move(grown);
    mask_ = slots_.size() - 1;
    head_ = 0;
}

// ---------------------------------------------------------------- parser table

namespace {

// What a byte does in a state. A table entry holds the action in its low
// four bits and the state that follows in its high four bits.
enum Action : std::uint8_t {
    kIgnore,
    kPrint,
    kExecute,
    kBellInGround,
    kCollect,
    kParam,
    kDispatchEscape,
    kDispatchEscapeIntermediate,
    kDispatchControl,
    kDispatchNothing,  // a control sequence with intermediates: no action, parameters emptied
    kCancel,           // CAN or SUB: the sequence ends without acting
};

enum State : std::uint8_t {
    kGround,
    kEscape,
    kEscapeIntermediate,
    kCsiEntry,
    kCsiParam,
    kCsiIntermediate,
    kCsiIgnore,
    kDcsEntry,
    kDcsParam,
    kDcsIntermediate,
    kDcsPassthrough,
    kDcsIgnore,
    kOscString,
    kSosPmApcString,
    kStateCount
};

constexpr std::uint8_t kBEL = 0x07, kBS = 0x08, kTAB = 0x09, kLF = 0x0A, kVT = 0x0B, kFF = 0x0C, kCR = 0x0D,
                       kSO = 0x0E, kSI = 0x0F, kCAN = 0x18, kSUB = 0x1A, kESC = 0x1B,
                       kDEL = 0x7F;

constexpr bool IsC0(int b) { return b < 0x20 && b != kCAN && b != kSUB && b != kESC; }
constexpr bool IsHigh(int b) { return b >= 0x80; }
constexpr bool IsParamChar(int b) { return (b >= '0' && b <= '9') || b == ';'; }
constexpr bool In(int b, int low, int high) { return b >= low && b <= high; }

constexpr std::uint8_t Entry(Action action, int next) { return static_cast<std::uint8_t>(action | (next << 4)); }

// The entry for one byte in one state (bytes other than ESC, CAN and SUB).
constexpr std::uint8_t Transition(int s, int b) {
    switch (s) {
        case kGround:
            if (b == kBEL) return Entry(kBellInGround, kGround);
            if (IsC0(b)) return Entry(kExecute, kGround);
            if (b == kDEL) return Entry(kIgnore, kGround);
            return Entry(kPrint, kGround);  // 0x20..0xFF and high bytes included
        case kEscape:
            if (IsC0(b)) return Entry(kExecute, kEscape);
            if (b == kDEL) return Entry(kIgnore, kEscape);
            if (In(b, 0x20, 0x2F)) return Entry(kCollect, kEscapeIntermediate);
            if (b == '[') return Entry(kIgnore, kCsiEntry);
            if (b == 'P') return Entry(kIgnore, kDcsEntry);
            if (b == ']') return Entry(kIgnore, kOscString);
            if (b == 'X' || b == '^' || b == '_') return Entry(kIgnore, kSosPmApcString);
            if (In(b, 0x30, 0x4F) || b == 'Y' || b == 'Z' || b == '\\' || In(b, 0x60, 0x7E))
                return Entry(kDispatchEscape, kGround);
            return Entry(kIgnore, kGround);  // 'Q'..'W' and high bytes
        case kEscapeIntermediate:
            if (IsC0(b)) return Entry(kExecute, kEscapeIntermediate);
            if (In(b, 0x20, 0x2F)) return Entry(kCollect, kEscapeIntermediate);
            if (b == kDEL) return Entry(kIgnore, kEscapeIntermediate);
            if (In(b, 0x30, 0x7E)) return Entry(kDispatchEscapeIntermediate, kGround);
            return Entry(kIgnore, kGround);
        case kCsiEntry:
            if (IsC0(b)) return Entry(kExecute, kCsiEntry);
            if (b == kDEL) return Entry(kIgnore, kCsiEntry);
            if (In(b, 0x40, 0x7E)) return Entry(kDispatchControl, kGround);
            if (IsParamChar(b)) return Entry(kParam, kCsiParam);
            if (In(b, 0x3C, 0x3F)) return Entry(kCollect, kCsiParam);
            if (b == ':') return Entry(kIgnore, kCsiIgnore);
            if (In(b, 0x20, 0x2F)) return Entry(kCollect, kCsiIntermediate);
            return Entry(kIgnore, kGround);
        case kCsiParam:
            if (IsC0(b)) return Entry(kExecute, kCsiParam);
            if (IsParamChar(b)) return Entry(kParam, kCsiParam);
            if (b == kDEL) return Entry(kIgnore, kCsiParam);
            if (In(b, 0x40, 0x7E)) return Entry(kDispatchControl, kGround);
            if (In(b, 0x20, 0x2F)) return Entry(kCollect, kCsiIntermediate);
            if (b == ':' || In(b, 0x3C, 0x3F)) return Entry(kIgnore, kCsiIgnore);
            return Entry(kIgnore, kGround);
        case kCsiIntermediate:
            if (IsC0(b)) return Entry(kExecute, kCsiIntermediate);
            if (In(b, 0x20, 0x2F) || b == ';') return Entry(kCollect, kCsiIntermediate);
            if (b == kDEL) return Entry(kIgnore, kCsiIntermediate);
            if (In(b, 0x40, 0x7E)) return Entry(kDispatchNothing, kGround);
            if (In(b, 0x30, 0x3F)) return Entry(kIgnore, kCsiIgnore);
            return Entry(kIgnore, kGround);
        case kCsiIgnore:
            if (IsC0(b)) return Entry(kExecute, kCsiIgnore);
            if (In(b, 0x20, 0x3F) || b == kDEL) return Entry(kIgnore, kCsiIgnore);
            return Entry(kIgnore, kGround);  // a final ends it without a dispatch
        case kDcsEntry:
            if (IsC0(b)) return Entry(kExecute, kDcsEntry);
            if (b == kDEL) return Entry(kIgnore, kDcsEntry);
            if (In(b, 0x20, 0x2F)) return Entry(kCollect, kDcsIntermediate);
            if (b == ':') return Entry(kIgnore, kDcsIgnore);
            if (IsParamChar(b)) return Entry(kParam, kDcsParam);
            if (In(b, 0x3C, 0x3F)) return Entry(kCollect, kDcsParam);
            if (In(b, 0x40, 0x7E)) return Entry(kIgnore, kDcsPassthrough);
            return Entry(kIgnore, kGround);
        case kDcsParam:
            if (IsC0(b) || b == kDEL) return Entry(kIgnore, kDcsParam);
            if (IsParamChar(b)) return Entry(kParam, kDcsParam);
            if (b == ':' || In(b, 0x3C, 0x3F)) return Entry(kIgnore, kDcsIgnore);
            if (In(b, 0x20, 0x2F)) return Entry(kCollect, kDcsIntermediate);
            if (In(b, 0x40, 0x7E)) return Entry(kIgnore, kDcsPassthrough);
            return Entry(kIgnore, kGround);
        case kDcsIntermediate:
            if (IsC0(b) || b == kDEL) return Entry(kIgnore, kDcsIntermediate);
            if (In(b, 0x20, 0x2F)) return Entry(kCollect, kDcsIntermediate);
            if (In(b, 0x30, 0x3F)) return Entry(kIgnore, kDcsIgnore);
            if (In(b, 0x40, 0x7E)) return Entry(kIgnore, kDcsPassthrough);
            return Entry(kIgnore, kGround);
        case kOscString:
            // BEL ends the string (xterm's title strings end so) without a beep.
            if (b == kBEL) return Entry(kIgnore, kGround);
            if (IsHigh(b)) return Entry(kIgnore, kGround);
            return Entry(kIgnore, kOscString);
        default:  // device-control pass-through and ignore, SOS/PM/APC strings: only a high byte ends them
            if (IsHigh(b)) return Entry(kIgnore, kGround);
            return Entry(kIgnore, s);
    }
}

using Table = std::array<std::array<std::uint8_t, 256>, kStateCount>;

constexpr Table BuildTable() {
    Table table{};
    for (int s = 0; s < kStateCount; ++s) {
        for (int b = 0; b < 256; ++b) {
            if (b == kESC)
                table[s][b] = Entry(kIgnore, kEscape);  // ESC starts a sequence in every state
            else if (b == kCAN || b == kSUB)
                table[s][b] = Entry(kCancel, kGround);  // ends any sequence or string, unexecuted
            else
                table[s][b] = Transition(s, b);
        }
    }
    return table;
}

constexpr Table kTable = BuildTable();

constexpr TermChar kBlankCell{0, ' '};

}  // namespace

// ---------------------------------------------------------------- decoder

VT100Decoder::VT100Decoder() : rows_(1000) {
    rows_.push_back();
    ResetTabStops();
}

void VT100Decoder::SetMaxLines(int lines) { maxLines_ = std::clamp(lines, 1, kLineLimitCap); }

int VT100Decoder::Decode(std::uint8_t byte) {
    Step(byte);
    hostRow_ = cursor_.row;
    return state_;
}

void VT100Decoder::Decode(const char* data, std::size_t length) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(data);
    const std::uint8_t* const end = p + length;
    // One table step per byte; runs of printable bytes in the ground state
    // are written into their row in one step. The parser's state stays in a
    // register until the block ends or an action needs it.
    int state = state_;
    while (p < end) {
        if (state == kGround && *p >= 0x20 && *p != kDEL && !(keyPending_ && insertMode_)) {
            p = PrintGround(p, end);
            continue;
        }
        const std::uint8_t byte = *p++;
        const std::uint8_t entry = kTable[state][byte];
        state = entry >> 4;
        const int action = entry & 0xF;
        if (action == kParam) {
            AddParam(byte);
        } else if (action != kIgnore) {
            state_ = state;
            Act(action, byte);
        }
    }
    state_ = state;
    hostRow_ = cursor_.row;
}

// Writes the printable bytes from p on; returns where they end.
const std::uint8_t* VT100Decoder::PrintGround(const std::uint8_t* p, const std::uint8_t* end) {
    const std::uint8_t* run = terminal::EndOfPrintable<true>(p, end);
    PrintRun(p, static_cast<std::size_t>(run - p));
    return run;
}

void VT100Decoder::Step(std::uint8_t byte) {
    const std::uint8_t entry = kTable[state_][byte];
    state_ = entry >> 4;
    Act(entry & 0xF, byte);
}

void VT100Decoder::Act(int action, std::uint8_t byte) {
    switch (static_cast<Action>(action)) {
        case kIgnore: break;
        case kPrint:
            if (keyPending_ && insertMode_)
                PutPending(byte);
            else
                PrintRun(&byte, 1);
            break;
        case kExecute: Execute(byte); break;
        case kBellInGround:
            if (!bellDisabled_) Bell();
            break;
        case kCollect: Collect(byte); break;
        case kParam: AddParam(byte); break;
        case kDispatchEscape:
            KeepCursorOnScreen();
            DispatchEscape(byte);
            ClearParams();
            break;
        case kDispatchEscapeIntermediate:
            KeepCursorOnScreen();
            DispatchEscapeIntermediate(byte);
            ClearParams();
            break;
        case kDispatchControl:
            EndParams();
            KeepCursorOnScreen();
            DispatchControlSequence(byte);
            ClearParams();
            break;
        case kDispatchNothing:
        case kCancel: ClearParams(); break;
    }
}

// Parameter text beyond the limit is dropped: no host can make it grow.
// Values saturate instead of overflowing.
void VT100Decoder::AddParam(std::uint8_t byte) {
    if (params_.characters == kMaxParamText) return;
    ++params_.characters;
    if (byte == ';') {
        params_.values[static_cast<std::size_t>(params_.count++)] = params_.reading;
        params_.reading = 0;
        params_.digitLast = false;
    } else {
        const std::int64_t grown = static_cast<std::int64_t>(params_.reading) * 10 + (byte - '0');
        params_.reading = static_cast<std::int32_t>(std::min<std::int64_t>(grown, kMaxParamValue));
        params_.digitLast = true;
    }
}

// A sequence whose text ends in a digit has one more value: the one read last.
void VT100Decoder::EndParams() {
    if (params_.digitLast) {
        params_.values[static_cast<std::size_t>(params_.count++)] = params_.reading;
        params_.digitLast = false;
    }
}

// The private marker ('?') goes with the parameters, so it cannot reach a
// later sequence.
void VT100Decoder::ClearParams() {
    params_.count = 0;
    params_.reading = 0;
    params_.digitLast = false;
    params_.characters = 0;
    intermediate_ = 0;
}

void VT100Decoder::Bell() {
    if (OnBell) OnBell();
}

void VT100Decoder::Execute(std::uint8_t byte) {
    switch (byte) {
        case kBEL: Bell(); break;  // inside a sequence it sounds regardless of bellDisabled
        case kBS:
            if (cursor_.col > 0) --cursor_.col;  // moves only: nothing is erased
            break;
        case kTAB: Tab(); break;
        case kCR: cursor_.col = 0; break;
        case kLF:
        case kVT:
        case kFF:  // new-line mode: every line feed also returns the carriage
            Index();
            cursor_.col = 0;
            break;
        case kSO: Shift(1); break;
        case kSI: Shift(0); break;
        default: break;
    }
}

// ---------------------------------------------------------------- rows and limits

int VT100Decoder::RowLimit() const { return std::max(maxLines_, rows_.size()) - 1; }

int VT100Decoder::ClampCol(std::int64_t col) {
    return static_cast<int>(std::clamp<std::int64_t>(col, 0, kMaxColumns - 1));
}

void VT100Decoder::DropOldestRow() {
    rows_.pop_front();
    if (mark_ > 0) --mark_;
    --cursor_.row;
    --hostRow_;
}

void VT100Decoder::TrimToLimit() {
    while (rows_.size() > maxLines_) DropOldestRow();
    if (cursor_.row < 0) cursor_.row = 0;
}

void VT100Decoder::AppendRowsUntil(int row, bool withBlank) {
    row = std::min(row, RowLimit());
    while (rows_.size() <= row) {
        TermRow& added = rows_.push_back();
        if (withBlank) added.push_back(kBlankCell);
    }
    TrimToLimit();
}

void VT100Decoder::PadCursorRow(int length, bool blankCells) {
    if (cursor_.row < 0 || cursor_.row >= rows_.size()) return;
    TermRow& row = rows_[cursor_.row];
    const TermChar pad = blankCells ? kBlankCell : TermChar{attribute_ & ~termattr::kRendition, ' '};
    length = std::min(length, kMaxColumns);
    if (static_cast<int>(row.size()) < length) row.resize(static_cast<std::size_t>(length), pad);
}

// The view may have moved the cursor into the scroll-back or past the last
// row; what the host sends acts on the screen's row nearest to it.
void VT100Decoder::KeepCursorOnScreen() {
    const int top = GetScreenTop();
    if (cursor_.row >= top && cursor_.row < rows_.size()) return;
    GoToScreenRow(std::clamp(cursor_.row - top, 0, kScreenRows - 1), false);
}

// Puts the cursor on a row of the screen (0-based), appending rows (empty,
// or holding one blank) while the buffer is shorter than the screen.
void VT100Decoder::GoToScreenRow(std::int64_t row, bool withBlank) {
    const std::int64_t screenRow = std::clamp<std::int64_t>(row, 0, kScreenRows - 1);
    cursor_.row = static_cast<int>(std::min<std::int64_t>(GetScreenTop() + screenRow, RowLimit()));
    AppendRowsUntil(cursor_.row, withBlank);  // trimming moves the cursor with its row
    cursor_.row = std::clamp(cursor_.row, 0, rows_.size() - 1);
}

// Home: the screen's top left, or the region's with origin mode.
void VT100Decoder::HomeCursor() {
    GoToScreenRow(originMode_ ? regionTop_ : 0, false);
    cursor_.col = 0;
}

// ---------------------------------------------------------------- printing

void VT100Decoder::PrintRun(const std::uint8_t* bytes, std::size_t count) {
    if (cursor_.row >= rows_.size() || cursor_.row < GetScreenTop()) KeepCursorOnScreen();
    TermRow& row = rows_[cursor_.row];
    // The view may leave the cursor just past a full row (ScrollToEnd).
    const int col = ClampCol(cursor_.col);
    if (static_cast<int>(row.size()) < col) PadCursorRow(col, false);

    const std::uint32_t attr = attribute_;
    // Cells up to the last column are written in order; further bytes all
    // land on the last column (no wrapping), so only the final one stays.
    const std::size_t room = static_cast<std::size_t>(kMaxColumns - 1 - col);
    const std::size_t direct = std::min(count, room);
    const std::size_t needed = static_cast<std::size_t>(col) + direct;
    if (row.size() < needed) row.resize(needed);
    TermChar* cell = row.data() + col;
    for (std::size_t i = 0; i < direct; ++i) {
        const std::uint32_t word = CellWord(attr, bytes[i]);
        std::memcpy(cell + i, &word, sizeof word);
    }
    if (count > direct) {
        if (row.size() < static_cast<std::size_t>(kMaxColumns)) row.resize(kMaxColumns);
        row[kMaxColumns - 1] = TermChar{attr, bytes[count - 1]};
    }
    cursor_.col = ClampCol(static_cast<std::int64_t>(col) + static_cast<std::int64_t>(count));
}

// A byte typed after a local cursor move while inserting: it goes on the
// row the host's output left the cursor on (the line being typed, which
// below a cleared screen need not be the last row), overwriting in place
// (the cursor stays) or appending.
void VT100Decoder::PutPending(std::uint8_t byte) {
    keyPending_ = false;
    cursor_.row = std::clamp(hostRow_, 0, rows_.size() - 1);
    cursor_.col = ClampCol(cursor_.col);
    TermRow& row = rows_[cursor_.row];
    const TermChar cell{attribute_, byte};
    if (cursor_.col >= static_cast<int>(row.size())) {
        PadCursorRow(cursor_.col, false);
        row.push_back(cell);
        cursor_.col = ClampCol(cursor_.col + 1);
    } else {
        row[static_cast<std::size_t>(cursor_.col)] = cell;
    }
}

// To the next tab stop, or to the last column of the screen when none
// follows; a cursor already past it stays.
void VT100Decoder::Tab() {
    int col = cursor_.col + 1;
    while (col < kScreenColumns - 1 && !tabStops_[static_cast<std::size_t>(col)]) ++col;
    cursor_.col = std::max(cursor_.col, std::min(col, kScreenColumns - 1));
}

void VT100Decoder::ResetTabStops() {
    tabStops_.reset();
    for (int col = kTabWidth; col < kScreenColumns; col += kTabWidth) tabStops_.set(static_cast<std::size_t>(col));
}

// Down one row. On the bottom margin the region scrolls up; when the region
// is the whole screen the scroll adds a row to the buffer instead, so the
// line that leaves the screen stays in the scroll-back. Below the region
// the cursor stops on the screen's last row.
void VT100Decoder::Index() {
    KeepCursorOnScreen();
    const int screenRow = ScreenRow();
    if (screenRow == regionBottom_) {
        if (regionTop_ == 0 && regionBottom_ == kScreenRows - 1)
            AddLine();
        else
            ScrollRegionUp(1);
    } else if (screenRow < kScreenRows - 1) {
        if (cursor_.row == rows_.size() - 1)
            AddLine();
        else
            ++cursor_.row;
    }
}

// The cursor goes onto a new last row; at the line limit the oldest row
// leaves first, so a full buffer holds maxLines - 1 rows after it.
void VT100Decoder::AddLine() {
    rows_.push_back();
    if (rows_.size() >= maxLines_ && rows_.size() > 1) DropOldestRow();
    rows_.PrefetchNext();
    cursor_.row = std::min(cursor_.row + 1, rows_.size() - 1);
}

// Up one row; on the top margin the region scrolls down instead, and on the
// screen's top row above the region the cursor stays.
void VT100Decoder::ReverseIndex() {
    const int screenRow = ScreenRow();
    if (screenRow == regionTop_)
        ScrollRegionDown(1);
    else if (screenRow > 0)
        --cursor_.row;
}

// ---------------------------------------------------------------- sequences

void VT100Decoder::DispatchEscape(std::uint8_t final) {
    switch (final) {
        case '7': SaveCursor(); break;
        case '8': RestoreCursor(); break;
        case 'D': Index(); break;
        case 'E':
            Index();
            cursor_.col = 0;
            break;
        case 'H':
            if (cursor_.col < kScreenColumns) tabStops_.set(static_cast<std::size_t>(cursor_.col));
            break;
        case 'M': ReverseIndex(); break;
        case 'c': Reset(); break;
        default: break;  // '=' and '>' (keypad modes) among them
    }
}

void VT100Decoder::DispatchEscapeIntermediate(std::uint8_t final) {
    switch (intermediate_) {
        case '(': Designate(0, final); break;
        case ')': Designate(1, final); break;
        case '#':
            if (final == '8') ScreenAlignment();
            break;
        default: break;
    }
}

void VT100Decoder::DispatchControlSequence(std::uint8_t final) {
    const Params& params = params_;
    switch (final) {
        case 'A':
        case 'B':
        case 'C':
        case 'D': MoveCursor(final, params); break;
        case 'H':
        case 'f': CursorPosition(params); break;
        case 'J':
        case 'U': EraseDisplay(params); break;
        case 'K': EraseLine(params); break;
        case 'g': ClearTabStops(params); break;
        case 'h': SetMode(params, true); break;
        case 'l': SetMode(params, false); break;
        case 'm': SetGraphicRendition(params); break;
        case 'r': SetScrollRegion(params); break;
        case 's':
            saved_.col = cursor_.col;
            saved_.row = ScreenRow();
            break;
        case 'u':
            GoToScreenRow(saved_.row, false);
            cursor_.col = saved_.col;
            break;
        default: break;
    }
}

// Only the first parameter counts. Cursor keys (1) and the cursor's
// visibility (25) are taken with or without the private marker; origin
// mode only as DEC's private mode 6.
void VT100Decoder::SetMode(const Params& params, bool set) {
    if (!params.Has(0)) return;
    switch (params.values[0]) {
        case 1: cursorKeyMode_ = set ? 1 : 0; break;
        case 25: cursorVisible_ = set; break;
        case 6:
            if (intermediate_ == '?') {
                originMode_ = set;
                HomeCursor();
            }
            break;
        default: break;
    }
}

// Up and down stop at the margin the cursor starts within (the screen's
// edge when it starts outside the region); forward stops at the screen's
// last column, but never moves a cursor left that printing took past it.
void VT100Decoder::MoveCursor(std::uint8_t direction, const Params& params) {
    const std::int64_t n = params.Count(0);
    const std::int64_t screenRow = ScreenRow();
    switch (direction) {
        case 'A': {
            const int top = screenRow >= regionTop_ ? regionTop_ : 0;
            cursor_.row = GetScreenTop() + static_cast<int>(std::max<std::int64_t>(screenRow - n, top));
            PadCursorRow(cursor_.col, true);
            break;
        }
        case 'B': {
            const int bottom = screenRow <= regionBottom_ ? regionBottom_ : kScreenRows - 1;
            GoToScreenRow(std::min<std::int64_t>(screenRow + n, bottom), true);
            PadCursorRow(cursor_.col + 1, true);
            break;
        }
        case 'C':
            cursor_.col = std::max(cursor_.col, ClampCol(std::min<std::int64_t>(cursor_.col + n, kScreenColumns - 1)));
            PadCursorRow(cursor_.col, true);
            break;
        case 'D': cursor_.col = ClampCol(cursor_.col - n); break;
        default: break;
    }
}

// The operator's move: any kept row, rows holding one blank appended when
// it lies past the last, the row padded up to the cursor.
void VT100Decoder::MoveCursorTo(int row, int col) {
    cursor_.row = std::clamp(row - 1, 0, RowLimit());
    cursor_.col = ClampCol(col - 1);
    AppendRowsUntil(cursor_.row, true);
    cursor_.row = std::min(cursor_.row, rows_.size() - 1);
    PadCursorRow(cursor_.col + 1, true);
}

void VT100Decoder::Clear() {
    rows_.clear();
    rows_.push_back().push_back(kBlankCell);
    cursor_.row = 0;
    cursor_.col = 0;
}

// Rows and columns count from 1, 0 meaning 1; a position off the screen
// lands on its edge, and with origin mode rows count from the top margin
// and stay within the region. Nothing scrolls.
void VT100Decoder::CursorPosition(const Params& params) {
    const std::int64_t row = params.Count(0) - 1;
    const std::int64_t col = params.Count(1) - 1;
    GoToScreenRow(originMode_ ? std::min<std::int64_t>(regionTop_ + row, regionBottom_) : row, true);
    cursor_.col = static_cast<int>(std::min<std::int64_t>(col, kScreenColumns - 1));
    PadCursorRow(cursor_.col + 1, true);
}

// Margins count from 1, 0 or absent meaning the screen's edge; a bottom
// below the screen is its last row. A region needs two rows at least;
// anything else is refused. A region set homes the cursor.
void VT100Decoder::SetScrollRegion(const Params& params) {
    const std::int64_t top = params.Count(0);
    const std::int64_t bottom =
        std::min<std::int64_t>(params.Has(1) && params.values[1] > 0 ? params.values[1] : kScreenRows, kScreenRows);
    if (top >= bottom) return;
    regionTop_ = static_cast<int>(top - 1);
    regionBottom_ = static_cast<int>(bottom - 1);
    HomeCursor();
}

// The buffer rows of the region, appended when the buffer is shorter than
// the screen; margins past a lowered line limit are taken as far as rows
// exist.
void VT100Decoder::RegionRows(int& top, int& bottom) {
    const int screenTop = GetScreenTop();
    const int cursorScreenRow = cursor_.row - screenTop;
    AppendRowsUntil(screenTop + regionBottom_, true);
    const int newTop = GetScreenTop();  // moves only when a low limit trimmed rows
    cursor_.row = std::clamp(newTop + cursorScreenRow, 0, rows_.size() - 1);
    bottom = std::min(newTop + regionBottom_, rows_.size() - 1);
    top = std::min(newTop + regionTop_, bottom);
}

// Scrolling by count rows at once: a scroll by the region's height or more
// leaves it all blank, and nothing is moved twice.
void VT100Decoder::ScrollRegionUp(std::int64_t count) {
    int top = 0, bottom = 0;
    RegionRows(top, bottom);
    const int scrolled = static_cast<int>(std::min<std::int64_t>(count, bottom - top + 1));
    if (scrolled <= 0) return;
    rows_.rotate_up(top, bottom, scrolled);
    BlankRows(bottom - scrolled + 1, bottom);
}

void VT100Decoder::ScrollRegionDown(std::int64_t count) {
    int top = 0, bottom = 0;
    RegionRows(top, bottom);
    const int scrolled = static_cast<int>(std::min<std::int64_t>(count, bottom - top + 1));
    if (scrolled <= 0) return;
    rows_.rotate_down(top, bottom, scrolled);
    BlankRows(top, top + scrolled - 1);
}

void VT100Decoder::BlankRows(int first, int last) {
    for (int r = first; r <= last; ++r) rows_[r].assign(1, kBlankCell);
}

// A script that marked a row of the screen and then sees the host clear it
// reads what the host draws next from the screen's top row on.
void VT100Decoder::MarkAboveAClearedScreen() {
    const int top = GetScreenTop();
    if (mark_ >= top) mark_ = top - 1;
}

// Erasing blanks cells and rows of the screen and never removes a row, so
// the screen keeps its place in the buffer; the cursor stays. Trailing
// blanks are dropped, since a row ends where its cells end.
void VT100Decoder::EraseDisplay(const Params& params) {
    const int top = GetScreenTop();
    const int last = rows_.size() - 1;
    const int mode = params.Get(0, 0);
    switch (mode) {
        case 0: {
            if (cursor_.row == top && cursor_.col == 0) MarkAboveAClearedScreen();
            TermRow& row = rows_[cursor_.row];
            if (static_cast<int>(row.size()) > cursor_.col) row.resize(static_cast<std::size_t>(cursor_.col));
            for (int r = cursor_.row + 1; r <= last; ++r) rows_[r].clear();
            break;
        }
        case 1: {
            for (int r = top; r < cursor_.row; ++r) rows_[r].clear();
            EraseLine(params);
            break;
        }
        case 2:
            MarkAboveAClearedScreen();
            for (int r = top; r <= last; ++r) rows_[r].clear();
            break;
        default: break;
    }
}

// Mode 1 blanks from the row's start through the cursor's cell.
void VT100Decoder::EraseLine(const Params& params) {
    TermRow& row = rows_[cursor_.row];
    const std::size_t col = static_cast<std::size_t>(cursor_.col);
    switch (params.Get(0, 0)) {
        case 0:
            if (row.size() > col) row.resize(col);
            break;
        case 1:
            if (row.size() > col + 1)
                std::fill(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(col + 1), kBlankCell);
            else
                row.clear();
            break;
        case 2: row.clear(); break;
        default: break;
    }
}

void VT100Decoder::ClearTabStops(const Params& params) {
    switch (params.Get(0, 0)) {
        case 0:
            if (cursor_.col < kScreenColumns) tabStops_.reset(static_cast<std::size_t>(cursor_.col));
            break;
        case 3: tabStops_.reset(); break;
        default: break;
    }
}

void VT100Decoder::SetGraphicRendition(const Params& params) {
    if (params.count == 0) {
        attribute_ &= ~termattr::kRendition;
        return;
    }
    for (int i = 0; i < params.count; ++i) {
        const std::int32_t p = params.values[static_cast<std::size_t>(i)];
        switch (p) {
            case 0: attribute_ &= ~termattr::kRendition; break;
            case 1: attribute_ |= termattr::kBold; break;
            case 2: attribute_ &= ~termattr::kBold; break;
            case 4: attribute_ |= termattr::kUnderline; break;
            case 5: attribute_ |= termattr::kBlink; break;
            case 7: attribute_ |= termattr::kReverse; break;
            case 8: attribute_ |= termattr::kHidden; break;
            default:
                if (p >= 30 && p <= 37)
                    attribute_ = (attribute_ & ~termattr::kForeground) | static_cast<std::uint32_t>(p - 29);
                else if (p >= 40 && p <= 47)
                    attribute_ = (attribute_ & ~termattr::kBackground) | (static_cast<std::uint32_t>(p - 39) << 4);
                break;
        }
    }
}

// ---------------------------------------------------------------- save, character sets, reset

void VT100Decoder::SaveCursor() {
    saved_ = SavedCursor{ScreenRow(), cursor_.col, cursor_.on, attribute_, charsets_, shift_, originMode_};
}

void VT100Decoder::RestoreCursor() {
    charsets_ = saved_.charsets;
    shift_ = saved_.shift;
    attribute_ = saved_.attribute;
    originMode_ = saved_.originMode;
    GoToScreenRow(saved_.row, false);
    cursor_.col = saved_.col;
    cursor_.on = saved_.on;
}

// ESC ( and ESC ) name the sets of G0 and G1: B (and the alternate ROM 1)
// ASCII, A the United Kingdom set, 0 (and 2) DEC special graphics.
void VT100Decoder::Designate(int set, std::uint8_t final) {
    std::uint32_t charset = 0;
    switch (final) {
        case 'B':
        case '1': charset = 0; break;
        case 'A': charset = termattr::kUnitedKingdom >> 16; break;
        case '0':
        case '2': charset = termattr::kDecGraphics >> 16; break;
        default: return;
    }
    charsets_[static_cast<std::size_t>(set)] = charset;
    Shift(shift_);
}

// The set shifted in gives printed cells their character-set field.
void VT100Decoder::Shift(int set) {
    shift_ = set;
    attribute_ = (attribute_ & ~termattr::kCharSet) | (charsets_[static_cast<std::size_t>(set)] << 16);
}

// DECALN: the whole screen filled with E, the margins reset, the cursor home.
void VT100Decoder::ScreenAlignment() {
    AppendRowsUntil(GetScreenTop() + kScreenRows - 1, false);
    for (int r = GetScreenTop(); r < rows_.size(); ++r)
        rows_[r].assign(static_cast<std::size_t>(kScreenColumns), TermChar{0, 'E'});
    regionTop_ = 0;
    regionBottom_ = kScreenRows - 1;
    originMode_ = false;
    HomeCursor();
}

// RIS: the screen blanked and every host-set state back to its start; the
// scroll-back and the view's settings (line limit, bell, insert mode) stay.
void VT100Decoder::Reset() {
    MarkAboveAClearedScreen();
    for (int r = GetScreenTop(); r < rows_.size(); ++r) rows_[r].clear();
    regionTop_ = 0;
    regionBottom_ = kScreenRows - 1;
    originMode_ = false;
    cursorKeyMode_ = 0;
    cursorVisible_ = true;
    attribute_ = 0;
    charsets_ = {};
    shift_ = 0;
    saved_ = SavedCursor{};
    ResetTabStops();
    HomeCursor();
}

// ---------------------------------------------------------------- screen reading

void VT100Decoder::SetMark(int n) {
    std::int64_t mark = n == 0 ? cursor_.row : static_cast<std::int64_t>(mark_) + n;
    if (mark < 0) mark = -1;
    if (mark >= rows_.size()) mark = rows_.size() - 1;
    mark_ = static_cast<int>(mark);
}

std::string VT100Decoder::GetRow(int n) const {
    const std::int64_t index = static_cast<std::int64_t>(mark_) + n;
    if (index < 0 || index >= rows_.size()) return {};
    const TermRow& row = rows_[static_cast<int>(index)];
    std::string text(row.size(), '\0');
    for (std::size_t i = 0; i < row.size(); ++i) text[i] = static_cast<char>(row[i].ch);
    return text;
}

// The rows after the mark, up to the cursor row or the last row below it
// that holds cells: the empty rows a clear leaves below what the host drew
// are not counted, so a reply drawn on a cleared screen counts as printed.
int VT100Decoder::GetLinesSinceMark() const {
    if (mark_ > cursor_.row) return 0;
    int last = rows_.size() - 1;
    while (last > cursor_.row && rows_[last].empty()) --last;
    return last - mark_;
}

bool VT100Decoder::Scan(std::string_view text, int& row, int& col) const {
    row = 0;
    col = 0;
    if (text.empty()) return false;
    const auto matchesAt = [&text](const TermRow& cells, std::size_t start) {
        for (std::size_t k = 0; k < text.size(); ++k)
            if (cells[start + k].ch != static_cast<std::uint8_t>(text[k])) return false;
        return true;
    };
    for (int r = std::max(mark_ + 1, 0); r < rows_.size(); ++r) {
        const TermRow& cells = rows_[r];
        if (cells.size() < text.size()) continue;
        for (std::size_t start = 0; start + text.size() <= cells.size(); ++start) {
            if (matchesAt(cells, start)) {
                row = r - mark_;
                col = static_cast<int>(start) + 1;
                return true;
            }
        }
    }
    return false;
}
