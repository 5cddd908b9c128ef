// String keywords and the string-array text buffers. Positions that scripts
// see are 1-based; ZELstring's are 0-based. Every keyword takes exactly its
// arguments off the value stack and pushes its result also when it fails.
#include "zel_codes.h"
#include "Zelrteng.h"

#include "Zelcomon_int32.h"
#include "Zelmagic_opcodes.h"

#include <algorithm>
#include <vector>

namespace {

const ZELrteng::HandlerRow kStringHandlers[] = {
    {OP_STRTOINT, &ZELrteng::mci_STRTOINT},
    {OP_STRUPR, &ZELrteng::mci_STRUPR},
    {OP_STRLWR, &ZELrteng::mci_STRLWR},
    {OP_STRTRIM, &ZELrteng::mci_STRTRIM},
    {OP_STRSTRIP, &ZELrteng::mci_STRSTRIP},
    {OP_STRLEN, &ZELrteng::mci_STRLEN},
    {OP_ORD, &ZELrteng::mci_ORD},
    {OP_DECIMAL, &ZELrteng::mci_DECIMAL},
    {OP_STRPOS, &ZELrteng::mci_STRPOS},
    {OP_STRCOPY, &ZELrteng::mci_STRCOPY},
    {OP_STRREPLACE, &ZELrteng::mci_STRREPLACE},
    {OP_STRARRFLUSH, &ZELrteng::mci_STRARRFLUSH},
    {OP_STRARRCHARS, &ZELrteng::mci_STRARRCHARS},
    {OP_STRARRCOPY, &ZELrteng::mci_STRARRCOPY},
    {OP_STRARRPOP, &ZELrteng::mci_STRARRPOP},
    {OP_STRARRPUSH, &ZELrteng::mci_STRARRPUSH},
    {OP_STRARRCONCAT, &ZELrteng::mci_STRARRCONCAT},
    {OP_STRARRPMATCH, &ZELrteng::mci_STRARRPMATCH},
    {OP_STRARRTRIM, &ZELrteng::mci_STRARRTRIM},
    {OP_STRARRTRUNC, &ZELrteng::mci_STRARRTRUNC},
};

constexpr int32_t TrimLeft = 0;   // STRLEFT
constexpr int32_t TrimRight = 1;  // STRRIGHT
constexpr int32_t TrimBoth = 2;   // STRBOTH

}  // namespace

std::span<const ZELrteng::HandlerRow> ZELrteng::StringHandlers() { return kStringHandlers; }

// ---------------------------------------------------------------- argument helpers

ZELstring ZELrteng::PopString() {
    ZELstring value = StackString(0);
    valueStack->discard(1);
    return value;
}

void ZELrteng::PushString(const ZELstring& value) { valueStack->pushvalue(value); }

// The array whose head lies at a data offset; everything from the head to
// the end of the data section may belong to it, and ZELarray checks the head
// against that room. An offset outside the data ends the run.
ZELarray ZELrteng::ArrayAt(int32_t head) {
    unsigned char* bytes = DataItem(head, ZELarray::HeadSize);
    if (bytes == nullptr) return ZELarray(nullptr, 0);
    return ZELarray(bytes, size_t(state.dataSize - head));
}

// ---------------------------------------------------------------- strings

void ZELrteng::mci_STRTOINT() { Push(PopString().ToInteger()); }

// Only ASCII letters change: the bytes above 127 are text of whatever code
// page the network element speaks.
void ZELrteng::mci_STRUPR() { PushString(PopString().Upper()); }
void ZELrteng::mci_STRLWR() { PushString(PopString().Lower()); }

void ZELrteng::mci_STRTRIM() {
    ZELstring text = PopString();
    text.Trim();
    PushString(text);
}

void ZELrteng::mci_STRSTRIP() {
    ZELstring text = PopString();
    const ZELstring strip = PopString();
    text.RemoveChars(strip);
    PushString(text);
}

void ZELrteng::mci_STRLEN() { Push(PopString().Length()); }

void ZELrteng::mci_ORD() {
    const ZELstring text = PopString();
    Push(text.IsEmpty() ? 0 : int32_t(static_cast<unsigned char>(text.Data()[0])));
}

