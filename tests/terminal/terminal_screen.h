// The visible 24 x 80 screen of the decoder and of libvterm in one form, so
// that the two can be compared cell by cell and shown side by side.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <vterm.h>

#include "Terminal/VT100Decoder.h"

namespace terminal_test {

constexpr int kRows = VT100Decoder::kScreenRows;
constexpr int kColumns = VT100Decoder::kScreenColumns;

// What a cell shows: the character as a Unicode code point and the
// renditions a VT100 draws.
struct Cell {
    char32_t ch = U' ';
    bool bold = false;
    bool underline = false;
    bool blink = false;
    bool reverse = false;
    int foreground = 0;  // 0 default, 1 black .. 8 white
    int background = 0;

    bool operator==(const Cell&) const = default;
};

struct Row {
    std::vector<Cell> cells;  // kColumns of them
    bool runsPast = false;    // the row holds text beyond the last column
};

struct Screen {
    std::vector<Row> rows;  // kRows of them
    int cursorRow = 0;
    int cursorCol = 0;
};

// The buffer row shown on the screen's top line.
int ScreenTop(const VT100Decoder& decoder);
Screen ScreenOf(const VT100Decoder& decoder);
Screen ScreenOf(VTerm* vterm);

// The row's characters as UTF-8, blanks at the end left off.
std::string RowText(const Row& row);
// One letter a cell: '.' plain, else B bold, U underline, K blink, R reverse,
// C a colour (the first that applies).
std::string RowRenditions(const Row& row);

}  // namespace terminal_test
