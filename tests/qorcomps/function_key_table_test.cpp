// The function-key table: definitions in both scripting modes, clipboard, settings section.
#include "FunctionKeys/FunctionKeyTable.h"

#include "TVelmundIniFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Covers the rules of SetKey and GetKey on single rows: which type spellings are taken, which
// calls are refused, and that a refused call leaves the earlier row as it was.
TEST(FunctionKeyTable, SetKeyNormalisesTheTypeAndRefusesBadKeys) {
    FunctionKeyTable table;
    EXPECT_TRUE(table.SetKey(3, "a", "ALLIP;", ""));
    EXPECT_EQ(table.RowOf(3).type, "HOSTCMD");
    EXPECT_EQ(table.RowOf(3).action, "ALLIP;");
    // Letters of either case and whole words all end as the full upper-case word, so "t" and "run"
    // both give RUN. The passes share row 4, so each one also shows that a second SetKey replaces
    // the type already there.
    for (auto [letter, word] : {std::pair{"t", "RUN"}, {"L", "KEYSTROKES"}, {"s", "SEND"}, {"Send", "SEND"}, {"run", "RUN"}}) {
        ASSERT_TRUE(table.SetKey(4, letter, "x", "d"));
        EXPECT_EQ(table.RowOf(4).type, word);
    }
    // Keys are numbered from 1 to 20, so both neighbours of the range are refused. The next two
    // calls fail for other reasons: X is no known type letter, and a type may not come without
    // text.
    EXPECT_FALSE(table.SetKey(21, "a", "x", ""));
    EXPECT_FALSE(table.SetKey(0, "a", "x", ""));
    EXPECT_FALSE(table.SetKey(3, "X", "y", ""));
    EXPECT_FALSE(table.SetKey(3, "RUN", "", ""));
    EXPECT_EQ(table.RowOf(3).action, "ALLIP;");  // unchanged

    std::string type, action;
    EXPECT_TRUE(table.GetKey(3, type, action));
    EXPECT_EQ(type, "HOSTCMD");
    EXPECT_FALSE(table.GetKey(21, type, action));
    // An empty type empties the row only.
    EXPECT_TRUE(table.SetKey(3, "", "", ""));
    EXPECT_FALSE(table.GetKey(3, type, action));
    // GetKey needs a type as well as text, so it fails although the old text is still stored.
    // Record shows that stored text.
    EXPECT_EQ(table.Record(3).first, "ALLIP;");
}

TEST(FunctionKeyTable, EachModeKeepsItsOwnActionText) {
    FunctionKeyTable table;
    table.SetKey(1, "RUN", "zel.zls", "both");
    // From here reads and writes use the second text of a row, which Record calls third. Row 1 was
    // filled in the first mode, so its second text is still empty.
    table.SelectAction(true);
    EXPECT_EQ(table.RowOf(1).action, "");
    table.SetKey(2, "SEND", "kavane text", "k");
    EXPECT_EQ(table.Record(2).first, "");
    EXPECT_EQ(table.Record(2).third, "kavane text");
    std::string type, action;
    EXPECT_FALSE(table.GetKey(1, type, action));  // a type but no text in this mode
    table.SelectAction(false);
    EXPECT_EQ(table.RowOf(1).action, "zel.zls");
    EXPECT_EQ(table.RowOf(2).action, "");
    // Type and description are shared by the modes: this one was set in the other mode and is
    // still seen here, while the action text is not.
    EXPECT_EQ(table.RowOf(2).description, "k");
}

TEST(FunctionKeyTable, CopyCutPasteAndRemove) {
    FunctionKeyTable table;
    table.SetKey(5, "HOSTCMD", "CACLP;", "clock");
    EXPECT_FALSE(table.ClipboardHasType());
    // Copy takes the text of the current mode. The paste below happens after a mode switch, so the
    // text crosses from first in row 5 to third in row 6.
    table.Copy(5);
    EXPECT_TRUE(table.ClipboardHasType());
    table.SelectAction(true);
    ASSERT_TRUE(table.Paste(6));  // pasted in the Kavane mode: only that text is set
    EXPECT_EQ(table.RowOf(6).type, "HOSTCMD");
    EXPECT_EQ(table.RowOf(6).action, "CACLP;");
    EXPECT_EQ(table.RowOf(6).description, "clock");
    EXPECT_EQ(table.Record(6).first, "");
    EXPECT_EQ(table.Record(6).third, "CACLP;");

    table.SelectAction(false);
    // Cut refills the clipboard and empties the row, its text included, unlike SetKey with an
    // empty type, which leaves the text stored. Remove, further down, clears the text in the same
    // way.
    table.Cut(5);
    EXPECT_FALSE(table.Defined(5));
    EXPECT_EQ(table.Record(5).first, "");
    ASSERT_TRUE(table.Paste(7));
    EXPECT_EQ(table.RowOf(7).action, "CACLP;");
    table.Remove(7);
    EXPECT_FALSE(table.Defined(7));
    EXPECT_EQ(table.Record(7).first, "");
}

