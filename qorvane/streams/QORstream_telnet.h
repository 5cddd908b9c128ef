// QORstream_telnet: the telnet client stream through which the communications
// program talks to a network element. The reader thread connects, receives,
// answers the few options a network element asks about, strips telnet commands
// from the data and keeps the data in a ring; it tells the owner queue when
// data has arrived (once for each receive, at most one notice waiting) and
// when the connection has gone (exactly once, unless the stream is destroyed
// first).
#pragma once

#include "streams/StreamEventThread.h"
#include "streams/VelmundSocket.h"
#include "streams/cbuffer.h"
#include "Event.h"
#include "zel_stream.h"

#include <cstdint>
#include <memory>
#include <string>

class MessageQueue;
class QORstream_telnet;

// The reader thread of one telnet stream.
class thread_telnetevent : public StreamEventThread {
public:
    explicit thread_telnetevent(QORstream_telnet& stream);

private:
    static void Execute(QORstream_telnet& s, const std::atomic<bool>& terminate);
};

class QORstream_telnet : public ZELbasestream {
public:
    // Room for many receives: the reader resumes only once the ring is
    // nearly empty, so a small ring would stop a long printout often.
    static constexpr int32_t kRingCapacity = 64 * 1024;
    static constexpr int32_t kDefaultPort = 23;
    static constexpr int32_t kConnectTimeoutMs = 15000;
    // One receive takes at most this many bytes; the decoder still hands
    // the ring pieces of at most kPendingSize.
    static constexpr int32_t kReceiveSize = 4096;
    // Decoded data reaches the ring in pieces of at most this many bytes,
    // well below the ring's low-room mark.
    static constexpr int32_t kPendingSize = 97;
    // The reader looks at its terminate flag at least this often.
    static constexpr int32_t kReadSliceMs = 1000;
    // RFC 1091 allows terminal types of up to 40 characters.
    static constexpr size_t kMaxTerminalType = 40;

    struct Address {
        std::string host;
        uint16_t port = 0;
    };
    // "host", "host:port": the port is the decimal number at the start of
    // the text after the last colon (0 when there is none), the host the text
    // before it; without a colon the port is 23. Only 255 characters count.
    static Address ParseAddress(const char* text);

    // Returns at once; the reader thread connects (within connectTimeoutMs)
    // and then reads. A failed connect shows as the dropped notice. The owner
    // may be null (no notices).
    QORstream_telnet(MessageQueue* owner, const char* address, const char* terminalType,
                     int32_t connectTimeoutMs = kConnectTimeoutMs);
    ~QORstream_telnet() override;
    QORstream_telnet(const QORstream_telnet&) = delete;
    QORstream_telnet& operator=(const QORstream_telnet&) = delete;

    int32_t getch(int32_t* out) override;
    int32_t putch(int32_t byte) override;
    int32_t read(void* buffer, int32_t max) override;
    // Sends the bytes as they are, once the connect has ended; the count
    // sent, -1 when the connection is down or nothing could be sent.
    int32_t write(const void* bytes, int32_t n) override;
    // IAC IP (interrupt process).
    int32_t sendbreak() override;
    int32_t flushin() override;
    int32_t available() override;
    // The reader tells of every piece it puts in the ring (and of its end).
    bool tellsarrivals() const override { return true; }
    // Code 1: the window-size report with rows from the text's first and
    // columns from its second character; -1 for any other code.
    int32_t control(int32_t code, const ZELstring& argument) override;

    // From any thread: ends every wait of the stream (connect, send, reader)
    // at once; the connection counts as gone.
    void Abort();

    const Address& address() const { return address_; }

private:
    friend class thread_telnetevent;

    // The reader's work, on the reader thread.
    bool ConnectToPeer();
    void Decode(const unsigned char* bytes, int32_t n);
    void DecodeByte(unsigned char byte);
    void AnswerNegotiation(unsigned char command, unsigned char option);
    void AnswerSubnegotiation();
    // Moves the pending bytes to the ring.
    void MovePending();
    // Wakes a script waiting on the stream and posts the data notice.
    void AnnounceArrival();
    void SendBytes(const unsigned char* bytes, size_t n);
    void SendWindowSize(int rows, int columns);

    enum class DecoderState : uint8_t {
        Data,
        Command,          // after IAC
        SubOption,        // after IAC SB
        SubFirst,         // after IAC SB option
        Negotiation,      // after IAC WILL/WONT/DO/DONT
        SubData,          // the rest of a subnegotiation, up to IAC SE
        SubDataCommand    // IAC within a subnegotiation
    };

    MessageQueue* const owner_;
    const Address address_;
    const std::string terminalType_;
    const int32_t connectTimeoutMs_;

    DecoderState state_ = DecoderState::Data;
    unsigned char lastCommand_ = 0;
    unsigned char currentOption_ = 0;
    unsigned char pending_[kPendingSize];
    int32_t pendingCount_ = 0;
    // Bytes have reached the ring since the last data notice.
    bool unannounced_ = false;

    cbuffer ring_{kRingCapacity};
    VelmundSocket socket_;
    // Set once the reader's connect has ended, either way.
    platform::Event connectEnded_{platform::EventReset::Manual};
    std::unique_ptr<thread_telnetevent> reader_;
};
