// The emulations of the older terminal component: a grid of rows x 255
// cells of 16 bits, fed byte by byte. Two kinds share the input parser:
// dumbemul, a teletype whose rows form a ring (the oldest row is dropped
// when the buffer is full), and vt100emul, a 25-row screen with cursor
// addressing and a scroll region. No display is needed here; TMyVT draws.
//
// Every row remembers whether it may hold anything but empty cells, so
// clearing rows that are empty costs nothing and no host sequence costs more
// than the rows it really changes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "WinColors.h"

// The colours of the component, in their cell-field order.
enum myvtcolours { black, red, green, yellow, blue, maroon, aqua, white };

// The colour (a 0x00BBGGRR number) of each myvtcolours value.
platform::TColor MyVTColour(int colour);

// A ring of parameter bytes. Capacity 1..999 (anything else: 100); the
// count saturates at the capacity, so the newest bytes overwrite the oldest.
class charfifo {
public:
    explicit charfifo(int capacity = 100);
    void Put(char c);
    int Get();  // the oldest byte, -1 when empty
    int Peek() const;
    int Count() const { return count_; }
    void Clear() { count_ = readPos_ = writePos_ = 0; }
    // Decimal digits while they come (saturating), then one separator is
    // taken; `fallback` when the ring is empty or holds no digit there.
    int GetNumber(int fallback);

private:
    std::vector<char> ring_;
    int readPos_ = 0;
    int writePos_ = 0;
    int count_ = 0;
};

// One cell: bits 0-7 the character, 8-10 foreground, 11 selected, 12-14
// background, 15 reverse video.
namespace myvtcell {
constexpr std::uint16_t kChar = 0x00FF;
constexpr std::uint16_t kForeground = 0x0700;
constexpr std::uint16_t kSelected = 0x0800;
constexpr std::uint16_t kBackground = 0x7000;
constexpr std::uint16_t kReverse = 0x8000;
}  // namespace myvtcell

// What the emulations read from their component.
struct MyVTSettings {
    int leadSpaceStripping = 0;
    int tabSize = 4;
    bool bellDisabled = false;
    int fgColour = white;
    int bgColour = black;
    std::function<void()> bell;  // 1000 Hz for 100 ms
};

class baseemulation {
public:
    static constexpr int kColumns = 255;

    baseemulation(int rows, const MyVTSettings& settings);
    virtual ~baseemulation() = default;

    void Put(std::uint8_t byte);

    int Rows() const { return rows_; }
    // Rows and cells by logical row (0 = the first row in use).
    std::uint16_t Cell(int row, int col) const { return cells_[Index(row, col)]; }
    void SetCell(int row, int col, std::uint16_t cell) {
        const int physical = PhysicalRow(row);
        MarkInUse(physical);
        cells_[static_cast<std::size_t>(physical) * kColumns + static_cast<std::size_t>(col)] = cell;
    }
    // The characters of a row up to its first NUL cell.
    std::string RowText(int row) const;
    // The code page 437 glyph code a cell shows through the active set.
    std::uint8_t DisplayCode(int row, int col) const;

    int CursorRow() const { return cursorRow_; }
    int CursorCol() const { return cursorCol_; }
    std::uint16_t DefaultAttribute() const;
    std::uint16_t Attribute() const { return attribute_; }
    bool CursorShown() const { return cursorShown_; }

    void SetMark(int n);
    int GetMark() const { return mark_; }
    std::string GetRow(int n) const;
    int GetLinesSinceMark() const { return cursorRow_ - mark_; }
    bool Scan(std::string_view text, int& line, int& column) const;

    // Clears bit 11 everywhere.
    void ClearSelectedBits();

protected:
    virtual int PhysicalRow(int row) const = 0;
    virtual void Store(std::uint8_t byte) = 0;
    virtual void ScrollUp() = 0;
    virtual void ScrollDown() = 0;
    virtual void Index() { ScrollUp(); }          // ESC D
    virtual void ReverseIndex() { ScrollDown(); }  // ESC M
    // The rows cursor up and down stop at.
    virtual int TopLimit() const { return 0; }
    virtual int BottomLimit() const { return rows_ - 1; }
    virtual int DefaultEraseMode() const = 0;
    virtual void EraseDisplay(int mode);
    virtual void SetScrollRegion(int top, int bottom) { (void)top, (void)bottom; }
    virtual void ResetRowTable() {}

