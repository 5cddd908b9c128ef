// A 25 MB printout of the simulated network element through the started
// main window: telnet stream, communications program, terminal output
// messages, the terminal and its capture log. Reports the rate, how often a
// 10 ms timer on the GUI thread fired meanwhile and its longest gap, and
// whether the capture log holds exactly what the element sent.
#include "Terminal/TKelm.h"
#include "app/TForm1.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageController.h"

#include "QorApplication.h"
#include "SimElementServer.h"
#include "TempFolder.h"
#include "WindowRig.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTimer>

#include <cstdlib>
#include <string>

namespace {

constexpr long kBytes = 25L * 1024 * 1024;

std::string LastRow(TForm1& window) {
    const TermLines& rows = window.Kelm->GetTermBuff();
    for (int r = rows.size() - 1; r >= 0; --r) {
        std::string text;
        for (const TermChar& cell : rows[r]) text += char(cell.ch);
        if (!text.empty()) return text;
    }
    return {};
}

bool AtPrompt(SimElementServer& element, TForm1& window) {
    const size_t size = element.ElementOutputSize();
    return size >= 3 && element.ElementOutput(size - 3) == "\r\n<" && LastRow(window) == "<" &&
           window.Bus().Queue(msg::MainQueue)->Count() == 0;
}

void HostOutputThroughTheWindow(benchmark::State& state) {
    SimElementServer element;
    TempFolder folder;
    const std::string script = folder.WriteFile(
        "session.zls", "@CONNECT(\"" + element.Address() + "\")\n@MODE(\"MML\")\n@LOGON(\"system\", \"SYSTEM\")\n"
                       "@DISPLAY(\"ready\")\n");
    WindowRig rig({script});
    const bool ready = rig.StartStatus() == 0 && rig.WaitForTerminalText("ready", 60000);
    if (ready) rig.Window().TermKeyData("\r");  // a fresh prompt on a row of its own
    if (!ready || !WindowRig::WaitUntil([&] { return AtPrompt(element, rig.Window()); }, 30000)) {
        state.SkipWithError("the window did not log on to the element");
        return;
    }
    TForm1& window = rig.Window();
    const std::string logPath = folder / "capture.log";
    bool same = true;
    qint64 longestGap = 0;
    int ticks = 0;
    for (auto _ : state) {
        std::remove(logPath.c_str());
        window.Kelm->SetLogFile(logPath);
        const size_t start = element.ElementOutputSize();
        QElapsedTimer sinceTick;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceTick.restart());
            ++ticks;
        });
        sinceTick.start();
        ticker.start(10);
        window.TermKeyData("BULK " + std::to_string(kBytes) + "\r");
        const bool done = WindowRig::WaitUntil(
            [&] { return element.ElementOutputSize() > start + size_t(kBytes) && AtPrompt(element, window); },
            600000);
        ticker.stop();
        window.Kelm->SetLogFile("");
        if (!done) {
            state.SkipWithError("the printout did not arrive");
            return;
        }
        same = same && ReadWholeFile(logPath) == element.ElementOutput(start);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
    state.counters["log_equal"] = same ? 1 : 0;
    state.counters["timer_ticks"] = ticks;
    state.counters["longest_gap_ms"] = double(longestGap);
}
BENCHMARK(HostOutputThroughTheWindow)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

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
