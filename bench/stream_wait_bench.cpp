// A whole script that opens a stream on 25 MiB of exchange printout and waits
// for a text that appears only at its very end, against the plain reading of
// the same bytes in 4 KiB blocks and copying them. The wait's counter
// "wait/copy" is the time of the script over the time of the copy, both
// measured in the same round.
#include "zel.h"
#include "zel_stream.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t PrintoutBytes = size_t(25) << 20;
constexpr size_t BlockBytes = 4096;
const char EndText[] = "END OF REPORT";

std::string TempPath(const char* name) { return "/tmp/qorvane-" + std::to_string(::getpid()) + "-" + name; }

bool printoutWritten = false;

// The printout file: alarm lines, then the end text.
const std::string& PrintoutFile() {
    static const std::string path = [] {
        printoutWritten = true;
        const std::string p = TempPath("printout.txt");
        std::FILE* out = std::fopen(p.c_str(), "wb");
        const std::string line = "ALARM 0450 STATE WO  EXCHANGE DATA  BLOCK 12 CLEARED\r\n";
        size_t written = 0;
        while (written + line.size() + sizeof EndText < PrintoutBytes) {
            std::fwrite(line.data(), 1, line.size(), out);
            written += line.size();
        }
        std::fputs(EndText, out);
        std::fclose(out);
        return p;
    }();
    return path;
}

// A stream over a file: everything not yet read is waiting, as in a stream
// whose ring buffer holds it; at the end the peer has closed and the status
// turns negative. The size is taken once, so asking what is waiting costs no
// system call (as it costs none for a stream's buffer).
class FileStream : public ZELbasestream {
public:
    explicit FileStream(const char* path) : fd_(::open(path, O_RDONLY)) {
        struct stat info{};
        if (fd_ >= 0 && ::fstat(fd_, &info) == 0) left_ = info.st_size;
        setstatus(fd_ >= 0 ? 0 : -1);
    }
    ~FileStream() override {
        if (fd_ >= 0) ::close(fd_);
    }
    int32_t getch(int32_t* out) override {
        unsigned char byte;
        if (::read(fd_, &byte, 1) != 1) {
            setstatus(-1);
            return -1;
        }
        --left_;
        *out = byte;
        return 1;
    }
    int32_t read(void* buffer, int32_t max) override {
        const ssize_t got = ::read(fd_, buffer, size_t(max));
        if (got > 0) left_ -= got;
        return int32_t(got);
    }
    int32_t available() override { return fd_ >= 0 ? int32_t(left_) : -1; }

private:
    int fd_;
    off_t left_ = 0;
};

class FileHost : public ZEL {
public:
    FileHost() : ZEL(10, ZEL::EngineZel) {
        KeywordGroups = 1023;
        CheckDefault = false;
    }
    ZELbasestream* CreateStream(const ZELstring&, const ZELstring& destination, const ZELstring&,
                                const ZELstring&) override {
        return new FileStream(destination.c_str());
    }
};

std::string WaitScript() {
    const std::string path = TempPath("wait.zls");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fprintf(out,
                 "@integer h, r\n"
                 "@h = streamcreate(\"FILE\", \"%s\", \"\", 1000)\n"
                 "@r = streamwaitfor(h, 600000, \"%s\")\n"
                 "@quit(r)\n",
                 PrintoutFile().c_str(), EndText);
    std::fclose(out);
    return path;
}

// Reads the file in 4 KiB blocks, copying each; the seconds it took.
double CopyInBlocks() {
    const auto begin = std::chrono::steady_clock::now();
    const int fd = ::open(PrintoutFile().c_str(), O_RDONLY);
    char block[BlockBytes], copy[BlockBytes];
    ssize_t got;
    while ((got = ::read(fd, block, sizeof block)) > 0) {
        std::memcpy(copy, block, size_t(got));
        benchmark::DoNotOptimize(copy);
    }
    ::close(fd);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void BM_CopyIn4KiBBlocks(benchmark::State& state) {
    for (auto _ : state) CopyInBlocks();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PrintoutBytes));
}
BENCHMARK(BM_CopyIn4KiBBlocks)->Unit(benchmark::kMillisecond);

void BM_ScriptWaitsForTheEnd(benchmark::State& state) {
    const std::string script = WaitScript();
    double waited = 0, copied = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        FileHost host;
        if (!host.Load(script.c_str())) {
            state.SkipWithError("the script did not load");
            break;
        }
        host.Run(1);
        waited += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (host.ExitStatus != 1) {
            state.SkipWithError("the wait did not find the text");
            break;
        }
        state.PauseTiming();
        copied += CopyInBlocks();
        state.ResumeTiming();
    }
    std::remove(script.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PrintoutBytes));
    if (copied > 0) state.counters["wait/copy"] = waited / copied;
}
BENCHMARK(BM_ScriptWaitsForTheEnd)->Unit(benchmark::kMillisecond);

struct RemovePrintout {
    ~RemovePrintout() {
        if (printoutWritten) std::remove(PrintoutFile().c_str());
    }
} removePrintout;

}  // namespace
