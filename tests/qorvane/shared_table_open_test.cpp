// Opening the shared table's block at start: a block that is refused for
// good (another user's, open to others, a link planted at its name) is not
// waited for, so the program starts at once with its private table.
#include "hosts/sharedmem.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "RuntimeFolderFor.h"
#include "TempFolder.h"

namespace {

constexpr const char* kName = "qorvane-squatted-table";

// Opens the table in a child process with tries a minute apart; true when
// the child ends with the private table well before the first retry.
bool OpensPrivateTableWithoutWaiting() {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        sharedmem::Opening opening;
        opening.tries = 2;
        opening.retryMs = 60000;
        opening.box = false;
        const sharedmem table(sharedmem::Reporter{}, opening, kName);
        ::_exit(table.IsShared() ? 1 : 0);
    }
    const int ended = int(::syscall(SYS_pidfd_open, child, 0));
    pollfd wait{ended, POLLIN, 0};
    const bool inTime = ended >= 0 && ::poll(&wait, 1, 30000) == 1;
    if (!inTime) ::kill(child, SIGKILL);
    int status = -1;
    ::waitpid(child, &status, 0);
    if (ended >= 0) ::close(ended);
    return inTime && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SharedTableOpening, ARefusedBlockIsNotWaitedFor) {
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"open to others",
         [](const std::string& path) {
             std::ofstream(path, std::ios::binary) << std::string(65536, '\0');
             ::chmod(path.c_str(), 0644);
         }},
        {"a link at its name", [](const std::string& path) { ::symlink("/dev/zero", path.c_str()); }},
    };
    for (const Case& c : cases) {
        TempFolder runtime;
        const RuntimeFolderFor scoped(runtime.Path());
        c.make(runtime / kName);
        EXPECT_TRUE(OpensPrivateTableWithoutWaiting()) << c.what;
    }
}

}  // namespace
