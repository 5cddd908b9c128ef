/*
 * Tests the two growing blocks a compile fills: code words with their offsets, and data items laid
 * out on word boundaries. The first flag of the adding calls tells whether to write, and without
 * it they just answer where the item would stand. Nested code segments are filled apart and then
 * spliced into their parent at offsets worked out beforehand. Refused items leave the block
 * unchanged and are reported to the host as compile errors.
 */
#include "Zelsegs.h"

#include "LittleEndian.h"
#include "Zelcomon_array.h"
#include "Zeltoks_token.h"
#include "ZelScriptHarness.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

// Stops at the last whole word, so one to three bytes left over at the end are not shown.
std::vector<int32_t> Words(const memblock& block) {
    std::vector<int32_t> words;
    for (int32_t at = 0; at + 4 <= block.size(); at += 4)
        words.push_back(platform::ReadInt32LE(block.data() + at));
    return words;
}

token Symbol(int32_t id, int32_t value = 0, const char* secondText = "") {
    token t;
    t.set("NAME", tokenkind::Name, id, 3, 17, value, secondText, returntype::None);
    return t;
}

class ZELcodesegmentTest : public ::testing::Test, public CompilerParts {};

TEST_F(ZELcodesegmentTest, EmitAppendsLittleEndianWordsAndAnswersTheirOffset) {
    // Two words take bytes 0 to 7, so the next call answers 8 and the one after it 12. Its three
    // words end at 24.
    EXPECT_EQ(code.emit(true, 3, -2), 0);
    EXPECT_EQ(code.emit(true, 239), 8);
    EXPECT_EQ(code.emit(true, 277, 40, INT32_MIN), 12);
    EXPECT_EQ(code.emit(false, 6), 24);  // not written: only where it would stand
    EXPECT_EQ(code.location(), 24);
    EXPECT_EQ(Words(code), (std::vector<int32_t>{3, -2, 239, 277, 40, INT32_MIN}));
    const unsigned char first[] = {3, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(code.data(), first, sizeof first), 0);
    EXPECT_TRUE(host.compileErrors.empty());
}

TEST_F(ZELcodesegmentTest, NestedSegmentHandsOutFinalOffsetsAndSplicesIntoItsParent) {
    code.fill(100);
    code.inRoutine = true;
    code.exitLabel = "_LOOPLABEL_00001";
    // The parent stands at 100 and the nested segment is to follow 8 bytes later, so its first
    // word gets offset 108 before those 8 bytes exist.
    ZELcodesegment nested(code, 8, true);
    EXPECT_FALSE(nested.toplevel());
    EXPECT_TRUE(nested.inRoutine);
    EXPECT_STREQ(nested.exitLabel.c_str(), "_LOOPLABEL_00001");
    EXPECT_EQ(nested.emit(true, 22, 0), 108);
    EXPECT_EQ(nested.location(), 116);

    code.emit(true, 18, 0);  // the 8 bytes the nested segment was placed behind
    // The parent has now reached 108, the offset promised above, so the nested words can be copied
    // in without changing them. The answer is the new end, 116.
    EXPECT_EQ(code.append(true, &nested), 116);
    EXPECT_EQ(code.append(false, &nested), 116);
    EXPECT_EQ(code.append(true, nullptr), 116);
    int32_t word = 0;
    ASSERT_TRUE(code.readword(108, word));
    EXPECT_EQ(word, 22);
}

TEST_F(ZELcodesegmentTest, SegmentWithoutFinalOffsetsEmitsButAnswersMinusOne) {
    ZELcodesegment loose(code, 0, false);
    EXPECT_EQ(loose.emit(true, 3, 7), -1);
    EXPECT_EQ(loose.size(), 8);
    // Asking for a mark quietly answers -1, whereas location() also reports an error. The single
    // error counted below shows that emit and mark raised none.
    EXPECT_EQ(loose.mark(), -1);
    EXPECT_TRUE(host.compileErrors.empty());
    EXPECT_EQ(loose.location(), -1);
    ASSERT_EQ(host.compileErrors.size(), 1u);
    EXPECT_EQ(host.compileErrors[0].text, host.Text(66));
    EXPECT_EQ(host.compileErrors[0].line, 0);
    EXPECT_EQ(compiler.errorCount, 1);

    // Nothing nested inside it can have final offsets either.
    ZELcodesegment inner(loose, 4, true);
    EXPECT_FALSE(inner.offsetsfinal());
    EXPECT_EQ(inner.emit(true, 1), -1);
}

