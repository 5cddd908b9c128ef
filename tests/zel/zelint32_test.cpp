/*
 * Pins down the script language's 32-bit arithmetic at its limits, where plain signed operators in
 * C++ would overflow or trap. Results wrap to the low 32 bits, and Div and Mod report through
 * their return value whether the divisor was usable.
 */
#include "Zelcomon_int32.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(ZELint32, WrapsAsTwosComplement) {
    EXPECT_EQ(ZELint32::Add(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(ZELint32::Sub(INT32_MIN, 1), INT32_MAX);
    EXPECT_EQ(ZELint32::Mul(INT32_MAX, 2), -2);
    // The product is 2 to the power of 32, whose low 32 bits are zero.
    EXPECT_EQ(ZELint32::Mul(65536, 65536), 0);
    EXPECT_EQ(ZELint32::Mul(-1, INT32_MIN), INT32_MIN);
    EXPECT_EQ(ZELint32::Xor(-1, 5), ~5);
    EXPECT_EQ(ZELint32::And(-8, 0x0F), 8);
    EXPECT_EQ(ZELint32::Or(INT32_MIN, 1), INT32_MIN + 1);
}

TEST(ZELint32, DivisionTruncatesTowardZeroAndRemainderFollowsTheDividend) {
    struct Case {
        int32_t a, b, quotient, remainder;
    };
    // INT32_MIN divided by -1 would be 2147483648, one more than fits, so it wraps back to
    // INT32_MIN with remainder 0.
    const Case cases[] = {
        {7, 3, 2, 1},          {-7, 2, -3, -1},      {7, -2, -3, 1},
        {-7, -2, 3, -1},       {INT32_MIN, -1, INT32_MIN, 0},
        {INT32_MIN, 1, INT32_MIN, 0}, {INT32_MAX, -1, -INT32_MAX, 0},
        {INT32_MIN, 2, INT32_MIN / 2, 0}, {0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t q = 99, r = 99;
        EXPECT_TRUE(ZELint32::Div(c.a, c.b, q)) << c.a << " / " << c.b;
        EXPECT_TRUE(ZELint32::Mod(c.a, c.b, r)) << c.a << " % " << c.b;
        EXPECT_EQ(q, c.quotient) << c.a << " / " << c.b;
        EXPECT_EQ(r, c.remainder) << c.a << " % " << c.b;
    }
}

TEST(ZELint32, DivisionByZeroIsRefusedWithZero) {
    // Starting from 99 shows that a refused division still writes its result.
    int32_t q = 99, r = 99;
    EXPECT_FALSE(ZELint32::Div(10, 0, q));
    EXPECT_FALSE(ZELint32::Mod(INT32_MIN, 0, r));
    EXPECT_EQ(q, 0);
    EXPECT_EQ(r, 0);
}

}  // namespace
