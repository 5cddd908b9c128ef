/*
 * Keeps a fixed grid of 16-bit character cells with a cursor and current colours, and marks and
 * copies a selection on it. Each cell holds the character in its low byte and attributes above it.
 * Box and cursor coordinates arrive counted from 1 and are clamped, while the cell methods count
 * from 0 and ignore places outside the grid. Text output wraps and scrolls, and reports which rows
 * it wrote to. The selection is stored in the cells themselves as a highlight bit, so marking,
 * unmarking and copying several rows all read or change the same grid.
 */
#include "DrawWindow/DrawCanvas.h"

#include <algorithm>

void DrawCanvas::Touched::Add(int row) {
    firstRow = std::min(firstRow, row);
    lastRow = std::max(lastRow, row);
}

DrawCanvas::DrawCanvas() { SetAllBlank(); }

uint16_t DrawCanvas::Cell(int col, int row) const { return Inside(col, row) ? cells_[row][col] : 0; }

bool DrawCanvas::SetCell(int col, int row, uint16_t value) {
    if (!Inside(col, row)) return false;
    cells_[row][col] = value;
    return true;
}

void DrawCanvas::SetAllBlank() {
    for (Row& row : cells_) row.fill(BlankCell);
}

bool DrawCanvas::DrawBox(int left, int top, int right, int bottom) {
    left = std::clamp(left, 1, Columns) - 1;
    top = std::clamp(top, 1, Rows) - 1;
    // left is already counted from 0 here, so left + 1 is the same column counted from 1, and
    // right can never end up before it. Left 5 and right 3 become column 4 for both, a box one
    // column wide.
    right = std::clamp(right, left + 1, Columns) - 1;
    bottom = std::clamp(bottom, top + 1, Rows) - 1;

    auto put = [this](int col, int row, uint8_t code) { cells_[row][col] = uint16_t(BoxAttribute | code); };
    // A one-column or one-row box lets a later corner overwrite an earlier one.
    put(left, top, BoxTopLeft);
    put(right, top, BoxTopRight);
    put(left, bottom, BoxBottomLeft);
    put(right, bottom, BoxBottomRight);
    for (int col = left + 1; col < right; ++col) {
        put(col, top, BoxHorizontal);
        put(col, bottom, BoxHorizontal);
    }
    for (int row = top + 1; row < bottom; ++row) {
        put(left, row, BoxVertical);
        put(right, row, BoxVertical);
        for (int col = left + 1; col < right; ++col) put(col, row, ' ');
    }
    return true;
}

bool DrawCanvas::MoveCursor(int col, int row) {
    cursorCol_ = std::clamp(col, 1, Columns) - 1;
    cursorRow_ = std::clamp(row, 1, Rows) - 1;
    return true;
}

bool DrawCanvas::SetColours(int fg, int bg) {
    foreground_ = std::clamp(fg, 0, 7);
    background_ = std::clamp(bg, 0, 7);
    // Foreground goes to bits 8 to 10 and background to bits 12 to 14, so 7 on 1 gives 0x1700. The
    // low byte stays zero for DisplayZ to fill with the character.
    attribute_ = uint16_t((foreground_ << 8) | (background_ << 12));
    return true;
}

// len alone decides how much is written; a zero byte in the text does not stop it.
DrawCanvas::Touched DrawCanvas::DisplayZ(int col, int row, const char* text, int len, bool moveCursor) {
    Touched touched;
    if (!Inside(col, row) || text == nullptr) return touched;
    for (int i = 0; i < len; ++i) {
        cells_[row][col] = uint16_t(attribute_ | uint8_t(text[i]));
        touched.Add(row);
        // Wrapping happens as soon as the last column is filled, not at the next character. The
        // column therefore stays inside the grid, and a cursor stored from it is a valid start for
        // the next call.
        if (++col == Columns) {
            col = 0;
            if (ScrollBuffer(row)) touched.scrolled = true;
        }
    }
    if (moveCursor) {
        cursorCol_ = col;
        cursorRow_ = row;
    }
    return touched;
}

DrawCanvas::Touched DrawCanvas::Display(const std::string& text, bool newLine) {
    Touched touched = DisplayZ(cursorCol_, cursorRow_, text.data(), int(text.size()), true);
    // A text that ends exactly in the last column has already wrapped, so the new line then moves
    // one row further and leaves a blank row.
    if (newLine) {
        cursorCol_ = 0;
        if (ScrollBuffer(cursorRow_)) touched.scrolled = true;
    }
    return touched;
}

// Moves row down by one, or at the bottom keeps it there and shifts the whole grid up, losing the
// top row. True means that the contents moved, so rows noted earlier now hold other text.
bool DrawCanvas::ScrollBuffer(int& row) {
    if (row < Rows - 1) {
        ++row;
        return false;
    }
    row = Rows - 1;
    std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
    cells_[Rows - 1].fill(BlankCell);
    return true;
}

