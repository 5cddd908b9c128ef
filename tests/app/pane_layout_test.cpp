// The layout of the three stacked panes: the height rules on their own, then
// the started window with its Window menu, open script files and a script's
// HIDETERM.
#include "app/ActionRegistry.h"
#include "app/PanesController.h"
#include "app/PaneLayout.h"
#include "CFView/TTabbedCMDFileView.h"
#include "StatusCoolBar/TStatusCoolBar.h"
#include "Terminal/TKelm.h"
#include "Terminal/VT100Decoder.h"

#include "GuiTestApp.h"
#include "WindowRig.h"

#include <QAction>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>

#include <gtest/gtest.h>

// Found by argument-dependent look-up, so beside the type.
static bool operator==(const PaneHeights& a, const PaneHeights& b) {
    return a.script == b.script && a.terminal == b.terminal && a.tab == b.tab;
}

static std::ostream& operator<<(std::ostream& out, const PaneHeights& h) {
    return out << "{" << h.script << ", " << h.terminal << ", " << h.tab << "}";
}

namespace {

PaneHeights Heights(int32_t script, int32_t terminal, int32_t tab) { return PaneHeights{script, terminal, tab}; }

TEST(PaneHeights, HiddenPanesComeBackAtTheirEarlierHeight) {
    PaneLayoutState state;
    state.panel = 600;
    state.now = Heights(0, 400, 200);
    // The tab pane hidden, then shown again: its 200 come back.
    PaneLayout layout = ArrangePaneHeights(state, PaneRequest{false, true, false, 3}, false);
    EXPECT_EQ(layout.heights, Heights(0, 600, 0));
    EXPECT_EQ(state.savedTabHeight, 200);
    state.now = layout.heights;
    layout = ArrangePaneHeights(state, PaneRequest{false, true, true, 3}, false);
    EXPECT_EQ(layout.heights, Heights(0, 400, 200));
    EXPECT_EQ(layout.focus, PaneFocus::Terminal);

    // Shown for the first time it takes half the panel.
    PaneLayoutState fresh;
    fresh.panel = 600;
    fresh.now = Heights(0, 600, 0);
    EXPECT_EQ(ArrangePaneHeights(fresh, PaneRequest{false, true, true, 3}, false).heights, Heights(0, 300, 300));
}

// The editor's first showing above the terminal and the tab pane leaves the
// terminal its whole screen: the tab pane gives up to half its height. A
// panel too low for both, or an editor height remembered, goes as before.
TEST(PaneHeights, TheEditorsFirstShowingKeepsTheTerminalsWholeScreen) {
    PaneLayoutState state;
    state.panel = 600;
    state.now = Heights(0, 396, 200);
    state.terminalNeed = 390;
    const PaneRequest editorOpens{true, true, true, 1};
    EXPECT_EQ(ArrangePaneHeights(state, editorOpens, false).heights, Heights(106, 394, 100));

    PaneLayoutState low = state;
    low.panel = 450;
    low.now = Heights(0, 350, 100);
    EXPECT_EQ(ArrangePaneHeights(low, editorOpens, false).heights.script, 225);

    PaneLayoutState remembered = state;
    remembered.savedScriptHeight = 300;
    EXPECT_EQ(ArrangePaneHeights(remembered, editorOpens, false).heights.script, 300);

    // The editor and the terminal alone: the terminal keeps its screen too.
    PaneLayoutState twoPanes = state;
    twoPanes.now = Heights(0, 600, 0);
    EXPECT_EQ(ArrangePaneHeights(twoPanes, PaneRequest{true, true, false, 1}, false).heights, Heights(208, 392, 0));
}

TEST(PaneHeights, ARefreshSharesThePanelInProportion) {
    PaneLayoutState state;
    state.panel = 1200;
    state.now = Heights(100, 300, 200);
    const PaneLayout layout = ArrangePaneHeights(state, PaneRequest{true, true, true, 0}, false);
    // 100 and 200 of 604 (the three and two splitters) of 1200; the
    // terminal takes the rest.
    EXPECT_EQ(layout.heights, Heights(198, 1200 - 198 - 397, 397));
    EXPECT_EQ(state.savedScriptHeight, 198);
    EXPECT_EQ(layout.focus, PaneFocus::Editor);
}

// The window arranges its panes once before it shows, when the panel has no
// height: the editor's remembered height (from the session) must outlive
// that, or the editor comes back at its first-showing height instead and
// the layout drifts from one start to the next.
TEST(PaneHeights, ARefreshBeforeThePanelHasAHeightKeepsTheRememberedHeights) {
    PaneLayoutState state;
    state.panel = 0;
    state.now = Heights(155, 381, 156);
    state.savedScriptHeight = 155;
    state.savedTabHeight = 156;
    state.terminalNeed = 377;
    ArrangePaneHeights(state, PaneRequest{true, true, true, 0}, false);
    EXPECT_EQ(state.savedScriptHeight, 155);
    EXPECT_EQ(state.savedTabHeight, 156);

    // Shown at the height the session was saved with, the editor comes back
    // as it was.
    state.panel = 700;
    EXPECT_EQ(ArrangePaneHeights(state, PaneRequest{true, true, true, 1}, false).heights, Heights(155, 389, 156));
}

TEST(PaneHeights, EveryCaseFitsThePanel) {
    for (int wanted = 0; wanted < 8; ++wanted) {
        for (int change = 0; change <= 3; ++change) {
            PaneLayoutState state;
            state.panel = 300;
            state.now = Heights(290, 5, 5);
            state.savedTabHeight = 280;
            const PaneHeights h =
                ArrangePaneHeights(state, PaneRequest{(wanted & 1) != 0, (wanted & 2) != 0, (wanted & 4) != 0, change},
                                   false)
                    .heights;
            SCOPED_TRACE(::testing::Message() << "wanted " << wanted << " change " << change << " " << h);
            EXPECT_GE(h.script, 0);
            EXPECT_GE(h.terminal, 0);
            EXPECT_GE(h.tab, 0);
            EXPECT_LE(h.script + h.terminal + h.tab, 300);
        }
    }
}

class PaneLayoutTest : public StartedWindowTest {
protected:
    bool Shown(Pane pane) { return !Form().Panes().PaneWidget(pane)->isHidden(); }
};

// The Window menu's Script Window shows and hides the editor pane, with or
// without a file open; a script the operator opens brings the pane forward,
// and when its run ends and the script is let go the pane stays as the
// operator left it.
TEST_F(PaneLayoutTest, TheScriptWindowItemRulesTheEditorPaneAndARunLeavesItAsItWas) {
    if (Item("ScriptWindow1").isChecked()) Item("ScriptWindow1").trigger();
    EXPECT_FALSE(Shown(Pane::Script));
    Item("ScriptWindow1").trigger();
    EXPECT_TRUE(Shown(Pane::Script)) << "no file is open";
    Item("ScriptWindow1").trigger();
    EXPECT_FALSE(Shown(Pane::Script));

    const std::string path = rig.Home().WriteFile("count.zls", "@integer a\n@a = 1\n");
    Form().LoadScript(path);
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Form().userScriptFile == path && Item("Run1").isEnabled(); }));
    EXPECT_TRUE(Shown(Pane::Script));
    EXPECT_TRUE(Item("ScriptWindow1").isChecked());

    Item("Run1").trigger();
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return !Form().Run().Running() && Item("Reload").isEnabled(); }));
    EXPECT_EQ(Form().Editor()->GetFileCount(), 1) << "the pane keeps the file: it never stands empty after a run";
    EXPECT_TRUE(Shown(Pane::Script));
    Item("ScriptWindow1").trigger();
    EXPECT_FALSE(Shown(Pane::Script));
    Item("ScriptWindow1").trigger();
    EXPECT_TRUE(Shown(Pane::Script));
}

