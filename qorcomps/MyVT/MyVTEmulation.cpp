/*
 * Turns a host's byte stream into a grid of 16-bit cells. Put runs a four-state parser: plain
 * bytes pass through WriteChar to the derived class's Store, while a control sequence gathers its
 * parameters in a charfifo until a final byte runs it. Rows are addressed logically and mapped by
 * PhysicalRow, through a ring offset in dumbemul and a row table in vt100emul, so scrolling
 * changes the mapping and moves no cells. Two levels of in-use bits lie beside the cells; code
 * that puts content into a row must go through SetCell or MarkInUse, or later clears will skip
 * that row.
 */
#include "MyVT/MyVTEmulation.h"

#include <algorithm>

#include "Cp437.h"

namespace {

constexpr std::uint8_t kBEL = 7, kBS = 8, kTAB = 9, kLF = 10, kCR = 13, kSO = 14, kSI = 15, kCAN = 24, kSUB = 26,
                       kESC = 27, kDEL = 127;
constexpr int kLastColumn = baseemulation::kColumns - 1;
// GetNumber clamps to this after each digit; 99999 * 10 + 9 still fits an int, so a long run of
// digits cannot overflow.
constexpr int kMaxNumber = 99999;

}  // namespace

// The entries hold blue in the high byte, so 0x0000FF is red. The cast to unsigned keeps a
// negative index inside the table: -1 becomes 4294967295, and that % 8 is 7, white.
platform::TColor MyVTColour(int colour) {
    static constexpr platform::TColor kTable[] = {0x000000, 0x0000FF, 0x008000, 0x00FFFF,
                                                  0xFF0000, 0x000080, 0xFFFF00, 0xFFFFFF};
    return kTable[static_cast<unsigned>(colour) % 8];
}

// ---------------------------------------------------------------- charfifo

charfifo::charfifo(int capacity) : ring_(static_cast<std::size_t>(capacity >= 1 && capacity <= 999 ? capacity : 100)) {}

// With a capacity of 3, putting a, b, c, d leaves d in slot 0, both positions at 1 and the count
// at 3, so Get then yields b, c, d.
void charfifo::Put(char c) {
    ring_[static_cast<std::size_t>(writePos_)] = c;
    writePos_ = (writePos_ + 1) % static_cast<int>(ring_.size());
    if (count_ < static_cast<int>(ring_.size()))
        ++count_;
    else
        readPos_ = writePos_;  // full: the oldest byte was overwritten
}

// The cast through unsigned char returns bytes 128..255 as positive numbers, which keeps them
// apart from the -1 of an empty ring.
int charfifo::Peek() const { return count_ == 0 ? -1 : static_cast<unsigned char>(ring_[static_cast<std::size_t>(readPos_)]); }

int charfifo::Get() {
    const int c = Peek();
    if (c >= 0) {
        readPos_ = (readPos_ + 1) % static_cast<int>(ring_.size());
        --count_;
    }
    return c;
}

// Successive calls walk a parameter list: "12;5" gives 12, then 5, then the fallback. ";5" gives
// the fallback first, because the separator is taken without a digit, and then 5.
int charfifo::GetNumber(int fallback) {
    if (count_ == 0) return fallback;
    bool digits = false;
    int value = 0;
    while (Peek() >= '0' && Peek() <= '9') {
        value = std::min(value * 10 + (Get() - '0'), kMaxNumber);
        digits = true;
    }
    // One byte goes even when no digit was read, so each call shortens a ring that is not empty.
    // The loop in SetAttributes relies on this to end.
    if (count_ > 0) Get();  // the separator
    return digits ? value : fallback;
}

// ---------------------------------------------------------------- base

baseemulation::baseemulation(int rows, const MyVTSettings& settings)
    : settings_(settings),
      rows_(rows),
      cells_(static_cast<std::size_t>(rows) * kColumns),
      inUse_(static_cast<std::size_t>((rows + kWordBits - 1) / kWordBits)),
      wordsInUse_((inUse_.size() + kWordBits - 1) / kWordBits) {
    // An empty cell is character 0 in the default colours, not a zero word. The in-use bits may
    // start at 0 because the whole store is filled with such cells here.
    attribute_ = DefaultAttribute();
    std::fill(cells_.begin(), cells_.end(), attribute_);
}

