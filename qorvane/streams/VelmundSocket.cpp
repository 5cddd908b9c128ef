/*
 * Drives a non-blocking TCP socket. The waits of Connect, WaitReadable and Send go through
 * WaitFor, which polls the socket together with an eventfd. Interrupt sets a flag and writes that
 * eventfd; nobody reads it back, so it stays readable. A failed send or receive only clears the
 * open flag and leaves the descriptor to Close, so a thread still polling never finds its number
 * reused for something else.
 */
#include "streams/VelmundSocket.h"

#include "SteadyClock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Frees the look-up result on every way out of Connect.
struct AddressList {
    addrinfo* head = nullptr;
    ~AddressList() {
        if (head != nullptr) ::freeaddrinfo(head);
    }
};

}  // namespace

VelmundSocket::VelmundSocket() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

VelmundSocket::~VelmundSocket() {
    Close();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void VelmundSocket::Interrupt() {
    // The flag is set before the write, so a poll woken by the eventfd finds it set.
    interrupted_.store(true);
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
    }
}

int VelmundSocket::WaitFor(short events, int32_t ms) {
    if (interrupted_.load()) return -1;
    pollfd fds[2] = {{fd_, events, 0}, {wakeFd_, POLLIN, 0}};
    // The deadline is fixed outside the loop, so signals that break off the poll cannot stretch
    // the wait.
    const platform::Deadline deadline(ms);
    for (;;) {
        const int ready = ::poll(fds, wakeFd_ >= 0 ? 2 : 1, deadline.RemainingMs());
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || interrupted_.load()) return -1;
        // The result may hold POLLERR or POLLHUP, which poll reports unasked; callers take any
        // non-zero value as a reason to try the socket.
        return ready == 0 ? 0 : fds[0].revents;
    }
}

bool VelmundSocket::Connect(const char* host, int32_t port, int32_t timeoutMs) {
    if (fd_ >= 0 || interrupted_.load()) return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    char service[8];
    // The mask makes port 65559 into 23, and at most five digits fit the buffer.
    std::snprintf(service, sizeof service, "%u", unsigned(uint32_t(port) & 0xFFFFu));
    AddressList addresses;
    if (::getaddrinfo(host, service, &hints, &addresses.head) != 0) return false;
    // One deadline serves all addresses: of 15000 ms, a first address that takes 6000 leaves 9000
    // for the rest.
    const platform::Deadline deadline(timeoutMs);
    for (const addrinfo* a = addresses.head; a != nullptr && !deadline.Expired(); a = a->ai_next) {
        if (ConnectOne(*a, deadline.RemainingMs())) {
            open_.store(true);
            return true;
        }
    }
    return false;
}

bool VelmundSocket::ConnectOne(const addrinfo& address, int32_t timeoutMs) {
    const int fd = ::socket(address.ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return false;
    // Set before the connect has succeeded, because WaitFor polls fd_.
    fd_ = fd;
    bool connected = ::connect(fd, address.ai_addr, address.ai_addrlen) == 0;
    if (!connected && errno == EINPROGRESS && WaitFor(POLLOUT, timeoutMs) > 0) {
        int error = 0;
        socklen_t length = sizeof error;
        // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
        connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    if (connected) {
        // Commands and their answers are small: send them at once.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return true;
    }
    ::close(fd);
    // Without this, Close would later close the same number again.
    fd_ = -1;
    return false;
}

bool VelmundSocket::WaitReadable(int32_t ms) {
    if (!IsOpen()) return true;
    const int events = WaitFor(POLLIN, ms);
    if (events < 0) {
        if (!interrupted_.load()) open_.store(false);
        return false;
    }
    // A hang-up counts as readable too, so that the next Receive finds the close.
    return events != 0;
}

int32_t VelmundSocket::Send(const char* data, int32_t length) {
    std::lock_guard<std::mutex> guard(sendLock_);
    if (!IsOpen() || length < 0) return -1;
    int32_t sent = 0;
    platform::Deadline stall(kSendStallMs);
    while (sent < length && IsOpen()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE could end the
        // process.
        const ssize_t n = ::send(fd_, data + sent, size_t(length - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += int32_t(n);
            // Each bit of progress restarts the time limit, so a long send to a slow peer may last
            // well over kSendStallMs.
            stall = platform::Deadline(kSendStallMs);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int events = WaitFor(POLLOUT, stall.RemainingMs());
            if (events > 0) continue;
            // An interrupt leaves the open flag alone; a time-out or failed wait falls through and
            // clears it.
            if (events < 0 && interrupted_.load()) break;
        }
        open_.store(false);
        break;
    }
    // A partial send reports its count: 600 of 1000 bytes before a failure gives 600, not -1.
    return sent > 0 || length == 0 ? sent : -1;
}

int32_t VelmundSocket::Receive(char* buffer, int32_t size) {
    if (!IsOpen()) return 0;
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, size_t(size), 0);
        if (n > 0) return int32_t(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        // Zero means the peer closed, below zero an error. Since 0 also stands for nothing
        // waiting, the caller needs IsOpen to tell them apart.
        open_.store(false);
        return int32_t(n);
    }
}

void VelmundSocket::Close() {
    if (fd_ >= 0 && IsOpen()) {
        ::shutdown(fd_, SHUT_WR);
        pollfd drain{fd_, POLLIN, 0};
        if (::poll(&drain, 1, kCloseDrainMs) > 0) {
            char scratch[kCloseDrainBytes];
            [[maybe_unused]] ssize_t ignored = ::recv(fd_, scratch, sizeof scratch, MSG_DONTWAIT);
        }
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    open_.store(false);
}
