// Where the program's dialogs appear: centred on the window that owns them
// (on the screen when there is none).
#pragma once

class QPoint;
class QSize;
class QWidget;

void CentreOn(QWidget* dialog, QWidget* owner);

// A window size that came from outside (a bus client, session.ini) cut to
// the room the screens offer and to at least 1 x 1: a window far larger than
// any screen costs its whole area in memory and time at every repaint.
QSize FitToScreens(const QSize& size);

// A window position that came from outside moved as little as needed to keep
// a window of `size` on the screens (its top left corner on them when it is
// larger): a window at x = 32767 is on no screen and cannot be reached.
QPoint FitPositionToScreens(const QPoint& position, const QSize& size);

// Shows a dialog without blocking, above all other windows.
void ShowOnTop(QWidget* dialog);

// When `dialog` closes, `owner` takes the keyboard back. A window manager
// would give it back; without one the keyboard goes nowhere, and the
// owner's keys (Alt+L, the terminal's) do nothing until it is clicked.
void ReturnKeyboardOnClose(QWidget* dialog, QWidget* owner);

class QLineEdit;

// The edit shows "*" for every character of a password.
void UseStarForPassword(QLineEdit* edit);