// White on black, 7 and 0, gives 0x0700. The masks keep a colour out of the neighbouring selected
// and reverse bits.
std::uint16_t baseemulation::DefaultAttribute() const {
    return static_cast<std::uint16_t>(((settings_.fgColour & 7) << 8) | ((settings_.bgColour & 7) << 12));
}

// A row not in use is left as it is, so it keeps the default colours of its last clear even if the
// settings have changed since.
void baseemulation::ClearPhysicalRow(int physical) {
    if (!InUse(physical)) return;
    const auto start = cells_.begin() + static_cast<std::ptrdiff_t>(physical) * kColumns;
    std::fill(start, start + kColumns, DefaultAttribute());
    const int word = physical / kWordBits;
    std::uint64_t& bits = inUse_[static_cast<std::size_t>(word)];
    bits &= ~(std::uint64_t{1} << (physical % kWordBits));
    // The summary bit may fall only with the last row of its word, since ClearPhysicalRows skips
    // whole words by it.
    if (bits == 0) wordsInUse_[static_cast<std::size_t>(word / kWordBits)] &= ~(std::uint64_t{1} << (word % kWordBits));
}

void baseemulation::ClearRow(int row) { ClearPhysicalRow(PhysicalRow(row)); }

// Each logical row is mapped on its own because a row table may scatter neighbours over the store.
// dumbemul overrides this, as its rows lie in sequence round the ring.
void baseemulation::ClearRows(int first, int last) {
    for (int r = std::max(first, 0); r < std::min(last, rows_); ++r) ClearRow(r);
}

// Only the words of rows in use are looked at, found through their own
// bits: a clear of many empty rows costs next to nothing.
void baseemulation::ClearPhysicalRows(int first, int last) {
    if (first >= last) return;
    const int lastWord = (last - 1) / kWordBits;
    for (int word = first / kWordBits; word <= lastWord;) {
        // The shift drops the words before the current one. The test for 0 has to come before
        // __builtin_ctzll, whose result is undefined for 0.
        const std::uint64_t words = wordsInUse_[static_cast<std::size_t>(word / kWordBits)] >> (word % kWordBits);
        if (words == 0) {
            // On to the next summary word: from word 70 this adds 64 - 6 and lands on 128.
            word += kWordBits - word % kWordBits;
            continue;
        }
        word += __builtin_ctzll(words);
        if (word > lastWord) break;
        // The loop works on a copy of the word, so ClearPhysicalRow may change inUse_ meanwhile;
        // bits & (bits - 1) drops the lowest set bit.
        for (std::uint64_t bits = inUse_[static_cast<std::size_t>(word)]; bits != 0; bits &= bits - 1) {
            const int row = word * kWordBits + __builtin_ctzll(bits);
            // The first and last words can also hold rows outside the range.
            if (row >= first && row < last) ClearPhysicalRow(row);
        }
        ++word;
    }
}

// An unused source clears the target instead of being copied, so that copying emptiness does not
// mark a row as in use.
void baseemulation::CopyRow(int from, int to) {
    const int source = PhysicalRow(from);
    if (!InUse(source)) {
        ClearRow(to);
        return;
    }
    const int target = PhysicalRow(to);
    if (source == target) return;
    MarkInUse(target);
    const auto start = cells_.begin() + static_cast<std::ptrdiff_t>(source) * kColumns;
    std::copy(start, start + kColumns, cells_.begin() + static_cast<std::ptrdiff_t>(target) * kColumns);
}

// Cells behind a gap are left out: "hello" at column 0 and an "x" put at column 10 by cursor
// addressing give just "hello". GetRow and Scan see a row the same way.
std::string baseemulation::RowText(int row) const {
    std::string text;
    if (row < 0 || row >= rows_) return text;
    for (int col = 0; col < kColumns; ++col) {
        const auto ch = static_cast<char>(Cell(row, col) & myvtcell::kChar);
        if (ch == '\0') break;
        text.push_back(ch);
    }
    return text;
}

// The active set is one flag for the whole grid, not a property of the cell, so SO or SI changes
// how text already stored is shown.
std::uint8_t baseemulation::DisplayCode(int row, int col) const {
    const auto code = static_cast<std::uint8_t>(Cell(row, col) & myvtcell::kChar);
    if (graphicsSet_) return code == 0 ? 32 : platform::DecSpecialGraphicsToCp437(code);
    return code < 32 ? 32 : code;
}

