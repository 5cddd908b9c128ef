// The terminal model behind the terminal view: turns the bytes a network
// element sends into a scroll-back buffer of attributed cells. Plain C++
// (no Qt), used on the GUI thread only.
//
// The buffer is a list of rows, row 0 being the oldest line still kept; the
// cursor and the mark are indices into it. The screen a host draws on is the
// last 24 rows of the buffer (fewer while the buffer is shorter), and it
// behaves as a VT100's 24 x 80 screen: host cursor addressing, the scrolling
// region, reverse index and the erasures count from the screen's top row and
// never reach above it, so nothing a host sends overwrites or removes a row
// of the scroll-back. A line feed on the bottom of a region that is the whole
// screen adds a row to the buffer, which is how the scroll-back grows.
//
// Two choices differ from a VT100, because printouts and scripts rely on
// them: a row is not wrapped at column 80 (printing goes on to column 81 and
// beyond, as on a printer), and a line feed also returns the carriage.
//
// Host output can never make the buffer grow without bound: the cursor row
// stays below the line limit, columns stop at kMaxColumns, parameter values
// saturate and the parameter text is kept short. Nor can it make decoding
// slow: a scrolling region lies within the screen, and scrolling it by many
// rows costs one pass over its rows.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One cell of the buffer: its attribute word and the byte as received.
// Glyphs are chosen only when painting. The attribute
// word uses its low 20 bits only, so a cell fits in four bytes: a long
// scroll-back is written and read with half the memory traffic.
struct TermChar {
    std::uint32_t attr : 24;
    std::uint32_t ch : 8;

    bool operator==(const TermChar&) const = default;
};
static_assert(sizeof(TermChar) == 4);

// A cell as one word, attribute in the low 24 bits and the byte above them,
// as the bit-fields lie: a run of cells is then written with whole-word
// stores, never read first.
constexpr std::uint32_t CellWord(std::uint32_t attr, std::uint8_t ch) {
    return (attr & 0xFFFFFFu) | (static_cast<std::uint32_t>(ch) << 24);
}

// Growing a row leaves the new cells unset (the decoder writes every cell it
// adds), so printing at the end of a row writes each cell once.
template <typename T>
struct UninitialisedGrowth : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedGrowth<U>;
    };
    UninitialisedGrowth() = default;
    template <typename U>
    UninitialisedGrowth(const UninitialisedGrowth<U>&) noexcept {}
    template <typename U>
    void construct(U* cell) noexcept {
        ::new (static_cast<void*>(cell)) U;
    }
    template <typename U, typename... Args>
    void construct(U* cell, Args&&... args) {
        ::new (static_cast<void*>(cell)) U(std::forward<Args>(args)...);
    }
};

using TermRow = std::vector<TermChar, UninitialisedGrowth<TermChar>>;

// Fields of the attribute word.
namespace termattr {
constexpr std::uint32_t kForeground = 0xF;      // 0 default, 1 black .. 8 white
constexpr std::uint32_t kBackground = 0xF0;     // same values, shifted by 4
constexpr std::uint32_t kBold = 0x100;          // kept, not drawn
constexpr std::uint32_t kUnderline = 0x200;
constexpr std::uint32_t kDisplayField = 0xF000;  // 1 blink, 2 hidden, 3 reverse
constexpr std::uint32_t kBlink = 0x1000;
constexpr std::uint32_t kHidden = 0x2000;
constexpr std::uint32_t kReverse = 0x3000;
constexpr std::uint32_t kCharSet = 0xF0000;      // 0 normal, 1 DEC special graphics, 2 United Kingdom
constexpr std::uint32_t kDecGraphics = 0x10000;
constexpr std::uint32_t kUnitedKingdom = 0x20000;
constexpr std::uint32_t kRendition = 0xFFFF;     // what SGR 0 clears
}  // namespace termattr

// The rows of the buffer, oldest first. A ring over reused row slots:
// dropping the oldest row costs O(1) and a new row takes over the storage of
// a dropped one, so a steady stream of lines allocates nothing.
class TermLines {
public:
    explicit TermLines(int reserve);

    int size() const { return count_; }
    bool empty() const { return count_ == 0; }
    TermRow& operator[](int index) { return slots_[Slot(index)]; }
    const TermRow& operator[](int index) const { return slots_[Slot(index)]; }
    TermRow& back() { return (*this)[count_ - 1]; }

