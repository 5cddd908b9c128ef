// A host command whose reply is 25 MiB long, through the whole path: a peer
// on loopback, the telnet stream, the communications program's reply watch
// (its pattern set looks at every piece) and the terminal output messages on
// MAIN, taken by the window's stand-in, which only counts their bytes. Each
// run of the whole path is paired with a plain socket read of the same bytes
// from the same peer (PrintoutPeer::PlainRead), and the benchmark reports
// the ratio of the two times: the share the program adds. Goal: at most 1.5.
#include "CommsRig.h"
#include "PrintoutPeer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

constexpr size_t kReplyBytes = 25u * 1024 * 1024;

void WholePathAgainstPlainRead(benchmark::State& state) {
    PrintoutPeer peer(PrintoutPeer::Printout(kReplyBytes));
    CommsRig rig;
    rig.main.SetTerminalKept(false);
    if (!rig.Start() || !rig.main.Request(msg::Main::KwMode, {"MML"}).ok ||
        !rig.main.Request(msg::Main::KwConnect, {peer.Address()}).ok) {
        state.SkipWithError("the communications program did not connect");
        return;
    }
    double plainSeconds = 0, pathSeconds = 0;
    for (auto _ : state) {
        const double plain = peer.PlainRead();
        rig.main.ClearTerminalBytes();
        const auto start = std::chrono::steady_clock::now();
        const MainStandIn::Answer answer = rig.main.Request(msg::Main::KwHostcmd, {"BIG"}, 120000);
        const std::chrono::duration<double> path = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(path.count());
        if (plain < 0 || !answer.ok || rig.main.TerminalBytes() < kReplyBytes) {
            state.SkipWithError("a reply did not arrive whole");
            return;
        }
        plainSeconds += plain;
        pathSeconds += path.count();
    }
    const double mib = double(kReplyBytes) / (1024 * 1024) * double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kReplyBytes));
    state.counters["plain_MiBps"] = mib / plainSeconds;
    state.counters["path_MiBps"] = mib / pathSeconds;
    state.counters["ratio"] = pathSeconds / plainSeconds;
}

}  // namespace

BENCHMARK(WholePathAgainstPlainRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
