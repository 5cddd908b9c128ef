/*
 * Checks that settings survive the trip between ini text and the structs in the session namespace,
 * and that start-up turns a command line into messages on a bus. Most tests write a small ini
 * file, read it, and compare fields; the round-trip tests then change fields, write them over the
 * same file, call UpdateFile and read through a fresh object, so the comparison goes through the
 * disk. Tests that depend on application folders use a fixture that points those folders at a
 * temporary one. The recent-list and start-up tests use small helpers that flatten a list or drain
 * the queues into values that compare easily.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppFolders.h"
#include "TVelmundIniFile.h"
#include "TempFolder.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "session/RecentList.h"
#include "session/Settings.h"
#include "session/StartupScript.h"

using platform::AppFolder;
using platform::AppFolders;
using platform::TVelmundIniFile;
using session::RecentList;

namespace {

// The four application folders inside a temporary folder.
class SettingsFolders : public ::testing::Test {
protected:
    // The override is static state shared by the whole process, so it has to be in place before a
    // test body asks for any folder path. gtest builds the fixture before SetUp and destroys it
    // after TearDown, so the temporary folder exists for as long as the override names it.
    void SetUp() override { AppFolders::OverrideRootForTests(temp.Path()); }
    void TearDown() override { AppFolders::OverrideRootForTests(""); }

    // Asks for the path on each call instead of keeping it, so the answer follows the override;
    // call it only once SetUp has run.
    std::string Machine() const { return AppFolders::QorvanePath(AppFolder::MachineDataDirectory); }
    std::string Roaming() const { return AppFolders::QorvanePath(AppFolder::UserRoamingDirectory); }

    TempFolder temp;
};

// One file covers many reading rules at once: values that are empty, not numbers, below a limit,
// quoted, padded with blanks or missing altogether.
TEST_F(SettingsFolders, QorvaneIniDefaultsAndReadingRules) {
    // The path keys count from 1 and the searchPaths array from 0, so path01 lands in element 0
    // and path10 in element 9. There is no f3 on purpose: the gap is what shows where the reading
    // of local files stops.
    const TVelmundIniFile file(temp.WriteFile("q.ini",
                                              "[APPLICATION]\n"
                                              "defaulteditor=\n"
                                              "bufferlines=lots\n"
                                              "terminalfont=Courier10\n"
                                              "hintTimeout=30\n"
                                              "databaseclient=/opt/client/lib/libclntsh.so.19.1\n"
                                              "xmlsizelimit=100000\n"
                                              "maxscriptfilekb=0\n"
                                              "[ACTIONS]\n"
                                              "altgfilename=MachineDataDirectory\\Qorvane\\Kagenerl.cmd\n"
                                              "bnumfilename=\"/opt/scripts/my \"bnum\".cmd\"\n"
                                              "kavane6altgfilename=\"\"\n"
                                              "[PATHS]\n"
                                              "path01=  /home/op/scripts  \n"
                                              "path02=C:\\scripts\\\n"
                                              "path10=\n"
                                              "[Local Files]\n"
                                              "f1=a.txt\n"
                                              "f2=/etc/b.txt\n"
                                              "f4=never read\n"));
    const session::QorvaneSettings s = session::ReadQorvaneSettings(file);
    EXPECT_EQ(s.defaultEditor, "") << "an empty value reads as the default: the user's own editor";
    EXPECT_EQ(s.bufferLines, 20000) << "a value that is no number reads as the default";
    EXPECT_EQ(s.terminalFont, session::kFontCourier10);
    EXPECT_EQ(s.hintTimeout, 30);
    EXPECT_EQ(s.databaseClient, "/opt/client/lib/libclntsh.so.19.1");
    EXPECT_EQ(s.xmlSizeLimit, 100000);
    EXPECT_EQ(s.maxScriptFileKb, 4096) << "a limit below 1 KB reads as the default";
    EXPECT_TRUE(s.defaultCheckState);
    EXPECT_TRUE(s.startQorshare);
    // The stored text has no quotes and starts with the folder's name, so that name and the
    // Qorvane part give way to the real machine folder, and the result is wrapped in quotes.
    EXPECT_EQ(s.altgFileName, "\"" + Machine() + "/Kagenerl.cmd\"") << "an old default that names the folder";
    // Quotes inside the value are dropped before one pair is put round the whole: my "bnum".cmd
    // becomes my bnum.cmd within a single pair.
    EXPECT_EQ(s.bnumFileName, "\"/opt/scripts/my bnum.cmd\"");
    EXPECT_EQ(s.kavane6AltgFileName, "") << "a value of only quotes stays empty";
    // This key is absent from the file, which gives the default script in the machine folder,
    // unlike the key above that is present but holds only quotes.
    EXPECT_EQ(s.kavane6BnumFileName, "\"" + Machine() + "/Kabnum.utl\"");
    // The blanks round the value are trimmed and a closing slash is added. The next path already
    // ends in a backslash and gets nothing more.
    EXPECT_EQ(s.searchPaths[0], "/home/op/scripts/");
    EXPECT_EQ(s.searchPaths[1], "C:\\scripts\\");
    EXPECT_EQ(s.searchPaths[9], "");
    // Reading goes f1, f2 and then stops at the missing f3, so f4 is left out although it has a
    // value.
    EXPECT_EQ(s.localFiles, (std::vector<std::string>{"a.txt", "/etc/b.txt"}));
    EXPECT_EQ(s.userManualLocal, AppFolders::Path(AppFolder::ProgramDirectory) + "/help/qorvane/usermanual/index.html");
    // The file names no session root, so the non-roaming user folder is used; the round-trip test
    // shows the other case, where a stored root wins.
    EXPECT_EQ(session::SessionRootFor(s), AppFolders::QorvanePath(AppFolder::UserNonRoamingDirectory));
}

// The local manual and language guide: the copy beside the program (the
// build tree's) when there is one, else the installed copy under
// PREFIX/share/qorvane/help for a program in PREFIX/bin.
TEST_F(SettingsFolders, LocalHelpPagesBesideTheProgramOrInstalled) {
    const std::string program = AppFolders::Path(AppFolder::ProgramDirectory);
    const std::string beside = program + "/help/qorvane/usermanual/index.html";
    EXPECT_EQ(session::DefaultQorvaneSettings().userManualLocal, beside) << "neither: where it belongs";

    // Dropping the last component of the program's folder gives the prefix, as PREFIX/bin gives
    // PREFIX. WriteFile takes names relative to the temporary folder, hence the conversions with
    // relative below.
    const std::string prefix = std::filesystem::path(program).parent_path().string();
    temp.WriteFile(std::filesystem::relative(prefix + "/share/qorvane/help/language/index.html", temp.Path()).string(),
                   "<html></html>");
    temp.WriteFile(std::filesystem::relative(prefix + "/share/qorvane/help/qorvane/usermanual/index.html", temp.Path())
                       .string(),
                   "<html></html>");
    // The search for the pages happens while the defaults are built, so they have to be built
    // again after each file is added.
    session::QorvaneSettings installed = session::DefaultQorvaneSettings();
    EXPECT_EQ(installed.userManualLocal, prefix + "/share/qorvane/help/qorvane/usermanual/index.html");
    EXPECT_EQ(installed.languageGuideLocal, prefix + "/share/qorvane/help/language/index.html");

    temp.WriteFile(std::filesystem::relative(beside, temp.Path()).string(), "<html></html>");
    EXPECT_EQ(session::DefaultQorvaneSettings().userManualLocal, beside) << "the build tree's copy first";
    // Each page is looked up by itself: only the manual now lies beside the program, so the
    // language guide still comes from the installed copy.
    EXPECT_EQ(session::DefaultQorvaneSettings().languageGuideLocal, prefix + "/share/qorvane/help/language/index.html");
}

// Saves over a file that already holds a key the settings do not know, to show that a save merges
// into the file instead of replacing it.
TEST_F(SettingsFolders, QorvaneIniRoundTrip) {
    const std::string path = temp.WriteFile("q.ini", "; kept\n[APPLICATION]\ndefaultcheckstate=0\nunknown=kept too\n");
    session::QorvaneSettings s = session::ReadQorvaneSettings(TVelmundIniFile(path));
    s.defaultEditor = "vi";
    s.terminalFont = session::kFontTerminal12;
    s.bufferLines = 5000;
    s.sessionRoot = "/srv/sessions";
    s.showHints = true;
    s.enableAutoUpgrades = false;
    s.lastUpgradeCheck = 20261217;
    s.exeOnDblClick = true;
    s.supportContact = "desk 42";
    s.altgFileName = "\"/x/altg.cmd\"";
    s.searchPaths[0] = "/scripts/";
    s.searchPaths[4] = "\"/quoted/\"";
    // Opened on the existing file, so keys that the write does not touch are carried over when
    // UpdateFile stores the result.
    TVelmundIniFile out(path);
    session::WriteQorvaneSettings(out, s);
    ASSERT_TRUE(out.UpdateFile());

    const TVelmundIniFile again(path);
    // In memory an action carries quotes, in the file a plain path does not. Reading adds them
    // again, which is why the value compared further down has them.
    EXPECT_EQ(again.ReadString("ACTIONS", "altgfilename", ""), "/x/altg.cmd") << "written without quotes";
    // Element 4 is stored under path05, since the keys count from 1 and have two digits.
    EXPECT_EQ(again.ReadString("PATHS", "path05", ""), "/quoted/");
    // The font is stored by its name, not by the number that the struct holds.
    EXPECT_EQ(again.ReadString("APPLICATION", "terminalfont", ""), "Terminal12");
    EXPECT_EQ(again.ReadString("APPLICATION", "unknown", ""), "kept too");
    EXPECT_EQ(again.ReadString("APPLICATION", "defaultcheckstate", ""), "0") << "never written";
    const session::QorvaneSettings r = session::ReadQorvaneSettings(again);
    EXPECT_FALSE(r.defaultCheckState);
    EXPECT_EQ(r.defaultEditor, "vi");
    EXPECT_EQ(r.terminalFont, session::kFontTerminal12);
    EXPECT_EQ(r.bufferLines, 5000);
    EXPECT_EQ(r.sessionRoot, "/srv/sessions");
    EXPECT_EQ(session::SessionRootFor(r), "/srv/sessions");
    EXPECT_TRUE(r.showHints);
    EXPECT_FALSE(r.enableAutoUpgrades);
    EXPECT_EQ(r.lastUpgradeCheck, 20261217);
    EXPECT_TRUE(r.exeOnDblClick);
    EXPECT_EQ(r.supportContact, "desk 42");
    EXPECT_EQ(r.altgFileName, "\"/x/altg.cmd\"");
    EXPECT_EQ(r.searchPaths[0], "/scripts/");
    // This field was not changed before the save, so it must come back just as the first read gave
    // it.
    EXPECT_EQ(r.userManualWeb, s.userManualWeb);
}

// An action reads back after a save as it was read before it: an empty one
// (no script) stays empty, and one that begins with "MachineDataDirectory"
// but was stored in quotes stays that script instead of the old default.
TEST_F(SettingsFolders, ActionsReadBackAsTheyWereRead) {
    // The three values need different treatment on saving. An empty value without quotes would
    // read as the default script, and a bare MachineDataDirectory at the start would be replaced
    // by the real folder, so both depend on their quotes being kept.
    const std::string path = temp.WriteFile("q.ini",
                                            "[ACTIONS]\n"
                                            "altgfilename=\"\"\n"
                                            "bnumfilename=\"MachineDataDirectory/mine/Kabnum.cmd\"\n"
                                            "kavane6altgfilename=/x/altg.utl\n");
    const session::QorvaneSettings first = session::ReadQorvaneSettings(TVelmundIniFile(path));
    ASSERT_EQ(first.altgFileName, "");
    ASSERT_EQ(first.bnumFileName, "\"MachineDataDirectory/mine/Kabnum.cmd\"");
    session::QorvaneSettings current = first;
    // The second save starts from what the first one wrote, so a value that loses or gains quotes
    // on each pass shows up here even if one pass looks right.
    for (int save = 1; save <= 2; ++save) {
        TVelmundIniFile out(path);
        session::WriteQorvaneSettings(out, current);
        ASSERT_TRUE(out.UpdateFile());
        current = session::ReadQorvaneSettings(TVelmundIniFile(path));
        EXPECT_EQ(current.altgFileName, first.altgFileName) << "save " << save;
        EXPECT_EQ(current.bnumFileName, first.bnumFileName) << "save " << save;
        EXPECT_EQ(current.kavane6AltgFileName, "\"/x/altg.utl\"") << "save " << save;
        EXPECT_EQ(current.kavane6BnumFileName, first.kavane6BnumFileName) << "save " << save;
    }
    EXPECT_EQ(TVelmundIniFile(path).ReadString("ACTIONS", "kavane6altgfilename", ""), "/x/altg.utl")
        << "a plain path is stored without quotes";
}

TEST_F(SettingsFolders, FontRules) {
    // The numbers are written out instead of using the constants, so a change to a constant's
    // value fails here. A name must match exactly, letter case included: Courier10 gives 2, while
    // courier10 falls back to 1 like an unknown or empty name.
    struct {
        const char* stored;
        int32_t font;
    } fonts[] = {{"Terminal10", 1}, {"Courier10", 2}, {"Terminal12", 3}, {"Terminal", 1}, {"courier10", 1}, {"", 1}};
    for (const auto& f : fonts) {
        const TVelmundIniFile file(temp.WriteFile("f.ini", std::string("[APPLICATION]\nterminalfont=") + f.stored + "\n"));
        EXPECT_EQ(session::ReadQorvaneSettings(file).terminalFont, f.font) << f.stored;
    }
}

// The first call copies the machine's file to the user. The second must leave the user's file
// alone, even though the machine's file still differs from it.
TEST_F(SettingsFolders, UserSettingsFileComesFromTheMachineOnce) {
    temp.WriteFile("MachineDataDirectory/Qorvane/qorvane.ini", "[APPLICATION]\ndefaulteditor=machine\n");
    session::ProvideUserSettingsFile();
    EXPECT_EQ(TVelmundIniFile(session::QorvaneIniPath()).ReadString("APPLICATION", "defaulteditor", ""), "machine");
    // Gives the user's copy other content than the machine's; without a difference, a second copy
    // could not be noticed.
    temp.WriteFile("UserRoamingDirectory/Qorvane/qorvane.ini", "[APPLICATION]\ndefaulteditor=mine\n");
    session::ProvideUserSettingsFile();
    EXPECT_EQ(TVelmundIniFile(session::QorvaneIniPath()).ReadString("APPLICATION", "defaulteditor", ""), "mine");
}

// A first start on a full disk (here a file-size limit of 0 in a child
// process) leaves no empty qorvane.ini that would read as all defaults at
// every later start and never be copied again; the next start copies it.
TEST_F(SettingsFolders, UserSettingsFileIsCopiedWholeOrNotAtAll) {
    temp.WriteFile("MachineDataDirectory/Qorvane/qorvane.ini", "[APPLICATION]\ndefaulteditor=machine\n");
    // The limit and the ignored signal set below stay in the child, so the parent can still write
    // files and make the second attempt.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Going over the file-size limit raises this signal, which ends the process by default.
        // Once it is ignored, the write fails with an error instead and the copying code gets to
        // handle it.
        std::signal(SIGXFSZ, SIG_IGN);
        // A limit of 0 still lets a file be created but lets no byte into it, which is just how an
        // empty qorvane.ini could come about.
        const struct rlimit none {0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
        // The child then leaves through _exit, which runs no destructors; a normal return would go
        // on through the test in the child and delete the temporary folder that the parent still
        // needs.
        session::ProvideUserSettingsFile();
        ::_exit(0);
    }
    // The folder may be looked at only after the child has ended. Its exit status is not examined;
    // what it left on disk decides the test.
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    std::vector<std::string> left;
    // Collects every entry, not just qorvane.ini, so a partly written file under another name
    // fails the test too. The iterator throws when the folder does not exist, so the folder has to
    // be there even after a failed copy.
    for (const auto& entry : std::filesystem::directory_iterator(Roaming())) left.push_back(entry.path().string());
    // The message is evaluated only when the check fails, that is when the list has an entry, so
    // front is not called on an empty vector.
    EXPECT_TRUE(left.empty()) << left.front();
    session::ProvideUserSettingsFile();
    EXPECT_EQ(TVelmundIniFile(session::QorvaneIniPath()).ReadString("APPLICATION", "defaulteditor", ""), "machine");
}

// A bare name is looked up in the user's roaming folder, while a full path is taken as it stands.
TEST_F(SettingsFolders, LocalFilesAreCopiedIntoTheSessionFolder) {
    temp.WriteFile("UserRoamingDirectory/Qorvane/a.txt", "A");
    const std::string elsewhere = temp.WriteFile("other/b.txt", "B");
    // The variable has the same name as the namespace. Before :: the compiler looks only for
    // namespaces and types, so session::CopyLocalFiles below still finds the function.
    const std::string session = temp / "session";
    std::filesystem::create_directories(session);
    temp.WriteFile("session/a.txt", "old");
    std::vector<std::string> lines;
    // The missing file stands between the two good ones, so the copy of the last one shows that a
    // failure is reported and the rest still goes on.
    session::CopyLocalFiles({"a.txt", "missing.txt", elsewhere}, session, [&](const std::string& line) { lines.push_back(line); });
    // Error 2 is ENOENT, no such file. Successful copies report nothing, so this is the only line.
    EXPECT_EQ(lines, (std::vector<std::string>{"Local file copy failed - error 2"}));
    std::ifstream a(session + "/a.txt"), b(session + "/b.txt");
    std::string textA, textB;
    a >> textA;
    b >> textB;
    EXPECT_EQ(textA, "A") << "an existing copy is replaced";
    EXPECT_EQ(textB, "B") << "a file named by path lands in the session folder under its own name";
}

TEST(SessionSettings, DefaultsAndRules) {
    TempFolder temp;
    // Of the two pane settings, one is present but empty and the other absent; both come out as
    // the same default, 200 when 404 is passed to the reader.
    const TVelmundIniFile file(temp.WriteFile("s.ini", "[COMMANDHISTORY]\nmaxcommands=100\n[WINDOW]\nterminalpanevisible=\n"));
    const session::SessionSettings s = session::ReadSessionSettings(file, 404);
    EXPECT_EQ(s.maxCommands, 64);
    EXPECT_EQ(s.terminalPaneVisible, 200);
    EXPECT_EQ(s.tabPaneVisible, 200);
    EXPECT_EQ(s.width, 0) << "no size kept: the window fits its terminal";
    EXPECT_EQ(s.height, 0);
    EXPECT_EQ(s.windowState, 1);
    EXPECT_TRUE(s.autoLogonAfterConnect);
    EXPECT_TRUE(s.warnOnImplicitHostCmd);
    EXPECT_FALSE(s.errorOnImplicitHostCmd);
    EXPECT_EQ(s.historyFileName, "cmdhist.txt");

    const TVelmundIniFile small(temp.WriteFile("t.ini", "[COMMANDHISTORY]\nmaxcommands=63\n"));
    // With 64 as the highest value seen above, where 100 read as 64, the number just below it must
    // pass unchanged.
    EXPECT_EQ(session::ReadSessionSettings(small, 0).maxCommands, 63);
}

TEST(SessionSettings, RoundTripKeepsOtherSectionsAndClosesTheLog) {
    TempFolder temp;
    // These sections hold nothing that the session settings write, so they must still be there
    // after the save.
    const std::string path = temp.WriteFile("session.ini", "[COM1]\nbaud=19200\n[FUNCTIONKEYS]\nF1=hello\n");
    session::SessionSettings s = session::ReadSessionSettings(TVelmundIniFile(path), 100);
    s.width = 800;
    s.height = 600;
    s.top = 10;
    s.left = -20;
    s.windowState = 2;
    s.hideMark = true;
    s.tabSheet = 3;
    s.mode = "MML";
    s.autorunFileName = "/scripts/start.zls";
    s.logFileName = "/logs/capture.log";
    s.logFileOpen = true;
    // The list puts the newest entry first: after these two calls /b.zls is at index 0 and /a.zls
    // at index 1. The file counts from 1, so /b.zls is stored as reopen1.
    s.reopen.Add("/a.zls");
    s.reopen.Add("/b.zls");
    s.reconnect.Add("EXCH1 - MML");
    s.favourites.Add("/fav/one.zls");
    s.disableBell = true;
    s.autoLogonAfterConnect = false;
    s.scriptPaneVisible = 1;
    s.scriptWinHeight = 120;
    s.terminalPaneVisible = 0;
    s.tabPaneVisible = 77;
    s.blackOnWhite = true;
    s.historyFileName = "hist.txt";
    s.maxCommands = 30;
    TVelmundIniFile out(path);
    session::WriteSessionSettings(out, s);
    ASSERT_TRUE(out.UpdateFile());

    const TVelmundIniFile again(path);
    EXPECT_EQ(again.ReadInteger("COM1", "baud", 0), 19200);
    EXPECT_EQ(again.ReadString("FUNCTIONKEYS", "F1", ""), "hello");
    EXPECT_EQ(again.ReadString("APPLICATION", "mode", ""), "MML");
    EXPECT_EQ(again.ReadString("FILE", "reopen1", ""), "/b.zls");
    // The same second argument as in the first read, so the pane defaults are equal and a
    // difference can only come from the stored values.
    const session::SessionSettings r = session::ReadSessionSettings(again, 100);
    EXPECT_EQ(r.width, 800);
    EXPECT_EQ(r.height, 600);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.left, -20);
    EXPECT_EQ(r.windowState, 2);
    EXPECT_TRUE(r.hideMark);
    EXPECT_EQ(r.tabSheet, 3);
    EXPECT_EQ(r.autorunFileName, "/scripts/start.zls");
    EXPECT_EQ(r.logFileName, "") << "the log starts closed next time";
    EXPECT_FALSE(r.logFileOpen);
    EXPECT_EQ(r.reopen.Get(0), "/b.zls");
    EXPECT_EQ(r.reopen.Get(1), "/a.zls");
    EXPECT_EQ(r.reconnect.Get(0), "EXCH1 - MML");
    EXPECT_EQ(r.favourites.Get(0), "/fav/one.zls");
    EXPECT_TRUE(r.disableBell);
    EXPECT_FALSE(r.autoLogonAfterConnect);
    EXPECT_EQ(r.scriptPaneVisible, 1);
    EXPECT_EQ(r.scriptWinHeight, 120);
    EXPECT_EQ(r.terminalPaneVisible, 0) << "a hidden pane is stored as 0, not the default";
    EXPECT_EQ(r.tabPaneVisible, 77);
    EXPECT_TRUE(r.blackOnWhite);
    EXPECT_EQ(r.historyFileName, "hist.txt");
    EXPECT_EQ(r.maxCommands, 30);
}

// Builds a full list whose entry names equal their indexes. It adds e9 first and e0 last because
// each new entry goes to the front.
RecentList Numbered() {
    RecentList list;
    for (int i = 9; i >= 0; --i) list.Add("e" + std::to_string(i));
    return list;
}

// Joins all the slots, empty ones included, so a list with a free last slot ends in a comma. That
// makes both the order and the number of entries visible in one comparison.
std::string Entries(const RecentList& list) {
    std::string text;
    for (int i = 0; i < RecentList::kSize; ++i) text += (i ? "," : "") + list.Get(i);
    return text;
}

// Each step builds on the list left by the one before, so the calls cannot be reordered.
TEST(RecentList, AddMovesKnownEntriesUpAndPushesTheLastOut) {
    RecentList list = Numbered();
    EXPECT_EQ(Entries(list), "e0,e1,e2,e3,e4,e5,e6,e7,e8,e9");
    // A known entry is moved, not added twice: e0 to e3 go down one place to fill the gap, and e5
    // to e9 stay where they are.
    list.Add("e4");
    EXPECT_EQ(Entries(list), "e4,e0,e1,e2,e3,e5,e6,e7,e8,e9");
    // The list is full and the name is new, so everything moves down and e9 drops out at the end.
    list.Add("new");
    EXPECT_EQ(Entries(list), "new,e4,e0,e1,e2,e3,e5,e6,e7,e8");
    list.Add("E4");  // case counts
    EXPECT_EQ(Entries(list), "E4,new,e4,e0,e1,e2,e3,e5,e6,e7");
    // Valid indexes run from 0 to 9; one on either side gives an empty text instead of failing.
    EXPECT_EQ(list.Get(-1), "");
    EXPECT_EQ(list.Get(10), "");
}

// Removing closes the gap and leaves the last slot empty, hence the trailing comma in the expected
// texts. An index outside the list answers false and changes nothing.
TEST(RecentList, Remove) {
    struct {
        int32_t index;
        bool result;
        const char* after;
    } cases[] = {
        {0, true, "e1,e2,e3,e4,e5,e6,e7,e8,e9,"},
        {9, true, "e0,e1,e2,e3,e4,e5,e6,e7,e8,"},
        {4, true, "e0,e1,e2,e3,e5,e6,e7,e8,e9,"},
        {10, false, "e0,e1,e2,e3,e4,e5,e6,e7,e8,e9"},
        {-1, false, "e0,e1,e2,e3,e4,e5,e6,e7,e8,e9"},
    };
    for (const auto& c : cases) {
        // A fresh list for each case, because a removal changes it and would shift the indexes of
        // the next one.
        RecentList list = Numbered();
        EXPECT_EQ(list.Remove(c.index), c.result) << c.index;
        EXPECT_EQ(Entries(list), c.after) << c.index;
    }
}

TEST(RecentList, FavouritesAndDisplayNames) {
    TempFolder temp;
    const std::string path = temp / "s.ini";
    session::FavouritesList favourites;
    // Newest first reverses this order, so the last name here becomes favourite 1 and plain.zls
    // favourite 4.
    for (const char* entry : {"plain.zls", "C:\\dir\\", "/home/op/run.zls", "C:\\scripts\\alt.zls"}) favourites.Add(entry);
    TVelmundIniFile out(path);
    favourites.Write(out, "Favourites", "Favourites");
    ASSERT_TRUE(out.UpdateFile());
    const TVelmundIniFile in(path);
    EXPECT_EQ(in.ReadString("Favourites", "Favourites15", "none"), "none") << "empty slots read as empty";
    session::FavouritesList read;
    read.Read(in, "Favourites", "Favourites");
    // Display names count from 1, while Get counts from 0. The name is what follows the last slash
    // or backslash.
    EXPECT_EQ(read.DisplayName(1), "alt.zls");
    EXPECT_EQ(read.DisplayName(2), "run.zls");
    // Nothing follows the last separator here, so the whole entry is shown rather than an empty
    // name.
    EXPECT_EQ(read.DisplayName(3), "C:\\dir\\");
    EXPECT_EQ(read.DisplayName(4), "plain.zls");
    EXPECT_EQ(read.DisplayName(5), "");
    EXPECT_EQ(read.DisplayName(16), "");
}

// What the start-up posts, read back from the queues.
struct Posted {
    // Message types in the order they were popped; an empty list means that the start-up posted
    // nothing to this queue.
    std::vector<int32_t> comm;
    // Also stays 0 when no such message came, so it has to be read together with comm.
    int32_t autoLogon = 0;
    std::string userRun;
};

// Empties both queues until Pop answers false. Each message's content is copied out before the
// message is released, since it belongs to the bus again afterwards. The order between the two
// queues is not recorded.
Posted Drain(MessageController& bus) {
    Posted posted;
    ZELmessage* message = nullptr;
    while (bus.Queue(msg::CommQueue)->Pop(message)) {
        posted.comm.push_back(message->Type);
        if (message->Type == msg::Comm::AutoLogon) posted.autoLogon = msg::GetInt(*message, 0);
        bus.ReleaseMessage(message);
    }
    // Only a request to run a command line is expected here. If several came, the last text would
    // be the one kept.
    while (bus.Queue(msg::UserQueue)->Pop(message)) {
        EXPECT_EQ(message->Type, msg::User::RunCommandLine);
        posted.userRun = msg::GetText(*message, 0);
        bus.ReleaseMessage(message);
    }
    return posted;
}

// Puts the program's name in front, as argv has it, so the arguments a test passes start at index
// 1. The vector is taken by value and can be changed freely.
session::CommandLine Line(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "qorvane");
    return session::ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

TEST(StartupScript, CommandLineScriptWinsOverTheAutorunSetting) {
    MessageController bus(msg::kQueueCount, 10);
    std::vector<std::string> pane;
    // The result is true because the command line named a script; the autorun text is then not
    // used at all.
    EXPECT_TRUE(session::RunStartupScript(bus, Line({"-session2", "run.zls", "a", "b"}), "  auto.zls ", true,
                                          [&](const std::string& line) { pane.push_back(line); }));
    const Posted posted = Drain(bus);
    // The script and its arguments are each put in quotes. The switch before the script's name is
    // not part of the text to run.
    EXPECT_EQ(posted.userRun, "\"run.zls\" \"a\" \"b\"");
    EXPECT_EQ(posted.comm, (std::vector<int32_t>{msg::Comm::AutoLogon, msg::Comm::Startup}));
    // True travels as -1, not 1.
    EXPECT_EQ(posted.autoLogon, -1);
    EXPECT_EQ(pane, (std::vector<std::string>{"Command line argument 0:qorvane", "Command line argument 1:-session2",
                                              "Command line argument 2:run.zls", "Command line argument 3:a",
                                              "Command line argument 4:b"}));
}

// A script named relative to the folder the program was started from runs
// from there (in any letter case, with backslashes), though the session's
// folder is the working folder by then; a name not found there, and an
// absolute one, go on as given.
TEST(StartupScript, ARelativeScriptIsTakenFromTheStartFolder) {
    std::error_code error;
    // The start folder is taken when the line is parsed, so a later change of the working folder
    // does not affect it.
    EXPECT_EQ(Line({}).startFolder, std::filesystem::current_path(error).string());
    TempFolder folder;
    const std::string script = folder.WriteFile("scripts/test.cmd", "A\n");
    struct {
        // The file on disk is scripts/test.cmd, so the first name matches only if letter case is
        // ignored and the backslash counts as a separator. The text to run then holds the path as
        // it is on disk.
        const char* named;
        std::string run;
    } cases[] = {
        {"Scripts\\TEST.cmd", "\"" + script + "\" \"x\""},
        {"elsewhere.zls", "\"elsewhere.zls\" \"x\""},
        {"/abs/test.cmd", "\"/abs/test.cmd\" \"x\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        session::CommandLine line = Line({"-kavane6", c.named, "x"});
        // Replacing the recorded folder avoids changing the working folder of the whole test
        // process.
        line.startFolder = folder.Path();
        MessageController bus(msg::kQueueCount, 10);
        EXPECT_TRUE(session::RunStartupScript(bus, line, "", false, nullptr));
        EXPECT_EQ(Drain(bus).userRun, c.run);
    }
}

TEST(StartupScript, AutorunSettingWhenNoScriptIsNamed) {
    // The autorun text is trimmed but not quoted, unlike a script from the command line. AutoLogon
    // is posted even when the setting is false, because the message carries the value. With
    // -Embedding neither comm message is sent, yet the autorun script is still run.
    struct {
        std::vector<const char*> arguments;
        const char* autorun;
        bool autoLogon;
        const char* run;
        std::vector<int32_t> comm;
    } cases[] = {
        {{"-nolock"}, "  /s/auto.zls  ", false, "/s/auto.zls", {msg::Comm::AutoLogon, msg::Comm::Startup}},
        {{}, "", true, "", {msg::Comm::AutoLogon, msg::Comm::Startup}},
        {{"-Embedding"}, "auto.zls", true, "auto.zls", {}},  // started for an automation client
    };
    for (const auto& c : cases) {
        MessageController bus(msg::kQueueCount, 10);
        // False means that no script was named on the command line, even where an autorun script
        // is posted.
        EXPECT_FALSE(session::RunStartupScript(bus, Line(c.arguments), c.autorun, c.autoLogon, nullptr));
        const Posted posted = Drain(bus);
        EXPECT_EQ(posted.userRun, c.run);
        EXPECT_EQ(posted.comm, c.comm);
    }
    MessageController bus(msg::kQueueCount, 10);
    // The temporary string lives until the end of the full statement, so the pointer stays valid
    // through both calls. With its quotes the name would take 302 characters, of which 255 arrive.
    session::RunStartupScript(bus, Line({std::string(300, 'x').c_str()}), "", false, nullptr);
    EXPECT_EQ(Drain(bus).userRun.size(), 255u) << "the run text is cut to one attribute";
}

}  // namespace
