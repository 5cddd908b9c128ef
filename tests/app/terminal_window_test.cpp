// The terminal of the started main window against the simulated network
// element: a command-line script connects and logs on; the operator types
// at the terminal; a script reads replies off the screen; a long printout
// streams through the window into the capture log.
//
// QORVANE_FLOOD_BYTES sets the size of the streamed printout (default 4 MB;
// bench/window_output_bench.cpp streams 25 MB).
#include "Terminal/TKelm.h"
#include "app/TForm1.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageController.h"

#include "GuiTestApp.h"
#include "SimElementServer.h"
#include "WindowRig.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Connects to the element (in the start's mode, which logs on by itself to
// nothing), logs on in the exchange mode, then the lines of `body`.
std::string Script(const SimElementServer& element, const std::string& body) {
    return "@check(false)\n"
           "@string line\n"
           "@integer row, col, n\n"
           "@CONNECT(\"" + element.Address() + "\")\n"
           "@MODE(\"MML\")\n"
           "@LOGON(\"system\", \"SYSTEM\")\n" + body;
}

class TerminalWindowTest : public GuiTest {
protected:
    // Starts the window with the script as its command-line script and
    // waits for the script's last line.
    void Start(const std::string& body, const std::string& lastText) {
        scriptPath_ = folder_.WriteFile("session.zls", Script(element, body));
        rig = std::make_unique<WindowRig>(std::vector<std::string>{scriptPath_});
        ASSERT_EQ(rig->StartStatus(), 0);
        ASSERT_TRUE(rig->WaitForTerminalText(lastText, 60000)) << rig->TerminalText();
    }
    TForm1& Window() { return rig->Window(); }
    // The last row of the terminal that holds anything.
    std::string LastRow() {
        const TermLines& rows = Window().Kelm->GetTermBuff();
        for (int r = rows.size() - 1; r >= 0; --r) {
            std::string text;
            for (const TermChar& cell : rows[r]) text += char(cell.ch);
            if (!text.empty()) return text;
        }
        return {};
    }
    // An empty line for a fresh prompt, on a row of its own.
    bool FreshPrompt() {
        Window().TermKeyData("\r");
        return WindowRig::WaitUntil([&] { return AtPrompt(); }, 30000);
    }
    // The element has written its prompt and the window has shown all of it.
    bool AtPrompt() {
        const size_t size = element.ElementOutputSize();
        return size >= 3 && element.ElementOutput(size - 3) == "\r\n<" && LastRow() == "<" &&
               Window().Bus().Queue(msg::MainQueue)->Count() == 0;
    }

    SimElementServer element;
    TempFolder folder_;
    std::string scriptPath_;
    std::unique_ptr<WindowRig> rig;
};

TEST_F(TerminalWindowTest, ACommandTypedAtTheTerminalIsAnsweredThere) {
    Start("@DISPLAY(\"ready\")\n", "ready");
    ASSERT_TRUE(FreshPrompt()) << rig->TerminalText();
    Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    Window().Kelm->setFocus();
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Window().Kelm->hasFocus(); }));

    QTest::keyClicks(Window().Kelm, "caclp;");
    QTest::keyClick(Window().Kelm, Qt::Key_Return);
    ASSERT_TRUE(rig->WaitForTerminalText("DATE     TIME", 30000)) << rig->TerminalText();
    EXPECT_NE(element.Server().Received().find("caclp;\r"), std::string::npos);
}

// MARK, a host command, then SCAN, REPLY and REPLYLEN over what arrived
// since the mark: a printout longer than the screen, and one that arrives
// in pieces of a few bytes.
TEST_F(TerminalWindowTest, AScriptReadsTheRepliesSinceItsMarkOffTheScreen) {
    Start("@MARK\n"
          "@HOSTCMD(\"LINES 100;\")\n"
          "@row = SCAN(\"LINE 000099\", col)\n"
          "@DISPLAY(\"long=\", STR(row), \",\", STR(col), \",\", REPLY(row - 99), \",\", REPLY(row), \",\", "
          "STR(REPLYLEN()), \"|\")\n"
          "@MARK\n"
          "@HOSTCMD(\"SLOW 20;\")\n"
          "@row = SCAN(\"NE 000019\", col)\n"
          "@DISPLAY(\"slow=\", STR(row), \",\", STR(col), \",\", REPLY(row - 12), \",\", STR(REPLYLEN()), \"|\")\n"
          "@row = SCAN(\"NOT ON SCREEN\", col)\n"
          "@DISPLAY(\"none=\", STR(row), \",\", STR(col), \",[\", REPLY(5000), \"]|\")\n",
          "none=");
    const std::string text = rig->TerminalText();
    // The element echoes nothing: the mark row holds the prompt and the
    // printout's first line; END, an empty row and the next prompt follow.
    EXPECT_NE(text.find("long=99,1,<LINE 000000,LINE 000099,102|"), std::string::npos) << text;
    EXPECT_NE(text.find("slow=19,3,LINE 000007,22|"), std::string::npos) << text;
    EXPECT_NE(text.find("none=0,0,[]|"), std::string::npos) << text;
}

