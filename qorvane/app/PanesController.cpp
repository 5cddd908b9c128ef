/*
 * Turns the Window menu's checks, the scripts' overrides and the drawing window's state into
 * visibility and splitter sizes for three stacked panes. Wanted settles whether a pane is asked
 * for; Arrange measures the splitter, has ArrangePaneHeights work out the heights and applies
 * them, carrying the saved heights in and back out. BuildMenu must run before ApplySettings or
 * Arrange, because both read the menu items it registers.
 */
#include "app/PanesController.h"

#include "app/ActionRegistry.h"
#include "session/Settings.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>

#include <algorithm>

namespace {

// The least height a pane the Window menu wants keeps when a splitter is dragged.
constexpr int32_t kMinimumPane = 25;
constexpr int kMarkerWidth = 4;

// Pane numbers start at 1 and the arrays at 0, so Pane::Tab (3) is slot 2.
size_t Index(Pane pane) { return size_t(pane) - 1; }

void PaintMarker(QWidget* marker, const QColor& colour) {
    QPalette palette = marker->palette();
    palette.setColor(QPalette::Window, colour);
    marker->setPalette(palette);
}

}  // namespace

PanesController::PanesController(QWidget* window, ActionRegistry& actions, WindowPort port)
    : QObject(window), window_(window), actions_(actions), port_(std::move(port)),
      splitter_(new QSplitter(Qt::Vertical, window)) {
    // The creation order fixes the splitter's indexes: 0 script, 1 terminal, 2 tab. Each sizes
    // list in this class relies on it.
    for (size_t i = 0; i < panes_.size(); ++i) {
        auto* pane = new QWidget(splitter_);
        auto* layout = new QHBoxLayout(pane);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* marker = new QWidget(pane);
        marker->setFixedWidth(kMarkerWidth);
        // Without this a child widget does not paint its own Window colour, and PaintMarker would
        // have no visible effect.
        marker->setAutoFillBackground(true);
        layout->addWidget(marker);
        panes_[i] = pane;
        markers_[i] = marker;
    }
    // QSplitter emits this for a dragged handle but not for setSizes, so both handlers can correct
    // the sizes without being called again.
    connect(splitter_, &QSplitter::splitterMoved, this, [this] {
        UpperSplitterMoved();
        LowerSplitterMoved();
    });
}

QWidget* PanesController::PaneWidget(Pane pane) const { return panes_[Index(pane)]; }

QWidget* PanesController::Marker(Pane pane) const { return markers_[Index(pane)]; }

bool PanesController::Holds(Pane pane, const QWidget* widget) const {
    return widget != nullptr && (widget == PaneWidget(pane) || PaneWidget(pane)->isAncestorOf(widget));
}

void PanesController::MarkActive(std::optional<Pane> active) {
    for (Pane pane : {Pane::Script, Pane::Terminal, Pane::Tab})
        PaintMarker(Marker(pane), pane == active ? QColor(Qt::blue) : window_->palette().color(QPalette::Button));
}

// ---------------------------------------------------------------- the Window menu

void PanesController::BuildMenu(QMenuBar* bar) {
    QMenu* menu = actions_.AddMenu(bar, "Window1", "&Window");
    actions_.AddItems(menu, {
                                {"ScriptWindow1", "&Script Window", QKeySequence(Qt::ALT | Qt::Key_1), nullptr, true},
                                {"TerminalWindow1", "&Terminal Window", QKeySequence(Qt::ALT | Qt::Key_2), nullptr, true},
                                {"CmdHistoryWindow1", "&Cmd History Window", QKeySequence(Qt::ALT | Qt::Key_3), nullptr,
                                 true},
                                {},
                                {"TerminalBlackOnWhite1", "Terminal &Black On White", {}, nullptr, true},
                            });
    // The items have toggled their check when these run.
    for (Pane pane : {Pane::Script, Pane::Terminal, Pane::Tab})
        connect(&MenuItem(pane), &QAction::triggered, this, [this, pane] { Arrange(int(pane)); });
    connect(&actions_.Get("TerminalBlackOnWhite1"), &QAction::triggered, this,
            [this](bool blackOnWhite) { port_.showTerminalColours(blackOnWhite); });
}

