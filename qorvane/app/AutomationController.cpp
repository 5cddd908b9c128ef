/*
 * Follows one automation job at a time from the request that brings it to the completion reported
 * to its client. Start creates the bus server and hooks it to the two callbacks; TakeJob records
 * client and job number, and CompleteJob reports the outcome and signals AUTO. AutoReset cuts
 * across this path, failing the current and the queued jobs before it answers its own.
 */
#include "app/AutomationController.h"

#include "app/AutomationServer.h"
#include "app/ShellWorkers.h"
#include "app/TForm1.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageController.h"

#include <QDBusConnection>
#include <QTimer>

AutomationController::AutomationController(TForm1& window) : window_(window) {}

bool AutomationController::Start(const QDBusConnection& connection, bool claimName,
                                 platform::RecursiveLock* forwardingLock) {
    // Stays null when the caller gives no lock and the window runs no automation thread; the
    // server then holds nothing during a reset.
    platform::RecursiveLock* forwarding = forwardingLock;
    if (forwarding == nullptr && window_.shell_->autoThread) forwarding = &window_.shell_->autoThread->Section();
    auto* server =
        new AutomationServer(window_.Bus(), [this] { return window_.SessionNumber(); }, forwarding, &window_);
    if (!server->Publish(connection, claimName)) {
        window_.LogLine("The automation server could not be registered on the session bus");
        delete server;
        return false;
    }
    server_ = server;
    OnJobCompleted = [server](void* requester, int32_t job, int32_t result, int32_t error) {
        // The pointer serves as the client's identity: a job taken for another requester sends
        // nothing through this server.
        if (requester == server) server->FireJobCompleted(job, result, error);
    };
    OnTerminalData = [server](const std::string& bytes) { server->FireData(bytes); };
    if (window_.commandLine_.startedByCom) server->OnOwnerLeft = [this] { OwnerLeftBus(); };
    return true;
}

// Ends the program as the operator's close does, once the handler that
// told of the client's leaving has returned.
void AutomationController::OwnerLeftBus() {
    window_.LogLine("The automation client has left the session bus: the program ends");
    // With the window as context, Qt drops the call if the window is destroyed first.
    QTimer::singleShot(0, &window_, [window = &window_] { window->close(); });
}

void AutomationController::End() {
    if (server_ == nullptr) return;
    // Both callbacks captured the server pointer, so they are emptied before it is deleted.
    OnJobCompleted = nullptr;
    OnTerminalData = nullptr;
    delete server_;  // withdraws it from the bus and lets a held reset go
    server_ = nullptr;
}

void AutomationController::TakeJob(ZELmessage& request) {
    const auto& job = static_cast<const ITmessage&>(request);
    TakeJob(job.server, job.JobID);
}

void AutomationController::TakeJob(void* server, int32_t job) {
    jobServer_ = server;
    jobId_ = job;
}

void AutomationController::CompleteJob(int32_t result, int32_t error) {
    request_.Clear();
    void* server = jobServer_;
    const int32_t job = jobId_;
    // The job is cleared before it is reported, so a handler already sees none pending, and a job
    // it takes is not wiped afterwards.
    jobServer_ = nullptr;
    jobId_ = 0;
    Complete(server, job, result, error);
}

void AutomationController::CompleteRequest(ZELmessage& request, int32_t result, int32_t error) {
    TakeJob(request);
    CompleteJob(result, error);
}

void AutomationController::RefuseJob(ZELmessage& request) {
    const auto& job = static_cast<const ITmessage&>(request);
    // Reported straight from the message, leaving any job in progress and its awaited completion
    // untouched.
    Complete(job.server, job.JobID, 0, 0);
}

void AutomationController::Complete(void* server, int32_t job, int32_t result, int32_t error) {
    if (OnJobCompleted) OnJobCompleted(server, job, result, error);
    window_.Bus().Signal(msg::AutoQueue);
}

void AutomationController::AutoReset(ZELmessage& message) {
    using namespace msg;
    MessageController& bus = window_.Bus();
    const auto& reset = static_cast<const ITmessage&>(message);
    if (request_.Waiting()) {
        if (request_.Completion() == Main::CommandLineRunEnded) window_.Run().Stop();
        // The job fails: nothing of it may be carried out afterwards.
        request_.GiveUp(bus);
        CompleteJob(0, 0);
    }
    bus.Queue(CommQueue)->PostNew(Comm::Reset, true);
    MessageQueue* waiting = bus.Queue(AutoQueue);
    // Client and job number are read before the message is released. With jobs 7 and 8 waiting,
    // both are reported with result 0, then the reset with -1.
    for (ZELmessage* dropped = nullptr; waiting->Pop(dropped) && dropped != nullptr; dropped = nullptr) {
        const auto& request = static_cast<const ITmessage&>(*dropped);
        if (OnJobCompleted) OnJobCompleted(request.server, request.JobID, 0, 0);
        bus.ReleaseMessage(dropped);
    }
    if (OnJobCompleted) OnJobCompleted(reset.server, reset.JobID, -1, 0);
    // Comes last because it unlocks the section that keeps the automation thread from forwarding
    // while AUTO is emptied.
    if (server_ != nullptr) server_->ResetHandled();
}

void AutomationController::FeedTerminalOutput(const std::string& bytes) {
    // Output arriving while no job is pending is not kept for a later one.
    if (JobPending() && OnTerminalData) OnTerminalData(bytes);
}
