// Events end to end in the started window with the real communications
// program and the simulated network element: a script sets an event, the
// element prints the slogan or the clock reaches the planned time, and the
// event's own script runs on the script thread, at once or, while the engine
// is busy, as soon as it is free.
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "CFView/TTabbedCMDFileView.h"
#include "DebugMessages/TDebugMessages.h"
#include "app/WaitingEvents.h"
#include "TextEventGrid/TTextEventDlg.h"
#include "TextEventGrid/TTextEventGrid.h"
#include "TimeEventGrid/TTimeEventDlg.h"
#include "TimeEventGrid/TTimeEventGrid.h"

#include "DialogAnswerer.h"
#include "PlannedTime.h"
#include "SimElementServer.h"
#include "WindowRig.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <ctime>
#include <filesystem>

namespace {

class EventsEngineTest : public StartedWindowTest {
protected:
    // Connects and logs on in the exchange mode as the Connection menu does
    // with a destination and credentials.
    void ConnectTo(const SimElementServer& element) {
        PostComm(msg::Comm::Mode, {"MML"});
        PostComm(msg::Comm::Connect, {element.Address(), "", "SYSTEM", "SYSTEM"});
        ASSERT_TRUE(rig.WaitForTerminalText("LOGGED ON", 20000));
    }

    void PostComm(int32_t code, const std::vector<std::string>& cells) {
        ZELmessage* m = Form().Bus().GetMessage(code);
        for (size_t i = 0; i < cells.size(); ++i) msg::SetText(*m, int32_t(i), cells[i]);
        ASSERT_TRUE(Form().Bus().Post(msg::CommQueue, m, true));
    }

    // Loads the script as File -> Open does and runs it to its end.
    void RunScript(const std::string& path) {
        Form().LoadScript(path);
        ASSERT_TRUE(WindowRig::WaitUntil(
            [&] { return Form().StatusBar != nullptr && Item("Run1").isEnabled() && !Form().Run().Running(); }));
        Item("Run1").trigger();
        ASSERT_TRUE(WindowRig::WaitUntil([&] { return !Form().Run().Running() && Item("Reload").isEnabled(); }, 20000));
    }

    std::string Messages() {
        Form().DebugMessages->PaintWin();
        return Form().DebugMessages->toPlainText().toStdString();
    }

    bool MessagesShow(const std::string& text, int timeoutMs = 20000) {
        return WindowRig::WaitUntil([&] { return Messages().find(text) != std::string::npos; }, timeoutMs);
    }

    // The rows of a pane that show the text in any cell.
    template <typename Grid>
    int RowsWith(const Grid& grid, int columns, const std::string& text) {
        int rows = 0;
        for (int row = 1; row < grid.GetRowCount(); ++row)
            for (int col = 0; col < columns; ++col) rows += grid.GetCell(col, row) == text ? 1 : 0;
        return rows;
    }

    // The path of the first file of that name in the home folder, or empty.
    std::string FoundFile(const std::string& name) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(rig.Home().Path()))
            if (entry.path().filename() == name) return entry.path().string();
        return {};
    }

    // A file the event scripts append to; made empty first (scripts open
    // files for reading and writing only).
    std::string OutputFile(const std::string& name) { return rig.Home().WriteFile(name, ""); }

    static std::string Appending(const std::string& file, const std::string& text) {
        return "@fileopen(\"" + file + "\", \"RW\")\n@fileend(\"" + file + "\")\n@filewriteln(\"" + file + "\", " +
               text + ")\n@fileclose(\"" + file + "\")\n";
    }
};

