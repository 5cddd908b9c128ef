// Painting the terminal view: one screenful at the end of the scroll-back,
// with a short and with a full buffer. Only exposed rows are drawn, so both
// should cost the same.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <string>

#include "Terminal/TKelm.h"

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "kelm_paint_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

void PaintScreenful(benchmark::State& state) {
    App();
    QScrollArea box;
    box.resize(800, 480);
    auto* view = new TKelm();
    view->SetScrollBoxContainer(&box);
    view->Loaded();
    view->SetBufferSize(state.range(0) + 10);
    std::string lines;
    for (int i = 0; i < state.range(0); ++i)
        lines += "\x1b[1;32m" + std::to_string(i) + "\x1b[0m RLSBP:CELL=CELL" + std::to_string(i) +
                 " \x1b[33mSTATE ACTIVE\x1b[0m LINK OK\r\n";
    view->Put(lines.c_str(), true);
    box.show();
    QApplication::processEvents();
    const int top = box.verticalScrollBar()->value();
    const QRect visible(0, top, box.viewport()->width(), box.viewport()->height());
    for (auto _ : state) {
        QPixmap pixmap = view->grab(visible);
        benchmark::DoNotOptimize(pixmap);
    }
    state.counters["rows"] = view->GetTermBuff().size();
}

}  // namespace

BENCHMARK(PaintScreenful)->ArgName("buffer_rows")->Arg(100)->Arg(2700)->Arg(20000)->Unit(benchmark::kMicrosecond);
