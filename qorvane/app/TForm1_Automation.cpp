// The automation requests the window carries out itself: reset (the
// automation controller's), window size and state, and the change of
// session.
#include "app/TForm1.h"

#include "app/DialogPlacement.h"

#include "AppFolders.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "session/Qor_Session.h"


int32_t TForm1::SessionNumber() const { return session_ ? session_->GetNumber() : 0; }

// MAIN 310.
void TForm1::AutoReset(ZELmessage& message) { automation_.AutoReset(message); }

// MAIN 311: a0 window state (0 minimised, 1 normal, 2 maximised), a1 top,
// a2 left, a3 height, a4 width. In the normal state only the values given
// (a position of 0 or more, a size of 1 or more) change the window, which
// stays on the screens.
void TForm1::AutoResize(ZELmessage& message) {
    using msg::GetInt;
    const int32_t state = GetInt(message, 0);
    const int32_t top = GetInt(message, 1), left = GetInt(message, 2);
    const int32_t height = GetInt(message, 3), width = GetInt(message, 4);
    switch (state) {
    case 0: showMinimized(); break;
    case 1: {
        setWindowState(Qt::WindowNoState);
        showNormal();
        const QSize size =
            FitToScreens(QSize(width >= 1 ? width : this->width(), height > 0 ? height : this->height()));
        resize(size);
        // The window may still grow to its layout's minimum once shown: the
        // position is fitted for the size it will have, frame included.
        const QSize kept = size.expandedTo(minimumSizeHint()) + (frameGeometry().size() - this->size());
        move(FitPositionToScreens(QPoint(left >= 0 ? left : x(), top >= 0 ? top : y()), kept));
        break;
    }
    case 2: showMaximized(); break;
    default: break;
    }
    automation_.CompleteRequest(message, state >= 0 && state <= 2 ? -1 : 0, 0);
}

// MAIN 313: a0 the session number. The new session is taken before the old
// one is let go, so a session that cannot be had leaves the program in the
// one it has; the job then fails with the session error's code. No box is
// shown: the client, not an operator, asked.
void TForm1::AutoChangeSession(ZELmessage& message) {
    const int32_t number = msg::GetInt(message, 0);
    if (session_ && number == session_->GetNumber()) {
        automation_.CompleteRequest(message, -1, 0);
        return;
    }
    std::unique_ptr<session::Qor_Session> next;
    try {
        next = std::make_unique<session::Qor_Session>(
            session::SessionRootFor(settings_), platform::AppFolders::Path(platform::AppFolder::UserRoamingDirectory),
            number, false, commandLine_);
    } catch (const session::SessionError& error) {
        ShowMainMessage("Session change failed: " + error.GetText());
        automation_.CompleteRequest(message, 0, error.GetCode());
        return;
    }
    SaveCommandHistory();  // the history belongs to the session left
    session_ = std::move(next);
    PublishSession();
    SetBaseCaption(session_->GetCaption());
    ReadSessionSettings();
    automation_.CompleteRequest(message, -1, 0);
}
