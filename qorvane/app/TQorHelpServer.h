// The main window's client of the help program's automation server on the
// session bus. It attaches (asks the help program's class factory for a
// server object of its own, which makes the bus start the help program when
// it is not running) when a call first needs it, and lets go of the object
// when it goes. The help program's answers to the calls are not looked at;
// a failure of the bus itself (no help program registered, the program
// gone, no answer) is thrown as a QorHelpComError that says what failed,
// and the next call attaches again. A help program the bus does not know
// yet (a fresh install) is registered through OnServiceMissing, and the
// bus asked to read its service files again, before the one retry. A bus
// that still cannot start it (one that reads its service files from
// another folder) gets it started through OnServiceNotStarted instead.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariantList>
#include <functional>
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

    // Makes the help program known to the bus; false with the reason when
    // it could not.
    std::function<bool(std::string& problem)> OnServiceMissing;
    // Starts the help program for this client itself, as the bus would;
    // false with the reason when it could not.
    std::function<bool(std::string& problem)> OnServiceNotStarted;

private:
    QDBusMessage CreateObject();
    void Attach();
    void Call(const char* method, const QVariantList& arguments = {});

    QDBusConnection connection_;
    QString objectPath_;
};
