// Menu items and tool buttons of the main window, registered with the
// window's actions (ActionRegistry) under the object names the tests and the
// settings find them by.
#pragma once

#include "app/ActionRegistry.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QToolBar>

inline QAction* AddMenuItem(QMenu* menu, const char* name, const char* caption) {
    return ActionRegistry::Of(menu)->AddItem(menu, {name, caption});
}

inline QAction* AddToolButton(QToolBar* bar, const char* name, const char* caption, const char* hint) {
    return ActionRegistry::Of(bar)->AddToolButton(bar, {name, caption, {}, hint});
}
