// The command history and the variable watch in the started window: the
// communications program's reports become history rows, CMDHIST saves and
// loads them, and a loaded script's variables fill the watch, take their
// values at trace lines and leave with the script.
#include "bus/ITmessage.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "CFView/TTabbedCMDFileView.h"
#include "CommandHistory/CommandHistory.h"
#include "DebugMessages/TDebugMessages.h"
#include "StatusCoolBar/TStatusCoolBar.h"
#include "VariableWatch/TVariableWatch.h"
#include "hosts/qorscriptzel.h"

#include "GuiTestApp.h"
#include "SimElementServer.h"
#include "WindowRig.h"

#include <QAction>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class HistoryWatchTest : public StartedWindowTest {
protected:
    std::vector<std::string> HistoryRows() {
        std::vector<std::string> rows;
        CommandHistory& history = *Form().CommandHistory1;
        for (int row = 0; row <= history.getLastOccupiedRow(); ++row)
            if (!history.Cell(0, row).isEmpty()) rows.push_back(history.Cell(0, row).toStdString());
        return rows;
    }

    void ReportCommand(const std::string& command, const std::string& help) {
        ZELmessage* report = Form().Bus().GetMessage(msg::Main::HistoryCommand);
        msg::SetText(*report, 0, command);
        msg::SetText(*report, 1, help);
        ASSERT_TRUE(Form().Bus().Post(msg::MainQueue, report, true));
    }

    // Loads the script and waits until it is ready to run.
    bool Load(const std::string& path) {
        Form().LoadScript(path);
        return WindowRig::WaitUntil([&] { return Form().userScriptFile == path && Item("Run1").isEnabled(); });
    }

    bool RunEnded() {
        return WindowRig::WaitUntil([&] { return !Form().Run().Running() && Item("Reload").isEnabled(); });
    }

    // The watch rows by name, watched ones marked and with their values.
    std::vector<std::string> WatchRows() {
        TVariableWatch& watch = *Form().VariableWatch1;
        std::vector<std::string> rows;
        for (int row = 1; row <= watch.GetWatchVariableCount() + watch.GetListVariableCount(); ++row) {
            if (const TWatchVar* watched = watch.GetWatchVariable(row))
                rows.push_back("+" + watched->Name() + "=" + watched->Value());
            else
                rows.push_back(watch.GetListVariable(row)->Name());
        }
        return rows;
    }

};

TEST_F(HistoryWatchTest, ReportedCommandsBecomeRowsOnceAndCmdhistSavesAndLoadsThem) {
    ReportCommand("caclp;", "first help");
    ReportCommand("caclp;", "second help");
    ReportCommand("exrop;", "third help");
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Form().helpCommand == "third help"; }));
    EXPECT_EQ(HistoryRows(), (std::vector<std::string>{"caclp;", "exrop;"}));

    // Saved with the mode in lower case, then loaded back into an emptied
    // history by a mode that does not begin with W.
    const std::string file = rig.Home().Path() + "/commands.txt";
    auto run = [&](const char* name, const char* mode) {
        const std::string script =
            rig.Home().WriteFile(name, "@cmdhist(\"" + file + "\", \"" + mode + "\")\n");
        return Load(script) && (Item("Run1").trigger(), RunEnded());
    };
    ASSERT_TRUE(run("save.zls", "w"));
    std::ifstream saved(file);
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_NE(text.str().find("exrop;"), std::string::npos) << text.str();
    Form().CommandHistory1->Clear();
    ASSERT_TRUE(run("load.zls", "read"));
    EXPECT_EQ(HistoryRows(), (std::vector<std::string>{"caclp;", "exrop;"}));
}

std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string MessagesText(TForm1& window) {
    window.DebugMessages->PaintWin();
    return window.DebugMessages->toPlainText().toStdString();
}

// Every road a host command takes to the element ends in the history, once:
// a script's HOSTCMD, a function key, an automation client's host command
// and a history row run again. At exit the history is saved as the
// session's file: every row, CR LF after each.
TEST_F(HistoryWatchTest, HostCommandsFromEveryRoadReachTheHistoryAndItsFile) {
    SimElementServer element;
    const std::string script = rig.Home().WriteFile(
        "logon.zls", "@MODE(\"MML\")\n@CONNECT(\"" + element.Address() + "\", \"\", \"SYSTEM\", \"SYSTEM\")\n"
                     "@HOSTCMD(\"LINES 2\")\n");
    ASSERT_TRUE(Load(script));
    Item("Run1").trigger();
    ASSERT_TRUE(RunEnded());
    // Each printout ends with its own END line.
    const auto printouts = [&] {
        const std::string text = rig.TerminalText();
        int count = 0;
        for (size_t at = text.find("\nEND"); at != std::string::npos; at = text.find("\nEND", at + 1)) ++count;
        return count;
    };
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return printouts() == 1; })) << rig.TerminalText();

    Form().RunFunctionKey("HOSTCMD", "LINES 3");
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return printouts() == 2; })) << rig.TerminalText();

    int client = 0;
    bool jobDone = false;
    Form().Automation().OnJobCompleted = [&](void* server, int32_t, int32_t, int32_t) { jobDone = server == &client; };
    ITmessage* request = Form().Bus().GetMessage(msg::Main::AutoHostCommand);
    request->server = &client;
    request->JobID = 1;
    msg::SetText(*request, 0, "caclp");
    ZELmessage* posted = request;
    ASSERT_TRUE(Form().Bus().Post(msg::MainQueue, posted, true));
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return jobDone; }));

    const std::vector<std::string> sent{"LINES 2", "LINES 3", "CACLP"};
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return HistoryRows() == sent; })) << HistoryRows().size();

    // A row run again goes to the element and stays one row.
    Form().CommandHistory1CommandExecute("LINES 2");
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return printouts() == 4; })) << rig.TerminalText();
    EXPECT_EQ(HistoryRows(), sent);

    const std::string file = Form().CommandHistoryPath();
    Form().Shutdown();
    std::string expected = "\r\n";  // row 0 stays empty
    for (const std::string& command : sent) expected += command + "\r\n";
    for (int row = 4; row < 64; ++row) expected += "\r\n";
    EXPECT_EQ(FileText(file), expected);
}

