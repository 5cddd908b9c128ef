// The terminal's requests and events on a bare main window: host output,
// script output with its colour markers, the screen-reading requests of
// scripts, screen clearing, typed keys to the communications program and
// the focus and Insert-key indications. The script thread is played by
// requests sent on USER; what goes to COMM is taken off its queue.
#include "app/PanesController.h"
#include "DrawWindow/TDrawWindow.h"
#include "StatusCoolBar/TStatusCoolBar.h"
#include "Terminal/TKelm.h"
#include "app/TForm1.h"

#include "GuiTestApp.h"
#include "TempFolder.h"
#include "WindowRequestRig.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

namespace M = msg::Main;

std::string Byte(uint8_t b) { return std::string(1, char(b)); }

class TerminalRequestsTest : public BareWindowTest {
protected:
    void TearDown() override {
        form->Kelm->SetLogFile("");
        BareWindowTest::TearDown();
    }
    TKelm& Kelm() { return *form->Kelm; }

    void PostMain(int32_t number, const std::vector<std::string>& cells = {}) {
        ZELmessage* m = Bus().GetMessage(number);
        for (size_t i = 0; i < cells.size(); ++i) m->SetAttribute(int32_t(i), cells[i].data(), int32_t(cells[i].size()));
        ASSERT_TRUE(Bus().Post(msg::MainQueue, m, true));
        ASSERT_TRUE(RunUntil([&] { return Bus().Queue(msg::MainQueue)->Count() == 0; }));
    }
    // Sends a script request and waits for its answer.
    void Request(int32_t number, const std::vector<std::string>& cells = {}) {
        port.requestOk = false;
        ScriptRequest request(Bus(), number, cells);
        ASSERT_TRUE(RunUntil([&] { return request.Done(); })) << "MAIN " << number << " not answered";
        EXPECT_TRUE(port.requestOk) << "MAIN " << number;
    }
    std::vector<std::string> TakeKeyPieces() {
        std::vector<std::string> pieces;
        ZELmessage* m = nullptr;
        while (Bus().Queue(msg::CommQueue)->Pop(m) && m != nullptr) {
            EXPECT_EQ(m->Type, msg::Comm::SendBytes);
            pieces.push_back(msg::GetText(*m, 0));
            Bus().ReleaseMessage(m);
        }
        return pieces;
    }
    std::string Log() {
        Kelm().PurgeLogBuffer();
        return ReadWholeFile(logPath);
    }
    // The cell's foreground colour field (0 default, 7 cyan, 8 white).
    uint32_t Foreground(int row, int col) { return Kelm().GetTermBuff()[row][size_t(col)].attr & termattr::kForeground; }

    TempFolder folder;
    std::string logPath = folder / "capture.log";
};

TEST_F(TerminalRequestsTest, HostOutputKeepsNulBytesAndIsCopiedOnlyForAWaitingAutomationClient) {
    std::vector<std::string> copies;
    form->Automation().OnTerminalData = [&](const std::string& bytes) { copies.push_back(bytes); };
    Kelm().SetLogFile(logPath);
    const std::string chunk("ab\0cd\r\n", 7);

    PostMain(M::TerminalOutput, {chunk});
    EXPECT_TRUE(copies.empty()) << "no automation job is pending";
    int job = 0;
    form->Automation().TakeJob(&job, 0);
    PostMain(M::TerminalOutput, {chunk});
    form->Automation().CompleteJob(0, 0);

    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0], chunk);
    EXPECT_EQ(Log(), "abcd\r\nabcd\r\n");  // the log keeps text and line ends
    const TermLines& rows = Kelm().GetTermBuff();
    ASSERT_GE(rows.size(), 2);
    std::string first;
    for (const TermChar& c : rows[0]) first += char(c.ch);
    EXPECT_EQ(first, "abcd");
}

// "*" goes back to cyan and "^" to white; the capture log gets the letters
// and the line end only.
TEST_F(TerminalRequestsTest, ScriptOutputColourMarkersNeverReachTheCaptureLog) {
    Kelm().SetLogFile(logPath);
    PostMain(M::ScriptOutput, {"a*b^c", Byte(1), Byte(0)});
    PostMain(M::ScriptOutput, {"d", Byte(0), Byte(0)});
    EXPECT_EQ(Log(), "abc\r\nd");
    EXPECT_EQ(Foreground(0, 0), 7u);  // a cyan
    EXPECT_EQ(Foreground(0, 1), 7u);  // b cyan
    EXPECT_EQ(Foreground(0, 2), 8u);  // c white
    EXPECT_EQ(Foreground(1, 0), 7u);  // each line starts cyan
    PostMain(M::TerminalOutput, {"e"});
    EXPECT_EQ(Foreground(1, 1), 0u) << "the colour is reset after script output";
}

