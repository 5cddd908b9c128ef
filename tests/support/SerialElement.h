// The simulated network element on a serial line: the master side of a
// pseudo-terminal pair, whose other side the communications program opens
// as its serial port. The destructor stops the element.
#pragma once

#include "SimElementServer.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

class SerialElement {
public:
    SerialElement() {
        char name[256];
        int slave = -1;
        if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
        ::close(slave);
        device_ = name;
    }
    ~SerialElement() {
        const pid_t pid = pid_;
        if (pid > 0) ::kill(pid, SIGKILL);
        if (watcher_.joinable()) watcher_.join();
        if (master_ >= 0) ::close(master_);
    }
    const std::string& Device() const { return device_; }

    // Starts the element on the line; when it ends, the line is hung up.
    void Start(const std::string& password) {
        const pid_t pid = SimElementServer::Spawn(master_, master_, password);
        ASSERT_GT(pid, 0);
        pid_ = pid;
        watcher_ = std::thread([this, pid] {
            ::waitpid(pid, nullptr, 0);
            pid_ = -1;
            ::close(master_);
            master_ = -1;
        });
    }

private:
    int master_ = -1;
    std::string device_;
    std::atomic<pid_t> pid_{-1};
    std::thread watcher_;
};
