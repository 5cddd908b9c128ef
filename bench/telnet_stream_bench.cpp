// Throughput of the telnet stream's receive path: bytes pushed by a peer on
// loopback, decoded by the reader thread, passed through the ring and taken
// by a consumer; and the ring alone between two threads.
#include "streams/QORstream_telnet.h"
#include "streams/cbuffer.h"

#include "NoticeQueue.h"
#include "TelnetTestServer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// A mebibyte holds 16 chunks of this size, so the pusher's total comes out as a whole number of
// sends.
constexpr size_t kChunk = 64 * 1024;

void BM_TelnetStreamToConsumer(benchmark::State& state) {
    const size_t total = size_t(state.range(0)) * 1024 * 1024;
    std::string block(kChunk, '\0');
    // The text is 36 characters long, hence the modulus, which also keeps the literal's
    // terminating zero out of the block. None of its bytes is 255, the telnet command byte, so
    // received can be compared directly with total.
    for (size_t i = 0; i < kChunk; ++i) block[i] = char("ALARM 0450 STATE WO  EXCHANGE DATA\r\n"[i % 36]);
    for (auto _ : state) {
        TelnetTestServer server;
        NoticeQueue queue;
        QORstream_telnet stream(&queue, server.Address().c_str(), "VT100");
        server.WaitForClient(5000);
        std::thread pusher([&] {
            for (size_t sent = 0; sent < total; sent += kChunk)
                if (!server.Send(block)) return;
        });
        std::vector<char> buffer(4096);
        size_t received = 0;
        while (received < total) {
            queue.WaitAndTake(1000, 100);
            // Reads until nothing is left, so one notice may stand for more than one buffer of
            // data.
            for (int32_t n; (n = stream.read(buffer.data(), int32_t(buffer.size()))) > 0;) received += size_t(n);
        }
        // The thread uses server and block by reference and must end before server is destroyed.
        pusher.join();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total));
}
// Wall time is used because much of the work runs outside the benchmark's own thread.
BENCHMARK(BM_TelnetStreamToConsumer)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RingBetweenThreads(benchmark::State& state) {
    constexpr int64_t kPieces = 200000;
    unsigned char piece[97] = {};
    for (auto _ : state) {
        cbuffer ring(10000);
        std::thread writer([&] {
            // 200000 pieces of 97 bytes make 19,400,000 bytes, and the reader below stops only
            // after taking that many.
            for (int64_t i = 0; i < kPieces; ++i) ring.put(piece, sizeof piece);
        });
        char out[4096];
        int64_t taken = 0;
        while (taken < kPieces * int64_t(sizeof piece)) taken += ring.get(out, sizeof out);
        writer.join();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPieces * int64_t(sizeof piece));
}
BENCHMARK(BM_RingBetweenThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