int Lines(const std::string& text, const std::string& line) {
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

// The element prints the slogan in two pieces after the script ended; the event's script runs from its label, writes its file and
// deletes its event, and the slogan printed again runs nothing of it.
TEST_F(EventsEngineTest, ATextEventRunsItsScriptWhenTheSloganArrives) {
    SimElementServer element;
    ConnectTo(element);
    const std::string out = OutputFile("ran.txt");
    const std::string witness = OutputFile("witness.txt");
    const std::string script = rig.Home().WriteFile(
        "alarm.zls", "@integer r\n"
                     "@r = textevset(ONALARM, \"ALARM 42\", \"alarm.log\")\n"
                     "@stop\n"
                     "@label ONALARM\n" +
                         Appending(out, "\"ran from the event \", geteventlog()") + "@evdelete(ONALARM)\n@stop\n"
                         "@label WITNESS\n" + Appending(witness, "\"witness\"") + "@stop\n");
    RunScript(script);
    EXPECT_EQ(RowsWith(*Form().TextEventGrid1, TTextEvent::LineCount, "ALARM 42"), 1) << "the pane shows the event";
    EXPECT_EQ(RowsWith(*Form().TextEventGrid1, TTextEvent::LineCount, "ONALARM"), 1);
    EXPECT_EQ(Editor().GetFileCount(), 1) << "the script stays in the editor after its run";
    PostComm(msg::Comm::SendBytes, {"ALARMLATER 500\r"});

    // GETEVENTLOG gives the script the log file of the event that started it.
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return ReadWholeFile(out) == "ran from the event alarm.log\r\n"; }, 20000))
        << Messages();
    EXPECT_TRUE(MessagesShow("Got a text or time event trigger"));
    EXPECT_TRUE(MessagesShow("text event 'ALARM 42' runs " + script + " at ONALARM"));
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return RowsWith(*Form().TextEventGrid1, 7, "ALARM 42") == 0; }))
        << "EVDELETE empties the pane";
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return !Form().eventScriptRunning; }));

    // A second event on the same line, added as the pane adds one, shows
    // that the line came and was watched.
    PostComm(msg::Comm::TextEvSet, {script, "NYWITNESS", "CRITICAL", ""});
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return RowsWith(*Form().TextEventGrid1, 7, "WITNESS") == 1; }));
    PostComm(msg::Comm::SendBytes, {"ALARMLATER 0\r"});
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return ReadWholeFile(witness) == "witness\r\n"; }, 20000)) << Messages();
    EXPECT_EQ(ReadWholeFile(out), "ran from the event alarm.log\r\n");
    // The log file named without a folder is kept beside the events.
    const std::string log = FoundFile("alarm.log");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(log).parent_path() / "events.dat"));
    EXPECT_NE(ReadWholeFile(log).find(" *** ALARM 42 CRITICAL ***\r\n"), std::string::npos);
    EXPECT_EQ(Lines(ReadWholeFile(log), "CRITICAL"), 1) << "the deleted event saw the second line no more";
}

// An event added in a pane is told added only once the communications
// program has taken it: one it refuses is told with the reason instead, and
// never as added. The panes showing the program's table again tell nothing.
TEST_F(EventsEngineTest, APaneAdditionIsToldOnlyOnceTheProgramTookIt) {
    const auto addText = [&](const std::string& slogan) {
        DialogAnswerer answers({[slogan](QDialog* d) {
            auto* dialog = static_cast<TTextEventDlg*>(d);
            dialog->Edit1->setText(QString::fromStdString(slogan));
            dialog->Edit2->setText("alarm.zls");
            dialog->Edit3->setText("START");
            dialog->Button1->click();
        }});
        Form().TextEventGrid1->AddTextEventHandler();
    };
    const auto addTime = [&](const char* interval) {
        DialogAnswerer answers({[interval](QDialog* d) {
            auto* dialog = static_cast<TTimeEventDlg*>(d);
            dialog->cb_Reschedule->setChecked(true);
            dialog->edt_Interval->setText(interval);
            dialog->edt_StartTime->setText("5/3/2030 2:30:07 PM");
            dialog->edt_FileName->setText("daily.zls");
            dialog->edt_Label->setText("DAILY");
            dialog->bttn_OK->click();
        }});
        Form().TimeEventGrid1->AddTimeEventHandler();
    };

    addText(std::string(129, 'X'));
    ASSERT_TRUE(MessagesShow("Event of alarm.zls not set: The event's slogan is empty, longer than 128"));
    addText("ALARM");
    ASSERT_TRUE(MessagesShow("Text Event watching slogan 'ALARM' successfully added."));
    addTime("XYZ");
    ASSERT_TRUE(MessagesShow("Event of daily.zls not set: The event's schedule is not M, or A and an interval"));
    addTime("1H");
    ASSERT_TRUE(MessagesShow("Time Event watching Start Time '20300305143007' successfully added."));
    EXPECT_EQ(Lines(Messages(), "successfully"), 2) << Messages();
    EXPECT_EQ(RowsWith(*Form().TextEventGrid1, TTextEvent::LineCount, "ALARM"), 1);
    EXPECT_EQ(RowsWith(*Form().TimeEventGrid1, 8, "daily.zls"), 1);
}

