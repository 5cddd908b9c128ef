// Answers for the program's own message box (TdlgCustomMsg) in widget tests
// that use a DialogAnswerer.
#pragma once

#include "app/TdlgCustomMsg.h"

#include "DialogAnswerer.h"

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
