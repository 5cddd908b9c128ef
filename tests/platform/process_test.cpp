/*
 * Checks that programs are started with exactly the arguments given, that their end is reported
 * correctly, and that a command line goes to the chosen interpreter. The tests start real
 * programs, mostly through /bin/sh, and read their results from exit codes or from files in a
 * temporary folder. A started process has to be waited for or killed once, since either of these
 * collects its status and a later wait then fails.
 */
#include "Process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PathNames.h"
#include "TempFolder.h"

using namespace platform;

namespace {

// A shell script that writes each argument it gets, NUL-terminated, to the
// file named by its first argument.
constexpr const char* kDumpArguments = "out=$1; shift; printf '%s\\0' \"$@\" > \"$out\"";

// Empty arguments are kept: "a", NUL, NUL gives "a" and "". Text after the last NUL is ignored.
std::vector<std::string> ReadNulSeparated(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
        parts.push_back(text.substr(start, end - start));
    }
    return parts;
}

// A failed start is turned into a Failed status, so there is no wait on a process that does not
// exist. The limit of 30 seconds keeps a stuck child from blocking the tests.
ProcessStatus RunToEnd(const std::vector<std::string>& arguments) {
    const StartedProcess process = StartProcess(arguments);
    EXPECT_TRUE(process.Started()) << arguments[0] << ": error " << process.error;
    if (!process.Started()) return {ProcessState::Failed, process.error};
    return WaitForProcess(process.pid, 30000);
}

// Sets or clears COMSPEC for one test and puts it back afterwards.
class ComspecScope {
public:
    explicit ComspecScope(const char* value) {
        // The value is copied now, because changing the variable can invalidate the pointer from
        // getenv.
        if (const char* old = std::getenv("COMSPEC")) saved_ = old, hadValue_ = true;
        value ? ::setenv("COMSPEC", value, 1) : ::unsetenv("COMSPEC");
    }
    // Without hadValue_, a COMSPEC that was never set would come back as an empty one.
    ~ComspecScope() { hadValue_ ? ::setenv("COMSPEC", saved_.c_str(), 1) : ::unsetenv("COMSPEC"); }

private:
    std::string saved_;
    bool hadValue_ = false;
};

}  // namespace

// The arguments hold spaces, quotes, a line break and shell commands; none of it may be split,
// expanded or run.
TEST(Process, ArgumentsReachTheProgramLiterally) {
    TempFolder folder;
    const std::string out = folder / "args";
    const std::vector<std::string> literal = {
        "two words", "", "; touch " + folder / "injected", "$(touch " + folder / "injected" + ")",
        "`id`", "*", "a|b&c>d<e", "'single' \"double\" \\back", "line\nbreak", "$HOME",
    };
    // After -c and the script, "sh" becomes $0 and the output path $1. The script shifts the path
    // away, so "$@" holds just the literal arguments.
    std::vector<std::string> arguments = {"/bin/sh", "-c", kDumpArguments, "sh", out};
    arguments.insert(arguments.end(), literal.begin(), literal.end());

    const ProcessStatus status = RunToEnd(arguments);
    EXPECT_EQ(status.state, ProcessState::Exited);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(ReadNulSeparated(out), literal);
    // Two of the arguments would create this file if a shell ever ran them.
    EXPECT_FALSE(PathExists(folder / "injected"));
}

// "sh" has no slash, so it must be looked up through PATH.
TEST(Process, ExitStatusAndProgramFoundOnPath) {
    const ProcessStatus status = RunToEnd({"sh", "-c", "exit 7"});
    EXPECT_EQ(status.state, ProcessState::Exited);
    EXPECT_EQ(status.code, 7);
}

TEST(Process, StartFailureIsReported) {
    TempFolder folder;
    const StartedProcess missing = StartProcess({folder / "no-such-program"});
    EXPECT_FALSE(missing.Started());
    // The missing program is reported by the start itself, not later as an exit code of the child.
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_FALSE(StartProcess({}).Started());
}

