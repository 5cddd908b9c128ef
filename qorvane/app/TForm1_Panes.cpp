// The layout of the three stacked panes (script editor, terminal, tab pane)
// and the Window menu. Which panes show follows the menu, whether script
// files are open, and the overrides scripts set (HIDE, UNHIDE and the like,
// the drawing window); the heights follow the rules of PaneLayout, which
// remember the script and tab panes' heights while they are hidden.
#include "app/TForm1.h"

#include "app/MenuCommands.h"

#include "app/DialogPlacement.h"
#include "app/PaneLayout.h"
#include "CFView/TTabbedCMDFileView.h"
#include "CommandHistory/CommandHistory.h"
#include "Terminal/TKelm.h"
#include "WinColors.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>

namespace {

constexpr int32_t kMinimumPane = 25;

QAction* AddCheckItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut = {}) {
    QAction* item = AddMenuItem(menu, name, caption);
    item->setCheckable(true);
    item->setShortcut(shortcut);
    return item;
}

}  // namespace

void TForm1::BuildWindowMenu() {
    Window1 = menuBar()->addMenu("&Window");
    ScriptWindow1 = AddCheckItem(Window1, "ScriptWindow1", "&Script Window", QKeySequence(Qt::ALT | Qt::Key_1));
    TerminalWindow1 = AddCheckItem(Window1, "TerminalWindow1", "&Terminal Window", QKeySequence(Qt::ALT | Qt::Key_2));
    CmdHistoryWindow1 =
        AddCheckItem(Window1, "CmdHistoryWindow1", "&Cmd History Window", QKeySequence(Qt::ALT | Qt::Key_3));
    Window1->addSeparator();
    TerminalBlackOnWhite1 = AddCheckItem(Window1, "TerminalBlackOnWhite1", "Terminal &Black On White");
    // The items have toggled their check when these run.
    connect(ScriptWindow1, &QAction::triggered, this, [this] { ArrangePanes(1); });
    connect(TerminalWindow1, &QAction::triggered, this, [this] { ArrangePanes(2); });
    connect(CmdHistoryWindow1, &QAction::triggered, this, [this] { ArrangePanes(3); });
    connect(TerminalBlackOnWhite1, &QAction::triggered, this, [this] { SetTerminalColours(); });
    connect(Panel1, &QSplitter::splitterMoved, this, [this] {
        UpperSplitterMoved();
        LowerSplitterMoved();
    });
}

// The session's window settings: the menu's checks and the panes' heights.
void TForm1::ApplyWindowSettings() {
    ScriptWindow1->setChecked(sessionSettings_.scriptPaneVisible != 0);
    TerminalWindow1->setChecked(sessionSettings_.terminalPaneVisible > 0);
    CmdHistoryWindow1->setChecked(sessionSettings_.tabPaneVisible > 0);
    TerminalBlackOnWhite1->setChecked(sessionSettings_.blackOnWhite);
    SetTerminalColours();
    savedScriptHeight = sessionSettings_.scriptWinHeight;
    savedTabHeight = sessionSettings_.tabPaneVisible;
    Panel1->setSizes({sessionSettings_.scriptWinHeight, std::max(sessionSettings_.terminalPaneVisible, 0),
                      std::max(sessionSettings_.tabPaneVisible, 0)});
    ArrangePanes(0);
}

// A pane's height is written only while its menu item is checked.
void TForm1::StoreWindowSettings(session::SessionSettings& settings) const {
    settings.scriptPaneVisible = ScriptWindow1->isChecked() ? 1 : 0;
    settings.scriptWinHeight = PaneHeight(pnlCFV);
    settings.terminalPaneVisible = TerminalWindow1->isChecked() ? PaneHeight(pnlTerm) : 0;
    settings.tabPaneVisible = CmdHistoryWindow1->isChecked() ? PaneHeight(pnlTabPane) : 0;
    settings.blackOnWhite = TerminalBlackOnWhite1->isChecked();
}

int32_t TForm1::PaneHeight(const QWidget* pane) const {
    if (pane->isHidden()) return 0;
    const int index = Panel1->indexOf(const_cast<QWidget*>(pane));
    return index >= 0 ? Panel1->sizes()[index] : 0;
}

// While WINDOW with 1 holds, the tab pane has the whole height. The Window
// menu shows the editor pane with or without a file open in it.
bool TForm1::ScriptPaneWanted() const {
    return !windowMaximised && (scriptPaneForced ? !scriptPaneHidden : ScriptWindow1->isChecked());
}
bool TForm1::TerminalPaneWanted() const {
    return !windowMaximised && (terminalPaneForced ? !terminalPaneHidden : TerminalWindow1->isChecked());
}
bool TForm1::TabPaneWanted() const {
    return windowMaximised || (!windowClosed && (tabPaneForced ? !tabPaneHidden : CmdHistoryWindow1->isChecked()));
}

void TForm1::ClearPaneOverrides() {
    scriptPaneForced = scriptPaneHidden = terminalPaneForced = terminalPaneHidden = false;
    tabPaneForced = tabPaneHidden = windowMaximised = windowClosed = false;
}

