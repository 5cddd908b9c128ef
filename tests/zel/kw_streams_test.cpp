// Stream keywords over a real socket pair: the host's stream factory gives a
// stream on one end and the test talks on the other.
#include "zel_codes.h"
#include "kw_script.h"

#include "zel_stream.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using kw::I;
using kw::Result;
using kw::S;
using kw::TI;
using kw::TS;

// A byte stream on one end of a connected socket pair; it never blocks.
class SocketStream : public ZELbasestream {
public:
    // The stream takes ownership of fd and closes it in the destructor, so nothing else may close
    // that descriptor.
    explicit SocketStream(int fd) : fd_(fd) {
        setname("socket");
        setstatus(0);
    }
    ~SocketStream() override { ::close(fd_); }

    // Gives 1 with the byte stored in out, 0 when nothing is waiting (EAGAIN), and -1 when the
    // peer has closed or recv fails. On 0 and -1, out keeps its old value.
    int32_t getch(int32_t* out) override {
        unsigned char byte;
        const ssize_t got = ::recv(fd_, &byte, 1, MSG_DONTWAIT);
        if (got == 1) *out = byte;
        return got == 1 ? 1 : (got < 0 && errno == EAGAIN ? 0 : -1);
    }
    int32_t putch(int32_t byte) override {
        const unsigned char value = static_cast<unsigned char>(byte);
        // MSG_NOSIGNAL turns a write to a closed peer into a -1 result; without it SIGPIPE would
        // end the whole test process.
        return int32_t(::send(fd_, &value, 1, MSG_NOSIGNAL));
    }
    int32_t read(void* buffer, int32_t max) override {
        const ssize_t got = ::recv(fd_, buffer, size_t(max), MSG_DONTWAIT);
        return got >= 0 ? int32_t(got) : (errno == EAGAIN ? 0 : -1);
    }
    int32_t write(const void* bytes, int32_t n) override {
        return int32_t(::send(fd_, bytes, size_t(n), MSG_NOSIGNAL));
    }
    int32_t available() override {
        int waiting = 0;
        return ::ioctl(fd_, FIONREAD, &waiting) == 0 ? waiting : -1;
    }
    int32_t flushin() override {
        char sink[256];
        // Drains in chunks until recv gives 0 or less, which covers an empty buffer, a closed peer
        // and an error. MSG_DONTWAIT keeps the loop from blocking once the buffer is empty.
        while (::recv(fd_, sink, sizeof sink, MSG_DONTWAIT) > 0) {
        }
        return 0;
    }
    int32_t flushout() override { return 0; }

private:
    int fd_;
};

