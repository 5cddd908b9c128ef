// Text and time events on a bare main window: the communications program's
// entries fill the panes, the operator's edits there go to it as requests,
// and a fired event's script is loaded and run, or waits for the engine.
#include "app/WaitingEvents.h"
#include "CFView/TTabbedCMDFileView.h"
#include "TextEventGrid/TTextEventGrid.h"
#include "TimeEventGrid/TTimeEventGrid.h"

#include "WindowRequestRig.h"

#include <gtest/gtest.h>

#include <QTabWidget>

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

// The communications thread waits for the answer. The first event runs at
// once, a file open in the editor or not (-1): its script is loaded and run,
// and the program hears which event started. While it runs the next event
// waits (1), shown on its pane's tab, once however often it falls due, and
// starts when the running script has ended.
TEST_F(EventsTest, AFiredEventRunsAtOnceOrWaitsForTheEngine) {
    form->Editor()->NewFile();
    MessageQueue* comm = Bus().Queue(msg::CommQueue);
    const auto fire = [&](const char* script, const char* label, int32_t index, bool text) {
        ZELmessage* trigger = comm->NewMessage(msg::Main::RunEventScript);
        msg::SetText(*trigger, 0, script);
        msg::SetText(*trigger, 1, label);
        msg::SetText(*trigger, 2, text ? "text event 'ALARM'" : "time event 20261218010000");
        msg::SetInt(*trigger, 3, index);
        msg::SetInt(*trigger, 4, text ? 1 : 0);
        std::atomic<bool> answered{false};
        std::thread commsThread([&] {
            comm->SendAndWait(trigger, msg::MainQueue);
            answered = true;
        });
        EXPECT_TRUE(RunUntil([&] { return answered.load(); }));
        commsThread.join();
    };
    const auto tab = [&](QWidget* pane) {
        return form->TabPane->tabText(form->TabPane->indexOf(pane)).toStdString();
    };

    fire("night.zls", "NIGHT", 5, false);
    EXPECT_TRUE(form->eventScriptRunning);
    EXPECT_EQ(Take(msg::UserQueue),
              (std::vector<std::string>{"8|night.zls|NIGHT|EVENT|", "9|night.zls|NIGHT|" + IntCell(0) + "|" + IntCell(0)}));
    const std::vector<std::string> toProgram = Take(msg::CommQueue, 1);
    EXPECT_NE(std::find(toProgram.begin(), toProgram.end(), "51|" + IntCell(5)), toProgram.end());
    EXPECT_EQ(form->Editor()->GetFileCount(), 1) << "the operator's file stays";

    fire("alarm.zls", "ALARM", 6, true);
    fire("alarm.zls", "ALARM", 6, true);
    EXPECT_TRUE(Take(msg::UserQueue).empty());
    EXPECT_EQ(tab(form->TextEventGrid1), "Text Events (1 waiting)");
    EXPECT_EQ(tab(form->TimeEventGrid1), "Time Events");

    PostMain(msg::Main::RunEnded, {});
    EXPECT_EQ(Take(msg::UserQueue),
              (std::vector<std::string>{"8|alarm.zls|ALARM|EVENT|", "9|alarm.zls|ALARM|" + IntCell(0) + "|" + IntCell(0)}));
    EXPECT_EQ(tab(form->TextEventGrid1), "Text Events");
    EXPECT_TRUE(form->eventScriptRunning);
}

// The queue keeps the order the events fell due in, takes each event once,
// holds at most its capacity, and EVSETPRI puts a script's events first.
TEST(WaitingEventsQueue, OrderOnceCapacityAndPriority) {
    WaitingEvents queue;
    const auto event = [](const char* script, const char* label, int32_t index) {
        return WaitingEvent{script, label, "text event", index, true};
    };
    EXPECT_EQ(queue.Add(event("a.zls", "ONE", 1)), WaitingEvents::Added::Queued);
    EXPECT_EQ(queue.Add(event("b.zls", "TWO", 2)), WaitingEvents::Added::Queued);
    EXPECT_EQ(queue.Add(event("b.zls", "THREE", 3)), WaitingEvents::Added::Queued);
    EXPECT_EQ(queue.Add(event("a.zls", "ONE", 1)), WaitingEvents::Added::AlreadyWaiting);
    queue.Prioritise("b.zls", "three");
    std::vector<int32_t> order;
    while (const auto next = queue.Take()) order.push_back(next->index);
    EXPECT_EQ(order, (std::vector<int32_t>{3, 1, 2}));

    for (int32_t i = 1; i <= int32_t(WaitingEvents::kCapacity); ++i)
        ASSERT_EQ(queue.Add(event("a.zls", "L", i)), WaitingEvents::Added::Queued);
    EXPECT_EQ(queue.Add(event("a.zls", "L", 5000)), WaitingEvents::Added::Full);
    EXPECT_EQ(queue.Count(true), WaitingEvents::kCapacity);
    EXPECT_EQ(queue.Count(false), 0u);
}

}  // namespace
