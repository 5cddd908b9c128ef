// Menu items and tool buttons of the main window, made with the object names
// the tests and the settings find them by.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QToolBar>

inline QAction* AddMenuItem(QMenu* menu, const char* name, const char* caption) {
    QAction* action = menu->addAction(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

inline QAction* AddToolButton(QToolBar* bar, const char* name, const char* caption, const char* hint) {
    QAction* action = bar->addAction(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(QString::fromLatin1(hint));
    return action;
}