// The history file the start finds: loaded up to the history's rows; a file
// with more commands is copied aside whole before anything is saved over
// it; a file that is no text is put aside and the history starts empty.
// Each is said in the messages pane, and the history is saved at exit.
TEST_F(HistoryWatchTest, TheKeptFileIsLoadedAndNothingOfADamagedOrOverlongFileIsLost) {
    const std::string path = Form().CommandHistoryPath();
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> rows;  // the loaded commands
        const char* keptAs;             // the suffix of the copy kept of the file, or ""
    };
    std::string hundred;
    for (int i = 1; i <= 100; ++i) hundred += "CMD " + std::to_string(i) + "\r\n";
    std::vector<std::string> first64;
    for (int i = 1; i <= 64; ++i) first64.push_back("CMD " + std::to_string(i));
    const std::vector<Case> cases{
        {"rows with empty ones between, LF or CR LF", "\r\nCACLP;\n\r\nEXROP:R=1;\r\n", {"CACLP;", "EXROP:R=1;"}, ""},
        {"more lines than rows", hundred, first64, ".overlong"},
        {"not text", std::string("CACLP;\r\n\0\x01\x02", 10), {}, ".damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path + ".overlong");
        std::filesystem::remove(path + ".damaged");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        Form().LoadCommandHistory();
        EXPECT_EQ(HistoryRows(), c.rows);
        if (*c.keptAs != '\0') {
            EXPECT_EQ(FileText(path + c.keptAs), c.text);
            EXPECT_NE(MessagesText(Form()).find(path + c.keptAs), std::string::npos) << MessagesText(Form());
        }
        // What the history holds now is saved over the file at exit.
        Form().SaveCommandHistory();
        std::string saved;
        for (const std::string& row : c.rows) saved += row;
        std::string written = FileText(path);
        written.erase(std::remove_if(written.begin(), written.end(), [](char ch) { return ch == '\r' || ch == '\n'; }),
                      written.end());
        EXPECT_EQ(written, saved);
        const std::string lines = FileText(path);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 64);
    }
}

// Line numbers of the script are the comments' numbers.
const char* const kCounter =
    "@integer count\n"        // 1
    "@string word\n"          // 2
    "@count = 1\n"            // 3
    "@word = \"two\"\n"       // 4
    "@count = count + 1\n";   // 5

TEST_F(HistoryWatchTest, TheWatchFollowsTheScriptFromLoadToUnload) {
    if (!Item("TraceLines1").isChecked()) Item("TraceLines1").trigger();
    ASSERT_TRUE(Load(rig.Home().WriteFile("count.zls", kCounter)));
    EXPECT_EQ(WatchRows(), (std::vector<std::string>{"COUNT", "WORD"}));

    TVariableWatch& watch = *Form().VariableWatch1;
    watch.EnableWatch(1);  // COUNT
    TCMDFileView* view = Form().Editor()->ActiveView();
    ASSERT_NE(view, nullptr);
    bool confirm = false;
    view->OnAttrChange(view, 5, TCMDFileView::kAttrBreakpoint, true, confirm);
    ASSERT_TRUE(confirm);
    Item("Run1").trigger();  // held at line 5: COUNT is 1
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Form().Run().HaltedAtLine() && Item("Run1").isEnabled(); }));
    EXPECT_EQ(WatchRows(), (std::vector<std::string>{"+COUNT=1", "WORD"}));

    Item("UpdateWatches1").trigger();
    Item("ClearWatches1").trigger();
    EXPECT_EQ(WatchRows(), (std::vector<std::string>{"COUNT", "WORD"})) << "cleared rows stay, unwatched";

    Item("Run1").trigger();
    ASSERT_TRUE(RunEnded());
    EXPECT_TRUE(WindowRig::WaitUntil([&] { return WatchRows().empty(); })) << "the unloaded script's rows go";
}

}  // namespace
