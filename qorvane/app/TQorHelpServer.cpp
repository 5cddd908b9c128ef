#include "app/TQorHelpServer.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QThread>

#include "Latin1.h"
#include "QorHelpBusNames.h"

namespace {

QDBusMessage CallAndWait(QDBusConnection& connection, const QString& path, const char* interface, const char* method,
                         const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(qorhelp::bus::kService, path, interface, method);
    call.setArguments(arguments);
    // The window keeps painting and handling events while the help
    // program works.
    return connection.call(call, QDBus::BlockWithGui, TQorHelpServer::kCallTimeoutMs);
}

// The help program refused an argument: an answer, not a failure.
bool IsAnswer(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage ||
           (reply.type() == QDBusMessage::ErrorMessage &&
            reply.errorName() == QDBusError::errorString(QDBusError::InvalidArgs));
}

QString Arg(const std::string& text) { return platform::FromLatin1(text); }

// No program serves the help program's name, and the bus knows of none to start.
bool IsServiceUnknown(const QDBusMessage& reply) {
    return reply.errorName() == QDBusError::errorString(QDBusError::ServiceUnknown);
}

// The object called, or the program that served it, is no longer there.
bool IsObjectGone(const QDBusMessage& reply) {
    return IsServiceUnknown(reply) || reply.errorName() == QDBusError::errorString(QDBusError::UnknownObject);
}

// The bus reads its service files again, so that one written just now can
// start its program.
void ReloadServiceFiles(QDBusConnection& connection) {
    const QDBusMessage reload = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                               "org.freedesktop.DBus", "ReloadConfig");
    connection.call(reload, QDBus::Block, 30000);
}

// Waits until the help program started for us has taken its name on the
// bus, or a generous limit has passed (the call that follows then says why).
// The window keeps painting meanwhile, as during the calls.
void WaitForService(QDBusConnection& connection) {
    constexpr int kStartLimitMs = 30000, kPollMs = 50;
    QElapsedTimer clock;
    clock.start();
    while (!connection.interface()->isServiceRegistered(qorhelp::bus::kService).value() &&
           clock.elapsed() < kStartLimitMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(kPollMs);
    }
}

}  // namespace

TQorHelpServer::TQorHelpServer(QDBusConnection connection) : connection_(std::move(connection)) {}

TQorHelpServer::~TQorHelpServer() {
    if (!Attached() || !connection_.isConnected()) return;
    // Letting go needs no answer; the help program may end on it.
    connection_.send(QDBusMessage::createMethodCall(qorhelp::bus::kService, objectPath_,
                                                    qorhelp::bus::kServerInterface, "Release"));
}

QDBusMessage TQorHelpServer::CreateObject() {
    return CallAndWait(connection_, qorhelp::bus::kFactoryPath, qorhelp::bus::kFactoryInterface, "CreateObject", {});
}

void TQorHelpServer::Attach() {
    if (Attached()) return;
    if (!connection_.isConnected()) throw QorHelpComError("The session bus is not available.");
    QDBusMessage reply = CreateObject();
    if (reply.type() != QDBusMessage::ReplyMessage && IsServiceUnknown(reply) && OnServiceMissing) {
        std::string problem;
        if (!OnServiceMissing(problem)) throw QorHelpComError(problem);
        ReloadServiceFiles(connection_);
        reply = CreateObject();
        if (reply.type() != QDBusMessage::ReplyMessage && IsServiceUnknown(reply) && OnServiceNotStarted) {
            if (!OnServiceNotStarted(problem)) throw QorHelpComError(problem);
            WaitForService(connection_);
            reply = CreateObject();
        }
    }
    if (reply.type() != QDBusMessage::ReplyMessage) {
        throw QorHelpComError("The session bus could not start the help program (" +
                              reply.errorMessage().toStdString() + ").");
    }
    const QString path = qdbus_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
    if (path.isEmpty()) throw QorHelpComError("The help program gave no server object.");
    objectPath_ = path;
}

// A call on an object whose program has gone since (its window closed)
// attaches to a new one and is made once more.
void TQorHelpServer::Call(const char* method, const QVariantList& arguments) {
    for (int attempt = 0;; ++attempt) {
        Attach();
        const QDBusMessage reply =
            CallAndWait(connection_, objectPath_, qorhelp::bus::kServerInterface, method, arguments);
        if (IsAnswer(reply)) return;
        objectPath_.clear();  // the object is gone with its program: attach again
        if (attempt == 0 && IsObjectGone(reply)) continue;
        throw QorHelpComError("The help program did not answer (" + reply.errorMessage().toStdString() + ").");
    }
}

void TQorHelpServer::NewINIFile(const std::string& path) { Call("NewINIFile", {Arg(path)}); }
void TQorHelpServer::SetExchangeVendor(const std::string& vendor) { Call("SetExchangeVendor", {Arg(vendor)}); }
void TQorHelpServer::SetExchangeSubset(const std::string& subset) { Call("SetExchangeSubset", {Arg(subset)}); }
void TQorHelpServer::Search(const std::string& text) { Call("Search", {Arg(text)}); }
void TQorHelpServer::ShowHelp() { Call("ShowHelp"); }
void TQorHelpServer::ShowPage(const std::string& address) { Call("ShowPage", {Arg(address)}); }
