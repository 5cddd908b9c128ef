#include "streams/QORstream_telnet.h"
#include "bus/MessageCatalogue.h"

#include "NoticeQueue.h"
#include "SliceRounds.h"
#include "TelnetTestServer.h"
#include "Zelcomon_string.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

constexpr int32_t kDataArrivedNotice = msg::Comm::DataArrived;
constexpr int32_t kConnectionDroppedNotice = msg::Comm::ConnectionDropped;

namespace {

constexpr int kWaitMs = 60000;  // only against a hang
const std::string kWontEcho = "\xFF\xFC\x01";

std::string Raw(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += char(b);
    return s;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reads what the stream holds, taking each data notice first so that none
// is missed, until the text holds needle or the time is up.
std::string ReadUntil(QORstream_telnet& stream, NoticeQueue& queue, const std::string& needle, int ms = kWaitMs) {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (text.find(needle) == std::string::npos && std::chrono::steady_clock::now() < end) {
        queue.WaitAndTake(kDataArrivedNotice, 50);
        char buffer[512];
        for (int32_t n; (n = stream.read(buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    }
    return text;
}

// A connected stream and the test server's view of it.
class TelnetStreamTest : public ::testing::Test {
protected:
    void Connect(const char* terminalType = "VT100") {
        stream = std::make_unique<QORstream_telnet>(&queue, server.Address().c_str(), terminalType);
        ASSERT_TRUE(server.WaitForClient(kWaitMs));
        ASSERT_TRUE(server.WaitReceived(kWontEcho, kWaitMs));
        server.ClearReceived();
    }

    // What the client sends after the server's bytes, up to the answer to
    // a closing probe (IAC DO 5, answered IAC WONT 5), which proves that
    // everything before it has been answered.
    std::string AnswerTo(const std::string& serverBytes) {
        const std::string probeAnswer = Raw({255, 252, 5});
        server.ClearReceived();
        EXPECT_TRUE(server.Send(serverBytes + Raw({255, 253, 5})));
        EXPECT_TRUE(server.WaitReceived(probeAnswer, kWaitMs));
        std::string received = server.Received();
        return received.substr(0, received.size() - probeAnswer.size());
    }

    TelnetTestServer server;
    NoticeQueue queue;
    std::unique_ptr<QORstream_telnet> stream;
};

}  // namespace

TEST(QORstreamTelnetAddress, HostAndPortFromTheLastColon) {
    struct Case {
        const char* text;
        const char* host;
        int port;
    } cases[] = {
        {"10.1.2.3", "10.1.2.3", 23},
        {"exchange:2323", "exchange", 2323},
        {"a:b:2323", "a:b", 2323},
        {"exchange:", "exchange", 0},
        {"exchange:x23", "exchange", 0},
        {"exchange:23x", "exchange", 23},
        {"exchange:65559", "exchange", 23},  // only the low 16 bits
    };
    for (const Case& c : cases) {
        const QORstream_telnet::Address a = QORstream_telnet::ParseAddress(c.text);
        EXPECT_EQ(a.host, c.host) << c.text;
        EXPECT_EQ(a.port, c.port) << c.text;
    }
}

TEST_F(TelnetStreamTest, AnswersTheServersNegotiation) {
    Connect("VT220");
    const std::string naws80x24 = Raw({255, 250, 31, 0, 80, 0, 24, 255, 240});
    struct Case {
        std::string server;
        std::string answer;
    } cases[] = {
        {Raw({255, 251, 1}), Raw({255, 252, 1, 255, 253, 1})},   // WILL ECHO
        {Raw({255, 253, 1}), Raw({255, 252, 1, 255, 251, 1})},   // DO ECHO
        {Raw({255, 253, 0}), Raw({255, 252, 0, 255, 251, 0})},   // DO BINARY
        {Raw({255, 254, 1}), Raw({255, 252, 1})},                // DONT ECHO
        {Raw({255, 253, 24}), Raw({255, 251, 24})},              // DO TERMINAL-TYPE
        {Raw({255, 251, 24}), Raw({255, 253, 24})},              // WILL TERMINAL-TYPE
        {Raw({255, 253, 31}), Raw({255, 251, 31}) + naws80x24},  // DO NAWS
        {Raw({255, 252, 31}), naws80x24},                        // WONT NAWS
        {Raw({255, 251, 3}), Raw({255, 254, 3})},                // WILL SUPPRESS-GO-AHEAD
        {Raw({255, 253, 39}), Raw({255, 252, 39})},              // DO NEW-ENVIRON
        {Raw({255, 252, 3}), ""},                                // WONT: no answer
        {Raw({255, 254, 39}), ""},                               // DONT: no answer
        {Raw({255, 250, 24, 1, 255, 240}), Raw({255, 250, 24, 0}) + "VT220" + Raw({255, 240})},
    };
    for (const Case& c : cases) EXPECT_EQ(AnswerTo(c.server), c.answer) << int((unsigned char)c.server[1]);
}

TEST_F(TelnetStreamTest, StripsCommandsFromTheData) {
    Connect();
    // IAC IAC is one 255; IAC NOP and a whole subnegotiation disappear; the
    // commands may be cut anywhere between two receives.
    const std::string sent =
        "A" + Raw({255, 255}) + "B" + Raw({255, 241}) + "C" + Raw({255, 250, 39, 1, 2, 255, 255, 3, 255, 240}) + "D";
    for (size_t chunk : {size_t(1), size_t(2), size_t(5), sent.size()}) {
        ASSERT_TRUE(server.Send(sent + "|", chunk));
        EXPECT_EQ(ReadUntil(*stream, queue, "|"), "A\xFF" "BCD|") << chunk;
    }
}

TEST_F(TelnetStreamTest, EveryByteValueSurvivesInOddChunks) {
    Connect();
    std::string data;
    for (int round = 0; round < 20; ++round)
        for (int b = 0; b < 256; ++b) data += char(b);
    for (size_t chunk : {size_t(1), size_t(7), size_t(100), size_t(4099)}) {
        ASSERT_TRUE(server.SendData(data + "#END#", chunk));
        EXPECT_EQ(ReadUntil(*stream, queue, "#END#"), data + "#END#") << chunk;
    }
}

TEST_F(TelnetStreamTest, GetchOnEmptyAndBytesAboveTheSeventhBit) {
    Connect();
    int32_t byte = -7;
    EXPECT_EQ(stream->getch(&byte), 0);
    EXPECT_EQ(byte, -7);
    ASSERT_TRUE(server.Send("\xC8"));
    ASSERT_TRUE(queue.WaitForQueued(kDataArrivedNotice, 1, kWaitMs));
    EXPECT_EQ(stream->available(), 1);
    EXPECT_EQ(stream->getch(&byte), 1);
    EXPECT_EQ(byte, 200);
}

// A 100-byte receive reaches the ring as 97 and 3 bytes, told by one notice;
// while it waits, no other is queued.
TEST_F(TelnetStreamTest, OneDataNoticeWaitsAtATime) {
    Connect();
    ASSERT_TRUE(server.Send(std::string(100, 'x')));
    ASSERT_TRUE(queue.WaitForQueued(kDataArrivedNotice, 1, kWaitMs));
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (stream->available() < 100 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    EXPECT_EQ(stream->available(), 100);
    EXPECT_EQ(queue.QueuedOfType(kDataArrivedNotice), 1);
    EXPECT_EQ(stream->flushin(), 0);
    EXPECT_EQ(stream->available(), 0);
}

TEST_F(TelnetStreamTest, WritesBreaksAndWindowSizeReports) {
    Connect();
    EXPECT_EQ(stream->write("LOGON\xFF\r", 7), 7);
    EXPECT_EQ(stream->putch('!'), 1);
    EXPECT_EQ(stream->sendbreak(), 2);
    ZELstring rowsColumns;
    rowsColumns.SetBytes("\x30\x84", 2);  // 48 rows, 132 columns
    EXPECT_EQ(stream->control(1, rowsColumns), 1);
    EXPECT_EQ(stream->control(2, rowsColumns), -1);
    const std::string expected =
        std::string("LOGON\xFF\r!") + Raw({255, 244}) + Raw({255, 250, 31, 0, 132, 0, 48, 255, 240});
    // Nothing was sent for the unknown control code: the answer to a probe
    // follows the report directly.
    ASSERT_TRUE(server.Send(Raw({255, 253, 5})));
    ASSERT_TRUE(server.WaitReceived(Raw({255, 252, 5}), kWaitMs));
    EXPECT_EQ(server.Received(), expected + Raw({255, 252, 5}));
}

TEST_F(TelnetStreamTest, APeerThatDropsGivesExactlyOneDroppedNoticeAndWritesFail) {
    Connect();
    ASSERT_TRUE(server.Send("last words"));
    server.Drop();
    ASSERT_TRUE(queue.WaitForQueued(kConnectionDroppedNotice, 1, kWaitMs));
    EXPECT_EQ(ReadUntil(*stream, queue, "words"), "last words");
    EXPECT_LT(stream->write("X", 1), 0);
    EXPECT_EQ(stream->getstatus(), 0);
    stream.reset();  // the reader has ended: no further notice can come
    EXPECT_EQ(queue.QueuedOfType(kConnectionDroppedNotice), 1);
}

// The reader looks at its terminate flag once a second at the latest; a
// destruction that did not wake it would last until then, which the rounds
// tell apart from an end at once.
TEST(QORstreamTelnetEnd, DestructionWhileTheReaderWaitsIsPromptAndSilent) {
    SliceRounds rounds;
    for (int round = 0; round < SliceRounds::kRounds; ++round) {
        SCOPED_TRACE(round);
        TelnetTestServer server;
        NoticeQueue queue;
        auto stream = std::make_unique<QORstream_telnet>(&queue, server.Address().c_str(), "VT100");
        ASSERT_TRUE(server.WaitReceived(kWontEcho, kWaitMs));
        rounds.Time([&] { stream.reset(); });
        EXPECT_EQ(queue.QueuedOfType(kConnectionDroppedNotice), 0);
        EXPECT_TRUE(server.WaitClientClosed(kWaitMs));
    }
    EXPECT_TRUE(rounds.WithinBound()) << rounds.Seconds() << " s for " << SliceRounds::kRounds << " ends";
}

// A reader held back by the full ring looks at the abort once a second at
// the latest when nothing wakes it.
TEST(QORstreamTelnetEnd, DestructionWithAFullRingIsPromptAndSilent) {
    SliceRounds rounds;
    for (int round = 0; round < SliceRounds::kRounds; ++round) {
        SCOPED_TRACE(round);
        TelnetTestServer server;
        NoticeQueue queue;
        auto stream = std::make_unique<QORstream_telnet>(&queue, server.Address().c_str(), "VT100");
        ASSERT_TRUE(server.WaitReceived(kWontEcho, kWaitMs));
        std::thread pusher([&] { server.Send(std::string(2 * QORstream_telnet::kRingCapacity, 'f'), 1000); });
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (stream->available() < QORstream_telnet::kRingCapacity - cbuffer::kLowRoom &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        EXPECT_GE(stream->available(), QORstream_telnet::kRingCapacity - cbuffer::kLowRoom);
        rounds.Time([&] { stream.reset(); });
        server.Drop();
        pusher.join();
        EXPECT_EQ(queue.QueuedOfType(kConnectionDroppedNotice), 0);
    }
    EXPECT_TRUE(rounds.WithinBound()) << rounds.Seconds() << " s for " << SliceRounds::kRounds << " ends";
}

TEST(QORstreamTelnetConnect, RefusedPortAndUnknownNameGiveTheDroppedNotice) {
    for (const char* address : {"127.0.0.1:", "no-such-host.invalid:23"}) {
        NoticeQueue queue;
        QORstream_telnet stream(&queue, address, "VT100");
        EXPECT_EQ(stream.getstatus(), 0);
        EXPECT_TRUE(queue.WaitForQueued(kConnectionDroppedNotice, 1, 30000)) << address;
        EXPECT_LT(stream.write("x", 1), 0) << address;
    }
}

namespace {

// A listener whose accept queue is full: further connects get no answer.
class SilentListener {
public:
    SilentListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(fd_, 0);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Fill the queue with connections nobody accepts.
        for (int i = 0; i < 3; ++i) {
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(client, reinterpret_cast<sockaddr*>(&address), length);
            fillers_.push_back(client);
        }
    }
    ~SilentListener() {
        for (int fd : fillers_) ::close(fd);
        ::close(fd_);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
    std::vector<int> fillers_;
};

}  // namespace

// The time limit is long enough that a constructor waiting for the peer, or
// a limit not kept (the default is 15 s), stands out from scheduling delays.
TEST(QORstreamTelnetConnect, APeerThatDoesNotAnswerEndsWithinTheTimeLimit) {
    constexpr int32_t kLimitMs = 4000;
    SilentListener silent;
    NoticeQueue queue;
    const auto start = std::chrono::steady_clock::now();
    QORstream_telnet stream(&queue, silent.Address().c_str(), "VT100", kLimitMs);
    EXPECT_LT(SecondsSince(start), 2.0);  // the constructor does not wait for the peer
    ASSERT_TRUE(queue.WaitForQueued(kConnectionDroppedNotice, 1, 60000));
    const double waited = SecondsSince(start);
    EXPECT_GE(waited, (kLimitMs - 100) / 1000.0);
    EXPECT_LT(waited, 10.0);
}

// Nothing but the destruction or the abort ends these waits before the
// minute's connect limit; a third of it is far above any scheduling delay.
TEST(QORstreamTelnetConnect, DestructionOrAbortDuringAConnectIsPrompt) {
    constexpr int32_t kLimitMs = 60000;
    constexpr double kPromptSeconds = 20.0;
    SilentListener silent;
    NoticeQueue queue;
    {
        auto stream = std::make_unique<QORstream_telnet>(&queue, silent.Address().c_str(), "VT100", kLimitMs);
        const auto start = std::chrono::steady_clock::now();
        stream.reset();
        EXPECT_LT(SecondsSince(start), kPromptSeconds);
        EXPECT_EQ(queue.QueuedOfType(kConnectionDroppedNotice), 0);
    }
    // A write waits for the connect; an abort from another thread (the
    // program shutting down) ends both at once.
    QORstream_telnet stream(&queue, silent.Address().c_str(), "VT100", kLimitMs);
    const auto start = std::chrono::steady_clock::now();
    std::thread aborter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stream.Abort();
    });
    EXPECT_LT(stream.write("x", 1), 0);
    aborter.join();
    EXPECT_LT(SecondsSince(start), kPromptSeconds);
}
