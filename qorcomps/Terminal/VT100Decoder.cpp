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
                       kCAN = 0x18, kSUB = 0x1A, kESC = 0x1B, kDEL = 0x7F;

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
            return Entry(kPrint, kGround);  // 0x20..0xFF, DEL and high bytes included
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
                table[s][b] = Entry(kIgnore, s);  // neither cancels nor ends a sequence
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

VT100Decoder::VT100Decoder() : rows_(1000) { rows_.push_back(); }

void VT100Decoder::SetMaxLines(int lines) { maxLines_ = std::clamp(lines, 1, kLineLimitCap); }

int VT100Decoder::Decode(std::uint8_t byte) {
    Step(byte);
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
        if (state == kGround && *p >= 0x20 && !(keyPending_ && insertMode_)) {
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
}

// Writes the printable bytes from p on; returns where they end.
const std::uint8_t* VT100Decoder::PrintGround(const std::uint8_t* p, const std::uint8_t* end) {
    const std::uint8_t* run = terminal::EndOfPrintable(p, end);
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
            DispatchEscape(byte);
            ClearParams();
            break;
        case kDispatchEscapeIntermediate:
            DispatchEscapeIntermediate(byte);
            ClearParams();
            break;
        case kDispatchControl:
            EndParams();
            DispatchControlSequence(byte);
            ClearParams();
            break;
        case kDispatchNothing: ClearParams(); break;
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

void VT100Decoder::ClearParams() {
    params_.count = 0;
    params_.reading = 0;
    params_.digitLast = false;
    params_.characters = 0;
}

void VT100Decoder::Bell() {
    if (OnBell) OnBell();
}

void VT100Decoder::Execute(std::uint8_t byte) {
    switch (byte) {
        case kBEL: Bell(); break;  // inside a sequence it sounds regardless of bellDisabled
        case kBS: Backspace(); break;
        case kTAB:
            if (keyPending_ && insertMode_)
                PutPending(byte);
            else
                PrintRun(&byte, 1);
            break;
        case kCR: cursor_.col = 0; break;
        case kLF:
        case kVT:
        case kFF: LineFeed(); break;
        default: break;
    }
}

// ---------------------------------------------------------------- rows and limits

int VT100Decoder::RowLimit() const { return std::max(maxLines_, rows_.size()) - 1; }

int VT100Decoder::ClampRow(std::int64_t row) const {
    return static_cast<int>(std::clamp<std::int64_t>(row, 0, RowLimit()));
}

int VT100Decoder::ClampCol(std::int64_t col) {
    return static_cast<int>(std::clamp<std::int64_t>(col, 0, kMaxColumns - 1));
}

void VT100Decoder::DropOldestRow() {
    rows_.pop_front();
    if (mark_ > 0) --mark_;
    --cursor_.row;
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

// ---------------------------------------------------------------- printing

void VT100Decoder::PrintRun(const std::uint8_t* bytes, std::size_t count) {
    if (cursor_.row >= rows_.size()) {
        if (cursor_.row > RowLimit()) cursor_.row = RowLimit();
        AppendRowsUntil(cursor_.row, false);
    }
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
// last row, overwriting in place (the cursor stays) or appending.
void VT100Decoder::PutPending(std::uint8_t byte) {
    keyPending_ = false;
    cursor_.row = rows_.size() - 1;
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

void VT100Decoder::Backspace() {
    if (cursor_.col < 1) return;
    if (cursor_.row < rows_.size()) {
        TermRow& row = rows_[cursor_.row];
        if (cursor_.col <= static_cast<int>(row.size()))
            row.erase(row.begin() + (cursor_.col - 1));
        else if (!row.empty())
            row.pop_back();
    }
    --cursor_.col;
}

void VT100Decoder::LineFeed() {
    if (cursor_.row == rows_.size() - 1) rows_.push_back();
    if (rows_.size() >= maxLines_ && rows_.size() > 1) DropOldestRow();
    rows_.PrefetchNext();
    LineDown();
    cursor_.col = 0;
}

void VT100Decoder::LineDown() {
    // On the bottom margin of a scrolling region the region scrolls and the
    // cursor stays; anywhere else the cursor moves down one row.
    if (regionSet_ && cursor_.row == regionBottom_) {
        ScrollRegionUp(1);
    } else {
        cursor_.row = ClampRow(static_cast<std::int64_t>(cursor_.row) + 1);
    }
    if (cursor_.row < 0) cursor_.row = 0;
}

// ---------------------------------------------------------------- sequences

void VT100Decoder::DispatchEscape(std::uint8_t final) {
    switch (final) {
        case '7':
            savedCol_ = cursor_.col;
            savedRow_ = cursor_.row;
            savedCursorOn_ = cursor_.on;
            break;
        case '8':
            cursor_.col = savedCol_;
            cursor_.row = savedRow_;
            cursor_.on = savedCursorOn_;
            break;
        case '>': regionSet_ = false; break;
        case 'D':  // index
            LineDown();
            if (cursor_.row == rows_.size()) AppendRowsUntil(cursor_.row, true);
            PadCursorRow(cursor_.col + 1, true);
            break;
        case 'E':  // next line; no row is appended
            LineDown();
            cursor_.col = 0;
            break;
        case 'M':  // reverse index
            if (regionSet_ && cursor_.row == regionTop_)
                ScrollRegionDown(1);
            else if (cursor_.row > 0)
                --cursor_.row;
            PadCursorRow(cursor_.col + 1, true);
            break;
        default: break;
    }
}

void VT100Decoder::DispatchEscapeIntermediate(std::uint8_t final) {
    if (intermediate_ != '(') return;
    if (final == '0')
        attribute_ = (attribute_ & ~termattr::kCharSet) | termattr::kDecGraphics;
    else if (final == 'A' || final == 'B')
        attribute_ &= ~termattr::kCharSet;
}

void VT100Decoder::DispatchControlSequence(std::uint8_t final) {
    const Params& params = params_;
    switch (final) {
        case 'A':
        case 'B':
        case 'C':
        case 'D': MoveCursor(final, params); break;
        case 'H':
        case 'f': {
            // A position off the screen lands on its edge.
            const std::int64_t row = params.Has(0) && params.values[0] > 0 ? params.values[0] : 1;
            const std::int64_t col = params.Has(1) && params.values[1] > 0 ? params.values[1] : 1;
            CursorPosition(std::min<std::int64_t>(row, kScreenRows), std::min<std::int64_t>(col, kScreenColumns),
                           params.Has(0));
            break;
        }
        case 'J':
        case 'U': EraseDisplay(params); break;
        case 'K': EraseLine(params); break;
        case 'h':
        case 'l':
            if (params.Has(0)) {
                const bool set = final == 'h';
                if (params.values[0] == 1) cursorKeyMode_ = set ? 1 : 0;
                if (params.values[0] == 25) cursorVisible_ = set;
            }
            break;
        case 'm': SetGraphicRendition(params); break;
        case 'r': SetScrollRegion(params); break;
        case 's':
            savedCol_ = cursor_.col;
            savedRow_ = cursor_.row;
            break;
        case 'u':
            cursor_.col = savedCol_;
            cursor_.row = savedRow_;
            break;
        default: break;
    }
}

void VT100Decoder::MoveCursor(std::uint8_t direction, const Params& params) {
    const std::int64_t n = params.Get(0, 1);
    switch (direction) {
        case 'A': {
            std::int64_t row = std::max<std::int64_t>(cursor_.row - n, 0);
            if (regionSet_) row = std::max<std::int64_t>(row, regionTop_);
            cursor_.row = ClampRow(row);
            PadCursorRow(cursor_.col, true);
            break;
        }
        case 'B': {
            std::int64_t row = cursor_.row + n;
            if (regionSet_) row = std::min<std::int64_t>(row, regionBottom_);
            cursor_.row = ClampRow(row);
            AppendRowsUntil(cursor_.row, true);
            PadCursorRow(cursor_.col + 1, true);
            break;
        }
        case 'C':
            cursor_.col = ClampCol(cursor_.col + n);
            PadCursorRow(cursor_.col, true);
            break;
        case 'D': cursor_.col = ClampCol(cursor_.col - n); break;
        default: break;
    }
}

void VT100Decoder::MoveCursorTo(int row, int col) { CursorPosition(std::max(row, 1), std::max(col, 1), true); }

// Rows and columns are 1-based and at least 1.
void VT100Decoder::CursorPosition(std::int64_t r, std::int64_t c, bool rowGiven) {
    if (rowGiven && regionSet_) {
        // A position outside the region scrolls the region by the distance
        // and lands on the nearer margin.
        if (r - 1 < regionTop_) {
            ScrollRegionDown(regionTop_ - (r - 1));
            r = regionTop_ + 1;
        } else if (r - 1 > regionBottom_) {
            ScrollRegionUp((r - 1) - regionBottom_);
            r = regionBottom_ + 1;
        }
    }
    cursor_.row = ClampRow(r - 1);
    cursor_.col = ClampCol(c - 1);
    AppendRowsUntil(cursor_.row, true);
    PadCursorRow(cursor_.col + 1, true);
}

void VT100Decoder::SetScrollRegion(const Params& params) {
    const std::int64_t top = params.Get(0, 1);
    std::int64_t bottom = params.Get(1, 24);
    if (!(top > 0 && top < bottom)) return;  // CSI r never switches a region off
    // A bottom below the screen is taken as the screen's last row (and the
    // line limit's, when that is lower).
    bottom = std::min<std::int64_t>({bottom, kScreenRows, maxLines_});
    if (top >= bottom) return;
    regionSet_ = true;
    regionTop_ = static_cast<int>(top - 1);
    regionBottom_ = static_cast<int>(bottom - 1);
    AppendRowsUntil(regionBottom_, true);
    cursor_.row = std::min(regionTop_, rows_.size() - 1);
    cursor_.col = 0;
}

// The region's rows, appended when missing; margins past a lowered line
// limit are taken as far as rows exist.
void VT100Decoder::EnsureRegionRows(int& top, int& bottom) {
    AppendRowsUntil(regionBottom_, true);
    bottom = std::min(regionBottom_, rows_.size() - 1);
    top = std::min(regionTop_, bottom);
}

// Scrolling by count rows at once: a scroll by the region's height or more
// leaves it all blank, and nothing is moved twice.
void VT100Decoder::ScrollRegionUp(std::int64_t count) {
    int top = 0, bottom = 0;
    EnsureRegionRows(top, bottom);
    const int scrolled = static_cast<int>(std::min<std::int64_t>(count, bottom - top + 1));
    if (scrolled <= 0) return;
    rows_.rotate_up(top, bottom, scrolled);
    BlankRows(bottom - scrolled + 1, bottom);
}

void VT100Decoder::ScrollRegionDown(std::int64_t count) {
    int top = 0, bottom = 0;
    EnsureRegionRows(top, bottom);
    const int scrolled = static_cast<int>(std::min<std::int64_t>(count, bottom - top + 1));
    if (scrolled <= 0) return;
    rows_.rotate_down(top, bottom, scrolled);
    BlankRows(top, top + scrolled - 1);
}

void VT100Decoder::BlankRows(int first, int last) {
    for (int r = first; r <= last; ++r) rows_[r].assign(1, kBlankCell);
}

void VT100Decoder::EraseDisplay(const Params& params) {
    const int mode = params.Get(0, 0);
    const bool cursorRowExists = cursor_.row < rows_.size();
    switch (mode) {
        case 0:
            if (cursorRowExists) {
                rows_.truncate(cursor_.row + 1);
                TermRow& row = rows_[cursor_.row];
                if (static_cast<int>(row.size()) > cursor_.col) row.resize(static_cast<std::size_t>(cursor_.col));
            }
            break;
        case 1:
            // The rows above the cursor go; the cursor follows its row to the top.
            if (cursorRowExists) {
                for (int i = 0; i < cursor_.row; ++i) rows_.pop_front();
                cursor_.row = 0;
                TermRow& row = rows_[0];
                row.erase(row.begin(), row.begin() + std::min<std::size_t>(row.size(), cursor_.col));
            } else {
                rows_.clear();
            }
            break;
        case 2: rows_.clear(); break;
        default: break;
    }
    if (rows_.empty()) {
        rows_.push_back().push_back(kBlankCell);
        cursor_.row = 0;
        cursor_.col = 0;
    }
}

void VT100Decoder::EraseLine(const Params& params) {
    if (cursor_.row >= rows_.size()) {
        cursor_.row = rows_.size() - 1;
        return;
    }
    TermRow& row = rows_[cursor_.row];
    const std::size_t col = static_cast<std::size_t>(cursor_.col);
    switch (params.Get(0, 0)) {
        case 0:
            if (row.size() > col) row.resize(col);
            break;
        case 1: row.erase(row.begin(), row.begin() + std::min(row.size(), col)); break;
        case 2: row.clear(); break;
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

int VT100Decoder::GetLinesSinceMark() const {
    if (mark_ > cursor_.row) return 0;
    return rows_.size() - mark_ - 1;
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
