// The text functions: CHR, CONCAT, COPY, DECIMAL, HEX, INSET, LENGTH,
// LOWCASE, ORD, POS, TRIM and UPCASE. Each leaves at most one value on the
// value stack and answers whether it did.
//
// Those with a signature find their checked values on the stack, the first
// on top (under the count where the signature has an optional or repeated
// part); the others evaluate the bracketed list after their name themselves.
#include "Kairteng.h"

#include "Zelenginehost.h"
#include "zel_codes.h"

#include <algorithm>
#include <cstdint>

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Valid only for characters that passed IsHexDigit. Digits sort below letters in ASCII, so the
// first test separates them; setting bit 0x20 then folds upper case onto lower, so 'F' (0x46)
// becomes 'f' (0x66) and gives 15.
int32_t HexDigitValue(char c) {
    if (c <= '9') return c - '0';
    return (c | 0x20) - 'a' + 10;
}

}  // namespace

// ---------------------------------------------------------------- helpers

// Replaces the top n entries by the result.
bool KAIrteng::GiveResult(int32_t n, const ZELstring& result) {
    // The result is read after the entries are discarded, so callers pass a string of their own
    // and not a reference to one of those entries.
    valueStack->discard(n);
    valueStack->pushvalue(result);
    return true;
}

// On success the n values stay on the stack for the caller to remove, and position moves past the
// list: with the list at 10 and 5 characters consumed, it becomes 15. On failure the stack is
// cleared of them, the given error is reported and position stays put.
bool KAIrteng::EvaluateFunctionList(ZELstring* line, int32_t& position, const char* name, int32_t minimum,
                                    int32_t maximum, const char* error, int32_t& n) {
    n = 0;
    const int32_t at = AfterName(*line, position, name);
    const int32_t consumed = at < 0 ? -1 : EvaluateExpression(line, &n, at, 0, false);
    // A name that was not matched arrives here as consumed = -1 with n = 0, so one branch serves
    // it, a failed evaluation and a wrong number of values. Values pushed before the failure are
    // counted in n and dropped.
    if (consumed <= 0 || n < minimum || n > maximum) {
        valueStack->discard(n);
        ReportError(error, ZELerror::KavaneParameterSyntax, KAIseverity::Keyword);
        return false;
    }
    position = at + consumed;
    return true;
}

// ---------------------------------------------------------------- with signatures

bool KAIrteng::mci_CHR(ZELstring*, int32_t&, bool) {
    const int32_t code = valueStack->peekptr(0)->ToInteger();
    ZELstring result;
    // A code outside 0..255 sets the error but still yields a value, the empty string, so the
    // caller finds one result either way.
    if (code < 0 || code > 255) {
        SetError(ZELerror::NotACharacter);
    } else {
        const char c = char(code);
        result.SetBytes(&c, 1);
    }
    return GiveResult(1, result);
}

// Once the count is popped, entry 0 is the first argument, so counting upwards joins the values in
// the order they were written.
bool KAIrteng::mci_CONCAT(ZELstring*, int32_t&, bool) {
    int32_t n = 0;
    valueStack->popvalue(n);
    ZELstring joined;
    for (int32_t i = 0; i < n; ++i) {
        const ZELstring& value = *valueStack->peekptr(i);
        // The first value that would pass the limit ends the joining. The result keeps what was
        // joined before it, later values are not tried even if they are shorter, and all n entries
        // are still discarded below.
        if (joined.Length() + value.Length() > ZELstring::MaxLength) {
            SetError(ZELerror::StringTooLong);
            break;
        }
        joined.Append(value);
    }
    return GiveResult(n, joined);
}

bool KAIrteng::mci_COPY(ZELstring*, int32_t&, bool) {
    const ZELstring& text = *valueStack->peekptr(0);
    // Script positions count from 1 and SubString's from 0. For "ABCDEF", 3, 10 begin is 2 and the
    // count is cut to the 4 characters left, giving "CDEF". A start outside the text or a count
    // below 1 gives an empty string.
    const int32_t begin = valueStack->peekptr(1)->ToInteger() - 1;
    const int32_t count = valueStack->peekptr(2)->ToInteger();
    ZELstring result;
    if (begin >= 0 && begin < text.Length() && count >= 1)
        result = text.SubString(begin, std::min(count, text.Length() - begin));
    return GiveResult(3, result);
}

bool KAIrteng::mci_DECIMAL(ZELstring*, int32_t&, bool) {
    ZELstring text = *valueStack->peekptr(0);
    text.Trim();
    // Blank text is invalid rather than zero; it takes the same path as a wrong digit.
    bool valid = !text.IsEmpty();
    uint64_t value = 0;
    for (int32_t i = 0; valid && i < text.Length(); ++i) {
        // "1F" goes 1, then 1 * 16 + 15 = 31. Because value is capped after each digit, the
        // product stays below 2^36 and cannot overflow 64 bits, however long the text is.
        valid = IsHexDigit(text.CharAt(i));
        // Digits beyond 32 bits read as FFFFFFFF.
        if (valid) value = std::min<uint64_t>(value * 16 + uint64_t(HexDigitValue(text.CharAt(i))), 0xFFFFFFFFu);
    }
    ZELstring result;
    if (!valid) {
        // The report does not stop the function: it still gives 0 as its value and returns true.
        ReportFormatted(ZELerror::KavaneParse, KAIseverity::None,
                        "Parameter provided for DECIMAL function \"%s\" is not a valid hexadecimal string (0-F only)",
                        text.c_str());
        value = 0;
    }
    // The 32 bits are reinterpreted as signed, so "FFFFFFFF" gives -1 and "80000000" gives
    // -2147483648.
    result.SetInteger(int32_t(uint32_t(value)));
    return GiveResult(1, result);
}