TEST_F(ZELcodesegmentTest, PatchingRefusesWordsOutsideTheSegment) {
    code.fill(100);
    ZELcodesegment nested(code, 0, true);
    nested.emit(true, 18, -1);  // code offsets 100..107
    int32_t word = 0;
    EXPECT_TRUE(nested.writeword(104, 500));
    EXPECT_TRUE(nested.readword(104, word));
    EXPECT_EQ(word, 500);
    // The segment covers 100 to 107. Offsets 0 and 99 belong to the parent, a word at 105 would
    // run one byte past the end, and the extreme values must not wrap round into the valid range.
    for (int32_t outside : {0, 99, 105, 108, -4, INT32_MAX, INT32_MIN}) {
        EXPECT_FALSE(nested.writeword(outside, 1)) << outside;
        EXPECT_FALSE(nested.readword(outside, word)) << outside;
    }
    EXPECT_EQ(Words(nested), (std::vector<int32_t>{18, 500}));
    EXPECT_EQ(nested.size(), 8);
}

class ZELdatasegmentTest : public ::testing::Test, public CompilerParts {};

TEST_F(ZELdatasegmentTest, StringsAreLengthPrefixedAndPaddedToWholeWords) {
    struct Case {
        const char* text;
        int32_t bytes;
    };
    // An item is a four-byte length, the text and at least one NUL, rounded up to whole words. ABC
    // takes 4 + 3 + 1 = 8 bytes, and ABCD needs 9 and so takes 12.
    int32_t expectedOffset = 0;
    for (const Case& c : {Case{"", 8}, Case{"ABC", 8}, Case{"ABCD", 12}, Case{"ABCDEFG", 12}}) {
        EXPECT_EQ(data().addstring(false, c.text), expectedOffset);
        EXPECT_EQ(data().addstring(true, c.text), expectedOffset) << c.text;
        int32_t length = -1;
        ASSERT_TRUE(data().readword(expectedOffset, length));
        EXPECT_EQ(length, int32_t(std::strlen(c.text)));
        const unsigned char* stored = data().data() + expectedOffset + 4;
        EXPECT_EQ(std::memcmp(stored, c.text, std::strlen(c.text)), 0);
        for (int32_t i = length; i < c.bytes - 4; ++i) EXPECT_EQ(stored[i], 0) << c.text << " " << i;
        expectedOffset += c.bytes;
        EXPECT_EQ(data().size(), expectedOffset);
    }
}

