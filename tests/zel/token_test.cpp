/*
 * Checks the field values of a default-constructed token, and that set leaves refCount, codeOffset
 * and keyword as they were.
 */
#include "Zeltoks_token.h"

#include <gtest/gtest.h>

namespace {

TEST(token, StartsAsEndOfFileWithNoTypeAndAllGroups) {
    token t;
    EXPECT_TRUE(t.text.IsEmpty());
    EXPECT_EQ(t.kind, tokenkind::Word);
    EXPECT_EQ(t.id, tokenid::EndOfFile);
    EXPECT_EQ(t.returnType, returntype::None);
    EXPECT_EQ(t.refCount, 0);
    EXPECT_FALSE(t.keyword);
    // 1023 is 2^10 - 1, so the lowest ten bits of the mask are set.
    EXPECT_EQ(t.groupMask, 1023);
}

TEST(token, SetAssignsTheFirstEightFieldsOnly) {
    token t;
    // These fields get values beforehand, so a set that cleared them would fail below.
    t.refCount = 3;
    t.codeOffset = 40;
    t.keyword = true;
    t.set("X", tokenkind::Literal, tokenid::StringLiteral, 2, 7, 0, "abc", returntype::String);
    EXPECT_STREQ(t.text.c_str(), "X");
    EXPECT_EQ(t.kind, tokenkind::Literal);
    EXPECT_EQ(t.id, tokenid::StringLiteral);
    EXPECT_EQ(t.file, 2);
    EXPECT_EQ(t.line, 7);
    EXPECT_STREQ(t.secondText.c_str(), "abc");
    EXPECT_EQ(t.returnType, returntype::String);
    EXPECT_EQ(t.refCount, 3);
    EXPECT_EQ(t.codeOffset, 40);
    EXPECT_TRUE(t.keyword);
}

}  // namespace
