// A real telnet daemon for tests: busybox telnetd in the foreground on
// 127.0.0.1 and a free port, running the given login program for every
// client. Stopped (and reaped) by the destructor.
#pragma once

#include "Process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

class TelnetDaemon {
public:
    // True when the installed busybox has the telnetd applet.
    static bool Available() {
        FILE* list = ::popen("busybox --list 2>/dev/null", "r");
        if (list == nullptr) return false;
        char line[64];
        bool found = false;
        while (std::fgets(line, sizeof line, list) != nullptr)
            if (std::string(line) == "telnetd\n") found = true;
        ::pclose(list);
        return found;
    }

    explicit TelnetDaemon(const std::string& loginProgram) {
        port_ = FreePort();
        process_ = platform::StartProcess({"busybox", "telnetd", "-F", "-p", std::to_string(port_), "-b",
                                           "127.0.0.1", "-l", loginProgram});
        // Ready once it accepts a connection (the probe's session ends at once);
        // the limit is only against a daemon that never does.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (process_.Started() && !Accepts() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    ~TelnetDaemon() {
        if (process_.Started()) platform::KillProcess(process_.pid);
    }

    TelnetDaemon(const TelnetDaemon&) = delete;
    TelnetDaemon& operator=(const TelnetDaemon&) = delete;

    bool Running() const { return process_.Started() && ready_; }
    uint16_t Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    static uint16_t FreePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

    bool Accepts() {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port_);
        ready_ = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return ready_;
    }

    uint16_t port_ = 0;
    bool ready_ = false;
    platform::StartedProcess process_;
};
