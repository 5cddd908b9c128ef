// The main window's client of the help program's automation server on the
// session bus. It attaches (asks the help program's class factory for a
// server object of its own, which makes the bus start the help program when
// it is not running) when a call first needs it, and lets go of the object
// when it goes. The help program's answers to the calls are not looked at;
// a failure of the bus itself (no help program registered, the program
// gone, no answer) is thrown as a QorHelpComError, and the next call
// attaches again.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariantList>
#include <stdexcept>
#include <string>

class QorHelpComError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TQorHelpServer {
public:
    // How long one call may take: the help program may wait for its user
    // (a message box, the settings-file dialog) before it answers.
    static constexpr int kCallTimeoutMs = 10 * 60 * 1000;

    explicit TQorHelpServer(QDBusConnection connection = QDBusConnection::sessionBus());
    ~TQorHelpServer();
    TQorHelpServer(const TQorHelpServer&) = delete;
    TQorHelpServer& operator=(const TQorHelpServer&) = delete;

    void NewINIFile(const std::string& path);
    void SetExchangeVendor(const std::string& vendor);
    void SetExchangeSubset(const std::string& subset);
    void Search(const std::string& text);
    void ShowHelp();
    // Shows the page at the address (a URL) in the help program's browser.
    void ShowPage(const std::string& address);

    bool Attached() const { return !objectPath_.isEmpty(); }

private:
    void Attach();
    void Call(const char* method, const QVariantList& arguments = {});

    QDBusConnection connection_;
    QString objectPath_;
};