TEST(Process, TimedWaitReturnsWhileTheProgramRuns) {
    const StartedProcess process = StartProcess({"sleep", "30"});
    ASSERT_TRUE(process.Started());
    EXPECT_EQ(WaitForProcess(process.pid, 0).state, ProcessState::Running);
    // Both waits are far shorter than the 30 seconds the program sleeps, so running out of time
    // must give Running and leave the process alone.
    EXPECT_EQ(WaitForProcess(process.pid, 30).state, ProcessState::Running);
    // The kill also collects the status, which is why the next wait finds no such child.
    const ProcessStatus killed = KillProcess(process.pid);
    EXPECT_EQ(killed.state, ProcessState::Signalled);
    EXPECT_EQ(killed.code, SIGKILL);
    EXPECT_EQ(WaitForProcess(process.pid, 0).state, ProcessState::Failed);  // already reaped
}

// An ignored signal stays ignored across exec unless it is reset. If the child inherited that, the
// shell would survive its own SIGPIPE and exit with 3.
TEST(Process, ChildStartsCleanAfterSigpipeIsIgnoredHere) {
    IgnoreBrokenPipeSignal();
    const ProcessStatus status = RunToEnd({"/bin/sh", "-c", "kill -PIPE $$; exit 3"});
    EXPECT_EQ(status.state, ProcessState::Signalled);
    EXPECT_EQ(status.code, SIGPIPE);
}

TEST(Process, ChildDoesNotInheritOurDescriptors) {
    TempFolder folder;
    const int fd = ::open(folder.WriteFile("held").c_str(), O_RDONLY);  // no close-on-exec
    // Descriptors 0 to 2 are the standard streams, which a child normally has anyway.
    ASSERT_GE(fd, 3);
    const ProcessStatus status = RunToEnd({"/bin/sh", "-c", "test -e /proc/self/fd/" + std::to_string(fd)});
    ::close(fd);
    EXPECT_EQ(status.state, ProcessState::Exited);
    // The shell's test gives 1 when the path is absent, so 1 means the descriptor did not reach
    // the child.
    EXPECT_EQ(status.code, 1);
}

TEST(Process, CommandLineRunsThroughTheShellWithoutComspec) {
    ComspecScope comspec(nullptr);
    EXPECT_EQ(CommandInterpreter(), "/bin/sh");
    TempFolder folder;
    // The pipe, the redirection and the exit after the semicolon work only if a shell reads the
    // line as a whole.
    const StartedProcess process = StartCommandLine("echo piped | tr a-z A-Z > " + folder / "out" + "; exit 4");
    ASSERT_TRUE(process.Started());
    const ProcessStatus status = WaitForProcessInfinite(process.pid);
    EXPECT_EQ(status.state, ProcessState::Exited);
    EXPECT_EQ(status.code, 4);
    std::ifstream in(folder / "out");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "PIPED");
}

TEST(Process, CommandLineGoesToComspecWhenSet) {
    TempFolder folder;
    const std::string interpreter = folder.WriteFile(
        "interpreter", std::string("#!/bin/sh\nprintf '%s\\0' \"$@\" > ") + (folder / "received") + "\n");
    // The file must be executable before it can be started as a program.
    std::filesystem::permissions(interpreter, std::filesystem::perms::owner_all);
    ComspecScope comspec(interpreter.c_str());
    EXPECT_EQ(CommandInterpreter(), interpreter);
    const StartedProcess process = StartCommandLine("copy a.txt b.txt");
    ASSERT_TRUE(process.Started());
    EXPECT_EQ(WaitForProcess(process.pid, 30000).state, ProcessState::Exited);
    // The command line arrives as one argument after -c; splitting it is left to the interpreter.
    EXPECT_EQ(ReadNulSeparated(folder / "received"), (std::vector<std::string>{"-c", "copy a.txt b.txt"}));
}