void baseemulation::Put(std::uint8_t byte) {
    switch (state_) {
        case InputState::Normal:
            if (byte == kBEL) {
                if (!settings_.bellDisabled && settings_.bell) settings_.bell();
            } else if (byte == kESC) {
                state_ = InputState::Escape;
            } else {
                WriteChar(byte);
            }
            break;
        case InputState::Escape: Escape(byte); break;
        case InputState::Sequence:
            if (byte == kCAN || byte == kSUB) {  // the sequence ends unexecuted, as on a VT100
                params_.Clear();
                state_ = InputState::Normal;
            } else {
                Sequence(byte);
            }
            break;
        // The byte after ESC ( or ESC ) is swallowed whatever it is; SO and SI do the switching
        // between the sets.
        case InputState::Designator: state_ = InputState::Normal; break;  // the set's name
    }
}

void baseemulation::Escape(std::uint8_t byte) {
    // Leaving the escape state is the default; the branches that expect more bytes set their own
    // state afterwards.
    state_ = InputState::Normal;
    switch (byte) {
        case kESC: state_ = InputState::Escape; break;
        case '[':
            params_.Clear();
            state_ = InputState::Sequence;
            break;
        case '7':
            savedRow_ = cursorRow_;
            savedCol_ = cursorCol_;
            savedAttribute_ = attribute_;
            savedGraphicsSet_ = graphicsSet_;
            break;
        case '8':
            cursorRow_ = savedRow_;
            cursorCol_ = savedCol_;
            attribute_ = savedAttribute_;
            graphicsSet_ = savedGraphicsSet_;
            break;
        case 'D': Index(); break;
        case 'M': ReverseIndex(); break;
        case '(':
        case ')': state_ = InputState::Designator; break;
        // These are taken without effect, so that their letters do not show up as text. A byte
        // unknown to this switch is written as an ordinary character by the default branch.
        case 24: case 26: case '=': case '>': case 'E': case 'H': case 'Z': case 'c': break;
        default: WriteChar(byte); break;
    }
}

void baseemulation::Sequence(std::uint8_t byte) {
    switch (byte) {
        case 'A': case 'B': case 'C': case 'D': MoveCursor(static_cast<char>(byte), params_.GetNumber(1)); break;
        case 'H': case 'f': {
            // The two numbers must be read in separate statements, since each call consumes the
            // ring. "5;10H" puts the cursor on row 4, column 9, counted from 0.
            const int row = std::max(params_.GetNumber(1), 1);  // 0 counts as 1
            const int col = std::max(params_.GetNumber(1), 1);
            CursorPosition(row - 1, col - 1);
            break;
        }
        // Without a parameter the kinds differ: the teletype erases everything (2), the screen
        // from the cursor on (0).
        case 'J': EraseDisplay(params_.GetNumber(DefaultEraseMode())); break;
        case 'K': EraseLine(params_.GetNumber(0)); break;
        case 'U': EraseDisplay(2); break;
        case 'm': SetAttributes(); break;
        case 'r': {
            // "3;20r" becomes rows 2..19, and no parameters the full height. The base class
            // ignores the region; vt100emul clamps it.
            const int top = params_.GetNumber(1);
            const int bottom = params_.GetNumber(rows_);
            SetScrollRegion(top - 1, bottom - 1);
            break;
        }
        // The position shares its slots with ESC 7 and ESC 8, but the attribute and the character
        // set are not touched here.
        case 's':
            savedRow_ = cursorRow_;
            savedCol_ = cursorCol_;
            break;
        case 'u':
            cursorRow_ = savedRow_;
            cursorCol_ = savedCol_;
            break;
        // Recognised as final bytes so that the sequence ends here; they have no effect.
        case 'L': case 'M': case 'P': case 'S': case 'T': case 'Z': case 'c': case 'g': case 'h': case 'l': case 'n': break;
        default:
            // Whatever is not a final byte is kept as a parameter, including "?", which GetNumber
            // later consumes as a separator.
            params_.Put(static_cast<char>(byte));
            return;  // still in the sequence
    }
    // A command may leave parameters unread, and these must not leak into the next sequence.
    params_.Clear();
    state_ = InputState::Normal;
}

