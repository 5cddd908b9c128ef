// A script's stream waits over the real telnet stream: the stream wakes the
// engine when data arrives, so a wait blocks for its whole time and still
// ends at once on data or a pause.
#include "streams/QORstream_telnet.h"

#include "Rteng.h"
#include "TelnetTestServer.h"
#include "Zelstrms.h"
#include "zel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr int kWaitMs = 60000;  // only against a hang
// Long enough that a wait missing its wake-up fails the test plainly.
constexpr int32_t kLongWaitMs = 60000;
// A wait that ended at once took far less than this however busy the
// machine, and one that missed its wake-up far more.
constexpr int kPromptMs = 20000;
const std::string kWontEcho = "\xFF\xFC\x01";

// A host whose streams are telnet streams to the test server.
class TelnetHost : public ZEL {
public:
    explicit TelnetHost(std::string address) : ZEL(10, EngineZel), address_(std::move(address)) {}
    ZELbasestream* CreateStream(const ZELstring&, const ZELstring&, const ZELstring&,
                                const ZELstring&) override {
        return new QORstream_telnet(nullptr, address_.c_str(), "VT100");
    }

private:
    std::string address_;
};

class StreamWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(streams.Open("TELNET", "", "", 20, "", false), 1);
        stream = streams.Get(1);
        ASSERT_TRUE(server.WaitForClient(kWaitMs));
        ASSERT_TRUE(server.WaitReceived(kWontEcho, kWaitMs));
        server.ClearReceived();
    }

    // Runs `act` on another thread once the script has said it is about to
    // wait, and answers how long the wait took.
    template <typename Wait, typename Act>
    std::chrono::milliseconds TimedWait(Wait wait, Act act) {
        EXPECT_EQ(stream->write("ready\r\n", 7), 7);
        std::thread other([&] {
            if (server.WaitReceived("ready\r\n", kWaitMs)) act();
        });
        const auto started = std::chrono::steady_clock::now();
        wait();
        const auto took = std::chrono::steady_clock::now() - started;
        other.join();
        return std::chrono::duration_cast<std::chrono::milliseconds>(took);
    }

    TelnetTestServer server;
    TelnetHost host{server.Address()};
    ZELstreams streams{host.GetEngine()};
    lbstream* stream = nullptr;
};

TEST_F(StreamWaitTest, APatternWaitEndsAsSoonAsItsTextArrives) {
    const ZELstring prompt[] = {"login:"};
    int32_t result = -9;
    const auto took = TimedWait([&] { result = stream->waitfor(true, kLongWaitMs, 1, prompt); },
                                [&] {
                                    server.Send("welcome\r\nlog");
                                    server.Send("in: ");
                                });
    EXPECT_EQ(result, 1);
    EXPECT_LT(took.count(), kPromptMs);
    char rest[8];
    EXPECT_EQ(stream->read(rest, sizeof rest), 1);  // what followed the match stays unread
    EXPECT_EQ(rest[0], ' ');
}

TEST_F(StreamWaitTest, ADataWaitEndsAsSoonAsBytesArrive) {
    int32_t waiting = -9;
    const auto took = TimedWait([&] { waiting = stream->waitdata(kLongWaitMs); }, [&] { server.Send("abc"); });
    EXPECT_EQ(waiting, 3);
    EXPECT_LT(took.count(), kPromptMs);
}

TEST_F(StreamWaitTest, APauseOrTheTimeLimitEndsAWaitWithNothingFound) {
    RTeng* engine = host.GetEngine();
    const ZELstring never[] = {"never"};
    int32_t result = -9;
    auto took = TimedWait([&] { result = stream->waitfor(true, kLongWaitMs, 1, never); }, [&] { engine->Pause(); });
    EXPECT_EQ(result, 0);
    EXPECT_LT(took.count(), kPromptMs);
    engine->Resume();

    took = TimedWait([&] { result = stream->waitfor(true, 100, 1, never); }, [&] { server.Send("other text"); });
    EXPECT_EQ(result, 0);
    EXPECT_GE(took.count(), 100);
    EXPECT_LT(took.count(), kPromptMs);
    ZELstring line;
    EXPECT_EQ(stream->getline(1, line), 10);  // the bytes that did come are kept
}

}  // namespace
