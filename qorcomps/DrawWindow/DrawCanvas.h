// DrawCanvas: the character cells behind the drawing window.
//
// 25 rows of 255 cells; a cell is 16 bits: the character code in bits 0-7,
// the foreground colour index in bits 8-10, the highlight in bit 11 (the
// colours are drawn swapped), the background colour index in bits 12-14, and
// bit 15, which swaps the colours too (bits 11 and 15 together cancel).
// Character codes are the old DOS character set, so 0xB3, 0xC4, 0xDA ... are
// line-drawing characters.
//
// Every write is bounds-checked: nothing the owner or a form hands in can
// reach outside the 25 x 255 cells. Coordinates are 0-based here unless an
// operation says otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class DrawCanvas {
public:
    static constexpr int Rows = 25;
    static constexpr int Columns = 255;
    static constexpr uint16_t BlankCell = 0x4620;     // space, aqua on blue
    static constexpr uint16_t BoxAttribute = 0x4600;  // boxes are always aqua on blue
    static constexpr uint16_t InitialAttribute = 0x4600;
    static constexpr uint16_t HighlightBit = 0x0800;

    // Box-drawing characters of the DOS character set.
    static constexpr uint8_t BoxTopLeft = 0xDA, BoxTopRight = 0xBF, BoxBottomLeft = 0xC0,
                             BoxBottomRight = 0xD9, BoxHorizontal = 0xC4, BoxVertical = 0xB3;

    using Row = std::array<uint16_t, Columns>;

    // What a write touched, so the window repaints only that.
    struct Touched {
        bool scrolled = false;
        int firstRow = Rows;  // firstRow > lastRow: nothing written
        int lastRow = -1;
        void Add(int row);
        bool Any() const { return scrolled || firstRow <= lastRow; }
    };

    DrawCanvas();

    // 0 for a cell outside the canvas.
    uint16_t Cell(int col, int row) const;
    // False, and nothing written, for a cell outside the canvas.
    bool SetCell(int col, int row, uint16_t value);
    const Row& RowCells(int row) const { return cells_[row]; }
    static bool Inside(int col, int row) { return col >= 0 && col < Columns && row >= 0 && row < Rows; }

    // Every row becomes the blank row (space, aqua on blue).
    void SetAllBlank();

    // A single-line box, 1-based corners, clamped onto the canvas (right
    // at least left, bottom at least top). Always true.
    bool DrawBox(int left, int top, int right, int bottom);

    // 1-based; clamped to 1..255 and 1..25. Always true.
    bool MoveCursor(int col, int row);
    int CursorColumn() const { return cursorCol_; }
    int CursorRow() const { return cursorRow_; }

    // Colour indexes clamped to 0..7; written text then takes fg on bg.
    // Always true.
    bool SetColours(int fg, int bg);
    int Foreground() const { return foreground_; }
    int Background() const { return background_; }
    uint16_t Attribute() const { return attribute_; }
    void SetAttribute(uint16_t attribute) { attribute_ = uint16_t(attribute & 0xFF00); }

    // Writes len bytes from (col, row) in the current attribute. Control
    // characters are stored like any other code. Past the last column the
    // text goes on at column 0 of the next row, and past the last row the
    // canvas scrolls up. A start outside the canvas writes nothing.
    Touched DisplayZ(int col, int row, const char* text, int len, bool moveCursor);
    // DisplayZ at the cursor, moving it; with newLine the cursor then goes to
    // column 0 of the next row (scrolling at the last row).
    Touched Display(const std::string& text, bool newLine);

    // Below the last row: row + 1 and false. At the last row: the canvas
    // scrolls up one row, row stays at the last row, true.
    bool ScrollBuffer(int& row);

    // The last column of the row that holds a visible character (code
    // modulo 128 above 32); 0 when there is none.
    int FindLogicalEOL(int row) const;

    // Sets or clears the highlight bit of one cell (outside: nothing).
    void SetHighlight(int col, int row, bool on);
    // Flips the highlight bit of `width` cells from (col, row).
    void ToggleHighlight(int col, int row, int width);

private:
    std::array<Row, Rows> cells_{};
    int cursorCol_ = 0;
    int cursorRow_ = 0;
    int foreground_ = 0;
    int background_ = 7;
    uint16_t attribute_ = InitialAttribute;
};

// The mouse selection in reading order: the cells from `start` up to the cell
// `end` bounds, each row cut at its last visible character except the last
// row of a selection over several rows.
class DrawSelection {
public:
    struct Cell {
        int col = 0;
        int row = 0;
        bool operator==(const Cell&) const = default;
    };

    // The cell under a pixel position, clamped onto the canvas.
    static Cell CellAt(int x, int y, int charWidth, int lineHeight);
    // The two cells in reading order (earlier row first, then smaller column).
    static void Order(Cell a, Cell b, Cell& first, Cell& last);

    // Removes the highlight of the stored range, stores the new one and
    // highlights it (nothing when start equals end).
    void Show(DrawCanvas& canvas, Cell start, Cell end);
    // Removes the highlight of the stored range and empties the text.
    void Hide(DrawCanvas& canvas);

    // The text of the stored range as the Copy command takes it: each row's
    // highlighted run followed by CR LF; empty when start equals end.
    std::string CopyText(const DrawCanvas& canvas) const;

    Cell Start() const { return start_; }
    Cell End() const { return end_; }
    std::string text;  // the text last copied

private:
    void Mark(DrawCanvas& canvas, bool on) const;

    Cell start_;
    Cell end_;
};
