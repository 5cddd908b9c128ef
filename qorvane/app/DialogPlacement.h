// Where the program's dialogs appear: centred on the window that owns them
// (on the screen when there is none).
#pragma once

class QSize;
class QWidget;

void CentreOn(QWidget* dialog, QWidget* owner);

// A window size that came from outside (a bus client, session.ini) cut to
// the room the screens offer and to at least 1 x 1: a window far larger than
// any screen costs its whole area in memory and time at every repaint.
QSize FitToScreens(const QSize& size);

// Shows a dialog without blocking, above all other windows.
void ShowOnTop(QWidget* dialog);

class QLineEdit;

// The edit shows "*" for every character of a password.
void UseStarForPassword(QLineEdit* edit);
