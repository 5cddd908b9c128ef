/*
 * Runs the communications program on its own thread: Execute loads it into the host and runs it,
 * or posts a message to the main window when it cannot be loaded. Exceptions end in the failure
 * display instead of leaving the thread function.
 */
#include "hosts/thread_qorcomms.h"

#include "bus/MessageCatalogue.h"
#include "bus/MessageQueue.h"
#include "hosts/qorcommszel.h"

#include <exception>
#include <filesystem>

thread_qorcomms::thread_qorcomms(qorcommszel& host, FailureDisplay showFailure)
    : host_(host),
      showFailure_(std::move(showFailure)),
      thread_("qorcomms", [this](const std::atomic<bool>& terminate) { Execute(terminate); }) {}

thread_qorcomms::~thread_qorcomms() {
    Terminate();
    thread_.Join(platform::WorkerThread::kDestructorJoinMs);
}

// Execute ignores the terminate flag, so host_.Stop() is what reaches a run in progress.
void thread_qorcomms::Terminate() {
    thread_.RequestTerminate();
    host_.Stop();
}

void thread_qorcomms::Execute(const std::atomic<bool>&) {
    try {
        // By its exact name: the loader would also take a name that differs
        // in case, which here would be some other program's file.
        const ZELstring path(host_.ProgramPath().c_str());
        std::error_code ignored;
        if (std::filesystem::is_regular_file(host_.ProgramPath(), ignored) && host_.Load(path)) {
            // Set before the run, so it stays true even when the run throws.
            loaded_ = true;
            host_.Registers[0] = path;
            host_.Run(1);
            return;
        }
        MessageQueue* comm = host_.Queue();
        ZELmessage* missing = comm->NewMessage(msg::Main::CommsProgramMissing);
        // A nonzero result means the message was not queued and is still ours to release.
        if (comm->Post(missing, msg::MainQueue) != 0) comm->ReleaseMessage(missing);
    } catch (const std::exception& failure) {
        if (showFailure_) showFailure_(failure.what());
    } catch (...) {
        if (showFailure_) showFailure_("Qorcomms thread: unknown exception");
    }
}