// Without a size kept in the session the window opens just large enough for
// an 80 by 24 terminal beside its scroll bar, and every band of the status
// bar shows whole. The screen shows whole below the scroll-back, top row
// included, also with the editor open.
TEST_F(PaneLayoutTest, TheDefaultWindowFitsAn80By24Terminal) {
    const QScrollArea& box = *Form().KelmScrollBox;
    TKelm& terminal = *Form().Kelm;
    const int lineHeight = terminal.LineHeight();
    // The screen's rows all show when the view is at its bottom, where host
    // output leaves it: the spare line below the last row takes one more.
    const auto screenShowsWhole = [&] {
        terminal.ScrollToCursor();
        const int top = terminal.Decoder().GetScreenTop() * lineHeight;
        const int visibleTop = box.verticalScrollBar()->value();
        return top >= visibleTop && top + VT100Decoder::kScreenRows * lineHeight <= visibleTop + box.viewport()->height();
    };
    // The window fits itself once it is shown; on a busy machine the resize
    // reaches the panes a few event-loop turns later.
    WindowRig::WaitUntil([&] { return box.viewport()->height() >= 25 * lineHeight; });
    const int scrollBar =
        box.verticalScrollBar()->isVisible() ? 0 : box.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &box);
    EXPECT_GE(box.viewport()->width() - scrollBar, 80 * terminal.CharWidth());
    EXPECT_LT(box.viewport()->width() - scrollBar, 81 * terminal.CharWidth());
    EXPECT_GE(box.viewport()->height(), 25 * lineHeight);
    EXPECT_LT(box.viewport()->height(), 26 * lineHeight);
    for (const QLabel* band : Form().StatusBar->findChildren<QLabel*>()) {
        EXPECT_GE(band->width(), band->sizeHint().width()) << band->text().toStdString();
        EXPECT_GE(band->height(), band->sizeHint().height()) << band->text().toStdString();
        EXPECT_TRUE(Form().StatusBar->rect().contains(band->geometry())) << band->text().toStdString();
    }
    std::string printout;
    for (int line = 1; line <= 60; ++line) printout += "LINE " + std::to_string(line) + "\r\n";
    terminal.Put(printout.c_str(), int(printout.size()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(screenShowsWhole());

    // A script file opened in that window: the editor shows above a terminal
    // that still shows its whole screen.
    const std::string path = rig.Home().WriteFile("shown.zls", "@integer a\n");
    Form().LoadScript(path);
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Shown(Pane::Script); }));
    QCoreApplication::processEvents();
    EXPECT_GE(Form().Panes().Splitter()->sizes()[0], 25);
    EXPECT_GE(box.viewport()->height(), 25 * lineHeight);
    EXPECT_TRUE(screenShowsWhole());
}

