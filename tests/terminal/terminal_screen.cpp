/*
 * Converts the decoder's row buffer and libvterm's screen into the same Screen structure. Both
 * ScreenOf overloads start from a blank grid and overwrite the cells their source supplies; packed
 * decoder attributes pass through CellOf, libvterm colours through ColourOf. Either way colours
 * use one numbering and the cursor row counts from the top of the screen. RowText and
 * RowRenditions read that common form, so they print both sources alike.
 */
#include "terminal_screen.h"

#include <algorithm>

namespace terminal_test {

namespace {

// The VT100's special graphics for the bytes 0x5F..0x7E, as Unicode (less
// and greater than or equal to as libvterm draws them).
constexpr char32_t kSpecialGraphics[] = {
    U' ',      U'\u25C6', U'\u2592', U'\u2409', U'\u240C', U'\u240D', U'\u240A', U'\u00B0',
    U'\u00B1', U'\u2424', U'\u240B', U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C',
    U'\u23BA', U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534',
    U'\u252C', U'\u2502', U'\u2A7D', U'\u2A7E', U'\u03C0', U'\u2260', U'\u00A3', U'\u00B7',
};

// The character set number sits in the attribute from bit 16 up. In set 1 the byte 0x71 gives
// index 0x71 - 0x5F = 18, the horizontal line U+2500; bytes outside the table stand for
// themselves.
char32_t CharacterOf(const TermChar& cell) {
    const std::uint32_t set = (cell.attr & termattr::kCharSet) >> 16;
    if (set == 1 && cell.ch >= 0x5F && cell.ch <= 0x7E) return kSpecialGraphics[cell.ch - 0x5F];
    if (set == 2 && cell.ch == '#') return U'\u00A3';  // the United Kingdom set
    // An unwritten cell must equal a typed space, as in the libvterm conversion below.
    if (cell.ch == 0) return U' ';
    return static_cast<char32_t>(cell.ch);
}

Cell CellOf(const TermChar& stored) {
    Cell cell;
    cell.ch = CharacterOf(stored);
    cell.bold = (stored.attr & termattr::kBold) != 0;
    cell.underline = (stored.attr & termattr::kUnderline) != 0;
    // The display field is compared as a whole, not bit by bit, so a value other than these two
    // sets neither flag.
    const std::uint32_t display = stored.attr & termattr::kDisplayField;
    cell.blink = display == termattr::kBlink;
    cell.reverse = display == termattr::kReverse;
    cell.foreground = static_cast<int>(stored.attr & termattr::kForeground);
    // The background field starts at bit 4: a masked value of 0x30 becomes colour 3.
    cell.background = static_cast<int>((stored.attr & termattr::kBackground) >> 4);
    return cell;
}

int ColourOf(const VTermColor& colour) {
    // Default is tested first because libvterm flags it on top of an indexed or RGB colour, which
    // could otherwise pass for a real one.
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return 0;
    // Shifted by one because 0 means default: index 0 becomes 1 and index 7 becomes 8.
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 8) return colour.indexed.idx + 1;
    return -1;  // a colour the decoder has no number for
}

// Writes one to three bytes, which covers code points up to U+FFFF, the special graphics among
// them. U+2500 becomes E2 94 80.
void AppendUtf8(std::string& text, char32_t c) {
    if (c < 0x80) {
        text.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (c >> 6)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xE0 | (c >> 12)));
        text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Rows the source does not fill keep these default cells, so a short buffer compares as spaces.
Screen BlankScreen() {
    Screen screen;
    screen.rows.assign(kRows, Row{std::vector<Cell>(kColumns), false});
    return screen;
}

}  // namespace

int ScreenTop(const VT100Decoder& decoder) { return decoder.GetScreenTop(); }

Screen ScreenOf(const VT100Decoder& decoder) {
    Screen screen = BlankScreen();
    const TermLines& lines = decoder.GetRows();
    const int top = ScreenTop(decoder);
    // The buffer may end before the screen does.
    for (int r = 0; r < kRows && top + r < lines.size(); ++r) {
        const TermRow& stored = lines[top + r];
        Row& row = screen.rows[static_cast<std::size_t>(r)];
        // Text past the last column is not copied, so this flag is its only trace in the result.
        row.runsPast = stored.size() > static_cast<std::size_t>(kColumns);
        const std::size_t shown = std::min(stored.size(), static_cast<std::size_t>(kColumns));
        for (std::size_t c = 0; c < shown; ++c) row.cells[c] = CellOf(stored[c]);
    }
    // The decoder counts the cursor in buffer rows: row 30 with the top at 10 is screen row 20.
    screen.cursorRow = decoder.GetCursor().row - top;
    screen.cursorCol = decoder.GetCursor().col;
    return screen;
}

Screen ScreenOf(VTerm* vterm) {
    Screen screen = BlankScreen();
    VTermScreen* vscreen = vterm_obtain_screen(vterm);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            VTermScreenCell stored;
            vterm_screen_get_cell(vscreen, VTermPos{r, c}, &stored);
            Cell& cell = screen.rows[static_cast<std::size_t>(r)].cells[static_cast<std::size_t>(c)];
            // libvterm marks an empty cell with 0. Combining characters after the first code point
            // are not kept.
            cell.ch = stored.chars[0] != 0 ? stored.chars[0] : U' ';
            cell.bold = stored.attrs.bold != 0;
            cell.underline = stored.attrs.underline != 0;
            cell.blink = stored.attrs.blink != 0;
            cell.reverse = stored.attrs.reverse != 0;
            cell.foreground = ColourOf(stored.fg);
            cell.background = ColourOf(stored.bg);
        }
    }
    VTermPos cursor;
    // The cursor comes from libvterm's state layer, the cells from its screen layer.
    vterm_state_get_cursorpos(vterm_obtain_state(vterm), &cursor);
    screen.cursorRow = cursor.row;
    screen.cursorCol = cursor.col;
    return screen;
}

// Only the character decides what counts as blank, so trailing spaces with underline or colour are
// dropped too; RowRenditions still shows them.
std::string RowText(const Row& row) {
    std::size_t end = row.cells.size();
    while (end > 0 && row.cells[end - 1].ch == U' ') --end;
    std::string text;
    for (std::size_t c = 0; c < end; ++c) AppendUtf8(text, row.cells[c].ch);
    return text;
}

// Nothing is trimmed here, so a letter's position is its column.
std::string RowRenditions(const Row& row) {
    std::string letters;
    for (const Cell& cell : row.cells) {
        char letter = '.';
        if (cell.bold) letter = 'B';
        else if (cell.underline) letter = 'U';
        else if (cell.blink) letter = 'K';
        else if (cell.reverse) letter = 'R';
        else if (cell.foreground != 0 || cell.background != 0) letter = 'C';
        letters.push_back(letter);
    }
    return letters;
}

}  // namespace terminal_test