// Change: 0 a refresh, 1 the script pane, 2 the terminal pane, 3 the tab pane.
void TForm1::ArrangePanes(int change) {
    const int historyRow = CommandHistory1->Row();
    PaneLayoutState state;
    // Before the window is first shown its panel has no height of its own:
    // the panes then keep the sizes they were given, which the panel shares
    // out in proportion once it shows.
    state.panel = Panel1->isVisible() ? Panel1->height() : 0;
    state.now = {PaneHeight(pnlCFV), PaneHeight(pnlTerm), PaneHeight(pnlTabPane)};
    state.savedScriptHeight = savedScriptHeight;
    state.savedTabHeight = savedTabHeight;
    const PaneRequest request{ScriptPaneWanted(), TerminalPaneWanted(), TabPaneWanted(), change};
    const PaneLayout layout = ArrangePaneHeights(state, request, TabPane->currentWidget() == DrawWindowScrollBox);
    savedScriptHeight = state.savedScriptHeight;
    savedTabHeight = state.savedTabHeight;

    pnlCFV->setVisible(layout.scriptShown);
    pnlTerm->setVisible(layout.terminalShown);
    pnlTabPane->setVisible(layout.tabShown);
    // Before the window is first laid out there is nothing to share yet.
    const PaneHeights& heights = layout.heights;
    if (state.panel > 0) Panel1->setSizes({heights.script, heights.terminal, heights.tab});

    if (isEnabled() && isVisible()) {
        switch (layout.focus) {
        case PaneFocus::Editor: Editor()->SetFocus(); break;
        case PaneFocus::TabPane:
            if (QWidget* page = TabPane->currentWidget()) page->setFocus();
            break;
        case PaneFocus::Terminal: Kelm->setFocus(); break;
        }
    }
    CommandHistory1->SetRow(historyRow);
    Kelm->ScrollToCursor();
}

// Sizes the shown window so that its terminal shows kFitColumns by kFitRows
// cells at the font in use, beside its vertical scroll bar, with the other
// panes as high as they are; the terminal pane alone takes the height
// gained or given up.
void TForm1::FitTerminal() {
    if (!pnlTerm->isVisible()) return;
    const QSize viewport = KelmScrollBox->viewport()->size();
    const int scrollBar = KelmScrollBox->verticalScrollBar()->isVisible()
                              ? 0
                              : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, KelmScrollBox);
    const int wider = kFitColumns * Kelm->CharWidth() + scrollBar - viewport.width();
    const int taller = kFitRows * Kelm->LineHeight() - viewport.height();
    QList<int> sizes = Panel1->sizes();
    sizes[Panel1->indexOf(pnlTerm)] += taller;
    resize(FitToScreens(size() + QSize(wider, taller)));
    // The panel takes its new height once the window's layout has run; the
    // heights are set then, else the panel would share the change out.
    QTimer::singleShot(0, this, [this, sizes] { Panel1->setSizes(sizes); });
}

// A splitter dragged until a wanted pane is nearly gone leaves it its least
// height; the height is remembered for when the pane comes back.
void TForm1::UpperSplitterMoved() {
    if (pnlCFV->isHidden()) return;
    QList<int> sizes = Panel1->sizes();
    if (ScriptWindow1->isChecked() && sizes[0] < kMinimumPane) {
        sizes[1] -= kMinimumPane - sizes[0];
        sizes[0] = kMinimumPane;
        Panel1->setSizes(sizes);
    }
    savedScriptHeight = Panel1->sizes()[0];
}

void TForm1::LowerSplitterMoved() {
    if (pnlTabPane->isHidden()) return;
    QList<int> sizes = Panel1->sizes();
    if (CmdHistoryWindow1->isChecked() && sizes[2] < kMinimumPane) {
        sizes[1] -= kMinimumPane - sizes[2];
        sizes[2] = kMinimumPane;
        Panel1->setSizes(sizes);
    }
    savedTabHeight = Panel1->sizes()[2];
}

void TForm1::SetTerminalColours() {
    const bool blackOnWhite = TerminalBlackOnWhite1->isChecked();
    Kelm->SetFGColor(blackOnWhite ? platform::clBlack : platform::clWhite);
    Kelm->SetBGColor(blackOnWhite ? platform::clWhite : platform::clBlack);
}

// Pane 1 the script editor, 2 the terminal, 3 the tab pane. The script's
// choice holds over the Window menu until the script ends; the layout
// changes only when the pane is to change.
void TForm1::ShowHidePane(bool show, int32_t pane, bool answer) {
    QWidget* widget = pane == 1 ? pnlCFV : pane == 2 ? pnlTerm : pnlTabPane;
    const bool changes = (PaneHeight(widget) > 0) != show;
    switch (pane) {
    case 1: scriptPaneForced = true, scriptPaneHidden = !show; break;
    case 2: terminalPaneForced = true, terminalPaneHidden = !show; break;
    default:
        tabPaneForced = true, tabPaneHidden = !show;
        if (show) windowClosed = false;
        break;
    }
    if (changes) ArrangePanes(pane);
    if (answer) AnswerScript(true);
}
