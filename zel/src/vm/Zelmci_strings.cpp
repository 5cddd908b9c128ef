// String keywords and the string-array text buffers. Positions that scripts
// see are 1-based; ZELstring's are 0-based. Every keyword takes exactly its
// arguments off the value stack and pushes its result also when it fails.
#include "Zelmci.h"

#include "Zelcomon_int32.h"
#include "Zelmagic_opcodes.h"

#include <algorithm>
#include <cinttypes>
#include <vector>

namespace {

constexpr int32_t TrimLeft = 0;   // STRLEFT
constexpr int32_t TrimRight = 1;  // STRRIGHT
constexpr int32_t TrimBoth = 2;   // STRBOTH

// ---------------------------------------------------------------- strings

void mci_INTTOSTR(ZELmci& vm) {
    ZELstring text;
    text.SetInteger(vm.Pop());
    vm.PushString(text);
}

void mci_CHR(ZELmci& vm) {
    const int32_t code = vm.Pop();
    ZELstring text;
    if (code >= 0 && code <= 255) {
        const char byte = char(code);
        text.SetBytes(&byte, 1);
    } else {
        vm.SetError(ZELerror::NotACharacter);
    }
    vm.PushString(text);
}

// HEX(value [, length]): count on top, then the value, then the length.
void mci_HEX(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const int32_t value = vm.Pop();
    const int32_t length = count > 1 ? vm.Pop() : 8;
    if (count > 2) vm.Stack().discard(count - 2);
    ZELstring text;
    text.SetHex(value, length);
    vm.PushString(text);
}

// CONCAT: count n on top, then n/2 (value, type tag) pairs in argument order.
// A piece that would take the result beyond 255 characters is left out (and
// raises 700); later, shorter pieces are still tried.
void mci_STRCAT(ZELmci& vm) {
    const int32_t n = vm.Pop();
    if (n < 0 || n > vm.Stack().depth()) {
        vm.Fault(ZELerror::FatalInternal, "ZELrteng - CONCAT with %" PRId32 " entries on a stack of %" PRId32, n,
              vm.Stack().depth());
        return;
    }
    ZELstring result, piece;
    for (int32_t i = 0; i < n / 2; ++i) {
        vm.PopAsText(piece);
        if (result.Length() + piece.Length() <= ZELstring::MaxLength)
            result.Append(piece);
        else
            vm.SetError(ZELerror::StringTooLong);
    }
    vm.Stack().discard(n % 2);
    vm.PushString(result);
}

void mci_STRTOINT(ZELmci& vm) { vm.Push(vm.PopString().ToInteger()); }

// Only ASCII letters change: the bytes above 127 are text of whatever code
// page the network element speaks.
void mci_STRUPR(ZELmci& vm) { vm.PushString(vm.PopString().Upper()); }
void mci_STRLWR(ZELmci& vm) { vm.PushString(vm.PopString().Lower()); }

void mci_STRTRIM(ZELmci& vm) {
    ZELstring text = vm.PopString();
    text.Trim();
    vm.PushString(text);
}

void mci_STRSTRIP(ZELmci& vm) {
    ZELstring text = vm.PopString();
    const ZELstring strip = vm.PopString();
    text.RemoveChars(strip);
    vm.PushString(text);
}

void mci_STRLEN(ZELmci& vm) { vm.Push(vm.PopString().Length()); }

void mci_ORD(ZELmci& vm) {
    const ZELstring text = vm.PopString();
    vm.Push(text.IsEmpty() ? 0 : int32_t(static_cast<unsigned char>(text.Data()[0])));
}

// Saturates beyond the 32-bit range rather than wrapping.
void mci_DECIMAL(ZELmci& vm) { vm.Push(vm.PopString().HexToInteger()); }

// Scripts search screen text in loops: both strings are read where they lie
// on the stack rather than copied off it.
void mci_STRPOS(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const ZELstring& needle = *vm.Stack().peekptr(0);
    const ZELstring& text = *vm.Stack().peekptr(1);
    const int32_t occurrence = count > 2 ? vm.PeekInteger(2) : 1;
    // 0, LAST (-1) and anything below 1 ask for the last occurrence.
    const int32_t at = text.Find(needle, occurrence < 1 ? -1 : occurrence, vm.PatternCaseFlag() != 0);
    vm.Stack().discard(count > 2 ? 3 : 2);
    vm.Push(at + 1);
}

void mci_STRCOPY(ZELmci& vm) {
    const ZELstring text = vm.PopString();
    const int32_t start = vm.Pop();
    const int32_t length = vm.Pop();
    vm.PushString(start < 1 ? ZELstring() : text.SubString(start - 1, length));
}

// The replaced range is clamped into the text, so any start and count give a
// result; every append is cut at 255 characters.
void mci_STRREPLACE(ZELmci& vm) {
    const ZELstring text = vm.PopString();
    const int32_t start = std::clamp(vm.Pop(), int32_t(1), text.Length() + 1);
    const int32_t available = text.Length() - (start - 1);
    const int32_t replaced = std::clamp(vm.Pop(), int32_t(0), available);
    const ZELstring insert = vm.PopString();

    ZELstring result = text.SubString(0, start - 1);
    result.Append(insert);
    result.Append(text.SubString(start - 1 + replaced, available - replaced));
    vm.PushString(result);
}

// ---------------------------------------------------------------- string arrays

void mci_STRARRFLUSH(ZELmci& vm) { vm.ArrayAt(vm.Pop()).Clear(); }

void mci_STRARRCHARS(ZELmci& vm) { vm.Push(vm.ArrayAt(vm.Pop()).TextLength()); }

void mci_STRARRCOPY(ZELmci& vm) {
    ZELarray destination = vm.ArrayAt(vm.Pop());
    const ZELarray source = vm.ArrayAt(vm.Pop());
    const int32_t offset = vm.Pop();
    const int32_t length = vm.Pop();
    vm.Push(source.SubText(&destination, offset, length));
}

void mci_STRARRPOP(ZELmci& vm) {
    ZELarray destination = vm.ArrayAt(vm.Pop());
    ZELarray source = vm.ArrayAt(vm.Pop());
    const int32_t n = vm.Pop();
    vm.Push(source.MoveText(&destination, n));
}

void mci_STRARRPUSH(ZELmci& vm) {
    ZELarray destination = vm.ArrayAt(vm.Pop());
    const ZELarray source = vm.ArrayAt(vm.Pop());
    const int32_t before = destination.TextLength();
    destination.AppendArray(&source);
    vm.Push(destination.TextLength() - before);
}

void mci_STRARRCONCAT(ZELmci& vm) { mci_STRARRPUSH(vm); }

void mci_STRARRTRIM(ZELmci& vm) {
    const int32_t count = vm.Pop();
    ZELarray array = vm.ArrayAt(vm.Pop());
    if (count < 2) {
        array.Trim(" ");
        return;
    }
    const int32_t mode = vm.Pop();
    // The codes each give one byte of the set; a set longer than a Zel string
    // keeps its first 255 members.
    ZELstring set;
    for (int32_t i = 2; i < count; ++i) {
        const int32_t code = vm.Pop();
        if (set.Length() < ZELstring::MaxLength) set.AppendChar(char(code));
    }
    if (set.IsEmpty()) set = " ";
    // ZELarray takes the set as a C string; a NUL code is always a member there.
    switch (mode) {
    case TrimLeft: array.TrimLeft(set.c_str()); break;
    case TrimRight: array.TrimRight(set.c_str()); break;
    case TrimBoth: array.Trim(set.c_str()); break;
    default: vm.SetError(ZELerror::ArgumentOutOfRange); break;
    }
}

void mci_STRARRTRUNC(ZELmci& vm) {
    ZELarray array = vm.ArrayAt(vm.Pop());
    array.Truncate(vm.Pop());
}

}  // namespace

