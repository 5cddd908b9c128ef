/*
 * Ends the worker threads in two rounds and lets their result decide what happens to the memory
 * they use. EndThreads records a failed wait in allThreadsEnded_, and ReleaseWorkers, Dispose and
 * EndProcessIfThreadsLive then act on that flag, so EndThreads has to run before them.
 */
#include "hosts/ThreadShell.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// Shells whose threads were given up on, kept reachable to the end of the
// process.
struct KeptShells {
    std::mutex section;
    std::vector<std::unique_ptr<ThreadShell>> shells;
};

KeptShells& Kept() {
    // Allocated and never deleted, so no static destructor frees the kept shells at exit.
    static auto* kept = new KeptShells;
    return *kept;
}

}  // namespace

ThreadShell::ThreadShell(int32_t queueCount, int32_t poolSize)
    : bus_(std::make_unique<MessageController>(queueCount, poolSize)) {}

ThreadShell::~ThreadShell() { DestroyWorkers(); }

// The threads first: each ends before the host it runs.
void ThreadShell::DestroyWorkers() {
    autoThread.reset();
    scriptThread.reset();
    commsThread.reset();
    scriptHost.reset();
    commsHost.reset();
}

void ThreadShell::AddShutdownTarget(ShutdownTarget target) { targets_.push_back(std::move(target)); }

bool ThreadShell::EndThreads(int32_t timeoutMs, const std::function<void(const std::string& line)>& log) {
    // Asked in a round of their own, so the threads wind down side by side while the first is
    // waited for.
    for (ShutdownTarget& target : targets_) {
        if (target.requestEnd) target.requestEnd();
    }
    for (ShutdownTarget& target : targets_) {
        if (!target.join || target.join(timeoutMs)) continue;
        allThreadsEnded_ = false;
        log("Shutdown gave up waiting for the " + target.name + " thread after " + std::to_string(timeoutMs) + " ms");
    }
    return allThreadsEnded_;
}

void ThreadShell::ReleaseWorkers() {
    if (allThreadsEnded_) DestroyWorkers();
}

void ThreadShell::Dispose(std::unique_ptr<ThreadShell> shell) {
    // On this return the parameter's destructor destroys the shell.
    if (shell == nullptr || shell->allThreadsEnded_) return;
    KeptShells& kept = Kept();
    std::lock_guard guard(kept.section);
    kept.shells.push_back(std::move(shell));
}

void ThreadShell::EndProcessIfThreadsLive(int32_t status) const {
    if (allThreadsEnded_) return;
    std::fflush(nullptr);
    std::_Exit(status);
}