// The printout streams through the window with the capture log on: the
// window's own timer keeps firing all along and the log holds exactly the
// bytes the element sent.
TEST_F(TerminalWindowTest, ALongPrintoutKeepsTheWindowResponsiveAndReachesTheCaptureLogWhole) {
    const char* setting = std::getenv("QORVANE_FLOOD_BYTES");
    const long bytes = setting != nullptr ? std::atol(setting) : 4L * 1024 * 1024;
    Start("@DISPLAY(\"ready\")\n", "ready");
    ASSERT_TRUE(FreshPrompt()) << rig->TerminalText();
    const std::string logPath = folder_ / "capture.log";
    Window().Kelm->SetLogFile(logPath);
    const size_t logStart = element.ElementOutputSize();

    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
        ++ticks;
    });
    sinceTick.start();
    ticker.start(10);
    Window().TermKeyData("BULK " + std::to_string(bytes) + "\r");
    ASSERT_TRUE(WindowRig::WaitUntil(
        [&] { return element.ElementOutputSize() > logStart + size_t(bytes) && AtPrompt(); }, 120000));
    ticker.stop();
    // The stretch after the last tick counts too, so a window that stood
    // still at the end of a short, fast printout is caught as well.
    longestGap = std::max(longestGap, sinceTick.elapsed());
    Window().Kelm->SetLogFile("");

    const std::string sent = element.ElementOutput(logStart);
    const std::string logged = ReadWholeFile(logPath);
    ASSERT_EQ(logged.size(), sent.size());
    EXPECT_TRUE(logged == sent) << "the capture log differs from what the element sent";
    EXPECT_GT(ticks, 0);
    EXPECT_LT(longestGap, 2000) << "the GUI thread stood still";
    std::printf("streamed %ld bytes, timer ticks %d, longest gap %lld ms\n", bytes, ticks, (long long)longestGap);
}

// The scroll-back length of qorvane.ini reaches the terminal; a value out of
// the terminal's range is brought into it and told in the session log.
struct ScrollbackCase {
    const char* name;
    std::string ini;
    long lines;
    bool told;
};

class ScrollbackSettingTest : public GuiTest, public ::testing::WithParamInterface<ScrollbackCase> {};

TEST_P(ScrollbackSettingTest, TheTerminalKeepsTheLinesQorvaneIniGives) {
    const ScrollbackCase& c = GetParam();
    WindowRig rig({}, c.ini);
    ASSERT_EQ(rig.StartStatus(), 0);
    EXPECT_EQ(rig.Window().Kelm->GetBufferSize(), c.lines);
    std::ifstream in(rig.Window().SessionFolder() + "/qordebugThis.log");
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_EQ(log.str().find("in qorvane.ini is not a scroll-back of 1 to 100000 lines: the terminal keeps " +
                             std::to_string(c.lines)) != std::string::npos,
              c.told)
        << log.str();
}

INSTANTIATE_TEST_SUITE_P(Settings, ScrollbackSettingTest,
                         ::testing::Values(ScrollbackCase{"Default", "", 20000, false},
                                           ScrollbackCase{"Chosen", "[APPLICATION]\nbufferlines=30000\n", 30000, false},
                                           ScrollbackCase{"Zero", "[APPLICATION]\nbufferlines=0\n", 1, true},
                                           ScrollbackCase{"TooMany", "[APPLICATION]\nbufferlines=5000000\n", 100000,
                                                          true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
