// The peer of the host-output benchmarks: a network element that only
// prints, written to cost as little as a peer can. It listens on loopback
// and gives every client, each on a thread of its own, the prompt "\r\n<"
// on connect, then for every read that holds "BIG" the whole printout in one
// send (the kernel paces it), followed by "END <n>\r\n<" with n counting
// the printouts of the run.
// Telnet negotiation from the client is read and ignored: a peer that offers
// nothing leaves the client's defaults.
//
// PlainRead is the baseline the benchmarks compare with: a minimal reader of
// the same bytes from the same peer, a blocking socket and 4 KiB reads.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class PrintoutPeer {
public:
    // Numbered subscriber lines up to `bytes`, ending with CR LF.
    static std::string Printout(size_t bytes) {
        std::string text;
        text.reserve(bytes + 64);
        char line[64];
        for (int i = 0; text.size() < bytes; ++i) {
            const int n = std::snprintf(line, sizeof line, "SUBSCRIBER %08d  STATE IDLE  CATEGORY 1\r\n", i);
            text.append(line, size_t(n));
        }
        return text;
    }
    // What follows printout n.
    static std::string Trailer(int n) { return "END " + std::to_string(n) + "\r\n<"; }

    explicit PrintoutPeer(std::string printout) : printout_(std::move(printout)) {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(listenFd_, 4) == 0 &&
            ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }

    ~PrintoutPeer() {
        stop_ = true;
        thread_.join();
        for (std::thread& client : clients_) client.join();
        ::close(listenFd_);
    }

    PrintoutPeer(const PrintoutPeer&) = delete;
    PrintoutPeer& operator=(const PrintoutPeer&) = delete;

    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    const std::string& Text() const { return printout_; }
    // Printouts asked for so far.
    int Sent() const { return sent_; }

    // The baseline: connects, asks for one printout and reads until its
    // trailer has come. The seconds it took, or a negative number.
    double PlainRead() {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port_);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        char buffer[4096];
        std::string prompt;
        while (prompt.size() < 3) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            prompt.append(buffer, size_t(n));
        }
        const auto start = std::chrono::steady_clock::now();
        const size_t expected = printout_.size() + Trailer(sent_ + 1).size();
        ::send(fd, "BIG\r\n", 5, MSG_NOSIGNAL);
        size_t received = 0;
        while (received < expected) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            received += size_t(n);
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        ::close(fd);
        return received == expected ? took.count() : -1;
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd listening{listenFd_, POLLIN, 0};
            if (::poll(&listening, 1, 100) <= 0) continue;
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            clients_.emplace_back([this, fd] {
                Talk(fd);
                ::close(fd);
            });
        }
    }

    void Talk(int fd) {
        if (!SendAll(fd, "\r\n<")) return;
        char buffer[4096];
        while (!stop_) {
            pollfd client{fd, POLLIN, 0};
            if (::poll(&client, 1, 100) <= 0) continue;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            if (std::string_view(buffer, size_t(n)).find("BIG") == std::string_view::npos) continue;
            // Counted before it goes: a reader may have it all before the
            // last send returns here.
            const int number = ++sent_;
            if (!SendAll(fd, printout_) || !SendAll(fd, Trailer(number))) return;
        }
    }

    static bool SendAll(int fd, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(size_t(n));
        }
        return true;
    }

    const std::string printout_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> sent_{0};
    std::thread thread_;
    std::vector<std::thread> clients_;  // the serving thread's own
};
