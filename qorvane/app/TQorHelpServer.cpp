#include "app/TQorHelpServer.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>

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

}  // namespace

TQorHelpServer::TQorHelpServer(QDBusConnection connection) : connection_(std::move(connection)) {}

TQorHelpServer::~TQorHelpServer() {
    if (!Attached() || !connection_.isConnected()) return;
    // Letting go needs no answer; the help program may end on it.
    connection_.send(QDBusMessage::createMethodCall(qorhelp::bus::kService, objectPath_,
                                                    qorhelp::bus::kServerInterface, "Release"));
}

void TQorHelpServer::Attach() {
    if (Attached()) return;
    if (!connection_.isConnected()) throw QorHelpComError("The session bus is not available");
    const QDBusMessage reply =
        CallAndWait(connection_, qorhelp::bus::kFactoryPath, qorhelp::bus::kFactoryInterface, "CreateObject", {});
    if (reply.type() != QDBusMessage::ReplyMessage) throw QorHelpComError(reply.errorMessage().toStdString());
    const QString path = qdbus_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
    if (path.isEmpty()) throw QorHelpComError("The help program gave no server object");
    objectPath_ = path;
}

void TQorHelpServer::Call(const char* method, const QVariantList& arguments) {
    Attach();
    const QDBusMessage reply = CallAndWait(connection_, objectPath_, qorhelp::bus::kServerInterface, method, arguments);
    if (IsAnswer(reply)) return;
    objectPath_.clear();  // the object is gone with its program: attach again next time
    throw QorHelpComError(reply.errorMessage().toStdString());
}

void TQorHelpServer::NewINIFile(const std::string& path) { Call("NewINIFile", {Arg(path)}); }
void TQorHelpServer::SetExchangeVendor(const std::string& vendor) { Call("SetExchangeVendor", {Arg(vendor)}); }
void TQorHelpServer::SetExchangeSubset(const std::string& subset) { Call("SetExchangeSubset", {Arg(subset)}); }
void TQorHelpServer::Search(const std::string& text) { Call("Search", {Arg(text)}); }
void TQorHelpServer::ShowHelp() { Call("ShowHelp"); }
void TQorHelpServer::ShowPage(const std::string& address) { Call("ShowPage", {Arg(address)}); }
