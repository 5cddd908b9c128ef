/*
 * Puts the help window on the bus: a factory makes numbered server objects, and their methods act
 * on the form and its panel. Each method of a server object hands a lambda to Serve, which turns
 * away callers other than the owner, runs the lambda and builds the reply from its result. Start
 * has to succeed before clients can reach CreateObject. An object ends by Release or when its
 * owner leaves the bus; both ways meet in Drop, which keeps the object map and the watched clients
 * in step.
 */
#include "QorHelpServer.h"

#include <QDBusMessage>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>

#include "HelpPageAddress.h"
#include "Latin1.h"
#include "MessageService.h"
#include "QorHelpBusNames.h"
#include "QorHelpForm.h"
#include "TWebUModuleHelp.h"

namespace qorhelp {

using platform::FromLatin1;
using platform::ToLatin1;

TQorHelpServerImpl::TQorHelpServerImpl(TForm1& form, QString owner, QObject* parent)
    : QObject(parent), form_(form), owner_(std::move(owner)) {}

// A call from inside the program runs the method without an owner check and drops its result. A
// bus call gets one reply, chosen from the result. The answer function runs after the method, so
// it can return values the method has just set.
void TQorHelpServerImpl::Serve(const std::function<Result()>& method, const std::function<QVariantList()>& answer) {
    if (!calledFromDBus()) {
        method();
        return;
    }
    const QDBusMessage call = message();
    if (call.service() != owner_) {
        sendErrorReply(QDBusError::AccessDenied, "This server object belongs to another client.");
        return;
    }
    // A message box lets other calls through; the answer goes when this one ends.
    setDelayedReply(true);
    // The connection is fetched before the method runs: QDBusContext is valid just during its own
    // call, and a message box may let other calls in. With this copy and the copied message, the
    // reply needs nothing more from the object.
    QDBusConnection bus = connection();
    const Result result = method();
    if (result == Result::NotAHelpPage) {
        bus.send(call.createErrorReply(QDBusError::InvalidArgs,
                                       "Only the installed help pages and the help servers' pages are shown."));
    } else if (result != Result::Ok) {
        bus.send(call.createErrorReply(QDBusError::InvalidArgs, "Invalid argument."));
    } else {
        bus.send(call.createReply(answer ? answer() : QVariantList()));
    }
}

void TQorHelpServerImpl::ShowErrorMessage(const QString& text) {
    platform::MessageService::Show(&form_, kHelpCaption, ToLatin1(text), platform::MessageButtons::Ok,
                                   platform::MessageIcon::Error);
}

void TQorHelpServerImpl::ShowHelp() {
    Serve([this] {
        form_.AddHelpServer(this);
        form_.ShowHelp();
        return Result::Ok;
    });
}

void TQorHelpServerImpl::HideHelp() {
    Serve([this] {
        form_.hide();
        return Result::Ok;
    });
}

void TQorHelpServerImpl::Search(const QString& Command) {
    // An empty phrase is an invalid argument. A search whose address cannot be built still counts
    // as Ok here, because the panel reports that in its own message box and returns true.
    Serve([&] { return form_.WebUModuleHelp1->Search(ToLatin1(Command)) ? Result::Ok : Result::InvalidArgument; });
}

void TQorHelpServerImpl::ShowPage(const QString& Address) {
    Serve([&] {
        // Blank text within the length limit is an invalid argument. Other text, overlong text
        // included, goes on to IsShowablePage, whose refusal gives the client the NotAHelpPage
        // error.
        if (Address.size() <= kMaxPageAddressLength && Address.trimmed().isEmpty()) return Result::InvalidArgument;
        if (!IsShowablePage(Address, form_.PageFolders, form_.WebUModuleHelp1->ServerAddresses()))
            return Result::NotAHelpPage;
        form_.WebUModuleHelp1->HelpDocument().Navigate(ToLatin1(Address.trimmed()));
        return Result::Ok;
    });
}

void TQorHelpServerImpl::SetExchangeSubset(const QString& Subset) {
    Serve([&] {
        // The panel also accepts a subset while its module is not ready and keeps it for later, so
        // Ok does not prove that the subset exists.
        if (form_.WebUModuleHelp1->SetExchangeSubset(ToLatin1(Subset))) return Result::Ok;
        ShowErrorMessage(QString("Exchange subset \"%1\" not found.").arg(Subset));
        return Result::InvalidArgument;
    });
}

void TQorHelpServerImpl::SetExchangeVendor(const QString& Vendor) {
    Serve([&] {
        if (form_.WebUModuleHelp1->SetExchangeVendor(ToLatin1(Vendor))) return Result::Ok;
        ShowErrorMessage(QString("Exchange vendor \"%1\" not found.").arg(Vendor));
        return Result::InvalidArgument;
    });
}

void TQorHelpServerImpl::NewINIFile(const QString& INIfile) {
    Serve([&] {
        TWebUModuleHelp& panel = *form_.WebUModuleHelp1;
        // Once every module has its settings, the call succeeds and the path is ignored, so a
        // second client does not replace the file in use.
        if (panel.CheckINILoaded()) return Result::Ok;
        const std::string path = ToLatin1(INIfile);
        // Existence is tested on the converted path, the same text that SetHelpINIFile gets.
        if (path.empty() || !QFileInfo::exists(FromLatin1(path))) return Result::InvalidArgument;
        panel.SetHelpINIFile(path);
        return Result::Ok;
    });
}

void TQorHelpServerImpl::Release() {
    Serve([this] {
        if (OnRelease) OnRelease(this);
        return Result::Ok;
    });
}

// Cookies count up from 1 and are not reused after an unadvise. With five connections held, a
// sixth request is refused and the cookie stays 0.
uint TQorHelpServerImpl::AdviseCloseHelp() {
    uint cookie = 0;
    Serve(
        [&] {
            if (int(eventConnections_.size()) >= kMaxEventConnections) return Result::InvalidArgument;
            cookie = nextCookie_++;
            eventConnections_[cookie] = true;
            return Result::Ok;
        },
        [&] { return QVariantList{cookie}; });
    return cookie;
}

void TQorHelpServerImpl::UnadviseCloseHelp(uint cookie) {
    // An unknown cookie, or one already given back, erases nothing and is reported as an invalid
    // argument.
    Serve([&] { return eventConnections_.erase(cookie) > 0 ? Result::Ok : Result::InvalidArgument; });
}

QorHelpServer::QorHelpServer(TForm1& form, QDBusConnection connection, QObject* parent)
    : QObject(parent), form_(form), connection_(std::move(connection)) {
    watcher_.setConnection(connection_);
    watcher_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &QorHelpServer::OwnerLeft);
}