    // Appends an empty row.
    TermRow& push_back();
    void pop_front();
    // Starts fetching the storage the next appended row will reuse: it was
    // last written a whole scroll-back ago and is no longer in the cache.
    void PrefetchNext() const;
    // Keeps the first count rows.
    void truncate(int count);
    void clear() { truncate(0); }
    // Moves rows first+count..last up by count; the old first count rows
    // become the last ones. One pass over the rows, whatever the count.
    void rotate_up(int first, int last, int count);
    // Moves rows first..last-count down by count; the old last count rows
    // become the first ones.
    void rotate_down(int first, int last, int count);

private:
    std::size_t Slot(int index) const { return (head_ + static_cast<std::size_t>(index)) & mask_; }
    void Grow();
    void Reverse(int first, int last);

    std::vector<TermRow> slots_;  // a power of two of them
    std::size_t mask_ = 0;
    std::size_t head_ = 0;
    int count_ = 0;
};

class VT100Decoder {
public:
    // The cursor record the view reads and moves.
    struct Cursor {
        int row = 0;
        int col = 0;
        bool on = true;  // blink phase, flipped by the view's timer
    };

    static constexpr int kMaxColumns = 1024;      // a row never holds more cells
    // The screen hosts address: the size the connection reports (80 x 24).
    static constexpr int kScreenRows = 24;
    static constexpr int kScreenColumns = 80;
    static constexpr int kTabWidth = 8;            // the tab stops a reset sets
    static constexpr int kLineLimitCap = 1 << 20;  // the largest line limit
    static constexpr int kMaxParamText = 64;      // parameter characters kept per sequence
    static constexpr int kMaxParams = kMaxParamText + 1;
    static constexpr std::int32_t kMaxParamValue = 0x7FFFFFFF;

    VT100Decoder();

    // A cursor move the operator makes inside the scroll-back (1-based row
    // and column): unlike the host's cursor addressing it may go to any
    // kept row and any column.
    void MoveCursorTo(int row, int col);
    // Empties the buffer (the operator's Clear All): one row holding a
    // blank, the cursor at its start. Modes, margins and the mark stay.
    void Clear();

    // Feeds one byte; returns the parser state after it (0 ground .. 13).
    int Decode(std::uint8_t byte);
    // Feeds a block of bytes, exactly as byte by byte; runs of printable
    // bytes in the ground state are written into their row in one step.
    void Decode(const char* data, std::size_t length);

    // Script screen reading.
    void SetMark(int n);
    std::string GetRow(int n) const;
    int GetLinesSinceMark() const;
    bool Scan(std::string_view text, int& row, int& col) const;

    bool GetBellDisabled() const { return bellDisabled_; }
    void SetBellDisabled(bool disabled) { bellDisabled_ = disabled; }
    int GetMaxLines() const { return maxLines_; }
    void SetMaxLines(int lines);
    bool GetInsertMode() const { return insertMode_; }
    void SetInsertMode(bool on) { insertMode_ = on; }
    bool GetKeyPending() const { return keyPending_; }
    void SetKeyPending(bool pending) { keyPending_ = pending; }

    int GetState() const { return state_; }
    int GetMark() const { return mark_; }
    bool GetCursorVisible() const { return cursorVisible_; }
    int GetCursorKeyMode() const { return cursorKeyMode_; }
    bool GetOriginMode() const { return originMode_; }
    // A scrolling region smaller than the screen is in force.
    bool GetRegionSet() const { return regionTop_ != 0 || regionBottom_ != kScreenRows - 1; }
    // The region's margins, 0-based rows of the screen, inclusive.
    int GetRegionTop() const { return regionTop_; }
    int GetRegionBottom() const { return regionBottom_; }
    std::uint32_t GetAttribute() const { return attribute_; }
    // The buffer row shown as the screen's top row.
    int GetScreenTop() const { return rows_.size() > kScreenRows ? rows_.size() - kScreenRows : 0; }

    Cursor& GetCursor() { return cursor_; }
    const Cursor& GetCursor() const { return cursor_; }
    TermLines& GetRows() { return rows_; }
    const TermLines& GetRows() const { return rows_; }

