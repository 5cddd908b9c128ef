// The command history and the variable watch in the started window: the
// communications program's reports become history rows, CMDHIST saves and
// loads them, and a loaded script's variables fill the watch, take their
// values at trace lines and leave with the script.
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "CFView/TTabbedCMDFileView.h"
#include "CommandHistory/CommandHistory.h"
#include "StatusCoolBar/TStatusCoolBar.h"
#include "VariableWatch/TVariableWatch.h"
#include "hosts/qorscriptzel.h"

#include "GuiTestApp.h"
#include "WindowRig.h"

#include <QAction>

#include <gtest/gtest.h>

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
        return WindowRig::WaitUntil([&] { return Form().userScriptFile == path && Form().Run1->isEnabled(); });
    }

    bool RunEnded() {
        return WindowRig::WaitUntil([&] { return !Form().scriptRunning && Form().Reload->isEnabled(); });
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
        return Load(script) && (Form().Run1->trigger(), RunEnded());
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

// Line numbers of the script are the comments' numbers.
const char* const kCounter =
    "@integer count\n"        // 1
    "@string word\n"          // 2
    "@count = 1\n"            // 3
    "@word = \"two\"\n"       // 4
    "@count = count + 1\n";   // 5

TEST_F(HistoryWatchTest, TheWatchFollowsTheScriptFromLoadToUnload) {
    if (!Form().TraceLines1->isChecked()) Form().TraceLines1->trigger();
    ASSERT_TRUE(Load(rig.Home().WriteFile("count.zls", kCounter)));
    EXPECT_EQ(WatchRows(), (std::vector<std::string>{"COUNT", "WORD"}));

    TVariableWatch& watch = *Form().VariableWatch1;
    watch.EnableWatch(1);  // COUNT
    TCMDFileView* view = Form().Editor()->ActiveView();
    ASSERT_NE(view, nullptr);
    bool confirm = false;
    view->OnAttrChange(view, 5, TCMDFileView::kAttrBreakpoint, true, confirm);
    ASSERT_TRUE(confirm);
    Form().Run1->trigger();  // held at line 5: COUNT is 1
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Form().haltedAtLine && Form().Run1->isEnabled(); }));
    EXPECT_EQ(WatchRows(), (std::vector<std::string>{"+COUNT=1", "WORD"}));

    Form().UpdateWatches1->trigger();
    Form().ClearWatches1->trigger();
    EXPECT_EQ(WatchRows(), (std::vector<std::string>{"COUNT", "WORD"})) << "cleared rows stay, unwatched";

    Form().Run1->trigger();
    ASSERT_TRUE(RunEnded());
    EXPECT_TRUE(WindowRig::WaitUntil([&] { return WatchRows().empty(); })) << "the unloaded script's rows go";
}

}  // namespace