TEST(FunctionKeyTable, MandatoryFieldsNameTheMissingOne) {
    EXPECT_EQ(FunctionKeyTable::CheckMandatory("", "x")->message, "Key Action is a mandatory field. \nPlease enter a value.");
    // With both fields empty the type is reported first. The focus value tells which field to
    // return to: 0 for the type, 1 for the text. An empty result means that nothing is missing.
    EXPECT_EQ(FunctionKeyTable::CheckMandatory("", "")->focus, 0);
    EXPECT_EQ(FunctionKeyTable::CheckMandatory("RUN", "")->message, "Key Text is a mandatory field. \nPlease enter a value.");
    EXPECT_EQ(FunctionKeyTable::CheckMandatory("RUN", "")->focus, 1);
    EXPECT_FALSE(FunctionKeyTable::CheckMandatory("RUN", "a"));
    EXPECT_EQ(FunctionKeyTable::KeyName(12), "Ctrl-F12");
}

TEST(FunctionKeyTable, SettingsSectionRoundTripsAndDefaultsConnectKeys) {
    TempFolder folder;
    const std::string file = folder / "session.ini";
    {
        // The writing table and its ini object live in this block only, so the checks below read
        // from the file through a new object and not from memory.
        FunctionKeyTable table;
        table.SetKey(1, "RUN", "/s/a.zls", "first");
        table.SelectAction(true);
        table.SetKey(1, "RUN", "/c/a.cmd", "first");
        table.SetKey(20, "L", "abc", "last");
        platform::TVelmundIniFile ini(file);
        table.SaveToINIFile(ini);
        ASSERT_TRUE(ini.UpdateFile());
    }
    platform::TVelmundIniFile ini(file);
    EXPECT_EQ(ini.ReadString("FUNCTIONKEYS", "ctrl-f1_action", ""), "/s/a.zls");
    EXPECT_EQ(ini.ReadString("FUNCTIONKEYS", "ctrl-f1_kaaction", ""), "/c/a.cmd");
    // The same section is asked for in lower case above and in upper case here, and both are
    // found, so key names are matched without regard to case.
    EXPECT_EQ(ini.ReadString("FUNCTIONKEYS", "CTRL-F20_TYPE", ""), "KEYSTROKES");

    FunctionKeyTable table;
    // The home folder is set before the read, because the read looks for the scripts folders
    // beneath it when it settles keys 9 and 10.
    table.SetExeHome(folder / "program");  // no scripts folders there
    table.ReadFromINIFile(ini);
    EXPECT_EQ(table.RowOf(1).action, "/s/a.zls");
    EXPECT_EQ(table.Record(1).third, "/c/a.cmd");
    EXPECT_EQ(table.RowOf(20).description, "last");
    // The file was saved with keys 9 and 10 undefined, and reading gives them the connect and
    // disconnect defaults for both modes. Key 2, equally undefined, gets no default.
    EXPECT_EQ(table.RowOf(9).type, "RUN");
    EXPECT_EQ(table.RowOf(9).action, "/opt/qorvane/scripts/connect.cmd");
    EXPECT_EQ(table.RowOf(10).description, "Disconnect from host");
    EXPECT_EQ(table.Record(10).third, "/opt/qorvane/Cmds/disconnt.cmd");
    EXPECT_FALSE(table.Defined(2));
}

TEST(FunctionKeyTable, ProgramsOwnConnectScriptsWinOverTheSettings) {
    TempFolder folder;
    // The two folders are enough to switch the paths: no connect.cmd is created in either of them.
    std::filesystem::create_directories(folder / "program/scripts");
    std::filesystem::create_directories(folder / "program/Cmds");
    const std::string file = folder.WriteFile("session.ini",
                                              "[FUNCTIONKEYS]\r\nctrl-f9_type=RUN\r\nctrl-f9_action=/elsewhere.zls\r\n"
                                              "ctrl-f9_description=Mine\r\n");
    platform::TVelmundIniFile ini(file);
    FunctionKeyTable table;
    table.SetExeHome(folder / "program");
    table.ReadFromINIFile(ini);
    EXPECT_EQ(table.RowOf(9).action, folder / "program/scripts/connect.cmd");
    EXPECT_EQ(table.Record(9).third, folder / "program/Cmds/connect.cmd");
    // Only the action texts are replaced by the program's own paths. The description from the
    // settings is kept.
    EXPECT_EQ(table.RowOf(9).description, "Mine");
}

}  // namespace
