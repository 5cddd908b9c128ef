#include "app/AutomationServer.h"

#include "app/AutomationRegistration.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "Latin1.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QMetaObject>

#include <cerrno>

namespace {

constexpr size_t kCellLength = 255;

}  // namespace

AutomationServer::Cell::Cell(const QString& value) : text(platform::ToLatin1(value)) {}

AutomationServer::AutomationServer(MessageController& bus, std::function<int32_t()> sessionNumber,
                                   platform::RecursiveLock* forwardingLock, QObject* parent)
    : QObject(parent),
      bus_(bus),
      sessionNumber_(std::move(sessionNumber)),
      forwardingLock_(forwardingLock),
      connection_(QString()) {}

AutomationServer::~AutomationServer() { Withdraw(); }

bool AutomationServer::Publish(QDBusConnection connection, bool claimName) {
    connection_ = connection;
    published_ = connection_.registerObject(automation::kObjectPath, this,
                                            QDBusConnection::ExportScriptableSlots |
                                                QDBusConnection::ExportScriptableSignals);
    if (published_ && claimName) {
        const auto reply = connection_.interface()->registerService(
            automation::kServiceName, QDBusConnectionInterface::DontQueueService,
            QDBusConnectionInterface::DontAllowReplacement);
        nameHeld_ = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    }
    return published_;
}

void AutomationServer::Withdraw() {
    if (published_) {
        if (nameHeld_) connection_.unregisterService(automation::kServiceName);
        connection_.unregisterObject(automation::kObjectPath);
        published_ = false;
        nameHeld_ = false;
    }
    // A reset the main window will never handle must not keep the
    // automation thread from ending.
    for (; resetsHeld_ > 0; --resetsHeld_) forwardingLock_->Unlock();
}

bool AutomationServer::CallerAccepted() {
    if (!calledFromDBus()) return true;
    const QString caller = message().service();
    if (owner_.isEmpty()) {
        owner_ = caller;
        // One client per process: the next client's call starts a new one.
        if (nameHeld_) {
            connection_.unregisterService(automation::kServiceName);
            nameHeld_ = false;
        }
        WatchOwner();
        return true;
    }
    if (caller == owner_) return true;
    sendErrorReply(QDBusError::AccessDenied, "This qorvane process serves another client");
    return false;
}

void AutomationServer::WatchOwner() {
    auto* watcher =
        new QDBusServiceWatcher(owner_, connection_, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { OwnerLeft(); });
    // A client that sent its call without waiting for the answer may be
    // gone before the watch began.
    if (!connection_.interface()->isServiceRegistered(owner_).value()) OwnerLeft();
}

// Queued: whoever is told may delete this server.
void AutomationServer::OwnerLeft() {
    if (ownerLeft_) return;
    ownerLeft_ = true;
    QMetaObject::invokeMethod(
        this, [this] {
            if (OnOwnerLeft) OnOwnerLeft();
        },
        Qt::QueuedConnection);
}

// The window serves clients on its own thread, which must never wait for
// the pool: a request that finds it empty (or AUTO ended) is refused at
// once, and the client knows it was not carried out.
void AutomationServer::RefuseUnqueued() {
    sendErrorReply(QDBusError::LimitsExceeded, "The request could not be queued: it was not carried out");
}

// A text cut to fit a cell would say something else (a host command cut
// short is another command, a password cut short another password): the
// job fails at once (E2BIG) and nothing is carried out.
bool AutomationServer::TextsFit(int32_t jobId, std::initializer_list<Cell> cells) {
    for (const Cell& cell : cells) {
        if (!cell.isInt && cell.text.size() > kCellLength) {
            FireJobCompleted(jobId, 0, E2BIG);
            return false;
        }
    }
    return true;
}

void AutomationServer::Request(int32_t number, int32_t jobId, std::initializer_list<Cell> cells) {
    if (!TextsFit(jobId, cells)) return;
    ITmessage* request = bus_.TryGetMessage(number);
    if (request == nullptr) {
        RefuseUnqueued();
        return;
    }
    request->server = this;
    request->JobID = jobId;
    int32_t index = 0;
    for (const Cell& cell : cells) {
        if (cell.isInt) {
            msg::SetInt(*request, index++, cell.number);
        } else {
            msg::SetText(*request, index++, cell.text);
        }
    }
    ZELmessage* posted = request;
    if (!bus_.Post(msg::AutoQueue, posted, true)) {
        bus_.ReleaseMessage(posted);
        RefuseUnqueued();
    }
}

// A file name that does not fit a cell would name another file once cut:
// the job fails at once (ENAMETOOLONG) instead.
bool AutomationServer::FileNameFits(int32_t jobId, const QString& fileName) {
    if (platform::ToLatin1(fileName).size() <= kCellLength) return true;
    FireJobCompleted(jobId, 0, ENAMETOOLONG);
    return false;
}

