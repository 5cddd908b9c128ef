// The terminal view under the offscreen platform: keys to the host, mouse
// selection and copy, wheel scrolling, the popup menu, the find dialogs,
// painting, and what the view adds to its model's capture log (the timer,
// the end of the event loop, the owner told of a failure). Positions come
// from the measured cell size. The model itself is tested without a window
// (terminal_model_test.cpp).
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "DialogAnswerer.h"
#include "GuiTestApp.h"
#include "MessageService.h"
#include "TempFolder.h"
#include "Terminal/TKelm.h"

namespace {

class TKelmTest : public GuiTest {
protected:
    void SetUp() override {
        box = std::make_unique<QScrollArea>();
        box->resize(400, 200);
        view = new TKelm();
        view->SetScrollBoxContainer(box.get());
        view->Loaded();
        view->OnKeyData = [this](TKelm*, const std::string& data) { sent.push_back(data); };
        view->EnableKeys();
        box->show();
        QApplication::processEvents();
    }

    // The pixel centre of a cell.
    QPoint Cell(int row, int col) const {
        return QPoint(col * view->CharWidth() + view->CharWidth() / 2, row * view->LineHeight() + view->LineHeight() / 2);
    }

    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mousePress(view, Qt::LeftButton, modifiers, from);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, modifiers, to);
    }

    QAction* Item(const QString& caption) const {
        for (QAction* action : view->PopupMenu()->actions())
            if (action->text() == caption) return action;
        ADD_FAILURE() << caption.toStdString();
        return nullptr;
    }

    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        const TermLines& lines = view->GetTermBuff();
        for (int r = 0; r < lines.size(); ++r) {
            std::string text;
            for (const TermChar& cell : lines[r]) text.push_back(static_cast<char>(cell.ch));
            rows.push_back(text);
        }
        return rows;
    }

    std::unique_ptr<QScrollArea> box;
    TKelm* view = nullptr;  // owned by the box
    std::vector<std::string> sent;
};

TEST_F(TKelmTest, TypedKeysReachTheHostOnce) {
    QTest::keyClick(view, Qt::Key_A);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_AsciiCircum, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_K, Qt::AltModifier);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(sent, (std::vector<std::string>{"a", "\x03", "\x1e", "\x1b[H", "\x1b", "\r", "\t"}));
}

TEST_F(TKelmTest, ArrowKeysFollowTheOperatingModeAndCursorKeyMode) {
    view->SetOperatingMode("unix");
    view->Put("\x1b[?1h", false);
    QTest::keyClick(view, Qt::Key_Up);
    view->Put("\x1b[1l", false);
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(sent, (std::vector<std::string>{"\x1bOA", "\x1b[A", "\x1b[D"}));

    sent.clear();
    view->SetOperatingMode("MANUAL ");  // any other name: keys move the local cursor
    view->Put("line one\r\nline two", false);
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(view->Decoder().GetCursor().row, 0);
    EXPECT_TRUE(view->Decoder().GetKeyPending());
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view->Decoder().GetCursor().col, 0);

    view->DisableKeys();
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->Decoder().GetCursor().row, 0);
}

// Local moves reach any row of the scroll-back, past the 24-row screen
// that the host's cursor addressing keeps to.
TEST_F(TKelmTest, LocalMovesReachEveryRowOfTheScrollback) {
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += "line " + std::to_string(i) + "\r\n";
    view->Put(lines.c_str(), false);
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view->Decoder().GetCursor().row, 0);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view->Decoder().GetCursor().row, 40);
    view->Put("\x1b[30;1H", false);  // the host's addressing stays on the screen
    EXPECT_EQ(view->Decoder().GetCursor().row, 40);  // the screen is rows 17 .. 40
    view->Decoder().GetCursor().row = 35;
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(view->Decoder().GetCursor().row, 35);
    EXPECT_EQ(view->Decoder().GetCursor().col, 7);
}

TEST_F(TKelmTest, DragSelectsAndCopies) {
    view->Put("hello world\r\nsecond line\r\nthird", false);
    Drag(Cell(0, 2), Cell(0, 7));
    EXPECT_EQ(view->GetSelection(false), "llo w");
    Item("Copy (Ctrl-Alt-C)")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QString("llo w"));
    EXPECT_EQ(view->GetSelection(true), "6C 6C 6F 20 77 ");

    // Across rows: the rest of the upper row and the start of the lower one.
    Drag(Cell(0, 6), Cell(2, 3));
    EXPECT_EQ(view->GetSelection(false), "world\r\nsecond line\r\nthi");

    // Dragging back over cells deselects them.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, Cell(1, 5));
    QTest::mouseMove(view, Cell(1, 9));
    QTest::mouseMove(view, Cell(1, 7));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, Cell(1, 7));
    EXPECT_TRUE(view->IsSelected(1, 5));
    EXPECT_TRUE(view->IsSelected(1, 6));
    EXPECT_FALSE(view->IsSelected(1, 7));
    EXPECT_EQ(view->GetSelection(false), "d ");

    // Typing clears the selection.
    QTest::keyClick(view, Qt::Key_X);
    EXPECT_EQ(view->GetSelection(false), "");
}

