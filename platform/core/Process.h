// Starting other programs. A program is started with an argument vector,
// never through a shell, so no file name or argument can change what runs.
// The one exception is StartCommandLine, for the keyword whose job is to run
// a command line.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct StartedProcess {
    pid_t pid = -1;
    int error = 0;  // the errno value when the start failed
    bool Started() const { return pid > 0; }
};

// Starts arguments[0] (looked up on PATH when it holds no '/') with the
// whole vector as its argv. The child gets the default signal dispositions
// and an empty signal mask, and only descriptors 0, 1 and 2 of ours.
StartedProcess StartProcess(const std::vector<std::string>& arguments);

// The command interpreter: $COMSPEC when set and not empty, else /bin/sh.
std::string CommandInterpreter();

// Runs commandLine through the command interpreter as `interpreter -c
// commandLine`.
StartedProcess StartCommandLine(const std::string& commandLine);

enum class ProcessState {
    Exited,     // code is the exit status
    Signalled,  // code is the signal that ended it
    Running,    // the time was up; the process goes on and may be waited for again
    Failed      // code is the errno value of waitpid (not our child, already reaped)
};

struct ProcessStatus {
    ProcessState state;
    int code;
};

// Waits at most timeoutMs (0 only asks) for a started process to end and
// reaps it when it has.
ProcessStatus WaitForProcess(pid_t pid, int32_t timeoutMs);

// Waits for the process to end without a time limit. Only where the caller
// must not go on before the program has ended (a command the operator ran).
ProcessStatus WaitForProcessInfinite(pid_t pid);

// Ends a started process with SIGKILL and reaps it.
ProcessStatus KillProcess(pid_t pid);

// Writing to a closed pipe or socket fails with EPIPE instead of ending the
// process. Process-wide; programs we start get the default back.
void IgnoreBrokenPipeSignal();

}  // namespace platform
