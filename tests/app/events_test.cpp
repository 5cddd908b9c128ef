// Text and time events on a bare main window: the communications program's
// entries fill the panes, the operator's edits there go to it as requests,
// and a fired event's script is loaded and run unless the editor is busy.
#include "CFView/TTabbedCMDFileView.h"
#include "TextEventGrid/TTextEventGrid.h"
#include "TimeEventGrid/TTimeEventGrid.h"

#include "WindowRequestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

class EventsTest : public BareWindowTest {
protected:
    void PostMain(int32_t number, const std::vector<std::string>& cells, int32_t index = 0) {
        ZELmessage* m = Bus().GetMessage(number);
        for (size_t i = 0; i < cells.size(); ++i) msg::SetText(*m, int32_t(i), cells[i]);
        if (cells.size() > 0) msg::SetInt(*m, 4, index);
        ASSERT_TRUE(Bus().Post(msg::MainQueue, m, true));
        ASSERT_TRUE(RunUntil([&] { return Bus().Queue(msg::MainQueue)->Count() == 0; }));
    }
};

// The cells of the first row of the pane that holds the text in a column.
template <typename Grid>
std::vector<std::string> RowWith(const Grid& grid, int columns, const std::string& text) {
    for (int row = 0; row < grid.GetRowCount(); ++row) {
        std::vector<std::string> cells;
        for (int col = 0; col < columns; ++col) cells.push_back(grid.GetCell(col, row));
        if (std::find(cells.begin(), cells.end(), text) != cells.end()) return cells;
    }
    return {};
}

TEST_F(EventsTest, EntriesFillThePanesAndAnEmptyOneEmptiesThem) {
    PostMain(msg::Main::TextEventEntry, {"NYSTART", "ALARM", "alarm.zls", "alarm.log"}, 1);
    PostMain(msg::Main::TextEventEntry, {"YNNIGHT", "CLOCK", "clock.zls", ""}, 2);
    PostMain(msg::Main::TimeEventEntry, {"NYDAILY", "20261217120000", "daily.zls", "A60"}, 3);
    const std::vector<std::string> alarm = RowWith(*form->TextEventGrid1, TTextEvent::LineCount, "ALARM");
    EXPECT_EQ(alarm, (std::vector<std::string>{"N", "Y", "ALARM", "alarm.zls", "START", "alarm.log", "1"}));
    EXPECT_FALSE(RowWith(*form->TextEventGrid1, TTextEvent::LineCount, "CLOCK").empty());
    const std::vector<std::string> daily = RowWith(*form->TimeEventGrid1, 8, "daily.zls");
    // The pane shows the start time as a date.
    EXPECT_EQ(daily, (std::vector<std::string>{"N", "Y", "A", "60", "17/12/2026 12:00:00  PM", "daily.zls", "DAILY", "3"}));
    EXPECT_TRUE(Take(msg::CommQueue).empty()) << "entries from the program go nowhere else";

    PostMain(msg::Main::TextEventEntry, {""});
    EXPECT_TRUE(RowWith(*form->TextEventGrid1, TTextEvent::LineCount, "ALARM").empty());
    EXPECT_FALSE(RowWith(*form->TimeEventGrid1, 8, "daily.zls").empty()) << "only the text pane empties";
}

// A modification is one set that names the event it replaces (a4); a time
// event is removed with the same request as a text event.
TEST_F(EventsTest, EditsInThePanesBecomeRequestsToTheProgram) {
    TTextEvent before(false, true, "ALARM", "alarm.zls", "START", "alarm.log", 4);
    TTextEvent after(true, true, "ALARM2", "alarm.zls", "START", "", 4);
    form->TextEventGrid1->OnTextEventModified(form->TextEventGrid1, &before, &after);
    TTimeEvent daily(false, false, false, "30", "20261217120000", "daily.zls", "DAILY", 7);
    form->TimeEventGrid1->OnTimeEventAdded(form->TimeEventGrid1, &daily);
    form->TimeEventGrid1->OnTimeEventRemoved(form->TimeEventGrid1, &daily);
    const std::vector<std::string> expected = {
        "27|alarm.zls|YYSTART|ALARM2||" + IntCell(4),
        "33|daily.zls|NNDAILY|20261217120000|M30|" + IntCell(0),
        "28|daily.zls|DAILY|" + IntCell(7) + "||",
    };
    EXPECT_EQ(Take(msg::CommQueue, 5), expected);
}

// The communications thread waits for the answer: -1 when the script is
// loaded and run, 0 while a file is open in the editor.
TEST_F(EventsTest, AFiredEventRunsItsScriptUnlessTheEditorIsBusy) {
    struct Case {
        bool fileOpen;
        std::vector<std::string> posted;
    };
    const std::vector<Case> cases = {
        {false, {"8|night.zls|NIGHT|EVENT|", "9|night.zls|NIGHT|" + IntCell(0) + "|" + IntCell(0)}},
        {true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileOpen);
        form->eventScriptRunning = false;
        if (c.fileOpen) form->Editor()->NewFile();
        MessageQueue* comm = Bus().Queue(msg::CommQueue);
        ZELmessage* fire = comm->NewMessage(msg::Main::RunEventScript);
        msg::SetText(*fire, 0, "night.zls");
        msg::SetText(*fire, 1, "NIGHT");
        std::atomic<bool> answered{false};
        std::thread commsThread([&] {
            comm->SendAndWait(fire, msg::MainQueue);
            answered = true;
        });
        EXPECT_TRUE(RunUntil([&] { return answered.load(); }));
        commsThread.join();
        EXPECT_EQ(Take(msg::UserQueue), c.posted);
        EXPECT_EQ(form->eventScriptRunning, !c.fileOpen);
    }
}

}  // namespace