void AutomationServer::QSRun(int JobID, const QString& FileName) {
    if (CallerAccepted() && FileNameFits(JobID, FileName)) Request(msg::Main::AutoRun, JobID, {FileName});
}

void AutomationServer::QSMode(int JobID, const QString& ModeName) {
    if (CallerAccepted()) Request(msg::Main::AutoSetMode, JobID, {ModeName});
}

void AutomationServer::QSClose(int JobID) {
    if (CallerAccepted()) Request(msg::Main::AutoCloseLog, JobID, {});
}

void AutomationServer::QSConnect(int JobID, const QString& Destination, const QString& Via, const QString& UserName,
                                 const QString& Password, const QString& NewPassword) {
    if (CallerAccepted()) Request(msg::Main::AutoConnect, JobID, {Destination, Via, UserName, Password, NewPassword});
}

void AutomationServer::QSDisconnect(int JobID, const QString& Destination) {
    if (CallerAccepted()) Request(msg::Main::AutoDisconnect, JobID, {Destination});
}

void AutomationServer::QSHostCmd(int JobID, const QString& Command) {
    if (CallerAccepted()) Request(msg::Main::AutoHostCommand, JobID, {Command});
}

void AutomationServer::QSHostCmdTimeout(int JobID, int TotalTimeout, int InactivityTimeout) {
    if (CallerAccepted()) Request(msg::Main::AutoHostCommandTimeout, JobID, {TotalTimeout, InactivityTimeout});
}

void AutomationServer::QSLog(int JobID, const QString& FileName) {
    if (CallerAccepted() && FileNameFits(JobID, FileName)) Request(msg::Main::AutoOpenLog, JobID, {FileName});
}

void AutomationServer::QSLogoff(int JobID) {
    if (CallerAccepted()) Request(msg::Main::AutoLogoff, JobID, {});
}

void AutomationServer::QSLogon(int JobID, const QString& UserName, const QString& Password,
                               const QString& NewPassword) {
    if (CallerAccepted()) Request(msg::Main::AutoLogon, JobID, {UserName, Password, NewPassword});
}

// Straight to MAIN, so a reset is carried out even while a job holds the
// queue back. The automation thread's section stays held until the main
// window has emptied AUTO.
void AutomationServer::QSReset(int JobID) {
    if (!CallerAccepted()) return;
    if (forwardingLock_ != nullptr) {
        forwardingLock_->Lock();
        ++resetsHeld_;
    }
    ITmessage* reset = bus_.TryGetMessage(msg::Main::AutoReset);
    ZELmessage* posted = reset;
    if (reset != nullptr) {
        reset->server = this;
        reset->JobID = JobID;
        if (bus_.Post(msg::MainQueue, posted, true)) return;
    }
    bus_.ReleaseMessage(posted);
    ResetHandled();
    RefuseUnqueued();
}

void AutomationServer::ResetHandled() {
    if (resetsHeld_ == 0) return;
    --resetsHeld_;
    forwardingLock_->Unlock();
}

void AutomationServer::QSResize(int JobID, int WindowState, int Top, int Left, int Height, int Width) {
    if (CallerAccepted()) Request(msg::Main::AutoTerminalSize, JobID, {WindowState, Top, Left, Height, Width});
}

void AutomationServer::QSBreak(int JobID) {
    if (CallerAccepted()) Request(msg::Main::AutoBreak, JobID, {});
}

int AutomationServer::QSGetSessionID() {
    if (!CallerAccepted()) return 0;
    return sessionNumber_ ? sessionNumber_() : 0;
}

void AutomationServer::QSChangeSession(int JobID, int SessionID) {
    if (CallerAccepted()) Request(msg::Main::AutoChangeSession, JobID, {SessionID});
}

void AutomationServer::FireJobCompleted(int32_t jobId, int32_t result, int32_t errorNumber) {
    SendEvent("QSJobCompleted", {jobId, result, errorNumber});
}

// A bus text cannot hold a NUL byte; the terminal shows none, so the
// client gets the same text without them.
void AutomationServer::FireData(const std::string& bytes) {
    std::string text = bytes;
    std::erase(text, '\0');
    if (text.empty()) return;
    SendEvent("QSData", {platform::FromLatin1(text)});
}

void AutomationServer::SendEvent(const char* name, const QList<QVariant>& arguments) {
    if (!published_ || owner_.isEmpty()) return;
    QDBusMessage event =
        QDBusMessage::createTargetedSignal(owner_, automation::kObjectPath, automation::kInterface, name);
    event.setArguments(arguments);
    connection_.send(event);
}
