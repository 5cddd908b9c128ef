// The help program's automation server on the session bus. The class
// factory hands each client a server object of its own; a server object
// answers only the client that created it and works on the one window and
// its help panel. When the last object is let go (Release, or its client
// leaves the bus) the factory reports it, and a program the bus started for
// a client then ends.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QVariantList>
#include <functional>
#include <map>
#include <memory>

namespace qorhelp {

class TForm1;

class TQorHelpServerImpl : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.qorvane.IQorHelpServer")
public:
    // Connections to the CloseHelp event one server object holds.
    static constexpr int kMaxEventConnections = 5;

    TQorHelpServerImpl(TForm1& form, QString owner, QObject* parent = nullptr);

    const QString& Owner() const { return owner_; }
    // Called when the owner lets go of the object.
    std::function<void(TQorHelpServerImpl* server)> OnRelease;

public slots:
    void ShowHelp();
    void HideHelp();
    void Search(const QString& Command);
    void SetExchangeSubset(const QString& Subset);
    void SetExchangeVendor(const QString& Vendor);
    void NewINIFile(const QString& INIfile);
    // Shows the page at the address in the browser: an installed help page
    // (such as the local manual's file: address) or a page of a help server
    // of the settings file; any other address is refused (IsShowablePage).
    void ShowPage(const QString& Address);
    // Lets go of this object.
    void Release();
    // Connects the caller to CloseHelp; the cookie undoes it.
    uint AdviseCloseHelp();
    void UnadviseCloseHelp(uint cookie);

signals:
    void CloseHelp();

private:
    enum class Result { Ok, InvalidArgument, NotAHelpPage };
    // Runs the method for its owner (refusing anyone else) and answers with
    // its result once it has ended, also after a message box it showed.
    void Serve(const std::function<Result()>& method, const std::function<QVariantList()>& answer = {});
    void ShowErrorMessage(const QString& text);

    TForm1& form_;
    QString owner_;
    std::map<uint, bool> eventConnections_;
    uint nextCookie_ = 1;
};

class QorHelpServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.qorvane.QorHelpServer")
public:
    QorHelpServer(TForm1& form, QDBusConnection connection, QObject* parent = nullptr);
    ~QorHelpServer() override;

    // Takes the service name and serves the factory; false when the bus is
    // not there or another program serves the name.
    bool Start();
    int ObjectCount() const { return int(objects_.size()); }

public slots:
    QDBusObjectPath CreateObject();

signals:
    void LastObjectReleased();

private:
    void Drop(TQorHelpServerImpl* server);
    void OwnerLeft(const QString& owner);

    TForm1& form_;
    QDBusConnection connection_;
    QDBusServiceWatcher watcher_;
    std::map<TQorHelpServerImpl*, QString> objects_;  // object -> its path
    quint64 nextNumber_ = 1;
};

}  // namespace qorhelp
