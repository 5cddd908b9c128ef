#include "app/PaneLayout.h"

#include <algorithm>

namespace {

// Panes are kept at least this high while shown.
constexpr int32_t kMinimum = 25;

class Arrangement {
public:
    Arrangement(PaneLayoutState& state, int change)
        : state_(state), P(state.panel), S(state.now.script), T(state.now.terminal), B(state.now.tab), change_(change) {}

    // A pane's remembered height is the last one it had while shown.
    void KeepScript() {
        if (S != 0) state_.savedScriptHeight = S;
    }
    void KeepTab() {
        if (B != 0) state_.savedTabHeight = B;
    }
    // The remembered height, or half the panel when there is none.
    int32_t Restored(int32_t saved) const { return saved != 0 ? saved : P / 2; }
    // The script pane's remembered height; the first time, half the panel
    // as far as the terminal below it keeps its whole screen.
    int32_t ScriptRestored() const {
        if (state_.savedScriptHeight != 0) return state_.savedScriptHeight;
        const int32_t room = P - state_.terminalNeed - state_.splitter;
        return state_.terminalNeed > 0 && room >= kMinimum ? std::min(P / 2, room) : P / 2;
    }

    PaneLayout ScriptOnly() {
        KeepTab();
        return Done(P, 0, 0, PaneFocus::Editor);
    }

    PaneLayout ScriptAndTerminal() {
        KeepTab();
        if (change_ == 1 || change_ == 2)
            S = ScriptRestored();
        else if (P < S + kMinimum + state_.splitter)
            S = P - kMinimum - state_.splitter;
        return Done(S, P - S, 0, PaneFocus::Editor);
    }

    PaneLayout TabOnly() {
        KeepScript();
        return Done(0, 0, P, PaneFocus::TabPane);
    }

    PaneLayout ScriptAndTab() {
        switch (change_) {
        case 1:
            S = Restored(state_.savedScriptHeight);
            B = P - S - state_.splitter;
            break;
        case 2: S = P - B - state_.splitter; break;
        case 3:
            B = Restored(state_.savedTabHeight);
            S = P - B - state_.splitter;
            break;
        default:
            if (P < S + kMinimum + state_.splitter) S = P - kMinimum - state_.splitter;
            B = P - S - state_.splitter;
            break;
        }
        return Done(S, 0, B, PaneFocus::Editor);
    }

    PaneLayout TerminalAndTab(bool drawingWindowActive) {
        KeepScript();
        if (change_ == 2 || change_ == 3 || B < kMinimum)
            B = Restored(state_.savedTabHeight);
        else if (P < B + kMinimum)
            B = P - kMinimum - state_.splitter;
        return Done(0, P - B, B, drawingWindowActive ? PaneFocus::TabPane : PaneFocus::Terminal);
    }

    PaneLayout AllThree() {
        switch (change_) {
        case 1: ScriptReturns(); break;
        case 2: TerminalReturns(); break;
        case 3: TabReturns(); break;
        default: ShareInProportion(); break;
        }
        return Done(S, P - S - B, B, PaneFocus::Editor);
    }

    PaneLayout TerminalOnly() {
        KeepTab();
        KeepScript();
        return Done(0, P, 0, PaneFocus::Terminal);
    }

private:
    // The script pane comes back above the other two, which give up room.
    void ScriptReturns() {
        if (FirstScriptKeepsTheWholeTerminal()) return;
        S = Restored(state_.savedScriptHeight);
        if (S < kMinimum) S = P / 4;
        if (P < S + T + B + state_.splitter) {
            const int32_t d = T - S;
            if (d > kMinimum - 1)
                T = d;
            else
                B = B + d - kMinimum;
        } else if (T < kMinimum) {
            KeepTab();
            B = B + T - kMinimum;
        }
    }

    // The script pane's first showing above the terminal and the tab pane:
    // the terminal keeps its whole screen, giving what it has beyond it, and
    // the tab pane gives up to half its height; the editor takes that, at
    // most half the panel. False, and nothing changed, when the terminal's
    // need is not known or that leaves the editor too little.
    bool FirstScriptKeepsTheWholeTerminal() {
        if (state_.savedScriptHeight != 0 || state_.terminalNeed <= 0) return false;
        const int32_t tabKept = std::max(kMinimum, B - B / 2);
        const int32_t room = P - tabKept - state_.terminalNeed - 2 * state_.splitter;
        if (room < kMinimum) return false;
        S = std::min(P / 2, room);
        B = std::min(B, P - S - state_.terminalNeed - 2 * state_.splitter);
        return true;
    }

    // The terminal comes back between the two: the script pane gives room.
    void TerminalReturns() {
        if (state_.savedScriptHeight > 0 && state_.savedScriptHeight < S) {
            S = state_.savedScriptHeight;
        } else if (S < kMinimum + 1) {
            B = B - P / 4;
        } else {
            int32_t d = S - P / 4;
            if (d < kMinimum) {
                B = B + d - kMinimum;
                d = kMinimum;
            }
            S = d;
        }
    }

    // The tab pane comes back at the bottom.
    void TabReturns() {
        B = B < kMinimum && state_.savedTabHeight != 0 ? state_.savedTabHeight : P / 4;
        if (P < S + T + B + state_.splitter) {
            const int32_t d = T - B;
            if (d > kMinimum - 1) {
                T = d;
            } else {
                state_.savedScriptHeight = S;
                S = S + d - kMinimum;
            }
        } else if (T < kMinimum) {
            state_.savedScriptHeight = S;
            S = S - B;
        }
    }

    void ShareInProportion() {
        const float total = float(S + T + B + 2 * state_.splitter);
        const float scriptShare = float(S) / total, tabShare = float(B) / total;
        S = int32_t(float(P) * scriptShare);
        B = int32_t(float(P) * tabShare);
        // A panel with no height yet (the window not shown) gives the
        // editor none: its remembered height stays.
        KeepScript();
    }

    // No pane below 0, none beyond the panel.
    PaneLayout Done(int32_t script, int32_t terminal, int32_t tab, PaneFocus focus) const {
        PaneLayout layout;
        layout.focus = focus;
        layout.heights.script = std::clamp(script, 0, std::max(P, 0));
        layout.heights.tab = std::clamp(tab, 0, std::max(P - layout.heights.script, 0));
        layout.heights.terminal = terminal == 0 ? 0 : std::max(P - layout.heights.script - layout.heights.tab, 0);
        return layout;
    }

    PaneLayoutState& state_;
    const int32_t P;
    int32_t S, T, B;
    const int change_;
};

}  // namespace

namespace {

PaneLayout Heights(Arrangement& arrangement, const PaneRequest& request, bool drawingWindowActive) {
    switch (int(request.script) + 2 * int(request.terminal) + 4 * int(request.tab)) {
    case 1: return arrangement.ScriptOnly();
    case 3: return arrangement.ScriptAndTerminal();
    case 4: return arrangement.TabOnly();
    case 5: return arrangement.ScriptAndTab();
    case 6: return arrangement.TerminalAndTab(drawingWindowActive);
    case 7: return arrangement.AllThree();
    default: return arrangement.TerminalOnly();
    }
}

}  // namespace

PaneLayout ArrangePaneHeights(PaneLayoutState& state, const PaneRequest& request, bool drawingWindowActive) {
    Arrangement arrangement(state, request.change);
    PaneLayout layout = Heights(arrangement, request, drawingWindowActive);
    layout.scriptShown = request.script;
    layout.tabShown = request.tab;
    layout.terminalShown = request.terminal || (!request.script && !request.tab);
    return layout;
}