// A count of 0 moves one, as on a VT100; up and down stop at the margins.
void baseemulation::MoveCursor(char direction, int n) {
    n = std::max(n, 1);
    switch (direction) {
        case 'A': cursorRow_ = std::max(TopLimit(), cursorRow_ - n); break;
        case 'B': cursorRow_ = std::min(BottomLimit(), cursorRow_ + n); break;
        case 'C': cursorCol_ = std::min(kLastColumn, cursorCol_ + n); break;
        case 'D': cursorCol_ = std::max(0, cursorCol_ - n); break;
        default: break;
    }
}

void baseemulation::CursorPosition(int row, int col) {
    const int target = std::clamp(row, 0, rows_ - 1);
    constexpr int kScreen = 25;
    if (cursorRow_ >= kScreen) {
        // The screen the host addresses is taken to end at the cursor: its
        // rows move to the top of the buffer. Rows past the buffer's end do
        // not exist; their screen rows are blanked instead of read.
        const int first = cursorRow_ - target;
        // With the cursor on row 40 and target row 9, first is 31: rows 31..55 go to 0..24 and the
        // old cursor row lands on row 9. Each source then lies below its destination, so the
        // ascending order reads a row before overwriting it.
        for (int r = 0; r < kScreen; ++r) {
            const int source = first + r;
            if (source >= 0 && source < rows_)
                CopyRow(source, r);
            else
                ClearRow(r);
        }
        ClearRows(kScreen, rows_);
    }
    cursorRow_ = target;
    cursorCol_ = std::clamp(col, 0, kLastColumn);
}

void baseemulation::EraseLine(int mode) {
    // An unknown mode keeps to at -1 and therefore erases nothing. Modes 0 and 1 both include the
    // cursor cell.
    int from = 0, to = -1;
    if (mode == 0) {
        from = cursorCol_;
        to = kLastColumn;
    } else if (mode == 1) {
        to = cursorCol_;
    } else if (mode == 2) {
        to = kLastColumn;
    }
    // A row not in use is empty already. The in-use bit stays set after an erase, even one of the
    // full line, which costs a later clear some work and nothing else.
    if (from > to || !InUse(PhysicalRow(cursorRow_))) return;
    const auto start = cells_.begin() + static_cast<std::ptrdiff_t>(Index(cursorRow_, 0));
    std::fill(start + from, start + to + 1, DefaultAttribute());
}

void baseemulation::EraseDisplay(int mode) {
    if (mode == 0) {
        EraseLine(0);
        ClearRows(cursorRow_ + 1, rows_);
    } else if (mode == 1) {
        ClearRows(0, cursorRow_);
        EraseLine(1);
    } else if (mode == 2) {
        // As the rows are all about to be emptied, the mapping can return to the identity without
        // moving text.
        ResetRowTable();
        ClearRows(0, rows_);
        cursorRow_ = 0;
        cursorCol_ = 0;
    }
}

void baseemulation::SetAttributes() {
    if (params_.Count() == 0) {
        attribute_ = DefaultAttribute();
        return;
    }
    while (params_.Count() > 0) {
        // A missing number counts as 0, so ";31" resets before it sets red. From white on black,
        // "0;31;7" goes 0x0700, 0x0100, 0x8100. Unlisted codes are consumed and ignored.
        const int p = params_.GetNumber(0);
        if (p == 0)
            attribute_ = DefaultAttribute();
        else if (p == 7)
            attribute_ |= myvtcell::kReverse;
        else if (p >= 30 && p <= 37)
            attribute_ = static_cast<std::uint16_t>((attribute_ & ~myvtcell::kForeground) | ((p - 30) << 8));
        else if (p >= 40 && p <= 47)
            attribute_ = static_cast<std::uint16_t>((attribute_ & ~myvtcell::kBackground) | ((p - 40) << 12));
    }
}

// A CR takes effect only when the next byte is known. Before LF the column is kept, so the
// teletype stores the LF behind the CR instead of over the row's first character; another byte
// starts at column 0 and overwrites the row.
void baseemulation::ApplyPendingReturn(std::uint8_t byte) {
    if (!pendingReturn_ || byte == kCR) return;
    if (byte != kLF) cursorCol_ = 0;
    pendingReturn_ = false;
}