std::span<const ZELmcirow> zelmci::StringKeywords() {
    static const ZELmcirow rows[] = {
        {OP_INTTOSTR, mci_INTTOSTR},
        {OP_STRCAT, mci_STRCAT},
        {OP_CHR, mci_CHR},
        {OP_HEX, mci_HEX},
        {OP_STRTOINT, mci_STRTOINT},
        {OP_STRUPR, mci_STRUPR},
        {OP_STRLWR, mci_STRLWR},
        {OP_STRTRIM, mci_STRTRIM},
        {OP_STRSTRIP, mci_STRSTRIP},
        {OP_STRLEN, mci_STRLEN},
        {OP_ORD, mci_ORD},
        {OP_DECIMAL, mci_DECIMAL},
        {OP_STRPOS, mci_STRPOS},
        {OP_STRCOPY, mci_STRCOPY},
        {OP_STRREPLACE, mci_STRREPLACE},
        {OP_STRARRFLUSH, mci_STRARRFLUSH},
        {OP_STRARRCHARS, mci_STRARRCHARS},
        {OP_STRARRCOPY, mci_STRARRCOPY},
        {OP_STRARRPOP, mci_STRARRPOP},
        {OP_STRARRPUSH, mci_STRARRPUSH},
        {OP_STRARRCONCAT, mci_STRARRCONCAT},
        {OP_STRARRTRIM, mci_STRARRTRIM},
        {OP_STRARRTRUNC, mci_STRARRTRUNC},
    };
    return rows;
}