TEST_F(ZELdatasegmentTest, ScalarsTakeOneWordAndStringVariablesAWholeString) {
    struct Case {
        int32_t id;
        int32_t bytes;
    };
    // A string that can change gets the full 260 bytes, while a constant takes just what its text
    // needs: hello is 4 + 5 + 1 = 10, rounded up to 12.
    const Case cases[] = {
        {tokenid::IntegerVariable, 4},     {tokenid::BooleanVariable, 4},
        {tokenid::LabelReference, 4},      {tokenid::SubroutineReference, 4},
        {tokenid::IntegerFunction, 4},     {tokenid::BooleanFunction, 4},
        {tokenid::IntegerByReference, 4},  {tokenid::BooleanByReference, 4},
        {tokenid::StringByReference, 4},   {tokenid::IntegerConstant, 4},
        {tokenid::BooleanConstant, 4},     {tokenid::IntegerArrayByReference, 4},
        {tokenid::BooleanArrayByReference, 4}, {tokenid::StringArrayByReference, 4},
        {tokenid::StringVariable, 260},    {tokenid::StringFunction, 260},
        {tokenid::StringConstant, 12},
    };
    for (const Case& c : cases) {
        token t = Symbol(c.id, -7, "hello");
        int32_t before = data().size();
        EXPECT_EQ(data().addvar(t), before) << c.id;
        EXPECT_EQ(t.dataOffset, before);
        EXPECT_EQ(data().size() - before, c.bytes) << c.id;
        int32_t first = 0;
        data().readword(before, first);
        // One-word items start with the value -7, and strings start with the length of hello, 5.
        EXPECT_EQ(first, c.bytes == 4 ? -7 : 5) << c.id;
    }
    EXPECT_TRUE(host.compileErrors.empty());

    token s = Symbol(tokenid::StringVariable, 0, "abc");
    int32_t at = data().addvar(s);
    ZELstring stored;
    // Copies the stored bytes straight over a ZELstring, which proves that the data segment and
    // the running program agree on the layout of a string.
    std::memcpy(static_cast<void*>(&stored), data().data() + at, sizeof stored);
    EXPECT_STREQ(stored.c_str(), "abc");
    EXPECT_EQ(stored.Length(), 3);
}

TEST_F(ZELdatasegmentTest, SymbolsWithoutStorageAreRefused) {
    // Puts something in the segment first, so the size check below shows that refused symbols add
    // nothing.
    data().reserve(true, 4);
    for (int32_t id : {tokenid::Subroutine, tokenid::Trap, tokenid::Procedure,
                       tokenid::IntegerArray, tokenid::StringArray, tokenid::Label,
                       tokenid::IntegerLiteral, tokenid::Name}) {
        token t = Symbol(id);
        EXPECT_EQ(data().addvar(t), -1) << id;
        EXPECT_EQ(t.dataOffset, -1);
    }
    EXPECT_EQ(data().size(), 4);
    ASSERT_EQ(host.compileErrors.size(), 8u);
    EXPECT_EQ(host.compileErrors[0].text, host.Text(8));
    EXPECT_EQ(host.compileErrors[0].file, 3);
    EXPECT_EQ(host.compileErrors[0].line, 17);
}

TEST_F(ZELdatasegmentTest, ArraysAreAHeadFollowedByZeroedElements) {
    data().reserve(true, 4);
    token numbers = Symbol(tokenid::IntegerArray);
    const int32_t oneToTen[] = {1, 10};
    EXPECT_EQ(data().addarray(numbers, 1, oneToTen), 4);
    EXPECT_EQ(numbers.dataOffset, 4);
    // After the four reserved bytes come a 92-byte head and ten elements of four bytes, so the
    // next array starts at 136.
    EXPECT_EQ(data().size(), 4 + 92 + 40);

    token texts = Symbol(tokenid::StringArray);
    // Bounds come in pairs of lower and upper per dimension: 1 to 2 by 1 to 3 makes 6 elements.
    const int32_t twoByThree[] = {1, 2, 1, 3};
    EXPECT_EQ(data().addarray(texts, 2, twoByThree), 136);
    EXPECT_EQ(data().size(), 136 + 92 + 6 * 260);

    ZELarray head(data().data() + 136, size_t(data().size() - 136));
    ASSERT_TRUE(head.IsValid());
    EXPECT_EQ(head.Dimensions(), 2);
    EXPECT_EQ(head.ElementSize(), 260);
    EXPECT_EQ(head.TotalSize(), 6 * 260);
    // Dimensions are counted from 0 here, so 1 is the second one, with upper bound 3.
    EXPECT_EQ(head.UpperBound(1), 3);
    const unsigned char* elements = data().data() + 136 + 92;
    for (int32_t i = 0; i < 6 * 260; ++i) ASSERT_EQ(elements[i], 0);

    token flags = Symbol(tokenid::BooleanArray);
    // Both bounds are included, so -2 to 2 makes five elements.
    const int32_t range[] = {-2, 2};
    EXPECT_EQ(data().addarray(flags, 1, range), 136 + 92 + 1560);
    EXPECT_EQ(data().size() % 4, 0);
    EXPECT_TRUE(host.compileErrors.empty());
}