// A file open in the editor stops no event: with a new file and a loaded
// script there, a text and a time event run their scripts in the engine; the
// editor keeps the operator's files, and the operator's script is loaded
// again afterwards, ready to run.
TEST_F(EventsEngineTest, AFileOpenInTheEditorStopsNoEvent) {
    SimElementServer element;
    ConnectTo(element);
    const std::string out = OutputFile("ran.txt");
    const std::string events = rig.Home().WriteFile(
        "events.zls", "@integer r\n"
                      "@r = textevset(ONALARM, \"CRITICAL\")\n"
                      "@r = timeevset(TICK, \"" + InSeconds(6) + "\")\n"
                      "@stop\n"
                      "@label ONALARM\n" + Appending(out, "\"alarm\"") + "@stop\n"
                      "@label TICK\n" + Appending(out, "\"tick\"") + "@stop\n");
    RunScript(events);
    const std::string ready = rig.Home().WriteFile("ready.zls", Appending(out, "\"operator\""));
    Form().LoadScript(ready);
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Item("Run1").isEnabled() && Form().userScriptFile == ready; }));
    Editor().NewFile();
    ASSERT_EQ(Editor().GetFileCount(), 2);

    PostComm(msg::Comm::SendBytes, {"ALARMLATER 0\r"});
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return ReadWholeFile(out) == "alarm\r\n"; }, 20000)) << Messages();
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return ReadWholeFile(out) == "alarm\r\ntick\r\n"; }, 20000)) << Messages();
    ASSERT_TRUE(WindowRig::WaitUntil(
        [&] { return !Form().eventScriptRunning && Item("Run1").isEnabled() && Form().userScriptFile == ready; }))
        << Messages();
    EXPECT_EQ(Editor().GetFileCount(), 2) << "the operator's files stay";
    EXPECT_EQ(Messages().find("refused"), std::string::npos) << Messages();

    Item("Run1").trigger();
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return ReadWholeFile(out) == "alarm\r\ntick\r\noperator\r\n"; }, 20000))
        << Messages();
}

// Several slogans in one printout: every event's script runs, one after the
// other, in the order the slogans came; none is lost.
TEST_F(EventsEngineTest, SlogansInOnePrintoutRunTheirScriptsInOrder) {
    SimElementServer element;
    ConnectTo(element);
    for (const std::vector<int>& lines : {std::vector<int>{3, 5}, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}) {
        SCOPED_TRACE(lines.size());
        const std::string out = OutputFile("order" + std::to_string(lines.size()) + ".txt");
        std::string setting = "@integer r\n", labels, expected;
        for (const int line : lines) {
            const std::string number = std::to_string(line);
            // Set last to first: the order of the slogans in the output counts.
            setting.insert(std::string("@integer r\n").size(),
                           "@r = textevset(AT" + number + ", \"LINE 00000" + number + "\")\n");
            labels += "@label AT" + number + "\n" + Appending(out, "\"" + number + "\"") + "@stop\n";
            expected += number + "\r\n";
        }
        RunScript(rig.Home().WriteFile("order" + std::to_string(lines.size()) + ".zls", setting + "@stop\n" + labels));
        PostComm(msg::Comm::SendBytes, {"LINES 10\r"});
        ASSERT_TRUE(WindowRig::WaitUntil([&] { return ReadWholeFile(out) == expected; }, 60000))
            << ReadWholeFile(out) << Messages();
        ASSERT_TRUE(WindowRig::WaitUntil([&] { return !Form().eventScriptRunning; }));
    }
    EXPECT_EQ(Messages().find("refused"), std::string::npos) << Messages();
}

