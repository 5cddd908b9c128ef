// The main window's menu items and tool buttons, each under its id (the
// action's object name, which the settings and the tests find it by). Menus
// are built from tables of item descriptions; code and tests find an action
// here by its id instead of keeping a pointer of their own.
#pragma once

#include <QKeySequence>
#include <QObject>

#include <initializer_list>
#include <map>
#include <string>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;

// One item of a menu table. An entry without an id is a separator.
struct ActionSpec {
    const char* id = nullptr;
    const char* caption = "";
    QKeySequence shortcut = {};
    const char* toolTip = nullptr;
    bool checkable = false;
};

class ActionRegistry : public QObject {
    Q_OBJECT
public:
    // Made as a child of the window.
    explicit ActionRegistry(QObject* window);

    // A menu of the bar or a sub-menu, registered under its id.
    QMenu* AddMenu(QMenuBar* bar, const char* id, const char* caption);
    QMenu* AddMenu(QMenu* parent, const char* id, const char* caption);
    // The items of the table, in order, appended to the menu.
    void AddItems(QMenu* menu, std::initializer_list<ActionSpec> items);
    QAction* AddItem(QMenu* menu, const ActionSpec& item);
    QAction* AddToolButton(QToolBar* bar, const ActionSpec& item);
    // An action made elsewhere, under its object name.
    void Register(QAction* action);

    // The action of the id, null when there is none.
    QAction* Find(const std::string& id) const;
    // The action of an id the window is known to have; throws
    // std::out_of_range for an id it has not.
    QAction& Get(const std::string& id) const;
    // The menu registered under the id; throws as Get does.
    QMenu& Menu(const std::string& id) const;

private:
    std::map<std::string, QAction*> actions_;
};