TEST_F(TKelmTest, BlockSelectionIsARectangle) {
    view->Put("0123456789\r\nabcdefghij\r\nABCDEFGHIJ\r\nklmnopqrst", false);
    Item("Block Select Mode")->trigger();
    Drag(Cell(1, 3), Cell(3, 6));
    EXPECT_EQ(view->GetSelection(false), "def\r\nDEF\r\nnop");
}

TEST_F(TKelmTest, WheelScrollsThreeLinesPerNotch) {
    for (int i = 0; i < 200; ++i) view->Put(("line " + std::to_string(i) + "\r\n").c_str(), false);
    QApplication::processEvents();
    QScrollBar* bar = box->verticalScrollBar();
    const int bottom = bar->value();
    ASSERT_GT(bottom, 10 * view->LineHeight());
    QWheelEvent up(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &up);
    EXPECT_EQ(bar->value(), bottom - 3 * view->LineHeight());
    QWheelEvent down(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -240), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &down);
    EXPECT_EQ(bar->value(), std::min(bottom + 3 * view->LineHeight(), bar->maximum()));
}

// A view 80 columns wide: a host that fills a row to column 80 (as a
// full-screen program's last row does) leaves the view where it was; a
// printout line that goes on past column 80 brings the view after it.
TEST_F(TKelmTest, FillingColumn80KeepsTheViewOnTheScreensColumns) {
    box->resize(box->width() - box->viewport()->width() + 80 * view->CharWidth(), box->height());
    QApplication::processEvents();
    QScrollBar* bar = box->horizontalScrollBar();
    view->Put(("\x1b[24;1H" + std::string(80, 'x')).c_str(), false);
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
    view->Put("y", false);  // column 81
    QApplication::processEvents();
    EXPECT_GT(bar->value(), 0);
}

TEST_F(TKelmTest, PopupMenuItemsAndTheirStates) {
    QStringList captions;
    for (QAction* action : view->PopupMenu()->actions()) captions << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(captions, (QStringList{"Copy (Ctrl-Alt-C)", "Copy As Hex", "Paste (Ctrl-Alt-V)", "Block Select Mode",
                                     "Select All", "-", "Hex Mode", "Hide @MARK line", "-", "Terminal 9pt font",
                                     "Courier 10pt font", "Terminal 12pt font", "-", "Find", "Find Again (F3)", "-",
                                     "Clear All"}));
    QApplication::clipboard()->clear();
    view->Put("ab\r\ncd", false);
    view->UpdatePopupMenu();
    EXPECT_FALSE(Item("Copy (Ctrl-Alt-C)")->isEnabled());
    EXPECT_FALSE(Item("Paste (Ctrl-Alt-V)")->isEnabled());

    Item("Select All")->trigger();
    view->UpdatePopupMenu();  // as the right-button press that opens the menu does
    Item("Copy As Hex")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QString("61 62 0D 0A 63 64 "));
    Item("Copy (Ctrl-Alt-C)")->trigger();
    view->UpdatePopupMenu();
    EXPECT_TRUE(Item("Copy (Ctrl-Alt-C)")->isEnabled());
    EXPECT_TRUE(Item("Paste (Ctrl-Alt-V)")->isEnabled());

    // Paste shows the text; it is not sent to the host.
    Item("Paste (Ctrl-Alt-V)")->trigger();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"ab", "cdab", "cd"}));
    EXPECT_TRUE(sent.empty());

    Item("Hide @MARK line")->trigger();
    EXPECT_TRUE(view->GetHideMark());
    EXPECT_TRUE(Item("Show @MARK line")->isChecked());
    view->SetHideMark(false);
    EXPECT_FALSE(Item("Hide @MARK line")->isChecked());

    Item("Courier 10pt font")->trigger();
    EXPECT_EQ(view->GetFont(), 2);
    view->SetFont(7);
    EXPECT_EQ(view->GetFont(), 1);

    Item("Clear All")->trigger();
    EXPECT_EQ(Rows(), std::vector<std::string>{" "});
}

