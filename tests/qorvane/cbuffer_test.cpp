/*
 * Checks that a byte ring between a writer and a reader keeps its bytes in order, and when a write
 * has to wait. The helpers pass strings in and out and make counting data, so a lost or shifted
 * byte shows in a plain comparison. A write that leaves fewer than 500 bytes free still returns;
 * it is the next one that waits. Tests that expect a wait therefore run that next write on a
 * second thread, while their own thread drains or aborts the ring.
 */
#include "streams/cbuffer.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

namespace {

// Values count up and wrap after 255: Bytes(3, 255) gives FF 00 01.
std::string Bytes(int n, int first = 0) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char((first + i) & 0xFF);
    return s;
}

int32_t Put(cbuffer& ring, const std::string& s) {
    return ring.put(reinterpret_cast<const unsigned char*>(s.data()), int32_t(s.size()));
}

std::string Get(cbuffer& ring, int max) {
    std::string s(size_t(max), '\0');
    s.resize(size_t(ring.get(s.data(), max)));
    return s;
}

}  // namespace

TEST(cbuffer, PiecesComeOutInOrderAcrossTheWrap) {
    cbuffer ring(1000);
    std::string all;
    int first = 0;
    // Pieces of 97 bytes, taken in odd amounts, wrap the ring several times.
    for (int round = 0; round < 40; ++round) {
        // Each round leaves 8 more bytes behind, so at most 39 * 8 + 97 = 409 are held and 591
        // stay free. That is above the 500 mark, so this single thread never has to wait for
        // itself.
        const std::string piece = Bytes(97, first);
        first += 97;
        ASSERT_EQ(Put(ring, piece), 97);
        all += piece;
        std::string out = Get(ring, 89);
        ASSERT_EQ(out, all.substr(0, out.size()));
        all.erase(0, out.size());
        ASSERT_EQ(ring.count(), int32_t(all.size()));
    }
    EXPECT_EQ(Get(ring, 5000), all);
    EXPECT_EQ(ring.count(), 0);
}

TEST(cbuffer, GetchGivesBytesAsUnsignedAndMinusOneWhenEmpty) {
    cbuffer ring(16);
    EXPECT_EQ(ring.getch(), -1);
    ASSERT_EQ(Put(ring, "\xC8\x01"), 2);
    // As a signed char 0xC8 would give -56, and 0xFF would look like the -1 for empty.
    EXPECT_EQ(ring.getch(), 200);
    EXPECT_EQ(ring.getch(), 1);
    EXPECT_EQ(ring.getch(), -1);
}

// A writer that leaves fewer than 500 free bytes waits until the reader has
// brought the count below 100, and loses nothing meanwhile.
TEST(cbuffer, WriterWaitsForRoomUntilTheReaderDrainsBelowTheResumeMark) {
    cbuffer ring(1000);
    ASSERT_EQ(Put(ring, Bytes(97)), 97);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(Put(ring, Bytes(97)), 97);  // 485 held
    ASSERT_EQ(Put(ring, Bytes(97)), 97);                              // 582 held: low room
    auto blocked = std::async(std::launch::async, [&] { return Put(ring, Bytes(50, 7)); });
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(Get(ring, 400).size(), 400u);  // 182 held: still above the mark
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(Get(ring, 100).size(), 100u);  // 82 held: the writer goes on
    EXPECT_EQ(blocked.get(), 50);
    EXPECT_EQ(ring.count(), 132);
    std::string sixPieces;
    for (int i = 0; i < 6; ++i) sixPieces += Bytes(97);
    // 500 of the first 582 bytes are gone, so these 82 start at offset 500.
    EXPECT_EQ(Get(ring, 82), sixPieces.substr(500));
    EXPECT_EQ(Get(ring, 100), Bytes(50, 7));
}

TEST(cbuffer, AbortReleasesAWaitingWriterAndRefusesLaterWrites) {
    cbuffer ring(600);
    ASSERT_EQ(Put(ring, Bytes(200)), 200);  // 400 free: below the mark
    auto blocked = std::async(std::launch::async, [&] { return Put(ring, Bytes(10)); });
    ASSERT_EQ(blocked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    ring.abort();
    EXPECT_EQ(blocked.get(), -1);
    EXPECT_EQ(Put(ring, Bytes(1)), -1);
    // Abort keeps what was already held, and neither refused write added anything.
    EXPECT_EQ(ring.count(), 200);
}

TEST(cbuffer, ClearEmptiesAndLetsTheWriterGoOn) {
    cbuffer ring(600);
    ASSERT_EQ(Put(ring, Bytes(200)), 200);
    // The write above left only 400 bytes free. Without the clear, the next put on this same
    // thread would wait with nobody to drain the ring.
    ring.clear();
    EXPECT_EQ(ring.count(), 0);
    EXPECT_EQ(Put(ring, "ab"), 2);
    EXPECT_EQ(Get(ring, 10), "ab");
    EXPECT_EQ(Put(ring, Bytes(601)), -1);  // larger than the ring: refused at once
}
