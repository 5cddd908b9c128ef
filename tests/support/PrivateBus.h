// A D-Bus session bus of the test's own: dbus-daemon with the session
// configuration, its address read from the daemon, stopped at the end.
// Extra environment entries ("NAME=value") go to the daemon and so to the
// programs it starts for bus activation.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

class PrivateBus {
public:
    explicit PrivateBus(const std::vector<std::string>& environment = {}) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        const std::string printAddress = "--print-address=" + std::to_string(fds[1]);
        std::vector<std::string> entries;
        for (char** e = environ; *e != nullptr; ++e) entries.emplace_back(*e);
        for (const std::string& entry : environment) {
            const std::string name = entry.substr(0, entry.find('=') + 1);
            std::erase_if(entries, [&](const std::string& old) { return old.rfind(name, 0) == 0; });
            entries.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& entry : entries) envp.push_back(entry.data());
        envp.push_back(nullptr);
        const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", printAddress.c_str(), nullptr};
        pid_ = ::fork();
        if (pid_ == 0) {
            // A test program that dies without its destructors takes its bus
            // with it, so no daemon is left holding the test's output open.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::execve("/usr/bin/dbus-daemon", const_cast<char**>(argv), envp.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') address_ += c;
        ::close(fds[0]);
    }
    ~PrivateBus() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon did not start.
    const std::string& Address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};
