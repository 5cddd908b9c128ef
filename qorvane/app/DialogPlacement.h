// Where the program's dialogs appear: centred on the window that owns them
// (on the screen when there is none).
#pragma once

class QWidget;

void CentreOn(QWidget* dialog, QWidget* owner);

// Shows a dialog without blocking, above all other windows.
void ShowOnTop(QWidget* dialog);

class QLineEdit;

// The edit shows "*" for every character of a password.
void UseStarForPassword(QLineEdit* edit);