// Saturates beyond the 32-bit range rather than wrapping.
void ZELrteng::mci_DECIMAL() { Push(PopString().HexToInteger()); }

// Scripts search screen text in loops: both strings are read where they lie
// on the stack rather than copied off it.
void ZELrteng::mci_STRPOS() {
    const int32_t count = Pop();
    const ZELstring& needle = *valueStack->peekptr(0);
    const ZELstring& text = *valueStack->peekptr(1);
    const int32_t occurrence = count > 2 ? PeekInteger(2) : 1;
    // 0, LAST (-1) and anything below 1 ask for the last occurrence.
    const int32_t at = text.Find(needle, occurrence < 1 ? -1 : occurrence, patternCaseFlag != 0);
    valueStack->discard(count > 2 ? 3 : 2);
    Push(at + 1);
}

void ZELrteng::mci_STRCOPY() {
    const ZELstring text = PopString();
    const int32_t start = Pop();
    const int32_t length = Pop();
    PushString(start < 1 ? ZELstring() : text.SubString(start - 1, length));
}

// The replaced range is clamped into the text, so any start and count give a
// result; every append is cut at 255 characters.
void ZELrteng::mci_STRREPLACE() {
    const ZELstring text = PopString();
    const int32_t start = std::clamp(Pop(), int32_t(1), text.Length() + 1);
    const int32_t available = text.Length() - (start - 1);
    const int32_t replaced = std::clamp(Pop(), int32_t(0), available);
    const ZELstring insert = PopString();

    ZELstring result = text.SubString(0, start - 1);
    result.Append(insert);
    result.Append(text.SubString(start - 1 + replaced, available - replaced));
    PushString(result);
}

// ---------------------------------------------------------------- string arrays

void ZELrteng::mci_STRARRFLUSH() { ArrayAt(Pop()).Clear(); }

void ZELrteng::mci_STRARRCHARS() { Push(ArrayAt(Pop()).TextLength()); }

void ZELrteng::mci_STRARRCOPY() {
    ZELarray destination = ArrayAt(Pop());
    const ZELarray source = ArrayAt(Pop());
    const int32_t offset = Pop();
    const int32_t length = Pop();
    Push(source.SubText(&destination, offset, length));
}

void ZELrteng::mci_STRARRPOP() {
    ZELarray destination = ArrayAt(Pop());
    ZELarray source = ArrayAt(Pop());
    const int32_t n = Pop();
    Push(source.MoveText(&destination, n));
}

void ZELrteng::mci_STRARRPUSH() {
    ZELarray destination = ArrayAt(Pop());
    const ZELarray source = ArrayAt(Pop());
    const int32_t before = destination.TextLength();
    destination.AppendArray(&source);
    Push(destination.TextLength() - before);
}

void ZELrteng::mci_STRARRCONCAT() { mci_STRARRPUSH(); }

void ZELrteng::mci_STRARRPMATCH() { MatchPattern(true); }

void ZELrteng::mci_STRARRTRIM() {
    const int32_t count = Pop();
    ZELarray array = ArrayAt(Pop());
    if (count < 2) {
        array.Trim(" ");
        return;
    }
    const int32_t mode = Pop();
    // The codes each give one byte of the set; a set longer than a Zel string
    // keeps its first 255 members.
    ZELstring set;
    for (int32_t i = 2; i < count; ++i) {
        const int32_t code = Pop();
        if (set.Length() < ZELstring::MaxLength) set.AppendChar(char(code));
    }
    if (set.IsEmpty()) set = " ";
    // ZELarray takes the set as a C string; a NUL code is always a member there.
    switch (mode) {
    case TrimLeft: array.TrimLeft(set.c_str()); break;
    case TrimRight: array.TrimRight(set.c_str()); break;
    case TrimBoth: array.Trim(set.c_str()); break;
    default: SetError(ZELerror::ArgumentOutOfRange); break;
    }
}

void ZELrteng::mci_STRARRTRUNC() {
    ZELarray array = ArrayAt(Pop());
    array.Truncate(Pop());
}
