// The close button of the main window while a modal box is open. Qt drops a
// window manager's request to close a window that a modal dialog blocks, so
// with a script's question open ("Continue script execution?") the button
// would do nothing. Under X11 the request is taken from the event stream and
// handed on as a close of the window, which dismisses the open boxes (the
// question is answered as No) and ends the program in order, as SIGTERM
// does. Other platforms keep Qt's own behaviour.
#pragma once

class QWidget;

// Installs the filter for the window, which outlives it.
void ForwardBlockedCloseRequests(QWidget& window);