// Laying the panes out again (as every start and every script does) keeps
// their heights: the splitter's handles are not taken from the editor and
// the tab pane a little each time.
TEST_F(PaneLayoutTest, ArrangingAgainKeepsTheHeights) {
    const std::string path = rig.Home().WriteFile("shown.zls", "@integer a\n");
    Form().LoadScript(path);
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Shown(Pane::Script); }));
    if (!Item("CmdHistoryWindow1").isChecked()) Item("CmdHistoryWindow1").trigger();
    QCoreApplication::processEvents();
    const QList<int> before = Form().Panes().Splitter()->sizes();
    for (int again = 0; again < 5; ++again) Form().Panes().Arrange(0);
    EXPECT_EQ(Form().Panes().Splitter()->sizes(), before);
}

// The lower splitter dragged until the tab pane is under 25 pixels leaves
// it at least 25 while the Window menu wants it, and that height is the one
// the pane comes back with.
TEST_F(PaneLayoutTest, TheTabPaneKeepsItsLeastHeight) {
    if (!Item("CmdHistoryWindow1").isChecked()) Item("CmdHistoryWindow1").trigger();
    ASSERT_TRUE(Shown(Pane::Tab));
    QList<int> sizes = Form().Panes().Splitter()->sizes();
    sizes[1] += sizes[2] - 5;
    sizes[2] = 5;
    Form().Panes().Splitter()->setSizes(sizes);
    emit Form().Panes().Splitter()->splitterMoved(0, 2);
    EXPECT_GE(Form().Panes().Splitter()->sizes()[2], 25);
    EXPECT_EQ(Form().Panes().SavedTabHeight(), Form().Panes().Splitter()->sizes()[2]);
}

// HIDETERM hides the terminal over the Window menu until the script ends.
TEST_F(PaneLayoutTest, AScriptHidesTheTerminalUntilItEnds) {
    if (!Item("TerminalWindow1").isChecked()) Item("TerminalWindow1").trigger();
    if (!Item("TraceLines1").isChecked()) Item("TraceLines1").trigger();
    ASSERT_TRUE(Shown(Pane::Terminal));
    const std::string path = rig.Home().WriteFile("hide.zls", "@hideterm\n@integer a\n@a = 1\n");
    Form().LoadScript(path);
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Form().userScriptFile == path && Item("Run1").isEnabled(); }));
    TCMDFileView* view = Form().Editor()->ActiveView();
    ASSERT_NE(view, nullptr);
    bool confirm = false;
    view->OnAttrChange(view, 3, TCMDFileView::kAttrBreakpoint, true, confirm);
    ASSERT_TRUE(confirm);
    Item("Run1").trigger();
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Form().Run().HaltedAtLine() && Item("Run1").isEnabled(); }));
    EXPECT_FALSE(Shown(Pane::Terminal));
    EXPECT_TRUE(Item("TerminalWindow1").isChecked());

    Item("Run1").trigger();
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return !Form().Run().Running() && Item("Reload").isEnabled(); }));
    EXPECT_TRUE(Shown(Pane::Terminal));
    EXPECT_FALSE(Form().Panes().Overridden(Pane::Terminal));
}

}  // namespace
