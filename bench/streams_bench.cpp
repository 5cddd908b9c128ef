// A script waiting on a stream takes the host's output byte by byte, keeps it
// in the stream's line buffer and feeds it to the wait's patterns. This
// measures that path over a few megabytes of exchange printout, from a stream
// that serves the bytes from memory so that only our side is timed.
#include "Rteng.h"
#include "Zelstrms.h"
#include "zel.h"
#include "zel_stream.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

std::string MakePrintout(size_t bytes) {
    std::string out;
    while (out.size() < bytes) out += "ALARM 0450 STATE WO  EXCHANGE DATA  BLOCK 12 CLEARED\r\n";
    out.resize(bytes);
    return out;
}

class MemoryStream : public ZELbasestream {
public:
    explicit MemoryStream(const std::string& data) : data_(data) { setstatus(0); }
    // At the end of the data the peer has closed: the status turns negative,
    // which ends a wait.
    int32_t getch(int32_t* out) override {
        if (next_ >= data_.size()) {
            setstatus(-1);
            return -1;
        }
        *out = static_cast<unsigned char>(data_[next_++]);
        return 1;
    }
    int32_t read(void* buffer, int32_t max) override {
        size_t n = std::min(size_t(max), data_.size() - next_);
        std::memcpy(buffer, data_.data() + next_, n);
        next_ += n;
        return int32_t(n);
    }
    int32_t available() override { return int32_t(data_.size() - next_); }

private:
    const std::string& data_;
    size_t next_ = 0;
};

class MemoryHost : public ZEL {
public:
    MemoryHost() : ZEL(10, 1) {}
    ZELbasestream* CreateStream(const ZELstring&, const ZELstring&, const ZELstring&,
                                const ZELstring&) override {
        return new MemoryStream(data);
    }
    std::string data = MakePrintout(4 << 20);
};

// WAITFOR of prompts that never come: every byte goes through getch, the
// line buffer and the patterns, until the peer closes at the end of the data.
void WaitforThroughMegabytes(benchmark::State& state) {
    MemoryHost host;
    const ZELstring prompts[] = {"<", "NOT ACCEPTED"};
    for (auto _ : state) {
        ZELstreams streams(host.GetEngine());
        lbstream* stream = streams.Get(streams.Open("MEM", "", "", 1000, "", true));
        benchmark::DoNotOptimize(stream->waitfor(true, 600000, 2, prompts));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(host.data.size()));
}
BENCHMARK(WaitforThroughMegabytes)->Unit(benchmark::kMillisecond);

// READ in blocks into the line buffer, as a script that logs a stream does.
void ReadBlocksIntoLines(benchmark::State& state) {
    MemoryHost host;
    char block[255];
    for (auto _ : state) {
        ZELstreams streams(host.GetEngine());
        lbstream* stream = streams.Get(streams.Open("MEM", "", "", 1000, "", true));
        while (stream->read(block, sizeof block) > 0) benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(host.data.size()));
}
BENCHMARK(ReadBlocksIntoLines)->Unit(benchmark::kMillisecond);

}  // namespace
