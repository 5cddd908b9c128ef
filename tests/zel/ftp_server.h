// A real FTP server for the tests: pyftpdlib of the system's Python on
// 127.0.0.1, on a port the system picks, serving a folder with write access
// to one user. The server says which port it listens on in its log, which
// the constructor reads; the rest of its log is drained and dropped.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class FtpServer {
public:
    static constexpr const char* Python = "/usr/bin/python3";

    FtpServer(const std::string& root, const std::string& user, const std::string& password) {
        int log[2];
        if (access(Python, X_OK) != 0 || pipe2(log, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, log[1], 2);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const std::vector<std::string> arguments = {Python, "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", "0", "-w",
                                                    "-d", root, "-u", user, "-P", password};
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, Python, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(log[1]);
        if (pid_ > 0) port_ = ReadPort(log[0]);
        const int fd = log[0];
        drain_ = std::thread([fd] {
            char buffer[4096];
            while (read(fd, buffer, sizeof buffer) > 0) {
            }
            close(fd);
        });
    }
    ~FtpServer() { Stop(); }
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    // 0 when the server did not start.
    int Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

    // Kills the server at once: its connections drop without a goodbye.
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (drain_.joinable()) drain_.join();
    }

private:
    // The port from the log line "starting FTP server on 127.0.0.1:PORT",
    // waiting at most ten seconds for it.
    static int ReadPort(int fd) {
        const std::string marker = "starting FTP server on 127.0.0.1:";
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char buffer[512];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) return 0;
            text.append(buffer, size_t(n));
            const size_t at = text.find(marker);
            if (at != std::string::npos && text.find(',', at) != std::string::npos)
                return std::stoi(text.substr(at + marker.size()));
        }
        return 0;
    }

    pid_t pid_ = -1;
    int port_ = 0;
    std::thread drain_;
};
