// The heights of the main window's three stacked panes (script editor,
// terminal, tab pane) after a pane is shown, hidden or the layout is
// refreshed. Pure arithmetic: the window measures, this decides, the window
// applies. A pane of height 0 is not shown; the terminal takes what the
// other two leave.
#pragma once

#include <cstdint>

struct PaneHeights {
    int32_t script = 0;
    int32_t terminal = 0;
    int32_t tab = 0;
};

// Which pane takes the focus after the layout.
enum class PaneFocus { Editor, Terminal, TabPane };

struct PaneLayoutState {
    int32_t panel = 0;  // the height the three panes share
    PaneHeights now;    // as they are shown now (0 for a hidden pane)
    // The last heights the script and tab panes had while shown; 0 none.
    int32_t savedScriptHeight = 0;
    int32_t savedTabHeight = 0;
    // The height the terminal pane needs for a whole 80 x 24 screen; 0 when
    // it is not known.
    int32_t terminalNeed = 0;
    // The height of the splitter handle between two shown panes.
    int32_t splitter = 2;
};

// Which panes are wanted, and the pane that changed: 0 none (a refresh),
// 1 the script pane, 2 the terminal pane, 3 the tab pane.
struct PaneRequest {
    bool script = false;
    bool terminal = false;
    bool tab = false;
    int change = 0;
};

struct PaneLayout {
    // Which panes show: the wanted ones, and the terminal when no other is.
    bool scriptShown = false, terminalShown = false, tabShown = false;
    PaneHeights heights;
    PaneFocus focus = PaneFocus::Terminal;
};

// Lays the panes out; updates the saved heights in `state`.
// `drawingWindowActive` sends the focus to the tab pane when only the
// terminal and the tab pane show.
PaneLayout ArrangePaneHeights(PaneLayoutState& state, const PaneRequest& request, bool drawingWindowActive);