TEST_F(ZELdatasegmentTest, ArrayShapesTheHeadCannotHoldAreRefused) {
    struct Case {
        int32_t id;
        int32_t dimensions;
        std::vector<int32_t> bounds;
        int32_t message;
    };
    // Eleven pairs of 1 and 1 are valid bounds on their own, so the number of dimensions is the
    // sole reason for the refusal.
    const std::vector<int32_t> eleven(22, 1);
    // The last column is the message expected. In the two final rows the bounds are in order, but
    // the size does not fit in 32 bits: 100000 * 100000 strings, and 2 to the power of 32
    // integers.
    const Case cases[] = {
        {tokenid::IntegerVariable, 1, {1, 10}, 7},
        {tokenid::IntegerArrayByReference, 1, {1, 10}, 7},
        {tokenid::IntegerArray, 0, {}, 3},
        {tokenid::IntegerArray, 11, eleven, 3},
        {tokenid::IntegerArray, 2, {1, 10, 5, 4}, 4},
        {tokenid::StringArray, 2, {1, 100000, 1, 100000}, 0},
        {tokenid::IntegerArray, 1, {INT32_MIN, INT32_MAX}, 0},
    };
    for (const Case& c : cases) {
        host.compileErrors.clear();
        token t = Symbol(c.id);
        EXPECT_EQ(data().addarray(t, c.dimensions, c.bounds.data()), -1) << c.dimensions;
        EXPECT_EQ(t.dataOffset, -1);
        ASSERT_EQ(host.compileErrors.size(), 1u);
        // Searching backwards from position 0 matches at the start alone, so the report must begin
        // with the message text but may add details after it.
        EXPECT_EQ(host.compileErrors[0].text.rfind(host.Text(c.message), 0), 0u) << host.compileErrors[0].text;
        EXPECT_EQ(host.compileErrors[0].line, 17);
    }
    EXPECT_EQ(data().size(), 0);
}

TEST_F(ZELdatasegmentTest, RawItemsKeepTheFollowingItemsOnWordBoundaries) {
    EXPECT_EQ(data().reserve(true, 3), 0);
    // The three reserved bytes were padded to four, so these five start at 4, end at 9 and are
    // padded up to 12.
    EXPECT_EQ(data().addbytes(true, "xyzzy", 5), 4);
    EXPECT_EQ(data().reserve(false, 8), 12);
    // A negative size adds nothing and answers the current end.
    EXPECT_EQ(data().reserve(true, -1), 12);
    EXPECT_EQ(data().addbytes(true, "abcd", 4), 12);
    EXPECT_EQ(data().size(), 16);
    const unsigned char expected[] = {0, 0, 0, 0, 'x', 'y', 'z', 'z', 'y', 0, 0, 0, 'a', 'b', 'c', 'd'};
    EXPECT_EQ(std::memcmp(data().data(), expected, sizeof expected), 0);
}

TEST_F(ZELdatasegmentTest, PatchingRefusesWordsOutsideTheSegment) {
    token label = Symbol(tokenid::LabelReference, -1);
    int32_t at = data().addvar(label);
    // Fills in the real code offset over the -1 the reference was stored with.
    EXPECT_TRUE(data().writeword(at, 96));
    int32_t word = 0;
    EXPECT_TRUE(data().readword(at, word));
    EXPECT_EQ(word, 96);
    // The segment holds one word at 0. Both -1 and 1 would cover part of it and are refused, as is
    // 4, the first offset past the end.
    for (int32_t outside : {-1, 1, 4, INT32_MAX, INT32_MIN}) {
        EXPECT_FALSE(data().writeword(outside, 0)) << outside;
        EXPECT_FALSE(data().readword(outside, word)) << outside;
    }
    EXPECT_EQ(data().size(), 4);
}

}  // namespace
