// A telnet peer for tests, listening on 127.0.0.1 on a free port. It serves
// one client at a time on its own thread, records every byte the client
// sends, and sends what the test (or a handler of a simulated element) tells
// it: raw bytes, data with IAC doubled, in chunks of any size. It can drop the
// connection at any point. The destructor stops everything it started.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

class TelnetTestServer {
public:
    static constexpr unsigned char IAC = 255;

    // Runs on the server thread for every chunk the client sends (raw, as
    // received) and once per new client with an empty chunk; may Send.
    using Handler = std::function<void(TelnetTestServer& server, std::string_view chunk)>;

    TelnetTestServer() {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listenFd_ < 0) throw std::runtime_error("socket failed");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listenFd_, 4) != 0 ||
            ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        port_ = ntohs(address.sin_port);
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe failed");
        thread_ = std::thread([this] { Serve(); });
    }

    ~TelnetTestServer() {
        stop_.store(true);
        [[maybe_unused]] ssize_t ignored = ::write(wake_[1], "x", 1);
        thread_.join();
        CloseClient();
        ::close(listenFd_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

    TelnetTestServer(const TelnetTestServer&) = delete;
    TelnetTestServer& operator=(const TelnetTestServer&) = delete;

    uint16_t Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

    // Set before the client connects.
    void SetHandler(Handler handler) {
        std::lock_guard<std::mutex> guard(mutex_);
        handler_ = std::move(handler);
    }

    bool WaitForClient(int ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return clientFd_ >= 0; });
    }

    int Connections() const { return connections_.load(); }

    // Sends the bytes as they are, in pieces of chunkSize (all at once for
    // 0); false when the client is gone.
    bool Send(std::string_view raw, size_t chunkSize = 0) {
        std::lock_guard<std::mutex> guard(sendMutex_);
        const int fd = clientFd_;
        if (fd < 0) return false;
        if (chunkSize == 0) chunkSize = raw.size();
        for (size_t at = 0; at < raw.size();) {
            const size_t piece = std::min(chunkSize, raw.size() - at);
            for (size_t done = 0; done < piece;) {
                const ssize_t n = ::send(fd, raw.data() + at + done, piece - done, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return false;
                done += size_t(n);
            }
            at += piece;
        }
        return true;
    }

    // Sends data bytes: every 255 doubled as the protocol wants.
    bool SendData(std::string_view data, size_t chunkSize = 0) { return Send(EscapeIac(data), chunkSize); }

    static std::string EscapeIac(std::string_view data) {
        std::string out;
        out.reserve(data.size());
        for (char c : data) {
            out += c;
            if (static_cast<unsigned char>(c) == IAC) out += c;
        }
        return out;
    }

    // Ends the client's connection now (the client sees the close).
    void Drop() {
        std::lock_guard<std::mutex> guard(mutex_);
        if (clientFd_ >= 0) ::shutdown(clientFd_, SHUT_RDWR);
    }

    // Every byte the current client has sent so far.
    std::string Received() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return received_;
    }

    void ClearReceived() {
        std::lock_guard<std::mutex> guard(mutex_);
        received_.clear();
    }

    // True once what the client sent contains needle.
    bool WaitReceived(std::string_view needle, int ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms),
                                 [&] { return received_.find(needle) != std::string::npos; });
    }

    // True once the client has closed its side (or the connection broke).
    bool WaitClientClosed(int ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return clientClosed_; });
    }

private:
    void Serve() {
        while (!stop_.load()) {
            pollfd fds[3] = {{wake_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}, {-1, POLLIN, 0}};
            int client;
            {
                std::lock_guard<std::mutex> guard(mutex_);
                client = clientFd_;
            }
            // A new client is taken once the last one has gone.
            if (client >= 0) {
                fds[1].fd = -1;
                fds[2].fd = client;
            }
            if (::poll(fds, 3, 1000) <= 0) continue;
            if (fds[1].revents & POLLIN) Accept();
            if (client >= 0 && fds[2].revents != 0) ReadClient(client);
        }
    }

    void Accept() {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        Handler handler;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            clientFd_ = fd;
            clientClosed_ = false;
            received_.clear();
            handler = handler_;
        }
        ++connections_;
        changed_.notify_all();
        if (handler) handler(*this, {});
    }

    void ReadClient(int fd) {
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (n <= 0) {
            CloseClient();
            return;
        }
        Handler handler;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            received_.append(buffer, size_t(n));
            handler = handler_;
        }
        changed_.notify_all();
        if (handler) handler(*this, std::string_view(buffer, size_t(n)));
    }

    void CloseClient() {
        std::lock_guard<std::mutex> sending(sendMutex_);
        std::lock_guard<std::mutex> guard(mutex_);
        if (clientFd_ >= 0) {
            ::close(clientFd_);
            clientFd_ = -1;
            clientClosed_ = true;
        }
        changed_.notify_all();
    }

    int listenFd_ = -1;
    int wake_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::mutex sendMutex_;
    std::condition_variable changed_;
    int clientFd_ = -1;
    bool clientClosed_ = false;
    std::string received_;
    Handler handler_;
    std::thread thread_;
};
