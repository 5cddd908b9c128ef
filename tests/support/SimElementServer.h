// The simulated network element (sim_element.py) served by our telnet test
// server: each client gets its own element process behind pipes. What the
// client sends reaches the element without telnet commands; what the element
// writes goes to the client as it comes (the pieces of a slow reply stay
// separate), and when the element ends the connection is dropped. The
// destructor stops the server and the element.
#pragma once

#include "TelnetTestServer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class SimElementServer {
public:
    static std::string Script() {
        const char* root = std::getenv("QORVANE_TEST_SOURCE_DIR");
        return std::string(root != nullptr ? root : ".") + "/tests/support/sim_element.py";
    }

    // Starts the element with its input and output on the descriptors;
    // the process id, or -1.
    static pid_t Spawn(int input, int output, const std::string& password) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input, 0);
        posix_spawn_file_actions_adddup2(&actions, output, 1);
        std::vector<std::string> arguments{"/usr/bin/python3", "-u", Script(), password};
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return started == 0 ? pid : -1;
    }

    // A login program for a telnet daemon (which runs it without
    // arguments): a script at path that starts the element.
    static std::string WriteLoginProgram(const std::string& path, const std::string& password) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "#!/bin/sh\nexec /usr/bin/python3 -u '" << Script() << "' '" << password << "'\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    // password: the one the element accepts.
    explicit SimElementServer(std::string password = "SYSTEM") : password_(std::move(password)) {
        server_.SetHandler([this](TelnetTestServer& server, std::string_view chunk) {
            if (chunk.empty()) {
                StartElement(server);
            } else {
                ToElement(chunk);
            }
        });
    }

    ~SimElementServer() {
        StopElement();
    }

    SimElementServer(const SimElementServer&) = delete;
    SimElementServer& operator=(const SimElementServer&) = delete;

    std::string Address() const { return server_.Address(); }
    // What the elements wrote so far, as it went to the client, from byte
    // `from` on.
    std::string ElementOutput(size_t from = 0) {
        std::lock_guard guard(outputMutex_);
        return from < output_.size() ? output_.substr(from) : std::string();
    }
    size_t ElementOutputSize() {
        std::lock_guard guard(outputMutex_);
        return output_.size();
    }
    TelnetTestServer& Server() { return server_; }

private:
    void StartElement(TelnetTestServer& server) {
        StopElement();
        int input[2], output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) return;
        const pid_t pid = Spawn(input[0], output[1], password_);
        ::close(input[0]);
        ::close(output[1]);
        if (pid < 0) {
            ::close(input[1]);
            ::close(output[0]);
            return;
        }
        std::lock_guard guard(mutex_);
        pid_ = pid;
        toElement_ = input[1];
        fromElement_ = output[0];
        const int from = fromElement_;
        elementStopped_ = std::make_shared<std::atomic<bool>>(false);
        relay_ = std::thread([this, &server, from, stopped = elementStopped_] {
            char buffer[4096];
            for (ssize_t n; (n = ::read(from, buffer, sizeof buffer)) > 0;) {
                {
                    std::lock_guard written(outputMutex_);
                    output_.append(buffer, size_t(n));
                }
                if (!server.SendData(std::string_view(buffer, size_t(n)))) break;
            }
            // An element that ended by itself drops its client; one stopped
            // for the next client leaves that client alone.
            if (!*stopped) server.Drop();
        });
    }

    // The client's bytes without telnet commands.
    void ToElement(std::string_view chunk) {
        std::string data;
        for (unsigned char c : chunk) {
            switch (state_) {
                case 0:
                    if (c == TelnetTestServer::IAC) state_ = 1; else data += char(c);
                    break;
                case 1:  // after IAC
                    if (c == TelnetTestServer::IAC) { data += char(c); state_ = 0; }
                    else if (c == 250) state_ = 3;          // SB
                    else if (c >= 251) state_ = 2;          // WILL WONT DO DONT: one option byte
                    else state_ = 0;
                    break;
                case 2: state_ = 0; break;
                case 3: if (c == TelnetTestServer::IAC) state_ = 4; break;  // subnegotiation up to IAC SE
                case 4: state_ = c == 240 ? 0 : 3; break;
            }
        }
        std::lock_guard guard(mutex_);
        if (toElement_ >= 0 && !data.empty()) [[maybe_unused]] ssize_t ignored = ::write(toElement_, data.data(), data.size());
    }

    void StopElement() {
        std::thread relay;
        {
            std::lock_guard guard(mutex_);
            if (elementStopped_) *elementStopped_ = true;
            if (pid_ > 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
            }
            pid_ = -1;
            if (toElement_ >= 0) ::close(toElement_);
            toElement_ = -1;
            relay.swap(relay_);
        }
        if (relay.joinable()) relay.join();
        std::lock_guard guard(mutex_);
        if (fromElement_ >= 0) ::close(fromElement_);
        fromElement_ = -1;
        state_ = 0;
    }

    const std::string password_;
    std::mutex mutex_;
    pid_t pid_ = -1;
    int toElement_ = -1, fromElement_ = -1;
    int state_ = 0;  // of the telnet command filter, on the server thread
    std::thread relay_;
    std::shared_ptr<std::atomic<bool>> elementStopped_;
    std::mutex outputMutex_;
    std::string output_;
    // Declared last: its thread stops first and calls back into the above.
    TelnetTestServer server_;
};
