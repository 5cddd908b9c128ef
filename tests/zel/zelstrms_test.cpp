/*
 * Tests a buffer of recent text lines, the stream wrapper that fills it, the table of handles
 * through which streams are opened, and the engine's interruptible wait. PairHost answers a
 * request for the type PAIR with one end of a local socket pair and keeps the other, so a test can
 * send bytes as the remote side would. Those bytes pass through SocketStream into an lbstream,
 * which records them in its line buffer as they are read. Where a wait must be fed or interrupted
 * midway, a second thread watches the engine's waiting flag before it acts.
 */
#include "Zelstrms.h"
#include "test_engine.h"
#include "zel_stream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

std::string Text(const ZELstring& s) { return std::string(s.c_str(), size_t(s.Length())); }

// A stream over one end of a socket pair, as the application's telnet stream
// behaves: getch never blocks, a closed peer turns the status negative.
class SocketStream : public ZELbasestream {
public:
    // Takes ownership of the descriptor, which the destructor closes. O_NONBLOCK is added to the
    // flags already set, so recv returns at once when nothing has arrived.
    explicit SocketStream(int fd) : fd_(fd) {
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
        setstatus(0);
        setname("PAIR");
    }
    ~SocketStream() override { close(fd_); }

    int32_t getch(int32_t* out) override {
        unsigned char byte;
        ssize_t got = recv(fd_, &byte, 1, 0);
        if (got == 1) {
            *out = byte;
            return 1;
        }
        // recv gives 0 when the peer has closed and does not set errno then, so errno counts only
        // for negative results. Both a closed peer and a real error go on to the negative status.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        setstatus(-1);
        return -1;
    }
    // Unlike getch it leaves the status alone: a closed peer and an empty socket both give 0.
    int32_t read(void* buffer, int32_t max) override {
        ssize_t got = recv(fd_, buffer, size_t(max), 0);
        if (got >= 0) return int32_t(got);
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    }
    int32_t write(const void* bytes, int32_t n) override {
        // Without MSG_NOSIGNAL, writing to a closed peer would raise SIGPIPE and end the test
        // process instead of returning an error.
        return int32_t(send(fd_, bytes, size_t(n), MSG_NOSIGNAL));
    }
    int32_t available() override {
        int waiting = 0;
        return ioctl(fd_, FIONREAD, &waiting) == 0 ? waiting : -1;
    }

private:
    int fd_;
};