int DrawCanvas::FindLogicalEOL(int row) const {
    if (row < 0 || row >= Rows) return 0;
    for (int col = Columns - 1; col >= 0; --col) {
        const uint16_t cell = cells_[row][col];
        // Taking the code modulo 128 treats 128 to 160 like control bytes and the space: 160 gives
        // 32 and counts as blank, 161 gives 33 and does not.
        if (cell != 0 && (cell & 0xFF) % 128 > 32) return col;
    }
    // A blank row gives the same answer as a row whose only character is in column 0, so loops
    // running up to and including this column still touch one cell.
    return 0;
}

void DrawCanvas::SetHighlight(int col, int row, bool on) {
    if (!Inside(col, row)) return;
    uint16_t& cell = cells_[row][col];
    cell = on ? uint16_t(cell | HighlightBit) : uint16_t(cell & ~HighlightBit);
}

void DrawCanvas::ToggleHighlight(int col, int row, int width) {
    // Flipping the bit means that a second call with the same arguments restores the cells.
    for (int i = 0; i < width; ++i)
        if (Inside(col + i, row)) cells_[row][col + i] ^= HighlightBit;
}

// ---------------------------------------------------------------------------

DrawSelection::Cell DrawSelection::CellAt(int x, int y, int charWidth, int lineHeight) {
    const int col = charWidth > 0 ? x / charWidth : 0;
    const int row = lineHeight > 0 ? y / lineHeight : 0;
    return {std::clamp(col, 0, DrawCanvas::Columns - 1), std::clamp(row, 0, DrawCanvas::Rows - 1)};
}

// Sorts two cells into reading order, by row and then by column. Mark and CopyText walk from
// start_ to end_ and do not sort, so Show needs its cells in this order.
void DrawSelection::Order(Cell a, Cell b, Cell& first, Cell& last) {
    const bool aFirst = a.row < b.row || (a.row == b.row && a.col <= b.col);
    first = aFirst ? a : b;
    last = aFirst ? b : a;
}

void DrawSelection::Mark(DrawCanvas& canvas, bool on) const {
    const Cell s = start_;
    const Cell e = end_;
    if (s == e) return;
    if (s.row == e.row) {
        const int eol = canvas.FindLogicalEOL(s.row);
        // The end column itself is not marked, and neither are cells behind the last visible
        // character of the row.
        for (int col = s.col; col < e.col && col <= eol; ++col) canvas.SetHighlight(col, s.row, on);
        return;
    }
    for (int col = s.col, eol = canvas.FindLogicalEOL(s.row); col <= eol; ++col) canvas.SetHighlight(col, s.row, on);
    for (int row = s.row + 1; row < e.row; ++row)
        for (int col = 0, eol = canvas.FindLogicalEOL(row); col <= eol; ++col) canvas.SetHighlight(col, row, on);
    for (int col = 0; col < e.col; ++col) canvas.SetHighlight(col, e.row, on);
}

void DrawSelection::Show(DrawCanvas& canvas, Cell start, Cell end) {
    // The old range must be unmarked before start_ and end_ change, or its highlight would stay on
    // the canvas.
    Mark(canvas, false);
    start_ = start;
    end_ = end;
    Mark(canvas, true);
}

void DrawSelection::Hide(DrawCanvas& canvas) {
    Mark(canvas, false);
    text.clear();
}

std::string DrawSelection::CopyText(const DrawCanvas& canvas) const {
    const Cell s = start_;
    const Cell e = end_;
    std::string out;
    if (s == e) return out;
    auto character = [&](int col, int row) { return char(canvas.Cell(col, row) & 0xFF); };
    auto highlighted = [&](int col, int row) { return (canvas.Cell(col, row) & DrawCanvas::HighlightBit) != 0; };
    // The run of highlighted cells from `from` on, not past `limit`.
    auto run = [&](int row, int from, int limit) {
        int col = from;
        while (col < limit && !highlighted(col, row)) ++col;
        while (col < limit && highlighted(col, row)) out += character(col++, row);
        // A row without highlighted cells still yields its line end, so the copied rows keep their
        // spacing.
        out += "\r\n";
    };
    if (s.row == e.row) {
        for (int col = s.col; col <= e.col; ++col) out += character(col, s.row);
        out += "\r\n";
        return out;
    }
    // Across several rows the highlight bits decide what is copied, so the text must be taken
    // while the selection is still marked, before Hide.
    for (int col = s.col; col < DrawCanvas::Columns && highlighted(col, s.row); ++col) out += character(col, s.row);
    out += "\r\n";
    for (int row = s.row + 1; row < e.row; ++row) run(row, 0, DrawCanvas::Columns);
    // An end in column 0 takes nothing from its row, so no extra line end is added for it.
    if (e.col > 0) run(e.row, 0, e.col);
    return out;
}
