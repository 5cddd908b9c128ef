/*
 * Exercises a growable byte buffer that reads and writes at a current position, and its checksum
 * and file functions. Most tests build a small block, move the position and compare sizes and
 * bytes. Failures are checked by return value: -1 from the file functions, 0 from a fill, false
 * from grow.
 */
#include "Memblock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

TEST(memblock, GrowsByWholeQuanta) {
    EXPECT_EQ(memblock(100).quantum(), 1024);
    memblock b;
    ASSERT_TRUE(b.grow(1));
    EXPECT_EQ(b.capacity(), 65536);
    ASSERT_TRUE(b.grow(65536));
    // 65536 is already one whole quantum, yet two are added.
    EXPECT_EQ(b.capacity(), 65536 + 131072);
    // A small growth still doubles, so writing a large block piece by piece
    // moves it only a few times.
    ASSERT_TRUE(b.grow(1));
    EXPECT_EQ(b.capacity(), 2 * (65536 + 131072));
}

TEST(memblock, WriteCutsAndPutKeepsTheSize) {
    const char ten[] = "0123456789";
    memblock w, p;
    w.write(ten, 10);
    p.write(ten, 10);
    w.seek(1, 0);
    p.seek(1, 0);
    // Written at position 1, the two bytes end the block at 3; put leaves the seven bytes behind
    // them.
    EXPECT_EQ(w.write("ab", 2), 2);
    EXPECT_EQ(p.put("ab", 2), 2);
    EXPECT_EQ(w.size(), 3);
    EXPECT_EQ(p.size(), 10);
    EXPECT_EQ(std::memcmp(p.data(), "0ab3456789", 10), 0);
}

TEST(memblock, SeekClampsAndReadStopsAtTheEnd) {
    memblock b;
    b.write("0123456789", 10);
    EXPECT_EQ(b.seek(-5, 0), 0);
    EXPECT_EQ(b.seek(5, 2), 10);
    char buffer[4];
    EXPECT_EQ(b.read(buffer, 4), 0);
    // Back from 10 to 7, so only three of the four bytes are there to read.
    b.seek(-3, 1);
    EXPECT_EQ(b.read(buffer, 4), 3);
    EXPECT_EQ(b.fill(2), 2);
    EXPECT_EQ(b.size(), 12);
}

TEST(memblock, CrcMatchesKnownVectorsAndSealsToZero) {
    memblock b;
    b.write("123456789", 9);
    EXPECT_EQ(b.crc16(0), 0x2189);
    memblock abc;
    abc.write("abc", 3);
    EXPECT_EQ(abc.crc16(3), 0xB78D);
    abc.appendcrc(abc.crc16(3));
    EXPECT_EQ(abc.size(), 5);
    // The checksum adds two bytes, and with the same argument the whole block comes to 0.
    EXPECT_EQ(abc.crc16(3), 0);
}

TEST(memblock, SavesAndLoadsFiles) {
    char name[] = "/tmp/memblock-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    memblock out;
    std::string big(70000, 'q');
    out.write(big.data(), int32_t(big.size()));
    EXPECT_EQ(out.savefile(name), 70000);

    memblock in(4096);
    EXPECT_EQ(in.loadfile(name), 70000);
    EXPECT_EQ(in.quantum(), 4096);
    EXPECT_EQ(in.position(), 0);
    EXPECT_EQ(std::memcmp(in.data(), big.data(), big.size()), 0);
    std::remove(name);

    EXPECT_EQ(in.loadfile("/nonexistent/folder/file"), -1);
    EXPECT_EQ(in.loadfile("/tmp"), -1);  // a folder or a device is not a file to load
    EXPECT_EQ(in.loadfile("/dev/null"), -1);
    // A failed load also drops the 70000 bytes loaded before.
    EXPECT_EQ(in.size(), 0);
    EXPECT_EQ(out.savefile("/nonexistent/folder/file"), -1);
}

TEST(memblock, RefusesToGrowPastTwoGigabytes) {
    memblock b;
    b.write("x", 1);
    b.seek(0, 2);
    // One byte plus INT32_MAX exceeds a 32-bit size, so nothing is written.
    EXPECT_EQ(b.fill(INT32_MAX), 0);
    EXPECT_EQ(b.size(), 1);
    EXPECT_FALSE(b.grow(INT32_MAX));
}

}  // namespace
