// A host command whose reply is 25 MB long, through the whole path: a peer on
// loopback, the telnet stream, the communications program's reply watch (its
// pattern set looks at every piece) and the terminal output messages on
// MAIN, taken by the window's stand-in; compared with reading the same bytes
// from a plain socket. Goal: the whole path at most 1.5 times the plain read.
#include "CommsRig.h"
#include "TelnetTestServer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr size_t kReplyBytes = 25u * 1024 * 1024;
constexpr const char* kReplyEnd = "END\r\n<";

// Numbered printout lines up to kReplyBytes, then the end of the printout.
const std::string& Reply() {
    static const std::string reply = [] {
        std::string text;
        text.reserve(kReplyBytes + 16);
        char line[64];
        for (int i = 0; text.size() < kReplyBytes; ++i) {
            const int n = std::snprintf(line, sizeof line, "SUBSCRIBER %08d  STATE IDLE  CATEGORY 1\r\n", i);
            text.append(line, size_t(n));
        }
        text.resize(kReplyBytes);
        text += kReplyEnd;
        return text;
    }();
    return reply;
}

// A simulated element with one command: on connect the prompt, on "BIG" the
// whole reply at once.
void ServeBigReply(TelnetTestServer& server) {
    server.SetHandler([](TelnetTestServer& peer, std::string_view chunk) {
        if (chunk.empty()) peer.Send("\r\n<");
        else if (chunk.find("BIG") != std::string_view::npos) peer.Send(Reply());
    });
}

void PlainSocketRead(benchmark::State& state) {
    TelnetTestServer server;
    ServeBigReply(server);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server.Port());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("connect failed");
        return;
    }
    char buffer[4096];
    ::recv(fd, buffer, sizeof buffer, 0);  // the prompt
    for (auto _ : state) {
        ::send(fd, "BIG;\r\n", 6, MSG_NOSIGNAL);
        size_t received = 0;
        std::string tail;
        while (received < Reply().size()) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            received += size_t(n);
        }
        benchmark::DoNotOptimize(received);
    }
    ::close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Reply().size()));
}

void WholePath(benchmark::State& state) {
    TelnetTestServer server;
    ServeBigReply(server);
    CommsRig rig;
    if (!rig.Start() || !rig.main.Request(msg::Main::KwMode, {"MML"}).ok ||
        !rig.main.Request(msg::Main::KwConnect, {server.Address()}).ok) {
        state.SkipWithError("the communications program did not connect");
        return;
    }
    for (auto _ : state) {
        const MainStandIn::Answer answer = rig.main.Request(msg::Main::KwHostcmd, {"BIG"}, 120000);
        state.PauseTiming();
        const size_t shown = rig.main.Terminal().size();
        state.counters["outputs"] = rig.main.Count(msg::Main::TerminalOutput);
        rig.main.Forget();
        state.ResumeTiming();
        if (!answer.ok || shown < Reply().size()) {
            state.SkipWithError("the reply did not arrive whole");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Reply().size()));
}

}  // namespace

BENCHMARK(PlainSocketRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(WholePath)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
