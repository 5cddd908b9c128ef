// The automation server's side of the main window: the server object on the
// session bus, wired to the window's job completions and terminal output,
// and the automation requests the window carries out itself: reset, window
// size and state, and the change of session.
#include "app/TForm1.h"

#include "app/AutomationServer.h"
#include "app/DialogPlacement.h"
#include "app/ShellWorkers.h"
#include "AppFolders.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "session/Qor_Session.h"

#include <QDBusConnection>
#include <QTimer>

bool TForm1::StartAutomation(const QDBusConnection& connection, bool claimName,
                             platform::RecursiveLock* forwardingLock) {
    platform::RecursiveLock* forwarding = forwardingLock;
    if (forwarding == nullptr && shell_->autoThread) forwarding = &shell_->autoThread->Section();
    auto* server = new AutomationServer(*bus_, [this] { return SessionNumber(); }, forwarding, this);
    if (!server->Publish(connection, claimName)) {
        LogLine("The automation server could not be registered on the session bus");
        delete server;
        return false;
    }
    automation_ = server;
    OnJobCompleted = [server](void* requester, int32_t job, int32_t result, int32_t error) {
        if (requester == server) server->FireJobCompleted(job, result, error);
    };
    OnTerminalData = [server](const std::string& bytes) { server->FireData(bytes); };
    // A program the bus started for a client lives as long as that client.
    if (commandLine_.startedByCom) server->OnOwnerLeft = [this] { OwnerLeftBus(); };
    return true;
}

// Ends the program as the operator's close does, once the handler that
// told of the client's leaving has returned.
void TForm1::OwnerLeftBus() {
    LogLine("The automation client has left the session bus: the program ends");
    QTimer::singleShot(0, this, [this] { close(); });
}

void TForm1::EndAutomation() {
    if (automation_ == nullptr) return;
    OnJobCompleted = nullptr;
    OnTerminalData = nullptr;
    delete automation_;  // withdraws it from the bus and lets a held reset go
    automation_ = nullptr;
}

int32_t TForm1::SessionNumber() const { return session_ ? session_->GetNumber() : 0; }

// Takes the request's job as the pending one and completes it at once.
void TForm1::CompleteAutoRequest(ZELmessage& message, int32_t result, int32_t error) {
    auto& request = static_cast<ITmessage&>(message);
    autoJobId = request.JobID;
    autoServer = request.server;
    CompleteAutoJob(result, error);
}


// MAIN 310: the pending job and every request still waiting in AUTO fail,
// the communications program is reset, then the reset itself succeeds.
void TForm1::AutoReset(ZELmessage& message) {
    using namespace msg;
    auto& reset = static_cast<ITmessage&>(message);
    if (autoRequest_.Waiting()) {
        if (autoRequest_.Completion() == Main::CommandLineRunEnded) StopUserScript();
        CompleteAutoJob(0, 0);
    }
    bus_->Queue(CommQueue)->PostNew(Comm::Reset, true);
    MessageQueue* waiting = bus_->Queue(AutoQueue);
    for (ZELmessage* dropped = nullptr; waiting->Pop(dropped) && dropped != nullptr; dropped = nullptr) {
        auto& request = static_cast<ITmessage&>(*dropped);
        if (OnJobCompleted) OnJobCompleted(request.server, request.JobID, 0, 0);
        bus_->ReleaseMessage(dropped);
    }
    if (OnJobCompleted) OnJobCompleted(reset.server, reset.JobID, -1, 0);
    if (automation_ != nullptr) automation_->ResetHandled();
}

// MAIN 311: a0 window state (0 minimised, 1 normal, 2 maximised), a1 top,
// a2 left, a3 height, a4 width. In the normal state only the values given
// (a position of 0 or more, a size of 1 or more) change the window.
void TForm1::AutoResize(ZELmessage& message) {
    using msg::GetInt;
    const int32_t state = GetInt(message, 0);
    const int32_t top = GetInt(message, 1), left = GetInt(message, 2);
    const int32_t height = GetInt(message, 3), width = GetInt(message, 4);
    switch (state) {
    case 0: showMinimized(); break;
    case 1:
        setWindowState(Qt::WindowNoState);
        showNormal();
        move(left >= 0 ? left : x(), top >= 0 ? top : y());
        resize(FitToScreens(QSize(width >= 1 ? width : this->width(), height > 0 ? height : this->height())));
        break;
    case 2: showMaximized(); break;
    default: break;
    }
    CompleteAutoRequest(message, state >= 0 && state <= 2 ? -1 : 0, 0);
}

// MAIN 313: a0 the session number. The new session is taken before the old
// one is let go, so a session that cannot be had leaves the program in the
// one it has; the job then fails with the session error's code. No box is
// shown: the client, not an operator, asked.
void TForm1::AutoChangeSession(ZELmessage& message) {
    const int32_t number = msg::GetInt(message, 0);
    if (session_ && number == session_->GetNumber()) {
        CompleteAutoRequest(message, -1, 0);
        return;
    }
    std::unique_ptr<session::Qor_Session> next;
    try {
        next = std::make_unique<session::Qor_Session>(
            session::SessionRootFor(settings_), platform::AppFolders::Path(platform::AppFolder::UserRoamingDirectory),
            number, false, commandLine_);
    } catch (const session::SessionError& error) {
        ShowMainMessage("Session change failed: " + error.GetText());
        CompleteAutoRequest(message, 0, error.GetCode());
        return;
    }
    SaveCommandHistory();  // the history belongs to the session left
    session_ = std::move(next);
    PublishSession();
    SetBaseCaption(session_->GetCaption());
    ReadSessionSettings();
    CompleteAutoRequest(message, -1, 0);
}