QAction& PanesController::MenuItem(Pane pane) const {
    switch (pane) {
    case Pane::Script: return actions_.Get("ScriptWindow1");
    case Pane::Terminal: return actions_.Get("TerminalWindow1");
    case Pane::Tab: break;
    }
    return actions_.Get("CmdHistoryWindow1");
}

void PanesController::ApplySettings(const session::SessionSettings& settings) {
    MenuItem(Pane::Script).setChecked(settings.scriptPaneVisible != 0);
    MenuItem(Pane::Terminal).setChecked(settings.terminalPaneVisible > 0);
    MenuItem(Pane::Tab).setChecked(settings.tabPaneVisible > 0);
    actions_.Get("TerminalBlackOnWhite1").setChecked(settings.blackOnWhite);
    // setChecked does not emit triggered, so the handler from BuildMenu does not run and the
    // colours are passed on here.
    port_.showTerminalColours(settings.blackOnWhite);
    // The stored tab and terminal values serve as both flag and height: a tabPaneVisible of 180
    // checks the item and makes the pane 180 high, and 0 leaves it unchecked.
    savedScriptHeight_ = settings.scriptWinHeight;
    savedTabHeight_ = settings.tabPaneVisible;
    splitter_->setSizes({settings.scriptWinHeight, std::max(settings.terminalPaneVisible, 0),
                         std::max(settings.tabPaneVisible, 0)});
    Arrange(0);
}

void PanesController::StoreSettings(session::SessionSettings& settings) const {
    settings.scriptPaneVisible = MenuItem(Pane::Script).isChecked() ? 1 : 0;
    settings.scriptWinHeight = Height(Pane::Script);
    settings.terminalPaneVisible = MenuItem(Pane::Terminal).isChecked() ? Height(Pane::Terminal) : 0;
    settings.tabPaneVisible = MenuItem(Pane::Tab).isChecked() ? Height(Pane::Tab) : 0;
    settings.blackOnWhite = actions_.Get("TerminalBlackOnWhite1").isChecked();
}

// ---------------------------------------------------------------- the layout

int32_t PanesController::Height(Pane pane) const {
    QWidget* widget = PaneWidget(pane);
    // isHidden rather than !isVisible: a pane already told to show in a window that is not yet on
    // screen still reports its size.
    if (widget->isHidden()) return 0;
    const int index = splitter_->indexOf(widget);
    return index >= 0 ? splitter_->sizes()[index] : 0;
}

// While WINDOW with 1 holds, the tab pane has the whole height. The Window
// menu shows the editor pane with or without a file open in it.
bool PanesController::Wanted(Pane pane) const {
    const size_t i = Index(pane);
    // A script's choice replaces the menu's check instead of combining with it. If all three items
    // are checked and a script hides the terminal, only the script and tab panes are wanted.
    const bool asked = forced_[i] ? !hidden_[i] : MenuItem(pane).isChecked();
    if (pane == Pane::Tab) return drawingMaximised_ || (!drawingClosed_ && asked);
    return !drawingMaximised_ && asked;
}

bool PanesController::Overridden(Pane pane) const { return forced_[Index(pane)]; }

// Only the flags change here; the panes stay as they are until the next Arrange.
void PanesController::ClearOverrides() {
    forced_ = {};
    hidden_ = {};
    drawingMaximised_ = drawingClosed_ = false;
}

