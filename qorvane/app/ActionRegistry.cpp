/*
 * Builds menus and tool bars from item descriptions and keeps a map from each action's object name
 * to the action. The building methods create the Qt action through its menu or bar, name it, then
 * pass it to Register, which fills the map that Find, Get and Menu read. The map holds plain
 * pointers and owns nothing, so a registered action must outlive its lookups.
 */
#include "app/ActionRegistry.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <stdexcept>

namespace {

void Describe(QAction& action, const ActionSpec& item) {
    // Register takes the map key from this name, so this must run first.
    action.setObjectName(QString::fromLatin1(item.id));
    action.setShortcut(item.shortcut);
    // Without a text of its own, the action keeps the tool tip Qt derives from its caption.
    if (item.toolTip != nullptr) action.setToolTip(QString::fromLatin1(item.toolTip));
    action.setCheckable(item.checkable);
}

}  // namespace

ActionRegistry::ActionRegistry(QObject* window) : QObject(window) { setObjectName("WindowActions"); }

QMenu* ActionRegistry::AddMenu(QMenuBar* bar, const char* id, const char* caption) {
    QMenu* menu = bar->addMenu(QString::fromLatin1(caption));
    menu->setObjectName(QString::fromLatin1(id));
    // Lookups go through the menu's action, so naming the menu alone would make Register throw.
    menu->menuAction()->setObjectName(QString::fromLatin1(id));
    Register(menu->menuAction());
    return menu;
}

QMenu* ActionRegistry::AddMenu(QMenu* parent, const char* id, const char* caption) {
    QMenu* menu = parent->addMenu(QString::fromLatin1(caption));
    menu->setObjectName(QString::fromLatin1(id));
    menu->menuAction()->setObjectName(QString::fromLatin1(id));
    Register(menu->menuAction());
    return menu;
}

void ActionRegistry::AddItems(QMenu* menu, std::initializer_list<ActionSpec> items) {
    for (const ActionSpec& item : items) {
        if (item.id == nullptr) {
            menu->addSeparator();
        } else {
            AddItem(menu, item);
        }
    }
}

QAction* ActionRegistry::AddItem(QMenu* menu, const ActionSpec& item) {
    QAction* action = menu->addAction(QString::fromLatin1(item.caption));
    Describe(*action, item);
    Register(action);
    return action;
}

QAction* ActionRegistry::AddToolButton(QToolBar* bar, const ActionSpec& item) {
    QAction* action = bar->addAction(QString::fromLatin1(item.caption));
    Describe(*action, item);
    Register(action);
    return action;
}

// An id names one action: a second one under it is a fault of the window's
// tables, caught by the tests that build the window.
void ActionRegistry::Register(QAction* action) {
    const std::string id = action->objectName().toStdString();
    if (id.empty()) throw std::logic_error("a window action without an id");
    // emplace keeps the first action under a repeated id. The second is already in its menu or bar
    // when this throws.
    if (!actions_.emplace(id, action).second) throw std::logic_error("two window actions with the id " + id);
}

QAction* ActionRegistry::Find(const std::string& id) const {
    const auto found = actions_.find(id);
    return found != actions_.end() ? found->second : nullptr;
}

QAction& ActionRegistry::Get(const std::string& id) const {
    QAction* action = Find(id);
    if (action == nullptr) throw std::out_of_range("no window action " + id);
    return *action;
}

QMenu& ActionRegistry::Menu(const std::string& id) const {
    // An unknown id throws inside Get; the id of a plain item gets past it but has no menu, and
    // throws below.
    QMenu* menu = Get(id).menu();
    if (menu == nullptr) throw std::out_of_range("no window menu " + id);
    return *menu;
}