bool KAIrteng::mci_POS(ZELstring*, int32_t&, bool) {
    int32_t n = 0;
    valueStack->popvalue(n);
    const ZELstring& needle = *valueStack->peekptr(0);
    const ZELstring& text = *valueStack->peekptr(1);
    int32_t occurrence = 1;
    if (n >= 3) {
        const ZELstring& which = *valueStack->peekptr(2);
        // LAST in either case becomes 0, which Find receives as an occurrence below 1. Without a
        // third argument the first occurrence is sought.
        occurrence = which.Upper().Equals("LAST") ? 0 : which.ToInteger();
    }
    // An occurrence below 1 is the last one.
    const int32_t found = text.Find(needle, occurrence, true);
    ZELstring result;
    // Find counts from 0 and answers below 0 for no match; scripts see 1-based positions with 0
    // for none. The second "B" of "ABCB" is found at 3 and reported as 4.
    result.SetInteger(found < 0 ? 0 : found + 1);
    return GiveResult(n, result);
}

bool KAIrteng::mci_TRIM(ZELstring*, int32_t&, bool) {
    ZELstring text = *valueStack->peekptr(0);
    text.Trim();
    return GiveResult(1, text);
}

bool KAIrteng::mci_UPCASE(ZELstring*, int32_t&, bool) { return GiveResult(1, valueStack->peekptr(0)->Upper()); }

// ---------------------------------------------------------------- own lists

bool KAIrteng::mci_HEX(ZELstring* line, int32_t& position, bool) {
    int32_t n = 0;
    if (!EvaluateFunctionList(line, position, "HEX", 1, 2, "Error processing HEX parameter/s", n)) return false;
    const ZELstring value = *valueStack->peekptr(0);
    // The second parameter is optional, and one value alone is formatted with a digits argument of
    // 4.
    const ZELstring digits = n == 2 ? *valueStack->peekptr(1) : ZELstring("4");
    // The list itself was accepted, so its n values are still on the stack and must be dropped
    // here before leaving without a result.
    if (!value.IsInteger() || !digits.IsInteger()) {
        valueStack->discard(n);
        ReportError("Invalid parameter for HEX function, must be in decimal number", ZELerror::KavaneParse,
                    KAIseverity::Keyword);
        return false;
    }
    ZELstring result;
    result.SetHex(value.ToInteger(), digits.ToInteger());
    return GiveResult(n, result);
}

bool KAIrteng::mci_INSET(ZELstring* line, int32_t& position, bool) {
    int32_t n = 0;
    // At least two values are needed: the one looked for and one candidate. There is no practical
    // upper limit.
    if (!EvaluateFunctionList(line, position, "INSET", 2, INT32_MAX, "Error processing @INSET parameter/s", n))
        return false;
    const ZELstring& value = *valueStack->peekptr(0);
    bool member = false;
    // Entry 0 is compared with entries 1 to n-1, stopping at the first equal one.
    for (int32_t i = 1; i < n && !member; ++i) member = *valueStack->peekptr(i) == value;
    return GiveResult(n, ZELstring(member ? "1" : "0"));
}

bool KAIrteng::mci_LENGTH(ZELstring* line, int32_t& position, bool) {
    int32_t n = 0;
    if (!EvaluateFunctionList(line, position, "LENGTH", 1, 1, "Error processing LENGTH parameter/s", n))
        return false;
    ZELstring result;
    result.SetInteger(valueStack->peekptr(0)->Length());
    return GiveResult(1, result);
}

bool KAIrteng::mci_LOWCASE(ZELstring* line, int32_t& position, bool) {
    int32_t n = 0;
    if (!EvaluateFunctionList(line, position, "LOWCASE", 1, 1, "Error processing LOWCASE parameter/s", n))
        return false;
    return GiveResult(1, valueStack->peekptr(0)->Lower());
}

bool KAIrteng::mci_ORD(ZELstring* line, int32_t& position, bool) {
    int32_t n = 0;
    if (!EvaluateFunctionList(line, position, "ORD", 1, 1, "Error processing ORD parameter", n)) return false;
    const ZELstring& text = *valueStack->peekptr(0);
    ZELstring result;
    // The cast keeps bytes from 128 up positive: 0xE9 gives 233, where a signed char would give
    // -23. Empty text gives 0, the same answer as a zero byte.
    result.SetInteger(text.IsEmpty() ? 0 : int32_t(static_cast<unsigned char>(text.CharAt(0))));
    return GiveResult(1, result);
}