    std::size_t Index(int row, int col) const {
        return static_cast<std::size_t>(PhysicalRow(row)) * kColumns + static_cast<std::size_t>(col);
    }
    void ClearRow(int row);
    // Clears the rows first..last-1.
    virtual void ClearRows(int first, int last);
    // Clears the rows first..last-1 of the cell store that are in use.
    void ClearPhysicalRows(int first, int last);
    void CopyRow(int from, int to);
    void WriteChar(std::uint8_t byte);
    void CursorPosition(int row, int col);
    // Whether a pending CR moves the next byte to column 0 first.
    void ApplyPendingReturn(std::uint8_t byte);
    // A dropped oldest row takes the mark one row up (not below -1).
    void MarkUp() {
        if (mark_ > -1) --mark_;
    }

    const MyVTSettings& settings_;
    int rows_;
    std::vector<std::uint16_t> cells_;
    int cursorRow_ = 0;
    int cursorCol_ = 0;
    std::uint16_t attribute_ = 0;
    bool graphicsSet_ = false;
    bool pendingReturn_ = false;

private:
    static constexpr int kWordBits = 64;
    bool InUse(int physical) const {
        return (inUse_[static_cast<std::size_t>(physical / kWordBits)] >> (physical % kWordBits)) & 1;
    }
    void MarkInUse(int physical) {
        const int word = physical / kWordBits;
        inUse_[static_cast<std::size_t>(word)] |= std::uint64_t{1} << (physical % kWordBits);
        wordsInUse_[static_cast<std::size_t>(word / kWordBits)] |= std::uint64_t{1} << (word % kWordBits);
    }
    void ClearPhysicalRow(int physical);

    std::vector<std::uint64_t> inUse_;       // one bit per row of the cell store
    std::vector<std::uint64_t> wordsInUse_;  // one bit per word of inUse_ that is not 0
    enum class InputState { Normal, Escape, Sequence, Designator };
    void Escape(std::uint8_t byte);
    void Sequence(std::uint8_t byte);
    void MoveCursor(char direction, int n);
    void EraseLine(int mode);
    void SetAttributes();

    InputState state_ = InputState::Normal;
    charfifo params_;
    int savedRow_ = 0;
    int savedCol_ = 0;
    std::uint16_t savedAttribute_ = 0;
    bool savedGraphicsSet_ = false;
    bool cursorShown_ = true;
    int mark_ = -1;
};

// The teletype: a long buffer used as a ring.
class dumbemul : public baseemulation {
public:
    dumbemul(int rows, const MyVTSettings& settings);

protected:
    int PhysicalRow(int row) const override { return (firstRow_ + row) % rows_; }
    void Store(std::uint8_t byte) override;
    void ScrollUp() override { NewRow(); }
    void ScrollDown() override;
    int DefaultEraseMode() const override { return 2; }
    void EraseDisplay(int mode) override;
    void ClearRows(int first, int last) override;

private:
    void NewRow();

    int firstRow_ = 0;
    int skippedSpaces_ = 0;
    bool atLineStart_ = true;
};

// The 25-row screen: a row table maps screen rows to buffer rows, so
// scrolling moves indices, not cells.
class vt100emul : public baseemulation {
public:
    static constexpr int kScreenRows = 25;
    explicit vt100emul(const MyVTSettings& settings);

    int RegionTop() const { return regionTop_; }
    int RegionBottom() const { return regionBottom_; }

protected:
    int PhysicalRow(int row) const override { return rowTable_[static_cast<std::size_t>(row)]; }
    void Store(std::uint8_t byte) override;
    void ScrollUp() override;
    void ScrollDown() override;
    int DefaultEraseMode() const override { return 0; }
    void SetScrollRegion(int top, int bottom) override;
    void ResetRowTable() override;
    void Index() override;
    void ReverseIndex() override;
    int TopLimit() const override;
    int BottomLimit() const override;

private:
    void LineFeed();

    std::vector<int> rowTable_;
    int regionTop_ = 0;
    int regionBottom_ = kScreenRows - 1;
};