void baseemulation::WriteChar(std::uint8_t byte) {
    switch (byte) {
        case kBS: cursorCol_ = std::max(0, cursorCol_ - 1); break;
        case kTAB: {
            const int size = settings_.tabSize;
            // With a tab size of 4, column 5 goes to 8, while column 252 stops at 254. The size
            // divides here, so it must not be 0.
            const int stop = std::min(kLastColumn, size * (cursorCol_ / size + 1));
            // Cells passed over keep what they hold; empty ones become blanks,
            // so the row's text runs on to the next character.
            for (; cursorCol_ < stop; ++cursorCol_)
                if ((Cell(cursorRow_, cursorCol_) & myvtcell::kChar) == 0)
                    SetCell(cursorRow_, cursorCol_, static_cast<std::uint16_t>(attribute_ | ' '));
            break;
        }
        case kSO: graphicsSet_ = true; break;
        case kSI: graphicsSet_ = false; break;
        case kBEL:
            if (!settings_.bellDisabled && settings_.bell) settings_.bell();
            break;
        default: Store(byte); break;
    }
}

// 0 puts the mark on the cursor row; another n moves it by that many rows, between -1, just above
// the first row, and the cursor.
void baseemulation::SetMark(int n) {
    if (n == 0)
        mark_ = cursorRow_;
    else
        mark_ = std::clamp(mark_ + n, -1, cursorRow_);
}

// Counts from the mark: with the mark on row 4, GetRow(1) is row 5. It takes the line number that
// Scan returns.
std::string baseemulation::GetRow(int n) const { return RowText(std::clamp(mark_ + n, 0, cursorRow_)); }

bool baseemulation::Scan(std::string_view text, int& line, int& column) const {
    line = 0;
    column = 0;
    if (text.empty()) return false;
    for (int r = std::max(mark_ + 1, 0); r <= cursorRow_; ++r) {
        const std::size_t at = RowText(r).find(text);
        if (at != std::string::npos) {
            line = r - mark_;
            column = static_cast<int>(at) + 1;
            return true;
        }
    }
    return false;
}

void baseemulation::ClearSelectedBits() {
    for (auto& cell : cells_) cell = static_cast<std::uint16_t>(cell & ~myvtcell::kSelected);
}

// ---------------------------------------------------------------- teletype

dumbemul::dumbemul(int rows, const MyVTSettings& settings) : baseemulation(rows, settings) {}

void dumbemul::NewRow() {
    cursorCol_ = 0;
    skippedSpaces_ = 0;
    atLineStart_ = true;
    if (cursorRow_ < rows_ - 1) {
        ++cursorRow_;
        return;
    }
    // The cursor stays on the last row. After the step the former oldest row is the logical last
    // one and still holds its old text, so it is cleared next, and MarkUp keeps the mark on the
    // same text.
    firstRow_ = (firstRow_ + 1) % rows_;  // the ring moves on: the oldest row goes
    ClearRow(rows_ - 1);
    MarkUp();
}

// Every row moves down one and the last one goes: the ring steps back.
void dumbemul::ScrollDown() {
    // Adding rows_ - 1 steps back by one without a negative operand: from 0 it gives the last
    // physical row.
    firstRow_ = (firstRow_ + rows_ - 1) % rows_;
    ClearRow(0);
}

// The logical rows are at most two runs of the ring.
void dumbemul::ClearRows(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, rows_);
    if (first >= last) return;
    // With 100 rows and firstRow_ 90, clearing all of them gives start 90 and end 190: physical
    // rows 90..99 first, then 0..89.
    const int start = PhysicalRow(first);
    const int end = start + (last - first);
    ClearPhysicalRows(start, std::min(end, rows_));
    if (end > rows_) ClearPhysicalRows(0, end - rows_);
}

void dumbemul::EraseDisplay(int mode) {
    if (mode == 0) {
        ClearRows(cursorRow_, rows_);  // whole rows from the cursor row
        return;
    }
    if (mode == 2) firstRow_ = 0;
    baseemulation::EraseDisplay(mode);
}

