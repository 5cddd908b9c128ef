// VelmundSocket: the TCP client under the telnet stream. One thread receives
// while another sends; a third may Interrupt at any time, which ends every
// wait in Connect, WaitReadable and Send at once and for good, so that a stream
// can be destroyed promptly whatever its peer does. The descriptor itself is
// only closed by Close, once no other thread uses the socket.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

class VelmundSocket {
public:
    // How long Close waits for the peer's last bytes after shutting down the
    // sending direction.
    static constexpr int32_t kCloseDrainMs = 250;
    static constexpr int32_t kCloseDrainBytes = 1024;
    // A send that makes no progress for this long (the peer reads nothing)
    // counts as failed, so a dead peer cannot hold the sender for ever.
    static constexpr int32_t kSendStallMs = 30000;

    VelmundSocket();
    ~VelmundSocket();
    VelmundSocket(const VelmundSocket&) = delete;
    VelmundSocket& operator=(const VelmundSocket&) = delete;

    // Resolves host (a numeric address needs no look-up) and connects to
    // the first of its addresses that answers within timeoutMs in all.
    // Only the low 16 bits of port count. False when the name is unknown,
    // nobody answers in time, or Interrupt was called. Called once.
    bool Connect(const char* host, int32_t port, int32_t timeoutMs);

    // True once bytes (or the peer's close) can be received; true at once
    // when the socket is not open, so that a reading loop notices. A failed
    // wait clears the open flag.
    bool WaitReadable(int32_t ms);

    // Sends all length bytes unless the socket fails, is interrupted or the
    // peer takes nothing for kSendStallMs. The count sent, or -1 when the
    // socket was not open or nothing could be sent. A failure clears the
    // open flag. Sends from several threads never interleave.
    int32_t Send(const char* data, int32_t length);

    // One receive of at most size bytes: the count, 0 when nothing was
    // waiting after all, 0 or below when the peer closed or the receive
    // failed (then the open flag is cleared).
    int32_t Receive(char* buffer, int32_t size);

    bool IsOpen() const { return open_.load(); }

    // From any thread: every wait of this socket ends now, later ones at once.
    void Interrupt();

    // Shuts the sending direction, takes what the peer still sends for at
    // most kCloseDrainMs, closes the descriptor. Only when no other thread
    // uses the socket.
    void Close();

private:
    // Waits for events on the socket or for Interrupt; the poll revents of
    // the socket, 0 at time-out, -1 when interrupted or the wait failed.
    int WaitFor(short events, int32_t ms);
    bool ConnectOne(const struct addrinfo& address, int32_t timeoutMs);

    int fd_ = -1;
    int wakeFd_ = -1;  // an eventfd, written once by Interrupt
    std::atomic<bool> open_{false};
    std::atomic<bool> interrupted_{false};
    std::mutex sendLock_;
};
