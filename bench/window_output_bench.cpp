// A 25 MiB printout through the started main window: telnet stream,
// communications program, terminal output messages, the terminal and its
// capture log. The peer is PrintoutPeer, and each run through the window is
// paired with a plain socket read of the same bytes from the same peer; the
// benchmark reports both rates and their ratio (the share the program adds),
// how often a 10 ms timer on the GUI thread fired meanwhile and its longest
// gap, and whether each capture log holds exactly the bytes sent.
// Goals: at least 60 MiB/s, a ratio of at most 1.5, no gap over 50 ms.
#include "Terminal/TKelm.h"
#include "app/TForm1.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageController.h"

#include "PrintoutPeer.h"
#include "QorApplication.h"
#include "TempFolder.h"
#include "WindowRig.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr size_t kBytes = 25u * 1024 * 1024;
constexpr int kTimeoutMs = 600000;

// The last two rows of the terminal that are not empty.
std::pair<std::string, std::string> LastRows(TForm1& window) {
    const TermLines& rows = window.Kelm->GetTermBuff();
    std::string last, before;
    for (int r = rows.size() - 1; r >= 0 && before.empty(); --r) {
        std::string text;
        for (const TermChar& cell : rows[r]) text += char(cell.ch);
        if (text.empty()) continue;
        (last.empty() ? last : before) = text;
    }
    return {before, last};
}

// The printout n has been shown whole and nothing waits on MAIN.
bool Shown(TForm1& window, int n) {
    const std::string trailer = PrintoutPeer::Trailer(n);
    return LastRows(window) == std::make_pair(trailer.substr(0, trailer.size() - 3), std::string("<")) &&
           window.Bus().Queue(msg::MainQueue)->IsEmpty();
}

void HostOutputThroughTheWindow(benchmark::State& state) {
    PrintoutPeer peer(PrintoutPeer::Printout(kBytes));
    TempFolder folder;
    const std::string script =
        folder.WriteFile("session.zls", "@CONNECT(\"" + peer.Address() + "\")\n@DISPLAY(\"ready\")\n");
    WindowRig rig({script});
    if (rig.StartStatus() != 0 || !rig.WaitForTerminalText("ready", 60000)) {
        state.SkipWithError("the window did not connect to the peer");
        return;
    }
    TForm1& window = rig.Window();
    const std::string logPath = folder / "capture.log";
    bool logsEqual = true;
    qint64 longestGap = 0;
    int ticks = 0;
    double plainSeconds = 0, windowSeconds = 0;
    for (auto _ : state) {
        const double plain = peer.PlainRead();
        std::remove(logPath.c_str());
        window.Kelm->SetLogFile(logPath);
        const int printout = peer.Sent() + 1;
        QEventLoop loop;
        QElapsedTimer sinceTick;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceTick.restart());
            ++ticks;
            if (Shown(window, printout)) loop.quit();
        });
        QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
        QElapsedTimer took;
        took.start();
        sinceTick.start();
        ticker.start(10);
        window.TermKeyData("BIG\r");
        loop.exec();
        ticker.stop();
        const double seconds = double(took.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        window.Kelm->SetLogFile("");
        if (plain < 0 || !Shown(window, printout)) {
            state.SkipWithError("a printout did not arrive");
            return;
        }
        plainSeconds += plain;
        windowSeconds += seconds;
        logsEqual = logsEqual && ReadWholeFile(logPath) == peer.Text() + PrintoutPeer::Trailer(printout);
    }
    const double mib = double(kBytes) / (1024 * 1024) * double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
    state.counters["plain_MiBps"] = mib / plainSeconds;
    state.counters["window_MiBps"] = mib / windowSeconds;
    state.counters["ratio"] = windowSeconds / plainSeconds;
    state.counters["log_equal"] = logsEqual ? 1 : 0;
    state.counters["timer_ticks"] = ticks;
    state.counters["longest_gap_ms"] = double(longestGap);
}
BENCHMARK(HostOutputThroughTheWindow)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    setenv("QORVANE_TEST_SOURCE_DIR", QORVANE_SOURCE_DIR, 0);
    platform::QorApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