void PanesController::Arrange(int change) {
    const int historyRow = port_.historyRow();
    PaneLayoutState state;
    // Before the window is first shown its splitter has no height of its
    // own: the panes then keep the sizes they were given, which it shares
    // out in proportion once it shows.
    state.panel = splitter_->isVisible() ? splitter_->height() : 0;
    state.now = {Height(Pane::Script), Height(Pane::Terminal), Height(Pane::Tab)};
    state.savedScriptHeight = savedScriptHeight_;
    state.savedTabHeight = savedTabHeight_;
    // terminalNeed is the one port function here that may be left empty; the others are called
    // unchecked, and an empty std::function throws.
    state.terminalNeed = port_.terminalNeed ? port_.terminalNeed() : 0;
    state.splitter = splitter_->handleWidth();
    const PaneRequest request{Wanted(Pane::Script), Wanted(Pane::Terminal), Wanted(Pane::Tab), change};
    const PaneLayout layout = ArrangePaneHeights(state, request, port_.drawingPageShown());
    savedScriptHeight_ = state.savedScriptHeight;
    savedTabHeight_ = state.savedTabHeight;

    // Visibility comes before the sizes, because the splitter shares its height among the shown
    // panes only.
    PaneWidget(Pane::Script)->setVisible(layout.scriptShown);
    PaneWidget(Pane::Terminal)->setVisible(layout.terminalShown);
    PaneWidget(Pane::Tab)->setVisible(layout.tabShown);
    const PaneHeights& heights = layout.heights;
    if (state.panel > 0) {
        // The handles between shown panes take their own height: the
        // terminal, which takes what the others leave, gets the rest after
        // them, so the splitter sets the other heights as they are instead
        // of scaling all three down (which made them drift at every start).
        const int shown = int(layout.scriptShown) + int(layout.terminalShown) + int(layout.tabShown);
        // With a panel of 600, handles of 4 and all three panes shown, script 200 and tab 150
        // leave the terminal 600 - 8 - 200 - 150 = 242.
        const int handles = std::max(shown - 1, 0) * splitter_->handleWidth();
        const int terminal = layout.terminalShown ? std::max(state.panel - handles - heights.script - heights.tab, 0) : 0;
        splitter_->setSizes({heights.script, terminal, heights.tab});
    }
    port_.arranged(layout.focus);
    port_.setHistoryRow(historyRow);
}

void PanesController::ShowHide(bool show, Pane pane) {
    // Measured before the flags change. The choice is recorded even when no layout follows: hiding
    // an already hidden pane still keeps a later check of its menu item from showing it.
    const bool changes = (Height(pane) > 0) != show;
    forced_[Index(pane)] = true;
    hidden_[Index(pane)] = !show;
    if (pane == Pane::Tab && show) drawingClosed_ = false;
    if (changes) Arrange(int(pane));
}

void PanesController::ShowChecked(Pane pane) {
    MenuItem(pane).setChecked(true);
    Arrange(int(pane));
}

void PanesController::UpperSplitterMoved() {
    if (PaneWidget(Pane::Script)->isHidden()) return;
    QList<int> sizes = splitter_->sizes();
    // The terminal pays for the correction: 10, 400, 150 becomes 25, 385, 150. A pane shown only
    // by a script, with its item unchecked, is not held to the minimum.
    if (MenuItem(Pane::Script).isChecked() && sizes[0] < kMinimumPane) {
        sizes[1] -= kMinimumPane - sizes[0];
        sizes[0] = kMinimumPane;
        splitter_->setSizes(sizes);
    }
    // Read back from the splitter, which may settle on other sizes than those it was given.
    savedScriptHeight_ = splitter_->sizes()[0];
}

void PanesController::LowerSplitterMoved() {
    if (PaneWidget(Pane::Tab)->isHidden()) return;
    QList<int> sizes = splitter_->sizes();
    if (MenuItem(Pane::Tab).isChecked() && sizes[2] < kMinimumPane) {
        sizes[1] -= kMinimumPane - sizes[2];
        sizes[2] = kMinimumPane;
        splitter_->setSizes(sizes);
    }
    savedTabHeight_ = splitter_->sizes()[2];
}

// ---------------------------------------------------------------- the drawing window

