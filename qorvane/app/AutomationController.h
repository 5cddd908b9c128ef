// The window's side of automation: the server object on the session bus,
// the automation job in progress (its client, job number and the
// completion it waits for), the completion of jobs to their clients, and
// the host output copied to a waiting client.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/PendingRequest.h"
#include "RecursiveLock.h"

class AutomationServer;
class QDBusConnection;
class TForm1;
class ZELmessage;

class AutomationController {
public:
    explicit AutomationController(TForm1& window);
    AutomationController(const AutomationController&) = delete;
    AutomationController& operator=(const AutomationController&) = delete;

    // Serves automation clients on the connection: the server object is
    // registered there (and the well-known name asked for when claimName)
    // and fed by the job completions and terminal output. False when it
    // could not be registered. forwardingLock is the section of the thread
    // that feeds AUTO to the window; null: the window's own automation
    // thread, when it runs one.
    bool Start(const QDBusConnection& connection, bool claimName, platform::RecursiveLock* forwardingLock = nullptr);
    // Withdraws the server from the bus (at shutdown).
    void End();
    AutomationServer* Server() const { return server_; }

    // --- the job in progress
    bool JobPending() const { return jobServer_ != nullptr; }
    // The request's client and job number become the job in progress.
    void TakeJob(ZELmessage& request);
    void TakeJob(void* server, int32_t job);
    // The completion the job in progress waits for.
    PendingRequest& Request() { return request_; }
    // Completes the job in progress to its client and releases the
    // automation thread.
    void CompleteJob(int32_t result, int32_t error);
    // Takes the request's job and completes it at once.
    void CompleteRequest(ZELmessage& request, int32_t result, int32_t error);
    // A job the window does not carry out fails at once.
    void RefuseJob(ZELmessage& request);
    // MAIN 310: the job in progress is given up at the communications
    // program and fails, every request still waiting in AUTO fails, the
    // communications program is reset, then the reset itself succeeds.
    void AutoReset(ZELmessage& message);
    // Host output for a waiting client, exactly the bytes the terminal got.
    void FeedTerminalOutput(const std::string& bytes);

    // Fired when an automation job completes (client, job, result, error).
    std::function<void(void* server, int32_t job, int32_t result, int32_t error)> OnJobCompleted;
    // Host output while a job is pending.
    std::function<void(const std::string& bytes)> OnTerminalData;

private:
    void Complete(void* server, int32_t job, int32_t result, int32_t error);
    // A program the bus started for a client ends when that client leaves.
    void OwnerLeftBus();

    TForm1& window_;
    AutomationServer* server_ = nullptr;
    // The client (its automation object) and number of the job in progress.
    void* jobServer_ = nullptr;
    int32_t jobId_ = 0;
    PendingRequest request_;
};
