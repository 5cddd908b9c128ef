/*
 * Starts child processes with posix_spawnp and collects their end with waitpid. Every start goes
 * through StartProcess, which borrows the caller's strings for argv and takes its signal and
 * descriptor settings from a SpawnSettings that lives for that one call. The pid it returns is
 * then passed to one of the waiting functions or to KillProcess. A result of Exited or Signalled
 * means the child has been reaped, so its pid must not be waited for or killed again.
 */
#include "Process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "SteadyClock.h"

extern char** environ;

namespace platform {

namespace {

// Owns the spawn attributes and file actions for one start.
class SpawnSettings {
public:
    SpawnSettings() {
        ::posix_spawnattr_init(&attributes_);
        ::posix_spawn_file_actions_init(&actions_);
    }
    ~SpawnSettings() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    // A copy would destroy the same attributes and file actions twice.
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    // A clean start: dispositions we changed (SIGPIPE ignored) and signals a
    // worker thread blocked must not reach the child, nor our descriptors
    // (sockets, the session lock) that lack close-on-exec.
    int Prepare() {
        sigset_t all;
        sigset_t none;
        sigfillset(&all);
        sigemptyset(&none);
        if (int error = ::posix_spawnattr_setsigdefault(&attributes_, &all)) return error;
        if (int error = ::posix_spawnattr_setsigmask(&attributes_, &none)) return error;
        // The two sets above take effect only with these flags; without them the spawn ignores
        // both.
        if (int error = ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK))
            return error;
        // Closes from descriptor 3 upwards in the child, leaving standard input, output and error.
        return ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
    }

    const posix_spawnattr_t* Attributes() const { return &attributes_; }
    const posix_spawn_file_actions_t* Actions() const { return &actions_; }

private:
    posix_spawnattr_t attributes_;
    posix_spawn_file_actions_t actions_;
};

// Expects a status from a successful waitpid without WUNTRACED or WCONTINUED, so the child has
// ended one way or the other. An exit(3) gives Exited with 3, a SIGKILL gives Signalled with 9.
ProcessStatus StatusFrom(int status) {
    if (WIFSIGNALED(status)) return {ProcessState::Signalled, WTERMSIG(status)};
    return {ProcessState::Exited, WEXITSTATUS(status)};
}

// One waitpid, repeated when a signal interrupts it.
pid_t WaitOnce(pid_t pid, int* status, int options) {
    pid_t result;
    do {
        result = ::waitpid(pid, status, options);
    } while (result < 0 && errno == EINTR);
    return result;
}

}  // namespace

StartedProcess StartProcess(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments[0].empty()) return {-1, ENOENT};
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    // The pointers refer to the caller's strings, which must outlive the spawn call. The cast only
    // satisfies the parameter type; posix_spawnp does not change the strings.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    SpawnSettings settings;
    if (int error = settings.Prepare()) return {-1, error};
    pid_t pid = -1;
    // posix_spawnp returns the error number itself, so errno is not consulted here.
    const int error = ::posix_spawnp(&pid, argv[0], settings.Actions(), settings.Attributes(), argv.data(), environ);
    if (error != 0) return {-1, error};
    return {pid, 0};
}

std::string CommandInterpreter() {
    const char* comspec = std::getenv("COMSPEC");
    return comspec != nullptr && comspec[0] != '\0' ? comspec : "/bin/sh";
}

StartedProcess StartCommandLine(const std::string& commandLine) {
    // The command line stays one argument, and the interpreter does the splitting and quoting.
    return StartProcess({CommandInterpreter(), "-c", commandLine});
}

ProcessStatus WaitForProcess(pid_t pid, int32_t timeoutMs) {
    const Deadline deadline(timeoutMs);
    // waitpid has no time limit of its own: poll, sleeping a little longer
    // each round up to 10 ms, so a short program is seen at once.
    std::chrono::microseconds pause(100);
    for (;;) {
        int status = 0;
        // With WNOHANG the result is 0 while the child still runs, which falls through to the
        // deadline check.
        const pid_t result = WaitOnce(pid, &status, WNOHANG);
        if (result < 0) return {ProcessState::Failed, errno};
        if (result == pid) return StatusFrom(status);
        // Tested after waitpid, so a child that has already ended is reported as ended even when
        // the time is up.
        if (deadline.Expired()) return {ProcessState::Running, 0};
        // The shorter of the two keeps the last sleep from running past the deadline. Should the
        // deadline pass in between, the duration is negative and sleep_for returns at once.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            pause, deadline.When() - std::chrono::steady_clock::now()));
        // The pauses run 100, 200, 400 microseconds and so on to 6400, then stay at 10000.
        pause = std::min(pause * 2, std::chrono::microseconds(10000));
    }
}

ProcessStatus WaitForProcessInfinite(pid_t pid) {
    int status = 0;
    if (WaitOnce(pid, &status, 0) < 0) return {ProcessState::Failed, errno};
    return StatusFrom(status);
}

ProcessStatus KillProcess(pid_t pid) {
    if (::kill(pid, SIGKILL) < 0) return {ProcessState::Failed, errno};
    // SIGKILL only requests the end, so the wait is needed to reap the child. One that had ended
    // by itself but was not yet reaped still accepts the signal and reports its own exit status.
    return WaitForProcessInfinite(pid);
}

void IgnoreBrokenPipeSignal() {
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace platform
