// The line reader and the line classes, read from real files.
#include <gtest/gtest.h>

#include "CheckerRig.h"

using namespace kasyntax;

namespace {

// Checks how a file's bytes become lines and how those lines are classified and checked. ReadAll
// writes the bytes to a file in a temporary folder, opens it in a new checker and calls readline
// until it returns -1, so that a test can compare pairs of length and text. The other tests ask
// classifyline directly, or run a whole text through a check and compare the messages shown with
// their line numbers.
std::vector<std::pair<int, std::string>> ReadAll(const std::string& bytes, bool caret = false) {
    TempFolder folder;
    checker c;
    EXPECT_TRUE(c.source().open(folder.WriteFile("lines.cmd", bytes)));
    std::vector<std::pair<int, std::string>> lines;
    std::string line;
    // A negative length other than -1 is a line that was too long, not the end, so the loop goes
    // on; its text is stored as empty, whatever readline left in the variable.
    for (int length; (length = c.readline(line, caret)) != -1;) lines.emplace_back(length, length >= 0 ? line : "");
    // readline counts just the lines it returns whole: a line of length -255 followed by "next"
    // leaves currentline at 1.
    EXPECT_EQ(c.currentline, static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                                            [](const auto& l) { return l.first >= 0; })));
    return lines;
}

using Lines = std::vector<std::pair<int, std::string>>;

TEST(ReadLine, TrimsBlanksAndLineEndsAndKeepsTheLastLine) {
    EXPECT_EQ(ReadAll("  \t@send(1) \t\r\n\r\n\n x^y\r \t"),
              (Lines{{8, "@send(1)"}, {0, ""}, {0, ""}, {3, "x^y"}}));
    EXPECT_EQ(ReadAll("a^b\n^c", true), (Lines{{3, "a_b"}, {2, "_c"}}));
    EXPECT_TRUE(ReadAll("").empty());
}

TEST(ReadLine, LongLines) {
    const std::string full(255, 'x');
    // 255 characters are read whole, a CR after them is dropped, a 256th
    // character makes the line too long; the rest of it is skipped.
    EXPECT_EQ(ReadAll(full + "\nnext"), (Lines{{255, full}, {4, "next"}}));
    EXPECT_EQ(ReadAll(full + "\r\r\nnext"), (Lines{{255, full}, {4, "next"}}));
    EXPECT_EQ(ReadAll(full + "yz\nnext"), (Lines{{-255, ""}, {4, "next"}}));
    // Lines across the reader's 1024-byte blocks.
    std::string many;
    // A line with its CR and LF takes 102 bytes, so ten lines fill 1020 and the first block ends 4
    // characters into the eleventh.
    for (int i = 0; i < 40; ++i) many += std::string(100, 'a' + i % 26) + "\r\n";
    const Lines lines = ReadAll(many);
    ASSERT_EQ(lines.size(), 40u);
    EXPECT_EQ(lines[39].second, std::string(100, 'a' + 13));
}

TEST(ReadLine, TooLongLineIsCountedOnceInACheck) {
    // The line that is too long still takes number 1 in a check, so the errors of the @stop line
    // come under number 2.
    const CheckResult r = CheckText(std::string(300, 'x') + "\n@stop extra more\n");
    EXPECT_EQ(r.shown, (std::vector<std::string>{Error(1, "Line too long"), Error(2, "End of line expected"),
                                                 Error(2, "Extra token id 800 value MORE on line after command")}));
}

TEST(ClassifyLine, ByFirstCharacters) {
    checker c;
    c.showwarnings = true;
    std::vector<std::string> warnings;
    c.OnMessage = [&](const checkmessage& m) { warnings.push_back(m.text); };
    const std::vector<std::pair<const char*, int>> cases = {
        {"", 0}, {"@send(1)", 1}, {"@@ old comment", 2}, {"!$$$$!", 1}, {"!$$$$! and more", 1},
        {"! comment", 2}, {"ALLIP;", 3}, {"{x}", 3},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(c.classifyline(line), expected) << line;
    EXPECT_TRUE(warnings.empty());
    // Still class 2, a comment, but its start resembles the marker !$$$$!, so a warning comes with
    // it.
    EXPECT_EQ(c.classifyline("!$$ comment"), 2);
    EXPECT_EQ(warnings, std::vector<std::string>{"Suspicious comment - user may have meant !$$$$!"});
}

TEST(HostText, SubstitutionsAreChecked) {
    EXPECT_EQ(CheckText("ALLIP:{BLOCK};\n").shown,
              std::vector<std::string>{Warning(1, "Host command includes a variable subsitution")});
    CheckOptions kavane;
    kavane.mode = 1;
    EXPECT_TRUE(CheckText("ALLIP:{BLOCK};\n", kavane).shown.empty());
    // A blank inside the braces and an empty pair of braces are both refused.
    EXPECT_EQ(CheckText("ALLIP:{BL OCK};\nSTRDP:{};\n").shown,
              (std::vector<std::string>{Error(1, "Bad variable substitution in host command"),
                                        Error(2, "Bad variable substitution in host command")}));
    // The caret of a TAV file turns into "_" in host text as well.
    CheckOptions tav;
    tav.caret = true;
    EXPECT_TRUE(CheckText("X:{A^B};\n", tav).shown.size() == 1);
}

TEST(Check, MissingFileReadsAsEmpty) {
    checker c;
    int shown = 0;
    c.OnMessage = [&](const checkmessage&) { ++shown; };
    c.syntaxcheck("/nonexistent/folder/file.cmd");
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(c.currentline, 0);
}

}  // namespace