    // Sounds BEL (1000 Hz for 100 ms in the view); nothing when unset.
    std::function<void()> OnBell;

private:
    // The parameters of the sequence being parsed, taken as their
    // characters arrive: a digit grows the value being read, a ';' ends it.
    // The value still being read joins the list when the sequence is
    // dispatched, so no parameter text is read twice.
    struct Params {
        int count = 0;
        std::array<std::int32_t, kMaxParams> values;  // only the first count are set
        std::int32_t reading = 0;  // the value whose digits are arriving
        bool digitLast = false;    // the last character taken was a digit
        int characters = 0;        // characters taken; more than kMaxParamText are dropped

        bool Has(int i) const { return i < count; }
        std::int32_t Get(int i, std::int32_t fallback) const { return Has(i) ? values[i] : fallback; }
        // A count parameter: absent or 0 both mean 1.
        std::int64_t Count(int i) const { return Has(i) && values[i] > 0 ? values[i] : 1; }
    };

    // What save cursor (ESC 7) keeps for restore cursor (ESC 8). The row
    // counts from the screen's top, which moves as lines are added.
    struct SavedCursor {
        int row = 0;
        int col = 0;
        bool on = false;
        std::uint32_t attribute = 0;
        std::array<std::uint32_t, 2> charsets{};
        int shift = 0;
        bool originMode = false;
    };

    void Step(std::uint8_t byte);
    void Act(int action, std::uint8_t byte);
    void Execute(std::uint8_t byte);
    void Bell();
    void PrintRun(const std::uint8_t* bytes, std::size_t count);
    void PutPending(std::uint8_t byte);
    void Tab();
    void Index();
    void ReverseIndex();
    void AddLine();
    void Collect(std::uint8_t byte) { intermediate_ = static_cast<char>(byte); }
    void AddParam(std::uint8_t byte);
    void EndParams();
    void ClearParams();
    const std::uint8_t* PrintGround(const std::uint8_t* p, const std::uint8_t* end);
    void DispatchEscape(std::uint8_t final);
    void DispatchEscapeIntermediate(std::uint8_t final);
    void DispatchControlSequence(std::uint8_t final);
    void SetMode(const Params& params, bool set);
    void MoveCursor(std::uint8_t direction, const Params& params);
    void CursorPosition(const Params& params);
    void SetScrollRegion(const Params& params);
    void ScrollRegionUp(std::int64_t count);
    void ScrollRegionDown(std::int64_t count);
    void BlankRows(int first, int last);
    void EraseDisplay(const Params& params);
    void EraseLine(const Params& params);
    void ClearTabStops(const Params& params);
    void SetGraphicRendition(const Params& params);
    void SaveCursor();
    void RestoreCursor();
    void Designate(int set, std::uint8_t final);
    void Shift(int set);
    void ScreenAlignment();
    void Reset();
    void ResetTabStops();
    void MarkAboveAClearedScreen();

    int RowLimit() const;  // the highest row the cursor may name
    int ScreenRow() const { return cursor_.row - GetScreenTop(); }
    void KeepCursorOnScreen();
    void GoToScreenRow(std::int64_t row, bool withBlank);
    void HomeCursor();
    static int ClampCol(std::int64_t col);
    void AppendRowsUntil(int row, bool withBlank);
    void TrimToLimit();
    void DropOldestRow();
    void PadCursorRow(int length, bool blankCells);
    void RegionRows(int& top, int& bottom);

    int state_ = 0;
    int cursorKeyMode_ = 0;
    bool bellDisabled_ = false;
    Cursor cursor_;
    int hostRow_ = 0;  // the cursor row when host output last ended
    SavedCursor saved_;
    bool cursorVisible_ = true;
    bool insertMode_ = true;
    bool originMode_ = false;
    int regionTop_ = 0;
    int regionBottom_ = kScreenRows - 1;
    std::bitset<kScreenColumns> tabStops_;
    // The character sets designated as G0 and G1, as values of the
    // attribute's character-set field, and the one shifted in (SI 0, SO 1).
    std::array<std::uint32_t, 2> charsets_{};
    int shift_ = 0;
    TermLines rows_;
    int maxLines_ = 1000;
    Params params_;
    char intermediate_ = 0;
    std::uint32_t attribute_ = 0;
    int mark_ = 0;
    bool keyPending_ = false;
};