void dumbemul::Store(std::uint8_t byte) {
    ApplyPendingReturn(byte);
    // Swallowed spaces do not move the cursor. With stripping set to 2, three spaces and an "x"
    // leave one blank in column 0 and the "x" in column 1.
    if (byte == ' ' && atLineStart_ && skippedSpaces_ < settings_.leadSpaceStripping) {
        ++skippedSpaces_;
        return;
    }
    if (byte != kCR && byte != kLF && byte < 32) return;  // other control bytes change nothing
    if (byte != ' ') atLineStart_ = false;
    // CR and LF are stored as cells too, so a finished row's text ends in its own line end; TMyVT
    // looks for that pair when it copies.
    SetCell(cursorRow_, cursorCol_, static_cast<std::uint16_t>(attribute_ | byte));
    if (byte == kCR) pendingReturn_ = true;
    if (byte == kLF || cursorCol_ >= kLastColumn) {
        NewRow();
        return;
    }
    ++cursorCol_;
}

// ---------------------------------------------------------------- screen

vt100emul::vt100emul(const MyVTSettings& settings) : baseemulation(kScreenRows, settings) { ResetRowTable(); }

// Also runs in the constructor, because PhysicalRow indexes this table and it must be filled
// before the first cell is reached.
void vt100emul::ResetRowTable() {
    rowTable_.resize(kScreenRows);
    for (int r = 0; r < kScreenRows; ++r) rowTable_[static_cast<std::size_t>(r)] = r;
}

void vt100emul::SetScrollRegion(int top, int bottom) {
    top = std::clamp(top, 0, kScreenRows - 1);
    bottom = std::clamp(bottom, 0, kScreenRows - 1);
    // A reversed region runs to the last row: "10;5r" gives rows 9..24.
    if (bottom < top) bottom = kScreenRows - 1;
    regionTop_ = top;
    regionBottom_ = bottom;
    cursorRow_ = 0;  // a region set homes the cursor
    cursorCol_ = 0;
}

// Down one row, the region scrolling on its bottom margin.
void vt100emul::Index() {
    if (cursorRow_ == regionBottom_)
        ScrollUp();
    else if (cursorRow_ < kScreenRows - 1)
        ++cursorRow_;
}

// Up one row, the region scrolling on its top margin.
void vt100emul::ReverseIndex() {
    if (cursorRow_ == regionTop_)
        ScrollDown();
    else if (cursorRow_ > 0)
        --cursorRow_;
}

// A cursor above the region is not held by its top margin and may go up to row 0. BottomLimit
// mirrors this for a cursor below the region.
int vt100emul::TopLimit() const { return cursorRow_ >= regionTop_ ? regionTop_ : 0; }

int vt100emul::BottomLimit() const { return cursorRow_ <= regionBottom_ ? regionBottom_ : kScreenRows - 1; }

// Rotates the region's table entries: 5, 6, 7 become 6, 7, 5, and buffer row 5 is cleared to serve
// as the new bottom row. Rows outside the region keep their entries.
void vt100emul::ScrollUp() {
    const int recycled = rowTable_[static_cast<std::size_t>(regionTop_)];
    for (int r = regionTop_; r < regionBottom_; ++r)
        rowTable_[static_cast<std::size_t>(r)] = rowTable_[static_cast<std::size_t>(r + 1)];
    rowTable_[static_cast<std::size_t>(regionBottom_)] = recycled;
    ClearRow(regionBottom_);
}

// The rotation the other way: 5, 6, 7 become 7, 5, 6. It copies from the bottom up so that no
// entry is overwritten before it is read.
void vt100emul::ScrollDown() {
    const int recycled = rowTable_[static_cast<std::size_t>(regionBottom_)];
    for (int r = regionBottom_; r > regionTop_; --r)
        rowTable_[static_cast<std::size_t>(r)] = rowTable_[static_cast<std::size_t>(r - 1)];
    rowTable_[static_cast<std::size_t>(regionTop_)] = recycled;
    ClearRow(regionTop_);
}

// The column returns to 0 here, so an LF without a CR also starts a new line.
void vt100emul::LineFeed() {
    cursorCol_ = 0;
    Index();
}

void vt100emul::Store(std::uint8_t byte) {
    ApplyPendingReturn(byte);
    // Unlike the teletype, the screen keeps CR and LF out of its cells.
    if (byte == kCR) {
        pendingReturn_ = true;
        return;
    }
    if (byte == kLF) {
        LineFeed();
        return;
    }
    if (byte < 32 || byte == kDEL) return;  // DEL is ignored, as on a VT100
    SetCell(cursorRow_, cursorCol_, static_cast<std::uint16_t>(attribute_ | byte));
    if (++cursorCol_ > kLastColumn) LineFeed();
}
