// qorshare: a hidden program that makes the block of shared memory the
// program's instances share and holds it until it is told to end (SIGTERM,
// SIGINT or SIGHUP: the end of the session). A second keeper, or a start
// while the block's name is still taken, ends at once without a word. It
// never reads or writes the block. The exit code is 0 on every path.
#include "SharedObjects.h"
#include "hosts/SharedTableName.h"

#include "MessageService.h"
#include "QorApplication.h"

#include <csignal>
#include <exception>

namespace {

const int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

sigset_t EndSignals() {
    sigset_t endSignals;
    sigemptyset(&endSignals);
    for (int signal : kEndSignals) sigaddset(&endSignals, signal);
    return endSignals;
}

// The one window the keeper ever shows: why it could not start.
void ShowFailure(int argc, char** argv, const std::string& caption, const std::string& text) {
    platform::QorApplication application(argc, argv);
    platform::MessageService::Show(nullptr, caption, text, platform::MessageButtons::Ok,
                                   platform::MessageIcon::Information);
}

}  // namespace

int main(int argc, char** argv) {
    // The signals that end the keeper wait for it in sigwait below, not in a
    // handler: blocked before anything else runs.
    const sigset_t endSignals = EndSignals();
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
    KeeperStart start;
    try {
        start = CreateSharedObjects(kSharedTableName);
        if (start.Failed()) ShowFailure(argc, argv, start.errorCaption, start.errorText);
        if (start.Holding()) {
            int received = 0;
            sigwait(&endSignals, &received);
        }
    } catch (...) {
        ShowFailure(argc, argv, "qorshare", platform::QorApplication::DescribeException(std::current_exception()));
    }
    ReleaseSharedObjects(start, kSharedTableName);
    return 0;
}