TEST_F(TKelmTest, FindDialogsGoOnAndRestart) {
    view->Put("no error here\r\nAn Error\r\nERR\r\nOR", false);
    EXPECT_TRUE(view->Find("ERROR", 0, 4));
    EXPECT_EQ(view->GetSelection(false), "Error");

    // The Find dialog (Shift+F3) takes the text; F3 goes on behind the last
    // match and at the end offers to restart from the top.
    DialogAnswerer answers({DialogAnswerer::Type("r"), DialogAnswerer::Click(QMessageBox::Yes)});
    QTest::keyClick(view, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_TRUE(view->IsSelected(0, 4));  // "no eRror"
    QTest::keyClick(view, Qt::Key_F3);
    EXPECT_TRUE(view->IsSelected(0, 5));
    for (int i = 0; i < 8; ++i) QTest::keyClick(view, Qt::Key_F3);  // on to the R of "OR"
    EXPECT_TRUE(view->IsSelected(3, 1));
    QTest::keyClick(view, Qt::Key_F3);  // the end: Yes restarts at the top
    EXPECT_TRUE(view->IsSelected(0, 4));
    ASSERT_EQ(answers.Texts().size(), 1u);
    EXPECT_TRUE(answers.Texts()[0].startsWith("Search has reached the end of the"));
}

TEST_F(TKelmTest, ScrollToEndMovesTheCursorOnlyWhenNotInserting) {
    view->Put("xxOK\r\nsecond", false);
    EXPECT_FALSE(view->ScrollToEnd());  // refused while inserting
    view->SetInsertMode(false);
    view->Decoder().GetCursor().row = 0;
    EXPECT_TRUE(view->ScrollToEnd());
    EXPECT_EQ(view->Decoder().GetCursor().row, 1);
    EXPECT_EQ(view->Decoder().GetCursor().col, 6);
}

TEST_F(TKelmTest, PaintsAttributesSelectionAndMarkByCell) {
    view->Put("\x1b[?25l\x1b[7m \x1b[0m \x1b[41m \x1b[8;42m \x1b[0m \r\nsel", false);
    view->Select(1, 0, 3);
    view->SetMark(0);  // the mark under row 1
    const QImage image = view->grab().toImage();
    const auto at = [&](int row, int col) { return QColor(image.pixel(Cell(row, col))); };
    EXPECT_EQ(at(0, 0), QColor(Qt::white));        // reverse: the default colours swapped
    EXPECT_EQ(at(0, 1), QColor(Qt::black));        // default background
    EXPECT_EQ(at(0, 2), QColor(255, 0, 0));        // red background
    EXPECT_EQ(at(0, 3), QColor(0, 128, 0));        // hidden: drawn in its background
    // The selected cells are white on blue: their background is blue.
    const QPoint corner(1, view->LineHeight() + 1);
    EXPECT_EQ(QColor(image.pixel(corner)), QColor(0, 0, 255));
    const int markY = 2 * view->LineHeight();
    EXPECT_EQ(QColor(image.pixel(view->CharWidth() * 6, markY)), QColor(255, 0, 0));
}

class TKelmLogTest : public TKelmTest {
protected:
    TempFolder folder;
};

// Each of the view's ways in reaches the log as the model logs it: the
// byte, the text (unless unlogged), the counted data and Clear All.
TEST_F(TKelmLogTest, TheViewsOutputReachesTheLog) {
    const std::string path = folder / "capture.log";
    view->SetLogFile(path);
    EXPECT_EQ(view->GetLogFile(), path);
    view->Put("ok\r\n", false);
    view->Put('x');
    view->Put("local", true);  // not logged
    view->Put("a\0b", 3);
    // The timer writes the pending bytes.
    QTRY_COMPARE_WITH_TIMEOUT(ReadWholeFile(path), std::string("ok\r\nxab"), 5000);
    Item("Clear All")->trigger();
    view->SetLogFile("");
    std::string expected = "ok\r\nxab\x1b[2J";
    EXPECT_EQ(ReadWholeFile(path), expected);

    // Reopening appends; the destructor writes what is pending.
    view->SetLogFile(path);
    view->Put("tail", false);
    delete view;
    view = nullptr;
    EXPECT_EQ(ReadWholeFile(path), expected + "tail");
}

TEST_F(TKelmLogTest, AWriteFailureClosesTheLogAndTellsTheOwner) {
    std::vector<std::string> reasons;
    view->OnLogStopped = [&](TKelm*, const std::string& reason) { reasons.push_back(reason); };
    view->SetLogFile("/dev/full");
    ASSERT_EQ(view->GetLogFile(), "/dev/full");
    view->Put("lost to a full disk", false);
    view->PurgeLogBuffer();
    EXPECT_EQ(view->GetLogFile(), "");
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_NE(reasons[0].find("/dev/full"), std::string::npos);
    view->Put("more", false);  // the view goes on without a log
    EXPECT_EQ(view->GetRow(0).substr(0, 4), "lost");
}

}  // namespace

namespace {

// When the program's event loop ends, pending log bytes are written even
// though the view itself lives on until later.
TEST_F(TKelmLogTest, TheEndOfTheEventLoopWritesPendingBytes) {
    const std::string path = folder / "end.log";
    view->SetLogFile(path);
    view->Put("last words\n", false);
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_EQ(ReadWholeFile(path), "last words\r\n");
}

}  // namespace