// A host whose factory makes a SocketStream for the type "PAIR", handing the
// test the other end.
class PairHost : public TestEngineHost {
public:
    ~PairHost() override {
        // The host owns the peer ends, the streams own the others. A test that closes a peer
        // itself must also take it off this list, or its number would be closed twice.
        for (int fd : peers) close(fd);
    }
    ZELbasestream* CreateStream(const ZELstring& type, const ZELstring&, const ZELstring&,
                                const ZELstring&) override {
        // A null result makes Open return -1.
        if (!type.Equals("PAIR")) return nullptr;
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return nullptr;
        // Peers are kept in order of opening, so the first stream's other end is number 0, the
        // default in Send.
        peers.push_back(fds[1]);
        return new SocketStream(fds[0]);
    }
    void Send(const std::string& bytes, size_t peer = 0) {
        // A failed ASSERT returns from the function without a value, so Send has to be void.
        ASSERT_EQ(send(peers.at(peer), bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }

    std::vector<int> peers;
};

TEST(linebuffer, KeepsTheLastLinesWithTheirEnds) {
    // A size outside the range is moved to its nearer end, 10 or 10000.
    EXPECT_EQ(linebuffer(5).Capacity(), 10);
    EXPECT_EQ(linebuffer(20000).Capacity(), 10000);

    linebuffer lines(10);
    lines.AddBytes(std::string(300, 'x').data(), 300);
    ZELstring line;
    // A line holds at most 255 bytes, so 300 bytes without a line end become lines of 255 and 45.
    EXPECT_EQ(lines.GetLine(1, line), 255);
    EXPECT_EQ(lines.GetLine(2, line), 45);

    lines.Clear();
    lines.AddBytes("a\nb", 3);
    EXPECT_EQ(lines.GetLine(1, line), 2);
    EXPECT_EQ(Text(line), "a\n");
    EXPECT_EQ(lines.GetLine(2, line), 1);
    EXPECT_EQ(lines.GetLine(3, line), -1);

    lines.Clear();
    for (int i = 0; i < 25; ++i) lines.AddBytes(("line " + std::to_string(i) + "\r\n").c_str(), 8 + (i > 9));
    EXPECT_EQ(lines.LastLine(), 26);
    EXPECT_EQ(lines.FirstLine(), lines.LastLine() - 10 + 1);
    EXPECT_EQ(lines.GetLine(16, line), -1);
    EXPECT_EQ(lines.GetLine(17, line), 9);
    EXPECT_EQ(Text(line), "line 16\r\n");
}

// Blocks of any length give the lines that byte-by-byte adding gives, with
// every byte value around the three line ends (LF, VT, FF) and long runs
// without any.
TEST(linebuffer, BlocksMakeTheLinesSingleBytesMake) {
    std::mt19937 random(20261217);
    // The literal is split before ab because a and b are hex digits and would be read as part of
    // \x00. The count of 11 is needed since the NUL would otherwise end the text.
    const std::string alphabet = std::string("\x09\x0a\x0b\x0c\x0d\x8a\x8b\xff\x00" "ab", 11);
    std::string data;
    while (data.size() < 20000) {
        // Runs of up to 299 bytes pass the 255-byte limit of a line, so forced splits are compared
        // too.
        if (random() % 4 == 0) data.append(random() % 300, 'x');
        data += alphabet[random() % alphabet.size()];
    }
    linebuffer single(200), blocks(200);
    // The cast keeps bytes from 0x80 up from turning negative where char is signed.
    for (char c : data) single.AddChar(static_cast<unsigned char>(c));
    for (size_t at = 0; at < data.size();) {
        // Pieces of 1 to 600 bytes end inside lines as well as spanning several.
        const size_t piece = std::min(data.size() - at, size_t(1 + random() % 600));
        blocks.AddBytes(data.data() + at, int32_t(piece));
        at += piece;
    }
    ASSERT_EQ(blocks.FirstLine(), single.FirstLine());
    ASSERT_EQ(blocks.LastLine(), single.LastLine());
    ZELstring expected, got;
    for (int32_t n = single.FirstLine(); n <= single.LastLine(); ++n) {
        ASSERT_EQ(blocks.GetLine(n, got), single.GetLine(n, expected)) << "line " << n;
        ASSERT_EQ(Text(got), Text(expected)) << "line " << n;
    }
}

TEST(linebuffer, ScansColumnsAndDirections) {
    linebuffer lines(10);
    const std::string text = "ALARM 1\nok\nxx ALARM 2\nALARM 3\n";
    lines.AddBytes(text.data(), int32_t(text.size()));
    int32_t column = -5;
    struct Case { int32_t first, last, from, to, line, column; };
    // first and last bound the column where a match may start, from and to the lines. A from of 0
    // starts at the oldest line, a to of 0 runs to the newest, and a from above a nonzero to
    // searches backwards. Lines and columns count from 1; the result is 0 for no match and -1 for
    // a bad column range.
    const Case cases[] = {
        {1, 255, 0, 0, 1, 1},   // forwards from the oldest line
        {2, 255, 0, 0, 3, 4},   // a match must start at or after the first column
        {1, 3, 2, 0, 4, 1},     // a match starting after the last column is no hit
        {1, 255, 4, 1, 4, 1},   // backwards from line 4
        {1, 255, 3, 2, 3, 4},
        {1, 255, 9, 0, 0, 0},   // from lies after the newest line
        {0, 255, 0, 0, -1, 0},  // bad column ranges
        {5, 4, 0, 0, -1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lines.Scan(column, 0, "ALARM", true, c.first, c.last, c.from, c.to), c.line)
            << c.first << ".." << c.last << " lines " << c.from << ".." << c.to;
        EXPECT_EQ(column, c.column);
    }
    EXPECT_EQ(lines.Scan(column, 1, "AL*2", true, 1, 255, 0, 0), 3);
    EXPECT_EQ(lines.Scan(column, 0, "alarm", false, 1, 255, 2, 0), 3);
}

class StreamTest : public ::testing::Test {
protected:
    PairHost host;
    // Declared after host, so it is destroyed first, while the engine it was given still exists.
    ZELstreams streams{host.GetEngine()};

    lbstream& OpenPair(int32_t lineCount = 10, bool filterNuls = false) {
        int32_t handle = streams.Open("PAIR", "peer", "", lineCount, "", filterNuls);
        EXPECT_GE(handle, 1);
        return *streams.Get(handle);
    }
};

TEST_F(StreamTest, WaitforReturnsTheAlternativeAndLeavesTheRestUnread) {
    lbstream& stream = OpenPair();
    const ZELstring alternatives[] = {"OK", "ERROR"};
    host.Send("xx ERROR\nOK tail\n");
    // The result is the place in the list, counted from 1. ERROR arrives before OK, so the second
    // alternative wins although the first is also in the data.
    EXPECT_EQ(stream.waitfor(true, 1000, 2, alternatives), 2);
    char rest[64];
    // Reading resumes right behind the match, so the line end after ERROR is the first byte left.
    EXPECT_EQ(stream.readuntil(rest, sizeof rest, '\n'), 1);
    EXPECT_EQ(rest[0], '\n');
    EXPECT_EQ(stream.waitfor(true, 1000, 2, alternatives), 1);
    EXPECT_EQ(stream.readuntil(rest, sizeof rest, '\n'), 6);
    ZELstring line;
    EXPECT_EQ(stream.getline(1, line), 9);
    EXPECT_EQ(Text(line), "xx ERROR\n");
}

TEST_F(StreamTest, WaitforFindsAMatchSplitAcrossArrivals) {
    lbstream& stream = OpenPair();
    const ZELstring prompt[] = {"<login>"};
    // The first part is there before the wait starts, which takes all that
    // has arrived before it blocks: the rest comes only once it has.
    host.Send("welcome <log");
    std::thread writer([&] {
        while (!host.GetEngine()->waiting) std::this_thread::yield();
        host.Send("in> more");
    });
    EXPECT_EQ(stream.waitfor(true, 5000, 1, prompt), 1);
    // A std::thread destroyed while still joinable ends the program, so each helper thread is
    // joined before its scope closes.
    writer.join();
    char rest[16];
    // An end value of -1 equals no byte, so all 5 bytes of " more" come back.
    EXPECT_EQ(stream.readuntil(rest, sizeof rest, -1), 5);
}

TEST_F(StreamTest, WaitforEndsAtTimeOutPauseAndFailure) {
    lbstream& stream = OpenPair();
    const ZELstring never[] = {"never"};
    EXPECT_EQ(stream.waitfor(true, 0, 1, never), 0);
    EXPECT_EQ(stream.waitfor(true, 30, 1, never), 0);
    const ZELstring bad[] = {""};
    EXPECT_EQ(stream.waitfor(true, 30, 1, bad), -1);

    std::thread pauser([&] {
        while (!host.GetEngine()->waiting) std::this_thread::yield();
        host.GetEngine()->Pause();
    });
    EXPECT_EQ(stream.waitfor(true, 60000, 1, never), 0);
    pauser.join();
    // Otherwise the pause would still be in force and could end the next wait in place of the
    // closed peer.
    host.GetEngine()->Resume();

    close(host.peers[0]);
    host.peers.clear();
    // A closed peer gives 0 just as a time-out does; the negative status tells the two apart.
    EXPECT_EQ(stream.waitfor(true, 60000, 1, never), 0);
    EXPECT_LT(stream.getstatus(), 0);
}

TEST_F(StreamTest, WaitdataAndReaduntilNeverBlock) {
    lbstream& stream = OpenPair();
    EXPECT_EQ(stream.waitdata(0), 0);
    EXPECT_EQ(stream.waitdata(20), 0);
    host.Send("abc\nde");
    // waitdata counts what has arrived without taking it: all 6 bytes are still there for the
    // reads below.
    EXPECT_EQ(stream.waitdata(1000), 6);
    char buffer[16];
    EXPECT_EQ(stream.readuntil(buffer, sizeof buffer, '\n'), 4);
    EXPECT_EQ(std::string(buffer, 4), "abc\n");
    // No line end follows de, so readuntil returns the 2 bytes present instead of waiting for one.
    EXPECT_EQ(stream.readuntil(buffer, sizeof buffer, '\n'), 2);
    EXPECT_EQ(stream.readuntil(buffer, sizeof buffer, '\n'), 0);
    EXPECT_EQ(stream.readuntil(buffer, 0, '\n'), 0);
}

TEST_F(StreamTest, TextModeDropsNuls) {
    lbstream& stream = OpenPair(10, true);
    host.Send(std::string("a\0b\0", 4));
    // Unread NULs still count, so 4 bytes are waiting. They vanish on reading: the last two bytes,
    // b and NUL, give a read result of 1.
    ASSERT_EQ(stream.waitdata(1000), 4);
    int32_t byte = 0;
    EXPECT_EQ(stream.getch(&byte), 1);
    EXPECT_EQ(byte, 'a');
    EXPECT_EQ(stream.getch(&byte), 0);  // the NUL is neither returned nor kept
    char buffer[8];
    EXPECT_EQ(stream.read(buffer, sizeof buffer), 1);
    EXPECT_EQ(buffer[0], 'b');
    ZELstring line;
    EXPECT_EQ(stream.getline(1, line), 2);
    EXPECT_EQ(Text(line), "ab");

    host.Send(std::string("\0\0OK", 4));
    const ZELstring ok[] = {"OK"};
    EXPECT_EQ(stream.waitfor(true, 1000, 1, ok), 1);
}

TEST_F(StreamTest, HandlesAreLimitedAndFailuresLeaveThemFree) {
    for (int32_t i = 1; i <= ZELstreams::Capacity; ++i) {
        ASSERT_EQ(streams.Open("PAIR", "peer", "", 0, "", false), i);
    }
    // With every handle in use the result is 0, distinct from the -1 for a stream that could not
    // be made.
    EXPECT_EQ(streams.Open("PAIR", "peer", "", 0, "", false), 0);
    EXPECT_EQ(streams.Close(7), 7);
    EXPECT_EQ(streams.Close(7), -1);
    EXPECT_EQ(streams.Close(0), -1);
    EXPECT_EQ(streams.Close(101), -1);
    // Handle 7 is free at this point, so the failure comes from the factory. The handle stays free
    // and the next successful Open gets it.
    EXPECT_EQ(streams.Open("TELNET", "host", "", 0, "", false), -1);
    EXPECT_EQ(streams.Get(7), nullptr);
    EXPECT_NE(streams.Get(8), nullptr);
    EXPECT_EQ(streams.Open("PAIR", "peer", "", 0, "", false), 7);
    EXPECT_EQ(streams.Get(8)->clearlines(), -1);  // no line buffer was asked for
    EXPECT_STREQ(streams.Get(8)->name(), "PAIR");
}

TEST(ZELstreams, ThePlainHostMakesNoStreams) {
    TestEngineHost host;
    ZELstreams streams(host.GetEngine());
    EXPECT_EQ(streams.Open("TELNET", "host:23", "vt100", 10, "", false), -1);
    EXPECT_EQ(streams.Get(1), nullptr);
}

TEST(RTeng, WaitEndsWithinAStepOfAPause) {
    TestEngineHost host;
    RTeng* engine = host.GetEngine();
    // False means the time ran out, true that a pause ended the wait.
    EXPECT_FALSE(engine->Wait(5));
    std::thread pauser([&] {
        while (!engine->waiting) std::this_thread::yield();
        engine->Pause();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(engine->Wait(600000));
    pauser.join();
    // The bound is loose so that a busy machine does not fail the test, and steady_clock is
    // unaffected by changes to the system time.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

}  // namespace