void PanesController::OpenDrawingPane(int32_t layout) {
    drawingClosed_ = false;
    ShowHide(true, Pane::Tab);
    if (layout == -1 || layout == 0) {
        if (drawingMaximised_) RestoreFromMaximised();
        // Change 3 gives the tab pane a height again; with all three panes wanted, a refresh
        // scales the heights in proportion and would leave 0 at 0.
        if (Height(Pane::Tab) == 0) Arrange(int(Pane::Tab));
    } else if (layout == 1 && !drawingMaximised_) {
        // Recorded after ShowHide and before the flag is set, so these are the heights of the
        // normal layout. A second call with 1 skips this branch; otherwise it would overwrite them
        // with the maximised ones.
        maximisedFrom_ = {Height(Pane::Script), Height(Pane::Terminal), Height(Pane::Tab)};
        maximisedPage_ = port_.currentTabPage();
        drawingMaximised_ = true;
    }
    Arrange(0);
}

void PanesController::CloseDrawingPane() {
    if (drawingMaximised_) {
        const int panel = splitter_->height();
        // Without a recorded script height the pane gets a third: a panel of 600 gives 200 to the
        // script and 400 to the terminal.
        const int script = maximisedFrom_[0] > 0 ? maximisedFrom_[0] : panel / 3;
        drawingMaximised_ = false;
        splitter_->setSizes({script, std::max(0, panel - script), 0});
        port_.showTabPage(maximisedPage_);
        maximisedFrom_ = {};
        maximisedPage_ = -1;
    }
    // In Wanted this outranks both the menu and a script's choice, so the Arrange below hides the
    // tab pane. It lasts until the pane is shown through ShowHide or the overrides are cleared.
    drawingClosed_ = true;
    QList<int> sizes = splitter_->sizes();
    // The tab pane's height goes to the terminal when the script pane has none, or to the script
    // pane when the terminal has none. With both shown, the splitter shares it out.
    if (Height(Pane::Script) == 0) {
        sizes[1] += Height(Pane::Tab);
    } else if (Height(Pane::Terminal) == 0) {
        sizes[0] += Height(Pane::Tab);
    }
    sizes[2] = 0;
    splitter_->setSizes(sizes);
    Arrange(0);
}

// The panes take back the heights they had before WINDOW with 1.
void PanesController::RestoreFromMaximised() {
    // The caller must follow with Arrange to show the other panes again. The recorded page is
    // dropped without being shown, because the drawing window stays open, unlike in
    // CloseDrawingPane.
    drawingMaximised_ = false;
    splitter_->setSizes({maximisedFrom_[0], maximisedFrom_[1], maximisedFrom_[2]});
    maximisedFrom_ = {};
    maximisedPage_ = -1;
}

void PanesController::OpenDrawingPaneAsTheyStand(const std::function<void()>& showPage) {
    const bool tabPaneWasChecked = MenuItem(Pane::Tab).isChecked();
    // Unchecks a pane that has no height now, so that the layouts below do not bring it back
    // beside the drawing.
    for (Pane pane : {Pane::Script, Pane::Terminal})
        MenuItem(pane).setChecked(Height(pane) > 0 && MenuItem(pane).isChecked());
    Arrange(0);
    ShowHide(true, Pane::Tab);
    // Has to precede the last Arrange, which asks drawingPageShown when it chooses the focus.
    showPage();
    Arrange(tabPaneWasChecked ? 0 : int(Pane::Tab));
}

void PanesController::ShowTabPaneForForm() {
    const size_t tab = Index(Pane::Tab);
    // A pane that is already asked for gets no override, so the menu goes on ruling it.
    if ((forced_[tab] && hidden_[tab]) || !MenuItem(Pane::Tab).isChecked()) ShowHide(true, Pane::Tab);
}

void PanesController::GrowTabPane(int32_t height) {
    if (Height(Pane::Tab) >= height) return;
    QList<int> sizes = splitter_->sizes();
    // The terminal alone gives the room, down to 0: growing the tab pane to 250 turns 200, 300,
    // 100 into 200, 150, 250. This must run before sizes[2] is overwritten, since the old value is
    // part of the sum.
    sizes[1] = std::max(0, sizes[1] - (height - sizes[2]));
    sizes[2] = height;
    splitter_->setSizes(sizes);
}