TEST_F(TerminalRequestsTest, ScriptOutputGoesToTheActiveDrawingWindowUnlessForcedToTheTerminal) {
    form->DrawWindow1->Active = 1;
    PostMain(M::ScriptOutput, {"DRAWN", Byte(1), Byte(0)});
    PostMain(M::ScriptOutput, {"FORCED", Byte(0), Byte(1)});
    form->DrawWindow1->Active = 0;

    const std::string terminal = form->Kelm->GetRow(0);
    EXPECT_EQ(terminal.find("DRAWN"), std::string::npos);
    EXPECT_NE(terminal.find("FORCED"), std::string::npos);
    EXPECT_EQ(form->DrawWindow1->Canvas().Cell(0, 0) & 0xFF, 'D');
    EXPECT_EQ(form->DrawWindow1->Canvas().CursorRow(), 1) << "the newline moved the cursor";
}

// The reading requests count rows from the mark; REPLY cuts a row at its
// first CR, LF or NUL and answers empty beyond the buffer.
TEST_F(TerminalRequestsTest, MarkReplyReplylenAndScanReadTheRowsAfterTheMark) {
    PostMain(M::TerminalOutput, {"before\r\n"});
    Request(M::KwMark, {IntCell(0)});
    PostMain(M::TerminalOutput, {"first\r\nsecond line\r\nthird\r\n"});

    Request(M::KwReplylen);
    EXPECT_EQ(port.IntRegister(0), 3);
    Request(M::KwScan, {"line"});
    EXPECT_EQ(port.IntRegister(0), 1);
    EXPECT_EQ(port.IntRegister(1), 8);
    Request(M::KwScan, {"absent"});
    EXPECT_EQ(port.IntRegister(0), 0);
    EXPECT_EQ(port.IntRegister(1), 0);

    // A planted row that begins with CR and one with a NUL inside.
    TermLines& rows = Kelm().Decoder().GetRows();
    const int markRow = rows.size() - 4;
    rows[markRow + 2] = TermRow{{0, '\r'}, {0, 'x'}};
    rows[markRow + 3] = TermRow{{0, 'o'}, {0, 'k'}, {0, 0}, {0, 'z'}};
    const struct {
        int32_t row;
        std::string text;
    } cases[] = {{0, "first"}, {1, "second line"}, {-1, "before"}, {2, ""}, {3, "ok"}, {4, ""}, {400, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE("REPLY " + std::to_string(c.row));
        Request(M::KwReply, {IntCell(c.row)});
        EXPECT_EQ(port.Register(0), c.text);
    }

    // The communications program's mark moves it the same way, unanswered.
    PostMain(M::TerminalMark, {IntCell(2)});
    Request(M::KwReply, {IntCell(0)});
    EXPECT_EQ(port.Register(0), "");
    Request(M::KwReply, {IntCell(-1)});
    EXPECT_EQ(port.Register(0), "second line");
}

TEST_F(TerminalRequestsTest, LeadSpaceStrippingDropsSpacesAfterEachLineFeed) {
    PostMain(M::TerminalRequest, {IntCell(2)});
    PostMain(M::TerminalOutput, {"x\r\n    y\r\n z"});
    EXPECT_EQ(Kelm().GetRow(1), "  y");
    EXPECT_EQ(Kelm().GetRow(2), "z");
}

TEST_F(TerminalRequestsTest, ClearScreenClearsTheActiveDrawingWindowOrTheTerminal) {
    Kelm().SetLogFile(logPath);
    PostMain(M::TerminalOutput, {"host text\r\n"});
    form->DrawWindow1->Active = 1;
    form->DrawWindow1->Display("DRAWN", false);

    Request(M::KwClrscr, {IntCell(0)});
    EXPECT_NE(form->DrawWindow1->Canvas().Cell(0, 0) & 0xFF, 'D');
    EXPECT_EQ(Kelm().GetRow(0), "host text") << "the terminal is left alone";

    Request(M::KwClrscr, {IntCell(1)});
    EXPECT_EQ(Kelm().GetRow(0).find("host text"), std::string::npos) << "a non-zero argument clears the terminal";

    form->DrawWindow1->Active = 0;
    PostMain(M::TerminalOutput, {"again\r\n"});
    Request(M::KwClrscr, {IntCell(0)});
    EXPECT_EQ(Kelm().GetRow(0).find("again"), std::string::npos);
    EXPECT_EQ(Log(), "host text\r\nagain\r\n") << "clearing is never logged";
}

TEST_F(TerminalRequestsTest, TypedKeysGoToCommInPiecesOfAtMost255BytesInOrder) {
    std::string keys;
    for (int i = 0; i < 600; ++i) keys += char('A' + i % 26);
    keys[300] = '\0';
    const struct {
        size_t length;
        std::vector<size_t> pieces;
    } cases[] = {{600, {255, 255, 90}}, {255, {255}}, {256, {255, 1}}, {1, {1}}, {0, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        Kelm().KeyData(keys.substr(0, c.length));
        const std::vector<std::string> pieces = TakeKeyPieces();
        ASSERT_EQ(pieces.size(), c.pieces.size());
        std::string joined;
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].size(), c.pieces[i]);
            joined += pieces[i];
        }
        EXPECT_EQ(joined, keys.substr(0, c.length));
    }
}

