// The main window's three stacked panes (script editor, terminal, tab pane)
// in their splitter, each with the strip at its left that shows the pane
// with the focus, and the Window menu. Which panes show follows the menu,
// and over it what scripts ask (HIDE, UNHIDE and the like, the drawing
// window) until they end; the heights follow the rules of PaneLayout, which
// remember the script and tab panes' heights while they are hidden.
#pragma once

#include "app/PaneLayout.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class ActionRegistry;
class QAction;
class QMenuBar;
class QSplitter;
class QWidget;
namespace session {
struct SessionSettings;
}

// The panes, numbered as scripts and the layout rules number them.
enum class Pane { Script = 1, Terminal = 2, Tab = 3 };

class PanesController : public QObject {
public:
    // What the controller asks of the window it serves.
    struct WindowPort {
        // Whether the tab pane shows the drawing window's page.
        std::function<bool()> drawingPageShown;
        // After a layout: the pane that takes the focus.
        std::function<void(PaneFocus focus)> arranged;
        // The command history's row, which a layout must not move.
        std::function<int()> historyRow;
        std::function<void(int row)> setHistoryRow;
        // The tab pane's page by its index.
        std::function<int()> currentTabPage;
        std::function<void(int page)> showTabPage;
        // The terminal's colours: black on white, or white on black.
        std::function<void(bool blackOnWhite)> showTerminalColours;
        // The terminal pane's height for a whole 80 x 24 screen; 0 unknown.
        std::function<int()> terminalNeed;
    };

    // The splitter and its three empty panes, children of `window`; the
    // window puts the editor, the terminal and the tab pane in them.
    PanesController(QWidget* window, ActionRegistry& actions, WindowPort port);

    QSplitter* Splitter() const { return splitter_; }
    QWidget* PaneWidget(Pane pane) const;
    // The strip that shows the pane with the focus.
    QWidget* Marker(Pane pane) const;
    // Whether the widget is the pane or lies in it.
    bool Holds(Pane pane, const QWidget* widget) const;
    // Blue for the pane with the focus, the button face for the others;
    // none marks none.
    void MarkActive(std::optional<Pane> active);

    // The Window menu on the bar.
    void BuildMenu(QMenuBar* bar);
    // The session's window settings: the menu's checks and the heights.
    void ApplySettings(const session::SessionSettings& settings);
    // A pane's height is written only while its menu item is checked.
    void StoreSettings(session::SessionSettings& settings) const;

    // The layout after a change: 0 a refresh, else the pane that changed.
    void Arrange(int change);
    // A script's HIDE/UNHIDE of a pane: its choice holds over the Window
    // menu until the script ends; the layout changes only when the pane is
    // to change.
    void ShowHide(bool show, Pane pane);
    // A splitter dragged until a wanted pane is nearly gone leaves it its
    // least height; the height is remembered for when the pane comes back.
    void UpperSplitterMoved();
    void LowerSplitterMoved();
    // The script has ended: the menu rules the panes again.
    void ClearOverrides();
    // The height the pane has on screen, 0 when hidden.
    int32_t Height(Pane pane) const;
    // Whether a script's choice rules the pane over the Window menu.
    bool Overridden(Pane pane) const;
    // The heights the script and tab panes come back with.
    int32_t SavedScriptHeight() const { return savedScriptHeight_; }
    int32_t SavedTabHeight() const { return savedTabHeight_; }

    // The drawing window's needs of the panes.
    // WINDOW: -1 or 0 the panes as they were, 1 the tab pane over the whole height.
    void OpenDrawingPane(int32_t layout);
    // WINDEND: the page before WINDOW with 1 comes back and the tab pane closes.
    void CloseDrawingPane();
    // A Kavane drawing opens the tab pane on the panes as they stand;
    // `showPage` brings the drawing page forward once the pane shows.
    void OpenDrawingPaneAsTheyStand(const std::function<void()>& showPage);
    // The pane shows with its Window menu item checked.
    void ShowChecked(Pane pane);
    // A form in the drawing window: the tab pane shows unless it does.
    void ShowTabPaneForForm();
    // A drawn box is to be seen whole: the tab pane grows to that height.
    void GrowTabPane(int32_t height);

private:
    bool Wanted(Pane pane) const;
    QAction& MenuItem(Pane pane) const;
    void RestoreFromMaximised();

    QWidget* window_;
    ActionRegistry& actions_;
    WindowPort port_;
    QSplitter* splitter_;
    std::array<QWidget*, 3> panes_{};
    std::array<QWidget*, 3> markers_{};
    // The last heights the script and tab panes had while shown; 0 none.
    int32_t savedScriptHeight_ = 0, savedTabHeight_ = 0;
    // What scripts asked of the panes, over the Window menu, until they end.
    std::array<bool, 3> forced_{}, hidden_{};
    bool drawingMaximised_ = false, drawingClosed_ = false;
    // The panes' heights and the page before WINDOW with 1.
    std::array<int32_t, 3> maximisedFrom_{};
    int maximisedPage_ = -1;
};