// A time event that falls due while a user script runs waits, shown on the
// Time Events tab, and runs once the user script has ended.
TEST_F(EventsEngineTest, ATimeEventDueWhileAUserScriptRunsRunsAfterIt) {
    const std::string out = OutputFile("sequence.txt");
    const std::string script = rig.Home().WriteFile(
        "long.zls", "@integer r\n"
                    "@r = timeevset(TICK, \"" + InSeconds(2) + "\")\n" +
                        Appending(out, "\"user start\"") + "@delaysec(5)\n" + Appending(out, "\"user end\"") +
                        "@stop\n"
                        "@label TICK\n" + Appending(out, "\"tick\"") + "@stop\n");
    Form().LoadScript(script);
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Item("Run1").isEnabled() && !Form().Run().Running(); }));
    Item("Run1").trigger();
    const auto timeTab = [&] {
        return Form().TabPane->tabText(Form().TabPane->indexOf(Form().TimeEventGrid1)).toStdString();
    };
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return timeTab() == "Time Events (1 waiting)"; }, 20000)) << Messages();
    EXPECT_TRUE(MessagesShow("time event " + InSeconds(0).substr(0, 8)));
    EXPECT_TRUE(MessagesShow("runs once the script engine is free"));
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return ReadWholeFile(out) == "user start\r\nuser end\r\ntick\r\n"; }, 20000))
        << Messages();
    EXPECT_EQ(timeTab(), "Time Events");
}

// The queue of waiting events is bounded: an event that finds it full is
// refused, and that is told in the messages and the session log.
TEST_F(EventsEngineTest, AFullQueueRefusesTheEventAndSaysSo) {
    SimElementServer element;
    ConnectTo(element);
    const std::string out = OutputFile("ran.txt");
    RunScript(rig.Home().WriteFile("alarm.zls", "@integer r\n@r = textevset(ONALARM, \"CRITICAL\")\n@stop\n"
                                                "@label ONALARM\n" + Appending(out, "\"ran\"") + "@stop\n"));
    for (int32_t i = 0; i < int32_t(WaitingEvents::kCapacity); ++i)
        ASSERT_EQ(Form().waitingEvents_.Add({"elsewhere.zls", "L", "time event", 100000 + i, false}),
                  WaitingEvents::Added::Queued);
    PostComm(msg::Comm::SendBytes, {"ALARMLATER 0\r"});
    const std::string full = "The queue of waiting events is full (1000 wait): the text event 'CRITICAL'";
    EXPECT_TRUE(MessagesShow("MAIN : " + full)) << Messages();
    EXPECT_TRUE(MessagesShow("text event 'CRITICAL' was refused (the queue of waiting events is full)"));
    Form().waitingEvents_ = WaitingEvents();
    EXPECT_NE(ReadWholeFile(FoundFile("qordebugThis.log")).find(full), std::string::npos);
    EXPECT_EQ(ReadWholeFile(out), "");
}