// Entering the terminal pane marks it, shows its insert flag and turns its
// keys on; the Insert key toggles the flag and the indicator.
TEST_F(TerminalRequestsTest, FocusEnablesTheTerminalKeysAndInsertTogglesTheIndicator) {
    auto* other = new QLineEdit(form->TabPane);
    form->TabPane->addTab(other, "other");
    form->TabPane->setCurrentWidget(other);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    other->setFocus();
    ASSERT_TRUE(RunUntil([&] { return other->hasFocus(); }));

    Kelm().setFocus();
    ASSERT_TRUE(RunUntil([&] { return Kelm().hasFocus(); }));
    EXPECT_EQ(form->Panes().Marker(Pane::Terminal)->palette().color(QPalette::Window), QColor(Qt::blue));
    EXPECT_EQ(form->StatusBar->Insert(), 1) << "entry shows the insert flag as it stands";
    QTest::keyClicks(&Kelm(), "ab");
    EXPECT_EQ(TakeKeyPieces(), (std::vector<std::string>{"a", "b"}));

    const bool before = Kelm().GetInsertMode();
    form->TermOvertypeStatus();
    EXPECT_EQ(Kelm().GetInsertMode(), !before);
    EXPECT_EQ(form->StatusBar->Insert(), before ? 1 : 0);

}

// The terminal repaints what scrolling exposes, by the bar and by the wheel.
TEST_F(TerminalRequestsTest, DraggingTheScrollBarAndTurningTheWheelRepaintTheTerminal) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    std::string lines;
    for (int i = 0; i < 300; ++i) lines += "ROW " + std::to_string(i) + "\r\n";
    for (size_t at = 0; at < lines.size(); at += 255) PostMain(M::TerminalOutput, {lines.substr(at, 255)});
    QScrollBar* bar = form->KelmScrollBox->verticalScrollBar();
    ASSERT_TRUE(RunUntil([&] { return bar->value() > 0; }));
    int paints = 0;
    Kelm().OnPaintStart = [&](TKelm*) { ++paints; };

    const QImage atEnd = form->KelmScrollBox->viewport()->grab().toImage();
    bar->setSliderDown(true);  // as a drag does
    bar->setSliderPosition(bar->value() / 2);
    ASSERT_TRUE(RunUntil([&] { return paints > 0; }));
    bar->setSliderDown(false);
    const QImage dragged = form->KelmScrollBox->viewport()->grab().toImage();
    EXPECT_NE(dragged, atEnd);

    paints = 0;
    const QPoint middle = Kelm().mapFromGlobal(form->KelmScrollBox->viewport()->mapToGlobal(QPoint(40, 40)));
    QWheelEvent wheel(middle, Kelm().mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    const int before = bar->value();
    QCoreApplication::sendEvent(&Kelm(), &wheel);
    EXPECT_LT(bar->value(), before);
    ASSERT_TRUE(RunUntil([&] { return paints > 0; }));
    EXPECT_NE(form->KelmScrollBox->viewport()->grab().toImage(), dragged);
    Kelm().OnPaintStart = nullptr;
}

}  // namespace
