/*
 * Exercises a bounded stack that mixes integers, strings and offsets into an attached data area,
 * together with a plain stack of byte blocks. ZELstack objects are built over a recording host, so
 * a test can check both what comes back through peekptr and popvalue and the exact lines the host
 * received. The misuse tests perform one bad act on a prepared stack, then look at the result, the
 * failed flag, the depth and the single report. The bytestack tests check a different contract: it
 * refuses by return value and leaves reporting to its caller.
 */
#include "zelstack.h"

#include "test_engine.h"

#include <gtest/gtest.h>

#include "LittleEndian.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

// peekptr hands out an integer entry as a ZELstring pointer too, so the number is read from the
// first four bytes of the object.
int32_t AsInteger(const ZELstring* value) { return platform::ReadInt32LE(value); }

// A data area laid out as an image's: 4-byte aligned items.
struct DataArea {
    alignas(4) char bytes[64] = {};

    void PutInteger(int32_t offset, int32_t v) { platform::WriteInt32LE(bytes + offset, v); }
    // Length word and text are given separately, so a test can claim a length the text does not
    // have. The terminator is copied as well: length 3 with "xyz" at 16 fills bytes 16 to 23.
    void PutString(int32_t offset, int32_t length, const char* text) {
        platform::WriteInt32LE(bytes + offset, length);
        std::memcpy(bytes + offset + 4, text, std::strlen(text) + 1);
    }
};

// Google Test builds a new fixture for each test, so reports do not carry over between tests.
// Loops that count reports per case have to clear them by hand.
class ZELstackTest : public ::testing::Test {
protected:
    TestEngineHost host;
};

TEST_F(ZELstackTest, CapacityAbove500IsCutAndReported) {
    ZELstack stack(&host, 800);
    EXPECT_EQ(stack.capacity(), 500);
    ASSERT_EQ(host.debugLines.size(), 1u);
    EXPECT_EQ(host.debugLines[0], "ZEL stack reduced to 500\n");
}

TEST_F(ZELstackTest, ValuesComeBackFromTheTop) {
    ZELstack stack(&host, 300);
    stack.pushvalue(1);
    stack.pushvalue(2);
    stack.pushvalue(ZELstring("abc"));
    EXPECT_EQ(stack.depth(), 3);
    EXPECT_TRUE(stack.peekptr(0)->Equals("abc"));
    EXPECT_EQ(AsInteger(stack.peekptr(1)), 2);
    EXPECT_EQ(AsInteger(stack.peekptr(2)), 1);

    stack.peekptr(0)->Append("d");  // writable in place
    EXPECT_TRUE(stack.peekptr(0)->Equals("abcd"));
    // Drops the string, so that popvalue, which yields integers, meets the 2 next.
    stack.discard(1);

    int32_t v = 0;
    EXPECT_TRUE(stack.popvalue(v));
    EXPECT_EQ(v, 2);
    EXPECT_TRUE(stack.popvalue(v));
    EXPECT_EQ(v, 1);
    EXPECT_EQ(stack.depth(), 0);
    EXPECT_FALSE(stack.failed());
    EXPECT_TRUE(host.debugLines.empty());
}