// A once-only time event due in two seconds runs once, a rescheduled one
// again at its interval; GETSCHED and EVLOADED answer for the script, and a
// refused setting returns its error number.
TEST_F(EventsEngineTest, TimeEventsRunTheirScriptsAtThePlannedTimes) {
    const std::string out = OutputFile("ticks.txt");
    const std::string answers = OutputFile("answers.txt");
        const std::string once = InSeconds(5);
    const std::string script = rig.Home().WriteFile(
        "clock.zls", "@check(false)\n@integer r1, r2, r3, r4\n@string sched, loaded, other\n"
                     "@r1 = timeevset(ONCE, \"" + once + "\")\n"
                     "@r2 = timeevset(TICK, \"" + InSeconds(6) + "\", \"A\", \"2S\")\n"
                     "@sched = getsched()\n"
                     "@loaded = \"no\"\n@if evloaded(TICK) then @loaded = \"yes\"\n"
                     "@other = \"no\"\n@if evloaded(SPARE) then @other = \"yes\"\n"
                     "@r3 = textevset(ONCE, \"\")\n"
                     "@r4 = timeevset(ONCE, \"tomorrow\")\n" +
                         Appending(answers, "str(r1), \" \", str(r2), \" \", sched, \" \", loaded, \" \", other, \" \", "
                                            "str(r3), \" \", str(r4)") +
                         "@stop\n"
                         "@label SPARE\n@stop\n"
                         "@label ONCE\n" +
                         Appending(out, "\"once\"") + "@stop\n@label TICK\n" + Appending(out, "\"tick\"") + "@stop\n");
    RunScript(script);
    // The refused settings return their error numbers (1120: no slogan,
    // 1123: not a start time), not what the registers held before.
    EXPECT_EQ(ReadWholeFile(answers), "0 0 " + once + " yes no 1120 1123\r\n");
    EXPECT_EQ(RowsWith(*Form().TimeEventGrid1, 8, "TICK"), 1);

    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Lines(ReadWholeFile(out), "tick") >= 2; }, 20000)) << Messages();
    EXPECT_EQ(Lines(ReadWholeFile(out), "once"), 1);
    EXPECT_EQ(RowsWith(*Form().TimeEventGrid1, 8, "ONCE"), 0) << "a fired once-only event leaves the pane";
}

// A Kavane command file sets events with its own keywords and deletes one;
// the panes and the answers follow.
class KavaneEventsTest : public GuiTest {
protected:
    WindowRig rig{{"-kavane6"}};
};

TEST_F(KavaneEventsTest, ACommandFileSetsAndDeletesEvents) {
    ASSERT_EQ(rig.StartStatus(), 0);
    ASSERT_TRUE(rig.WaitForComms());
    TForm1& form = rig.Window();
    const std::string out = rig.Home().WriteFile("answers.txt", "");
    const std::string script = rig.Home().WriteFile(
        "events.cmd", "@SET R = TEXTEVSET(\"tick\", \"ALARM 42\")\n"
                      "@SET T = TIMEEVSET(\"night\", \"20991231235900\", \"A1D\")\n"
                      "@SET L = EVLOADED(\"tick\")\n"
                      "@SET S = GETSCHED()\n"
                      "@EVDELETE(\"tick\")\n"
                      "@SET K = EVLOADED(\"tick\")\n"
                      "@FILEOPEN(\"" + out + "\", \"RW\")\n"
                      "@FILEWRITELN(\"" + out + "\", \"{R} {T} {L} {S} {K}\")\n"
                      "@FILECLOSE(\"" + out + "\")\n"
                      "@LABEL TICK\n@LABEL NIGHT\n");
    form.LoadScript(script);
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return form.Actions().Get("Run1").isEnabled() && !form.Run().Running(); }));
    form.Actions().Get("Run1").trigger();
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return !form.Run().Running() && form.Actions().Get("Reload").isEnabled(); }, 20000));
    EXPECT_EQ(ReadWholeFile(out), "0 0 1 9912312359 0\r\n");
    EXPECT_TRUE(WindowRig::WaitUntil([&] {
        return form.TextEventGrid1->GetRowCount() == 2 && form.TimeEventGrid1->GetRowCount() == 3 &&
               form.TimeEventGrid1->GetCell(6, 1) == "NIGHT" && form.TimeEventGrid1->GetCell(2, 1) == "A";
    })) << "only the time event is left";
}

}  // namespace
