// The automation server: another program drives this qorvane process over
// the session bus. Each method names its request with a job number of the
// client's own, packs its arguments into a bus message and posts it to AUTO
// (the reset goes to MAIN directly), and returns at once; the outcome comes
// back as the signal QSJobCompleted, and while a job is pending the
// terminal's output comes as QSData. A request that cannot be queued (the
// bus's pool is empty) is refused at once with an error reply.
//
// One client per process: the first caller owns the server and every call
// from another sender is refused with an access-denied error. Once owned,
// the process gives up the well-known bus name, so the bus starts a new
// process for the next client. The signals go to the owner alone. When the
// owner leaves the bus (its unique name goes), OnOwnerLeft is called once.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

#include "RecursiveLock.h"

class MessageController;

class AutomationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "qorvane.IQorvaneServer")

public:
    // Requests go to the bus; the session number answers QSGetSessionID.
    // forwardingLock is the automation thread's section (null when no such
    // thread runs): a reset holds it until the main window has handled the
    // reset, so no further request is handed on meanwhile.
    AutomationServer(MessageController& bus, std::function<int32_t()> sessionNumber,
                     platform::RecursiveLock* forwardingLock, QObject* parent = nullptr);
    ~AutomationServer() override;

    // Registers the object on the connection and, when `claimName`, asks for
    // the well-known name (a process that cannot have it still serves a
    // client that reaches it by its unique name). False when the object
    // could not be registered.
    bool Publish(QDBusConnection connection, bool claimName);
    // Unregisters the object and gives back what a pending reset holds.
    void Withdraw();

    // The client that owns this process; empty until the first call.
    const QString& Owner() const { return owner_; }

    // Called once, from the event loop, after the owner has left the bus.
    std::function<void()> OnOwnerLeft;

    // The events, sent to the owner (nothing is sent before there is one).
    void FireJobCompleted(int32_t jobId, int32_t result, int32_t errorNumber);
    void FireData(const std::string& bytes);

    // The main window has handled a reset: the automation thread may go on.
    void ResetHandled();

public slots:
    Q_SCRIPTABLE void QSRun(int JobID, const QString& FileName);
    Q_SCRIPTABLE void QSMode(int JobID, const QString& ModeName);
    Q_SCRIPTABLE void QSClose(int JobID);
    Q_SCRIPTABLE void QSConnect(int JobID, const QString& Destination, const QString& Via, const QString& UserName,
                                const QString& Password, const QString& NewPassword);
    Q_SCRIPTABLE void QSDisconnect(int JobID, const QString& Destination);
    Q_SCRIPTABLE void QSHostCmd(int JobID, const QString& Command);
    Q_SCRIPTABLE void QSHostCmdTimeout(int JobID, int TotalTimeout, int InactivityTimeout);
    Q_SCRIPTABLE void QSLog(int JobID, const QString& FileName);
    Q_SCRIPTABLE void QSLogoff(int JobID);
    Q_SCRIPTABLE void QSLogon(int JobID, const QString& UserName, const QString& Password, const QString& NewPassword);
    Q_SCRIPTABLE void QSReset(int JobID);
    Q_SCRIPTABLE void QSResize(int JobID, int WindowState, int Top, int Left, int Height, int Width);
    Q_SCRIPTABLE void QSBreak(int JobID);
    Q_SCRIPTABLE int QSGetSessionID();
    Q_SCRIPTABLE void QSChangeSession(int JobID, int SessionID);

signals:
    // Declared for the interface's description only: the events are sent
    // as signals addressed to the owner, never broadcast.
    Q_SCRIPTABLE void QSJobCompleted(int JobID, int Result, int ErrorNumber);
    Q_SCRIPTABLE void QSData(const QString& Data);

private:
    // A cell of the request: a text (Latin-1; one longer than 255 bytes
    // fails the job) or an int.
    struct Cell {
        Cell(const QString& text);
        Cell(int value) : isInt(true), number(value) {}
        bool isInt = false;
        std::string text;
        int32_t number = 0;
    };

    // Whether the caller may use the server; the first caller becomes its
    // owner. A refused call has been answered with an error.
    bool CallerAccepted();
    // Watches the owner's unique name; its going calls OwnerLeft.
    void WatchOwner();
    void OwnerLeft();
    // False, with the job failed, when the name is longer than a cell holds.
    bool FileNameFits(int32_t jobId, const QString& fileName);
    // False, with the job failed, when a text is longer than a cell holds.
    bool TextsFit(int32_t jobId, std::initializer_list<Cell> cells);
    // Posts request `number` of the job to AUTO; a request that cannot be
    // queued is answered with an error.
    void Request(int32_t number, int32_t jobId, std::initializer_list<Cell> cells);
    void RefuseUnqueued();
    void SendEvent(const char* name, const QList<QVariant>& arguments);

    MessageController& bus_;
    std::function<int32_t()> sessionNumber_;
    platform::RecursiveLock* forwardingLock_;
    int32_t resetsHeld_ = 0;  // forwarding-lock holds of resets not yet handled
    QDBusConnection connection_;
    bool published_ = false;
    bool nameHeld_ = false;
    QString owner_;
    bool ownerLeft_ = false;
};
