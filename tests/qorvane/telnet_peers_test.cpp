// The telnet stream against peers that behave like the real thing: a fast
// peer pushing far more than the ring holds to a slow consumer, and a real
// telnet daemon running the simulated network element.
#include "streams/QORstream_telnet.h"
#include "bus/MessageCatalogue.h"

#include "NoticeQueue.h"
#include "TelnetDaemon.h"
#include "TelnetTestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

constexpr int32_t kDataArrivedNotice = msg::Comm::DataArrived;
constexpr int32_t kConnectionDroppedNotice = msg::Comm::ConnectionDropped;

namespace {

constexpr int kWaitMs = 60000;  // only against a hang

// The byte at position i of the pushed data: every value, 255 included.
unsigned char PatternByte(uint64_t i) { return static_cast<unsigned char>((i * 131u) ^ (i >> 9)); }

// Reads on each data notice until the text holds needle.
std::string ReadUntil(QORstream_telnet& stream, NoticeQueue& queue, const std::string& needle) {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (text.find(needle) == std::string::npos && std::chrono::steady_clock::now() < end) {
        queue.WaitAndTake(kDataArrivedNotice, 50);
        char buffer[512];
        for (int32_t n; (n = stream.read(buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    }
    return text;
}

std::string SourceFile(const std::string& relative) {
    const char* root = std::getenv("QORVANE_TEST_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/" + relative;
}

}  // namespace

// 50 MB pushed as fast as the peer can; the consumer stops every megabyte
// until the ring is full, so the reader is held back again and again. Every
// byte arrives, in order.
TEST(TelnetStreamFlow, FiftyMegabytesToASlowConsumerArriveCompleteAndInOrder) {
    constexpr uint64_t kTotal = 50ull * 1024 * 1024;
    TelnetTestServer server;
    NoticeQueue queue;
    QORstream_telnet stream(&queue, server.Address().c_str(), "VT100");
    ASSERT_TRUE(server.WaitForClient(kWaitMs));

    std::thread pusher([&] {
        std::string block;
        for (uint64_t at = 0; at < kTotal;) {
            block.clear();
            for (size_t i = 0; i < 65536 && at < kTotal; ++i, ++at) block += char(PatternByte(at));
            if (!server.SendData(block)) return;
        }
    });

    uint64_t received = 0;
    uint64_t nextStall = 1024 * 1024;
    bool inOrder = true;
    int stalls = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::vector<char> buffer(3000);
    while (received < kTotal && inOrder && std::chrono::steady_clock::now() < end) {
        if (received >= nextStall) {
            // The slow moment: once the ring is nearly empty (the reader may
            // go on), wait (by handshake, not by time) until the reader has
            // filled it and has to hold back.
            nextStall += 1024 * 1024;
            while (stream.available() >= cbuffer::kResumeCount) {
                const int32_t n = stream.read(buffer.data(), 1);
                for (int32_t i = 0; i < n && inOrder; ++i) inOrder = static_cast<unsigned char>(buffer[size_t(i)]) == PatternByte(received + uint64_t(i));
                received += uint64_t(n);
            }
            const auto full = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (stream.available() < QORstream_telnet::kRingCapacity - cbuffer::kLowRoom &&
                   received + uint64_t(stream.available()) < kTotal && std::chrono::steady_clock::now() < full)
                std::this_thread::yield();
            if (stream.available() >= QORstream_telnet::kRingCapacity - cbuffer::kLowRoom) ++stalls;
        }
        // Like the communications program: take the notice, then read.
        queue.WaitAndTake(kDataArrivedNotice, 100);
        for (int32_t n; inOrder && (n = stream.read(buffer.data(), int32_t(buffer.size()))) > 0;) {
            for (int32_t i = 0; i < n && inOrder; ++i) inOrder = static_cast<unsigned char>(buffer[size_t(i)]) == PatternByte(received + uint64_t(i));
            received += uint64_t(n);
        }
    }
    EXPECT_TRUE(inOrder) << "at byte " << received;
    EXPECT_EQ(received, kTotal);
    EXPECT_GE(stalls, 40);
    server.Drop();
    pusher.join();
    EXPECT_EQ(stream.available(), 0);
}

// A telnet daemon we did not write: its negotiation is answered, the log-on
// dialogue runs, a command's printout arrives up to END, and the end of the
// session is noticed once.
TEST(TelnetStreamDaemon, LogsOnToTheSimulatedElementThroughBusyboxTelnetd) {
    if (!TelnetDaemon::Available()) GTEST_SKIP() << "busybox has no telnetd applet";
    TelnetDaemon daemon(SourceFile("tests/support/sim_element.py"));
    ASSERT_TRUE(daemon.Running());
    NoticeQueue queue;
    QORstream_telnet stream(&queue, daemon.Address().c_str(), "VT100");

    EXPECT_NE(ReadUntil(stream, queue, "USERCODE: ").find("USERCODE: "), std::string::npos);
    ASSERT_EQ(stream.write("SYSTEM\r", 7), 7);
    EXPECT_NE(ReadUntil(stream, queue, "PASSWORD: ").find("PASSWORD: "), std::string::npos);
    ASSERT_EQ(stream.write("SYSTEM\r", 7), 7);
    EXPECT_NE(ReadUntil(stream, queue, "\r\n<").find("LOGGED ON"), std::string::npos);

    ASSERT_EQ(stream.write("LINES 300;\r", 11), 11);
    const std::string printout = ReadUntil(stream, queue, "END\r\n");
    EXPECT_NE(printout.find("LINE 000000\r\n"), std::string::npos);
    EXPECT_NE(printout.find("LINE 000299\r\nEND\r\n"), std::string::npos);
    EXPECT_EQ(printout.find('\xFF'), std::string::npos);  // no telnet command left in the data

    ASSERT_EQ(stream.write("EXIT;\r", 6), 6);
    EXPECT_TRUE(queue.WaitForQueued(kConnectionDroppedNotice, 1, kWaitMs));
}
