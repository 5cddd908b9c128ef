// Answers for the program's own dialogs (the message box, the scripting-mode
// dialog) in widget tests that use a DialogAnswerer.
#pragma once

#include "app/TdlgCustomMsg.h"
#include "app/TdlgSwitchRuntimeMode.h"

#include "DialogAnswerer.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>

#include <string>

// Presses a button of the box, keeping the box's text when asked; any other
// dialog is rejected.
inline DialogAnswerer::Answer PressBoxButton(QPushButton* TdlgCustomMsg::*button, std::string* text = nullptr) {
    return [button, text](QDialog* d) {
        auto* box = qobject_cast<TdlgCustomMsg*>(d);
        if (box == nullptr) return d->reject();
        if (text != nullptr) *text = box->lblMsg->text().toStdString();
        (box->*button)->click();
    };
}

// Picks a mode in the scripting-mode dialog and presses OK.
inline DialogAnswerer::Answer ChooseScriptingMode(int mode) {
    return [mode](QDialog* d) {
        auto* dialog = qobject_cast<TdlgSwitchRuntimeMode*>(d);
        if (dialog == nullptr) return d->reject();
        dialog->RadioButtons->button(mode)->setChecked(true);
        dialog->btnOK->click();
    };
}