// An integer entry read as a string is a string of that many NULs; a word
// that cannot be a length (damaged code) is refused, never taken as one.
TEST_F(ZELstackTest, IntegerReadAsAStringNeedsALengthWithinTheString) {
    // The words straddle the limit: 255 is the longest length accepted and 256 the first refused.
    // The negative ones would slip through a signed comparison that tests only the upper bound.
    const struct {
        int32_t word;
        bool accepted;
    } cases[] = {{0, true}, {3, true}, {255, true}, {256, false}, {1000, false}, {-1, false}, {INT32_MIN, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        ZELstack stack(&host, 4);
        stack.pushvalue(c.word);
        // Even a refused word gives a readable string, of length 0, so the result can be used
        // without a null check.
        const ZELstring* value = stack.peekptr(0);
        EXPECT_EQ(stack.failed(), !c.accepted);
        EXPECT_EQ(value->Length(), c.accepted ? c.word : 0);
        EXPECT_LE(value->Length(), ZELstring::MaxLength);
    }
}

TEST_F(ZELstackTest, OffsetEntriesReadTheDataArea) {
    DataArea data;
    data.PutInteger(8, -123456);
    data.PutString(16, 3, "xyz");
    ZELstack stack(&host, 300);
    stack.setdatabase(data.bytes, sizeof data.bytes);

    stack.pushoffset(16);
    EXPECT_TRUE(stack.peekptr(0)->Equals("xyz"));
    // The pointer leads into the data area itself, not to a copy, so a write through it would
    // change the area.
    EXPECT_EQ(reinterpret_cast<char*>(stack.peekptr(0)), data.bytes + 16);

    stack.pushoffset(8);
    int32_t v = 0;
    // popvalue follows the offset as well: it yields the integer stored at 8, not the number 8.
    EXPECT_TRUE(stack.popvalue(v));
    EXPECT_EQ(v, -123456);
    EXPECT_FALSE(stack.failed());
}

struct Misuse {
    const char* name;
    std::function<void(ZELstack&)> act;
    const char* text;
};

// Each case starts from a stack of capacity 2 holding two strings (full) or,
// for the underflow cases, after emptying it.
TEST_F(ZELstackTest, MisuseIsReportedAndChangesNothing) {
    // The expected text tells the overloads apart: 2 is the string form of pushvalue, 3 the
    // integer form.
    const Misuse cases[] = {
        {"string push on full", [](ZELstack& s) { s.pushvalue(ZELstring("x")); },
         "ZELstack::pushvalue 2 - Stack overflow"},
        {"integer push on full", [](ZELstack& s) { s.pushvalue(7); },
         "ZELstack::pushvalue 3 - Stack overflow"},
        {"offset push on full", [](ZELstack& s) { s.pushoffset(0); },
         "ZELstack::pushoffset - Stack overflow"},
        {"pop from empty",
         [](ZELstack& s) {
             // Emptying the stack is valid and reports nothing, so the one line expected comes
             // from the pop. The 99 shows that a failed pop stores 0 instead of leaving the
             // variable alone.
             s.discard(2);
             int32_t v = 99;
             EXPECT_FALSE(s.popvalue(v));
             EXPECT_EQ(v, 0);
         },
         "ZELstack::popvalue 2 - Stack underflow"},
        {"discard beyond depth", [](ZELstack& s) { s.discard(3); },
         "ZELstack::discard - Stack underflow"},
        {"peek at the bottom",
         [](ZELstack& s) {
             // With two entries the valid positions are 0 and 1, so 2 is the first one below the
             // bottom.
             ZELstring* v = s.peekptr(2);
             EXPECT_TRUE(v->IsEmpty());
             EXPECT_EQ(AsInteger(v), 0);
         },
         "ZELstack::peekptr - Stack underflow"},
        {"peek above the top", [](ZELstack& s) { EXPECT_TRUE(s.peekptr(-1)->IsEmpty()); },
         "ZELstack::peekptr - Stack underflow"},
    };
    for (const Misuse& c : cases) {
        SCOPED_TRACE(c.name);
        host.debugLines.clear();
        ZELstack stack(&host, 2);
        stack.pushvalue(ZELstring("first"));
        stack.pushvalue(ZELstring("second"));
        const int32_t depthBefore = stack.depth();

        testing::internal::CaptureStderr();
        c.act(stack);
        const std::string err = testing::internal::GetCapturedStderr();

        EXPECT_EQ(err, "") << "reported to the owner only";
        ASSERT_EQ(host.debugLines.size(), 1u);
        EXPECT_EQ(host.debugLines[0], std::string(c.text) + "\n");
        EXPECT_TRUE(stack.failed());
        // Not an equality, because the pop case itself lowers the depth from 2 to 0.
        EXPECT_LE(stack.depth(), depthBefore);
        EXPECT_LE(stack.depth(), stack.capacity());
        if (stack.depth() == 2) {
            EXPECT_TRUE(stack.peekptr(0)->Equals("second"));
        }
        // The failed flag outlasts the bad call; reset is what clears it.
        stack.reset();
        EXPECT_FALSE(stack.failed());
    }
}

TEST_F(ZELstackTest, BadDataOffsetsAreRefused) {
    DataArea data;
    data.PutString(0, 300, "");        // length beyond a string's
    data.PutString(56, 6, "abc");      // claims 6 characters: runs past the end
    // The cases cover the rules for an offset: an area must be set, the offset must not be
    // negative, must divide by 4 and must lie inside the 64 bytes, and the length found there must
    // be at most 255 and end within the area. At 56 only 4 bytes follow the length word, fewer
    // than the 6 claimed.
    struct Case {
        const char* name;
        bool withData;
        int32_t offset;
    } cases[] = {
        {"no data area", false, 0}, {"negative", true, -4}, {"misaligned", true, 6},
        {"outside", true, 64},      {"bad length", true, 0}, {"past the end", true, 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.debugLines.clear();
        ZELstack stack(&host, 10);
        if (c.withData) stack.setdatabase(data.bytes, sizeof data.bytes);
        // The push reports nothing for a bad offset. The refusal comes when the entry is read, so
        // the one line names peekptr.
        stack.pushoffset(c.offset);
        testing::internal::CaptureStderr();
        ZELstring* value = stack.peekptr(0);
        // Ends the capture. Google Test allows one capture of a stream at a time, so the next
        // round could not start without this.
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(value->IsEmpty());
        EXPECT_TRUE(stack.failed());
        ASSERT_EQ(host.debugLines.size(), 1u);
        EXPECT_EQ(host.debugLines[0], "ZELstack::peekptr - Bad data offset\n");
    }

    ZELstack stack(&host, 10);
    stack.setdatabase(data.bytes, sizeof data.bytes);
    // 62 lies inside the area, but it is misaligned and leaves 2 bytes where an integer needs 4.
    stack.pushoffset(62);
    int32_t v = 5;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(stack.popvalue(v));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "reported to the owner only";
    EXPECT_EQ(v, 0);
}

TEST_F(ZELstackTest, NearFullReportsEveryPushForGood) {
    ZELstack stack(&host, 300);
    for (int32_t i = 1; i <= 290; ++i) stack.pushvalue(i);
    EXPECT_FALSE(stack.nearfull());
    EXPECT_TRUE(host.debugLines.empty());

    // 290 integers on 300 places set nothing; the 291st sets the flag. From then on string and
    // offset pushes report their level too, and the flag survives reset: the next push is reported
    // as level 1.
    stack.pushvalue(291);
    EXPECT_TRUE(stack.nearfull());
    stack.pushvalue(ZELstring("s"));
    stack.pushoffset(0);
    stack.reset();
    stack.pushvalue(ZELstring("after reset"));
    EXPECT_EQ(host.debugLines, (std::vector<std::string>{"stack level 291\n", "stack level 292\n",
                                                         "stack level 293\n", "stack level 1\n"}));
}

TEST_F(ZELstackTest, StringPushesAloneNeverSetNearFull) {
    ZELstack stack(&host, 20);
    // Fills the stack to its last place, which shows that depth alone does not set the flag.
    for (int i = 0; i < 20; ++i) stack.pushvalue(ZELstring("s"));
    EXPECT_FALSE(stack.nearfull());
    EXPECT_TRUE(host.debugLines.empty());
}

TEST(bytestack, RefusesWhatDoesNotFit) {
    bytestack stack(8);
    const char ten[10] = {};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(stack.push(ten, 10));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the caller reports";
    EXPECT_EQ(stack.used(), 0);
    EXPECT_EQ(stack.count(), 0);

    char out[4] = {'k', 'e', 'e', 'p'};
    testing::internal::CaptureStderr();
    // A failed pop leaves the destination untouched, unlike ZELstack::popvalue, which stores 0.
    EXPECT_FALSE(stack.pop(out, 1));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the caller reports";
    EXPECT_EQ(std::string(out, 4), "keep");
}

TEST(bytestack, BlocksComeBackInReverseOrder) {
    bytestack stack(10);
    EXPECT_TRUE(stack.push("abcd", 4));
    EXPECT_TRUE(stack.push("efghij", 6));
    EXPECT_EQ(stack.count(), 2);
    EXPECT_EQ(stack.freebytes(), 0);
    EXPECT_FALSE(stack.push("x", 1));

    char six[6];
    char four[4];
    // The caller names the size of the block, so the six bytes pushed last must be asked for
    // first.
    EXPECT_TRUE(stack.pop(six, 6));
    EXPECT_EQ(std::string(six, 6), "efghij");
    EXPECT_FALSE(stack.pop(six, 6));  // only 4 bytes left
    EXPECT_TRUE(stack.pop(four, 4));
    EXPECT_EQ(std::string(four, 4), "abcd");
    EXPECT_EQ(stack.count(), 0);

    EXPECT_TRUE(stack.push("abcd", 4));
    stack.clear();
    EXPECT_EQ(stack.used(), 0);
    EXPECT_EQ(stack.count(), 0);
    EXPECT_EQ(stack.freebytes(), 10);
}

}  // namespace
