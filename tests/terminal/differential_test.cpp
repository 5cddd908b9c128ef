// The decoder beside libvterm on what real programs wrote to a 24 x 80
// VT100 terminal (captured with scripts/capture-terminal.py): at every
// checkpoint of a capture the two screens (each cell's character, bold,
// underline, blink, reverse and colours) and cursors must agree, except
// where a difference is named below with its reason. A named difference
// that no longer shows fails the test as well, so that the list stays true.
//
// libvterm is put in new-line mode with auto-wrap off first, as the decoder
// always is: a line feed returns the carriage, and a row is never wrapped
// (the decoder lets it run on past column 80, libvterm keeps writing into
// the last column, so such a row is compared on its first 79 columns).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <vterm.h>

#include "Terminal/VT100Decoder.h"
#include "terminal_screen.h"

namespace terminal_test {
namespace {

std::string DataPath(const std::string& name) {
    const char* root = std::getenv("QORVANE_TEST_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/tests/terminal/data/" + name;
}

std::string ReadData(const std::string& name) {
    std::ifstream in(DataPath(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << DataPath(name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Checkpoint {
    std::size_t offset;
    std::string label;
};

std::vector<Checkpoint> ReadCheckpoints(const std::string& name) {
    std::istringstream lines(ReadData(name + ".points"));
    std::vector<Checkpoint> points;
    Checkpoint point;
    while (lines >> point.offset >> point.label) points.push_back(point);
    return points;
}

// Hosts that believe the terminal wraps switch auto-wrap on (DECAWM,
// CSI ? 7 h); the decoder never wraps, so libvterm is not told.
std::string WithoutAutoWrapOn(const std::string& bytes) {
    std::string out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t start = bytes.find("\x1b[?", at);
        if (start == std::string::npos) break;
        std::size_t end = start + 3;
        while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) ++end;
        out.append(bytes, at, start - at);
        at = end;
        if (end == bytes.size() || bytes[end] != 'h') {
            out.append(bytes, start, end - start);
            continue;
        }
        std::string kept;
        std::istringstream params(bytes.substr(start + 3, end - start - 3));
        for (std::string param; std::getline(params, param, ';');)
            if (param != "7") kept += (kept.empty() ? "" : ";") + param;
        if (!kept.empty()) out += "\x1b[?" + kept + "h";
        at = end + 1;
    }
    out.append(bytes, at, std::string::npos);
    return out;
}

class Vterm {
public:
    Vterm() : vt_(vterm_new(kRows, kColumns)) {
        vterm_set_utf8(vt_, 0);
        vterm_output_set_callback(vt_, [](const char*, std::size_t, void*) {}, nullptr);  // replies go nowhere
        vterm_screen_reset(vterm_obtain_screen(vt_), 1);
        Feed("\x1b[20h\x1b[?7l");
    }
    ~Vterm() { vterm_free(vt_); }
    Vterm(const Vterm&) = delete;
    Vterm& operator=(const Vterm&) = delete;

    void Feed(const std::string& bytes) {
        const std::string filtered = WithoutAutoWrapOn(bytes);
        vterm_input_write(vt_, filtered.data(), filtered.size());
    }
    Screen Shown() const { return ScreenOf(vt_); }

private:
    VTerm* vt_;
};

constexpr int kCursor = -1;  // stands for the cursor in a list of differing rows

// The rows (and kCursor) where the two screens differ.
std::set<int> Differences(const Screen& ours, const Screen& theirs) {
    std::set<int> rows;
    for (int r = 0; r < kRows; ++r) {
        const Row& a = ours.rows[static_cast<std::size_t>(r)];
        const Row& b = theirs.rows[static_cast<std::size_t>(r)];
        const auto compared = static_cast<std::ptrdiff_t>(a.runsPast ? kColumns - 1 : kColumns);
        if (!std::equal(a.cells.begin(), a.cells.begin() + compared, b.cells.begin())) rows.insert(r);
    }
    const int ourCol = std::min(ours.cursorCol, kColumns - 1);
    if (ours.cursorRow != theirs.cursorRow || ourCol != theirs.cursorCol) rows.insert(kCursor);
    return rows;
}

std::string Describe(const Screen& ours, const Screen& theirs) {
    std::ostringstream text;
    text << "cursor: ours " << ours.cursorRow << "," << ours.cursorCol << "  libvterm " << theirs.cursorRow << ","
         << theirs.cursorCol << "\n";
    for (int r = 0; r < kRows; ++r) {
        const Row& a = ours.rows[static_cast<std::size_t>(r)];
        const Row& b = theirs.rows[static_cast<std::size_t>(r)];
        const char* mark = a.cells == b.cells ? "  " : "!=";
        text << (r < 10 ? " " : "") << r << mark << " ours |" << RowText(a) << "|\n";
        text << "      vt   |" << RowText(b) << "|\n";
        if (a.cells != b.cells && RowText(a) == RowText(b)) {
            text << "      ours " << RowRenditions(a) << "\n      vt   " << RowRenditions(b) << "\n";
            const auto at = std::mismatch(a.cells.begin(), a.cells.end(), b.cells.begin());
            text << "      first at column " << (at.first - a.cells.begin()) << ": colours ours " << at.first->foreground
                 << "/" << at.first->background << ", libvterm " << at.second->foreground << "/" << at.second->background
                 << "\n";
        }
    }
    return text.str();
}

// A difference that remains, where it shows and why.
struct NamedDifference {
    const char* capture;
    const char* checkpoint;
    std::set<int> rows;  // kCursor for the cursor
    const char* reason;
};

const std::set<int> kWholeScreen = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};

const char* const kNewLineModeKept =
    "vttest turns new-line mode off (CSI 20 l) and sends VT inside a sequence: the decoder keeps "
    "new-line mode, so the VT also returns the carriage; libvterm moves down only";
const char* const kNoLightBackground =
    "light background (DECSCNM, CSI ? 5 h): the decoder keeps no screen-wide reverse video, "
    "libvterm reports every cell reversed";
const char* const kOneDisplayRendition =
    "blink together with negative: the attribute word keeps one of blink, hidden and reverse, "
    "so the cell shows reverse only";
const char* const kBlankInSpecialGraphics =
    "0x5F in the special graphics set is a blank on a VT100; libvterm leaves it an underscore";
const char* const kAlternateRomGraphics =
    "ESC ( 2 (alternate character ROM, special graphics): the decoder draws the special graphics, "
    "libvterm plain ASCII";
const char* const kCharacterSetsRestored =
    "restore cursor (ESC 8) brings back the character sets saved with the cursor, as on a VT100; "
    "libvterm keeps the sets designated since, so half of each run of line drawing shows letters";
const char* const kEraseAfterColumn80 =
    "top writes each row to column 80 and then erases to the end (CSI K): the decoder's cursor has "
    "gone on to column 81 (rows are never wrapped), so the last cell keeps its reverse or bold; on "
    "a VT100 and in libvterm the cursor stays on column 80 and that cell is erased";

const std::vector<NamedDifference> kNamedDifferences = {
    {"vttest-cursor", "page-5", {6}, kNewLineModeKept},
    {"vttest-screen", "page-3", kWholeScreen, kNoLightBackground},
    {"vttest-screen", "page-4", kWholeScreen, kNoLightBackground},
    {"vttest-screen", "page-13", {15, 17}, kOneDisplayRendition},
    {"vttest-screen", "page-14", kWholeScreen, kNoLightBackground},
    {"vttest-screen", "page-15", {11, 15}, kCharacterSetsRestored},
    {"vttest-charsets", "installed-sets", {12, 20}, kBlankInSpecialGraphics},
    {"vttest-charsets", "installed-sets", {21}, kAlternateRomGraphics},
    {"top", "screen", {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}, kEraseAfterColumn80},
    {"top", "by-memory", {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}, kEraseAfterColumn80},
    {"top", "exit", {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}, kEraseAfterColumn80},
};

// The rows named for a checkpoint, and their reasons.
std::set<int> NamedRows(const std::string& capture, const std::string& checkpoint, std::string& reasons) {
    std::set<int> rows;
    for (const NamedDifference& named : kNamedDifferences) {
        if (capture != named.capture || checkpoint != named.checkpoint) continue;
        rows.insert(named.rows.begin(), named.rows.end());
        reasons += std::string("named: ") + named.reason + "\n";
    }
    return rows;
}

class Differential : public ::testing::TestWithParam<const char*> {};

TEST_P(Differential, ScreensAgreeAtEveryCheckpoint) {
    const std::string name = GetParam();
    const std::string capture = ReadData(name + ".cap");
    const std::vector<Checkpoint> points = ReadCheckpoints(name);
    ASSERT_FALSE(points.empty());
    VT100Decoder decoder;
    Vterm vterm;
    std::size_t fed = 0;
    for (const Checkpoint& point : points) {
        ASSERT_LE(point.offset, capture.size()) << point.label;
        const std::string chunk = capture.substr(fed, point.offset - fed);
        decoder.Decode(chunk.data(), chunk.size());
        vterm.Feed(chunk);
        fed = point.offset;
        const Screen ours = ScreenOf(decoder);
        const Screen theirs = vterm.Shown();
        std::string reasons;
        EXPECT_EQ(Differences(ours, theirs), NamedRows(name, point.label, reasons))
            << name << " at " << point.label << " (rows; -1 the cursor)\n"
            << reasons << Describe(ours, theirs);
    }
}

const char* const kCaptures[] = {
    "vttest-cursor", "vttest-screen", "vttest-charsets", "bash-editing", "less", "man", "vim", "nano",
    "top", "htop", "dialog", "whiptail", "mc", "tput-reset", "clear",
};

INSTANTIATE_TEST_SUITE_P(Programs, Differential, ::testing::ValuesIn(kCaptures),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The buffer's rows as text, oldest first.
std::vector<std::string> BufferRows(const VT100Decoder& decoder) {
    std::vector<std::string> rows;
    const TermLines& lines = decoder.GetRows();
    for (int r = 0; r < lines.size(); ++r) {
        std::string text;
        for (const TermChar& cell : lines[r]) text.push_back(static_cast<char>(cell.ch));
        rows.push_back(text);
    }
    return rows;
}

// Every expected line ends a buffer row, in the order given; the first
// missing one, or none.
std::string FirstMissing(const std::vector<std::string>& rows, const std::vector<std::string>& expected) {
    auto row = rows.begin();
    for (const std::string& line : expected) {
        row = std::find_if(row, rows.end(), [&](const std::string& text) { return text.ends_with(line); });
        if (row == rows.end()) return line;
        ++row;
    }
    return {};
}

std::vector<std::string> Numbered(const std::string& prefix, int first, int last, int width) {
    std::vector<std::string> lines;
    for (int n = first; n <= last; ++n) {
        std::string number = std::to_string(n);
        number.insert(0, static_cast<std::size_t>(std::max(0, width - static_cast<int>(number.size()))), '0');
        lines.push_back(prefix + number);
    }
    return lines;
}

// The clear erases the 23 lines then on the screen (18 .. 40, above the
// cursor's empty row); every line that had scrolled off above stays.
TEST(ScrollBack, ClearKeepsEveryLineAbove) {
    VT100Decoder decoder;
    const std::string capture = ReadData("clear.cap");
    decoder.Decode(capture.data(), capture.size());
    std::vector<std::string> expected = Numbered("before clear ", 1, 17, 0);
    for (const std::string& line : Numbered("after clear ", 1, 10, 0)) expected.push_back(line);
    EXPECT_EQ(FirstMissing(BufferRows(decoder), expected), "");
    EXPECT_EQ(RowText(ScreenOf(decoder).rows[0]), "after clear 1");
}

// The reset's CSI r sends the cursor to the screen's top row (line 8 of the
// 30), where the listing is written over what the screen held; the lines
// above the screen and the whole listing, written with the scrolling region
// reset to the whole screen, stay.
TEST(ScrollBack, ResetThenALongListingKeepsEveryLine) {
    VT100Decoder decoder;
    const std::string capture = ReadData("tput-reset.cap");
    decoder.Decode(capture.data(), capture.size());
    std::vector<std::string> expected = Numbered("before reset ", 1, 7, 0);
    for (const std::string& line : Numbered(" file-", 1, 60, 2)) expected.push_back(line);
    EXPECT_EQ(FirstMissing(BufferRows(decoder), expected), "");
}

TEST(DifferentialHarness, AutoWrapOnIsWithheldFromLibvterm) {
    EXPECT_EQ(WithoutAutoWrapOn("a\x1b[?7hb"), "ab");
    EXPECT_EQ(WithoutAutoWrapOn("\x1b[?7;8h\x1b[?1h\x1b[?7l"), "\x1b[?8h\x1b[?1h\x1b[?7l");
    EXPECT_EQ(WithoutAutoWrapOn("\x1b[?25h\x1b[?"), "\x1b[?25h\x1b[?");
}

}  // namespace
}  // namespace terminal_test