QorHelpServer::~QorHelpServer() {
    for (const auto& [object, path] : objects_) connection_.unregisterObject(path);
    connection_.unregisterObject(bus::kFactoryPath);
}

// The factory object is registered before the service name, so a client that sees the name finds
// the factory already there.
bool QorHelpServer::Start() {
    if (!connection_.isConnected()) return false;
    if (!connection_.registerObject(bus::kFactoryPath, this, QDBusConnection::ExportAllSlots)) return false;
    return connection_.registerService(bus::kService);
}

QDBusObjectPath QorHelpServer::CreateObject() {
    // A caller inside the program leaves the owner empty. Such an object is not watched, and it
    // refuses bus calls, since their sender name is not empty.
    const QString owner = calledFromDBus() ? message().service() : QString();
    // The number goes up even when registration fails, so paths are not used twice: the first
    // object ends in /1, the next in /2.
    const QString path = QString("%1/%2").arg(bus::kFactoryPath).arg(nextNumber_++);
    auto* server = new TQorHelpServerImpl(form_, owner, this);
    if (!connection_.registerObject(path, server,
                                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)) {
        delete server;
        if (calledFromDBus()) sendErrorReply(QDBusError::Failed, "The server object could not be made.");
        return {};
    }
    objects_[server] = path;
    // Dropped once the call that lets it go has been answered.
    server->OnRelease = [this](TQorHelpServerImpl* released) {
        QPointer<TQorHelpServerImpl> guard(released);
        // The queued call runs after Serve has sent the reply to Release. The guard covers an
        // object deleted in the meantime, and a second Release finds no map entry in Drop.
        QMetaObject::invokeMethod(
            this, [this, guard] { if (guard) Drop(guard.data()); }, Qt::QueuedConnection);
    };
    if (!owner.isEmpty()) watcher_.addWatchedService(owner);
    return QDBusObjectPath(path);
}

void QorHelpServer::Drop(TQorHelpServerImpl* server) {
    const auto found = objects_.find(server);
    if (found == objects_.end()) return;
    connection_.unregisterObject(found->second);
    const QString owner = server->Owner();
    objects_.erase(found);
    server->deleteLater();
    // A client may hold several objects, so its watch stays until the last one goes. The dropped
    // object has left the map by now and does not count itself.
    const bool ownerHasMore = std::any_of(objects_.begin(), objects_.end(),
                                          [&](const auto& entry) { return entry.first->Owner() == owner; });
    if (!ownerHasMore) watcher_.removeWatchedService(owner);
    if (objects_.empty()) emit LastObjectReleased();
}

void QorHelpServer::OwnerLeft(const QString& owner) {
    // The objects are collected first because Drop erases from the map, which would break a loop
    // running over it.
    std::vector<TQorHelpServerImpl*> left;
    for (const auto& [object, path] : objects_) {
        if (object->Owner() == owner) left.push_back(object);
    }
    for (TQorHelpServerImpl* object : left) Drop(object);
}

}  // namespace qorhelp
