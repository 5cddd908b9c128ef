// An LDAP directory server (OpenLDAP's slapd) for one test: its own
// configuration and database in a temporary folder, loaded with the entries
// given, listening on a free loopback port. The destructor stops it.
#pragma once

#include "TempFolder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Construction does all the work in a fixed order: write the configuration, load the entries
// offline with slapadd, pick a port, spawn slapd and poll until a connection succeeds. A
// constructed object therefore already answers on Address(), and a failed load or start throws
// instead. Both programs go through Spawn, but Run waits for slapadd to finish, while slapd's
// process id is kept in pid_ for the polling and the destructor.
extern char** environ;

class DirectoryServer {
public:
    static constexpr const char* kSuffix = "dc=qorvane,dc=test";
    static constexpr const char* kAdmin = "cn=admin,dc=qorvane,dc=test";
    static constexpr const char* kAdminPassword = "Dir-7pass";

    // entriesLdif: entries below kSuffix (the suffix entry itself is made).
    explicit DirectoryServer(const std::string& entriesLdif) {
        // The mdb backend does not create its directory, so it must exist before slapadd runs.
        std::filesystem::create_directories(folder_ / "db");
        const std::string config = folder_.WriteFile(
            "slapd.conf", "include /etc/ldap/schema/core.schema\n"
                          "pidfile " + (folder_ / "slapd.pid") + "\n"
                          "modulepath /usr/lib/ldap\nmoduleload back_mdb\n"
                          "database mdb\nsuffix \"" + std::string(kSuffix) + "\"\n"
                          "rootdn \"" + kAdmin + "\"\nrootpw " + kAdminPassword + "\n"
                          "directory " + (folder_ / "db") + "\n");
        // The suffix entry comes first because entries below it need their parent. The blank line
        // after it ends that LDIF record, so entriesLdif starts a new one.
        const std::string data = folder_.WriteFile(
            "data.ldif", "dn: " + std::string(kSuffix) + "\nobjectClass: dcObject\nobjectClass: organization\n"
                         "o: qorvane\ndc: qorvane\n\n" + entriesLdif);
        if (Run({"/usr/sbin/slapadd", "-q", "-f", config, "-l", data}) != 0) throw std::runtime_error("slapadd failed");
        port_ = FreePort();
        // With -d, even at level 0, slapd stays in the foreground instead of detaching, so pid_ is
        // the server itself and can be signalled and waited for.
        pid_ = Spawn({"/usr/sbin/slapd", "-d", "0", "-h", "ldap://127.0.0.1:" + std::to_string(port_) + "/", "-f",
                      config});
        if (pid_ < 0 || !WaitUntilListening()) throw std::runtime_error("slapd did not start");
    }

    // Waiting after SIGTERM reaps the child and ensures slapd has ended before folder_, which
    // holds its database, is destroyed.
    ~DirectoryServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    DirectoryServer(const DirectoryServer&) = delete;
    DirectoryServer& operator=(const DirectoryServer&) = delete;

    // The server as the directory look-up takes it: "host:port".
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

    // A loopback port nothing listens on now.
    static int FreePort() {
        // The port is left at 0 in the bind, so the kernel picks a free one, and getsockname reads
        // back which.
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(s);
        return ntohs(address.sin_port);
    }

private:
    // Returns the child's process id, or -1 when it could not be started. No PATH search is made,
    // so the first argument must be a full path.
    static pid_t Spawn(std::vector<std::string> arguments) {
        std::vector<char*> argv;
        // These pointers refer into the strings of arguments, which must stay unchanged until
        // posix_spawn returns.
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return started == 0 ? pid : -1;
    }

    // Gives the exit code, or -1 when the program did not start or was ended by a signal.
    static int Run(std::vector<std::string> arguments) {
        const pid_t pid = Spawn(std::move(arguments));
        int status = -1;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // False once slapd has ended; the limit is only against one that neither
    // listens nor ends.
    bool WaitUntilListening() const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // With WNOHANG, waitpid gives 0 while slapd still runs; a slapd that exits early, say on a
        // bad configuration, ends the loop at once.
        while (std::chrono::steady_clock::now() < end && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(uint16_t(port_));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool up = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(s);
            if (up) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    TempFolder folder_;
    int port_ = 0;
    pid_t pid_ = -1;
};