// Makes a socket stream for the type "SOCKET"; the test keeps the peer ends.
class SocketHost : public ZelTestHost {
public:
    ~SocketHost() override {
        for (int fd : peers) ::close(fd);
    }
    ZELbasestream* CreateStream(const ZELstring& type, const ZELstring&, const ZELstring&,
                                const ZELstring&) override {
        int ends[2];
        // The type is checked first, so a refused type opens no sockets.
        if (!type.Equals("SOCKET") || ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return nullptr;
        // Stored once, for the first stream. The test's thread must read this atomic and not
        // peers, because push_back on the script's thread may move the vector meanwhile.
        if (peers.empty()) firstPeer = ends[1];
        peers.push_back(ends[1]);
        return new SocketStream(ends[0]);
    }
    // Takes what is waiting at that peer without blocking, so bytes the script has yet to send are
    // not seen. The index follows the order of creation.
    std::string Received(size_t peer = 0) {
        std::string text;
        char bytes[512];
        ssize_t got;
        while ((got = ::recv(peers[peer], bytes, sizeof bytes, MSG_DONTWAIT)) > 0) text.append(bytes, size_t(got));
        return text;
    }
    std::vector<int> peers;
    // The peer of the first stream, for a thread of the test.
    std::atomic<int> firstPeer{-1};
};

TEST(ZELrtengStreams, PutGetWaitScanAndClose) {
    constexpr char Ready = '!';
    SocketHost host;
    kw::Script script;
    const int32_t handle = script.IntVar("handle");
    const int32_t line = script.StrVar("line", "stale");
    const int32_t byte = script.IntVar("byte");
    const int32_t buffer = script.StrVar("buffer");
    // Starting at -9 shows whether the scan wrote the column: a match stores 2 and the bad handle
    // stores 0.
    const int32_t column = script.IntVar("column", -9);
    const int32_t badColumn = script.IntVar("badColumn", -9);
    const int32_t out = script.StrArray("out", 2, {"xy", "z"});
    const int32_t in = script.StrArray("in", 2);
    const auto h = kw::IVal(handle);
    script.Call(OP_STRMCREATE, {S("SOCKET"), S("peer"), S(""), I(20)}, true, Result::None, "", handle);
    script.Call(OP_STRMPUT, {h, TS("hello"), TI(10)}, true);
    // 300 does not fit a byte and raises NotACharacter, yet 65 and 66 still go out as "AB".
    script.Call(OP_STRMPBYTE, {h, I(65), I(300), I(66)}, true);
    script.Call(OP_STRMPUTARR, {h, kw::Ref(out)}, false);
    // The peer sends "abc\ndOK rest\n", 13 bytes. The reads below take it apart in order: the line
    // "abc\n" (4), the byte 'd' (100), the wait through "OK", then " re" (3) and "st\n" (3).
    // Moving one of these calls changes the results of those after it.
    script.Call(OP_STRMGAVAIL, {h, I(5000)}, true, Result::Integer, "arrived");
    script.Call(OP_STRMGLINE, {h, kw::Ref(line)}, true, Result::Integer, "lineCount");
    script.Call(OP_STRMGBYTE, {h, kw::Ref(byte)}, false, Result::Integer, "byteResult");
    script.Call(OP_STRMWAITFORANY, {h, I(5000), S("ERROR"), S("OK")}, true, Result::Integer, "waited");
    script.Call(OP_STRMGBUFF, {h, kw::Ref(buffer), I(3)}, false, Result::Integer, "buffered");
    script.Call(OP_STRMGAVAIL, {h, I(100)}, true, Result::Integer, "available");
    script.Call(OP_STRMGARR, {h, kw::Ref(in)}, false, Result::Integer, "arrayRead");
    script.Call(OP_STRMLBSTART, {h}, false, Result::Integer, "first");
    script.Call(OP_STRMLBEND, {h}, false, Result::Integer, "last");
    script.Call(OP_STRMLBGET, {h, I(1)}, false, Result::String, "line1");
    script.Call(OP_STRMLBGET, {h, I(50)}, false, Result::String, "line50");
    script.Call(OP_STRMLBSCAN, {h, S("OK"), kw::Ref(column)}, true, Result::Integer, "scanned");
    script.Call(OP_STRMWAITFORANY, {h, I(50), S("NEVER")}, true, Result::Integer, "timedOut");
    // Tells the peer's thread that the timed-out wait is over; had "LATE" been sent earlier, it
    // could have come in during that wait.
    script.Call(OP_STRMPBYTE, {h, I(Ready)}, true);
    script.Call(OP_STRMWAITFORANY, {h, I(5000), S("LATE")}, true, Result::Integer, "late");
    script.Call(OP_STRMSSTATUS, {h, I(1)}, false);
    script.Call(OP_STRMGSTATUS, {h}, false, Result::Integer, "status");
    script.Call(OP_STRMLBFLUSH, {h}, false);
    script.Call(OP_STRMLBSTART, {h}, false, Result::Integer, "flushedFirst");
    script.Call(OP_STRMLBGET, {h, I(1)}, false, Result::String, "flushed");
    script.Call(OP_STRMDESTROY, {h}, false);
    script.Call(OP_STRMDESTROY, {h}, false);
    script.Call(OP_STRMPBYTE, {I(99), I(65), I(66)}, true);
    script.Call(OP_STRMLBSCAN, {I(99), S("x"), kw::Ref(badColumn)}, true, Result::Integer, "badScan");
    script.Call(OP_STRMGSTATUS, {h}, false, Result::Integer, "gone");

    // The script creates the stream, so the peer exists only once it runs:
    // the test's bytes go out as soon as it does. The last text goes out
    // once the script has said it is past the timed-out wait and the next
    // wait has blocked.
    std::string received;
    std::thread peer([&host, &received] {
        while (host.firstPeer < 0) std::this_thread::yield();
        const int end = host.firstPeer;
        const auto send = [end](const std::string& text) { ::send(end, text.data(), text.size(), 0); };
        send("abc\ndOK rest\n");
        // The ten-second limit of poll lets the thread end, and join return, if Ready does not
        // arrive.
        pollfd readable{end, POLLIN, 0};
        char byte = 0;
        while (byte != Ready && ::poll(&readable, 1, 10000) == 1 && ::recv(end, &byte, 1, 0) == 1)
            received += byte;
        if (byte != Ready) return;
        while (!host.GetEngine()->waiting) std::this_thread::yield();
        send("too LATE");
    });
    const kw::Outcome outcome = script.Run(host);
    peer.join();
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(outcome["handle"], "1");
    EXPECT_EQ(outcome["arrived"], "13");
    // The thread's part ends with Ready, and Received adds bytes that came after it. The typed
    // integer 10 arrives as the newline after "hello", and the array elements "xy" and "z" follow
    // each other without a separator.
    EXPECT_EQ(received + host.Received(), "hello\nABxyz!");
    EXPECT_EQ(outcome["line"], "abc\n");
    EXPECT_EQ(outcome["lineCount"], "4");
    EXPECT_EQ(outcome["byteResult"], "1");
    EXPECT_EQ(outcome["byte"], "100");
    EXPECT_EQ(outcome["waited"], "2");
    EXPECT_EQ(outcome["buffered"], "3");
    EXPECT_EQ(outcome["buffer"], " re");
    EXPECT_EQ(outcome["available"], "3");
    EXPECT_EQ(outcome["arrayRead"], "3");
    EXPECT_EQ(outcome["in.1"], "st\n");
    EXPECT_EQ(outcome["first"], "1");
    EXPECT_EQ(outcome["last"], "3");
    EXPECT_EQ(outcome["line1"], "abc\n");
    EXPECT_EQ(outcome["line50"], "");
    EXPECT_EQ(outcome["scanned"], "2");
    EXPECT_EQ(outcome["column"], "2");
    EXPECT_EQ(outcome["timedOut"], "0");
    EXPECT_EQ(outcome["late"], "1");
    EXPECT_EQ(outcome["status"], "1");
    EXPECT_EQ(outcome["flushed"], "");
    EXPECT_EQ(outcome["flushedFirst"], "1");
    EXPECT_EQ(outcome["badScan"], "-1");
    EXPECT_EQ(outcome["badColumn"], "0");
    EXPECT_EQ(outcome["gone"], "-1");
    EXPECT_EQ(outcome.errors, (std::vector<int32_t>{ZELerror::NotACharacter, ZELerror::BadBufferLine, ZELerror::BadStreamHandle, ZELerror::BadStreamHandle, ZELerror::BadStreamHandle, ZELerror::BadStreamHandle}));
}

TEST(ZELrtengStreams, CreationFailures) {
    SocketHost host;
    kw::Script script;
    script.Call(OP_STRMCREATE, {S("TELNET"), S("peer"), S(""), I(0)}, true, Result::Integer, "unknownType");
    // The refused type took no handle, so these get 1 to 100. The 101st is refused with 0, unlike
    // the -1 of an unknown type.
    for (int i = 0; i < 101; ++i)
        script.Call(OP_STRMCREATE, {S("SOCKET"), S("peer"), S(""), I(0), S(""), I(-1)}, true, Result::Integer,
                    "h" + std::to_string(i));
    // These streams were created with 0 where the first test passes 20, and asking for their first
    // buffered line gives -1 and StreamError.
    script.Call(OP_STRMLBSTART, {I(1)}, false, Result::Integer, "noLines");
    script.Call(OP_STRMDESTROYALL, {}, false);
    script.Call(OP_STRMGSTATUS, {I(1)}, false, Result::Integer, "afterAll");
    const kw::Outcome outcome = script.Run(host);
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(outcome["unknownType"], "-1");
    EXPECT_EQ(outcome["h0"], "1") << "the refused stream left its handle free";
    EXPECT_EQ(outcome["h99"], "100");
    EXPECT_EQ(outcome["h100"], "0");
    EXPECT_EQ(outcome["noLines"], "-1");
    EXPECT_EQ(outcome["afterAll"], "-1");
    EXPECT_EQ(outcome.errors, (std::vector<int32_t>{ZELerror::StreamNotCreated, ZELerror::StreamNotCreated, ZELerror::StreamError, ZELerror::BadStreamHandle}));
}

// The base host makes no streams.
TEST(ZELrtengStreams, BaseHostReportsNoStream) {
    ZelTestHost host;
    kw::Script script;
    script.Call(OP_STRMCREATE, {S("TELNET"), S("localhost"), S(""), I(10)}, true, Result::Integer);
    const kw::Outcome outcome = script.Run(host);
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(outcome["result"], "-1");
    EXPECT_EQ(outcome.lastError, ZELerror::StreamNotCreated);
}

}  // namespace
