// Script integer arithmetic: 32-bit two's complement, as the virtual machine
// carries it out. The compiler's constant folding calls the same functions, so
// a folded constant always equals what the instruction would have computed at
// run time.
//
// Every operation is computed through uint32_t and wraps; none relies on
// signed overflow. The one quotient that does not fit 32 bits,
// INT32_MIN / -1, wraps to INT32_MIN, and its remainder is 0. Division and
// remainder by zero are refused: the caller decides what it means (the
// machine raises its run-time error and pushes 0, the compiler reports an
// error), and the result is then 0.
#pragma once

#include <cstdint>

namespace ZELint32 {

constexpr int32_t Wrap(uint32_t bits) { return static_cast<int32_t>(bits); }
constexpr uint32_t Bits(int32_t v) { return static_cast<uint32_t>(v); }

constexpr int32_t Add(int32_t a, int32_t b) { return Wrap(Bits(a) + Bits(b)); }
constexpr int32_t Sub(int32_t a, int32_t b) { return Wrap(Bits(a) - Bits(b)); }
constexpr int32_t Mul(int32_t a, int32_t b) { return Wrap(Bits(a) * Bits(b)); }
constexpr int32_t And(int32_t a, int32_t b) { return Wrap(Bits(a) & Bits(b)); }
constexpr int32_t Or(int32_t a, int32_t b) { return Wrap(Bits(a) | Bits(b)); }
constexpr int32_t Xor(int32_t a, int32_t b) { return Wrap(Bits(a) ^ Bits(b)); }

// Quotient truncated toward zero into `quotient`; false (quotient 0) when b is 0.
constexpr bool Div(int32_t a, int32_t b, int32_t& quotient) {
    if (b == 0) {
        quotient = 0;
        return false;
    }
    // -INT32_MIN does not exist: the wrapped negation INT32_MIN is the answer.
    quotient = (b == -1) ? Sub(0, a) : a / b;
    return true;
}

// Remainder with the sign of a into `remainder`; false (remainder 0) when b is 0.
constexpr bool Mod(int32_t a, int32_t b, int32_t& remainder) {
    if (b == 0) {
        remainder = 0;
        return false;
    }
    // Every integer divides exactly by -1; asking the hardware traps for INT32_MIN.
    remainder = (b == -1) ? 0 : a % b;
    return true;
}

}  // namespace ZELint32
