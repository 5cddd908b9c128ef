/*
 * Carries keyword arguments from the value stack to the host's registers and brings answers back.
 * The request helpers pop into the argument register and then call AskHost, which turns a refusal
 * into a raised error flag; the answer helpers also push a result. Faults and debug lines share
 * one printf-style formatter.
 */
#include "Zelmci.h"

#include "Zelcomon_truth.h"
#include "zel_registers.h"

#include <cstdarg>
#include <cstdio>

namespace {

using zeltruth::False;
using zeltruth::True;

ZELstring Formatted(const char* format, va_list arguments) {
    // Longer text is cut to 511 characters plus the terminator.
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    return ZELstring(text);
}

}  // namespace

void ZELmci::Fault(int32_t code, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const ZELstring text = Formatted(format, arguments);
    va_end(arguments);
    FaultWith(code, text);
}

void ZELmci::Debug0(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    host_.Debug(0, Formatted(format, arguments), true);
    va_end(arguments);
}

// ---------------------------------------------------------------- requests

bool ZELmci::AskHost(int32_t group, const char* keyword, int32_t count) {
    if (host_.HostRequest(group, ZELstring(keyword), count)) return true;
    SetError(ZELerror::General);
    return false;
}

void ZELmci::PlainRequest(int32_t group, const char* keyword) { AskHost(group, keyword, 0); }

void ZELmci::TextRequest(int32_t group, const char* keyword) {
    // The argument is popped before the host is asked, so a refusal still consumes it.
    Register(ZELregister::Argument) = PopString();
    AskHost(group, keyword, 1);
}

void ZELmci::IntegerRequest(int32_t group, const char* keyword) {
    Register(ZELregister::Argument).SetIntegerBytes(Pop());
    AskHost(group, keyword, 1);
}

void ZELmci::SwitchRequest(int32_t group, const char* keyword) {
    // Any nonzero value counts as on: 5 is sent as True.
    Register(ZELregister::Argument).SetIntegerBytes(Pop() != 0 ? True : False);
    AskHost(group, keyword, 1);
}

void ZELmci::OptionalTextRequest(int32_t group, const char* keyword) {
    // With a count of 3, the first text is used and the other 2 entries are dropped; with 0 the
    // register stays empty, yet one argument is still announced.
    const int32_t count = Pop();
    Register(ZELregister::Argument).Clear();
    if (count >= 1) Register(ZELregister::Argument) = PopString();
    if (count > 1) stack_.discard(count - 1);
    AskHost(group, keyword, 1);
}

void ZELmci::TextAnswer(int32_t group, const char* keyword, int32_t count) {
    // A refusal pushes an empty string, not whatever the register holds, so the stack gains one
    // entry either way.
    if (AskHost(group, keyword, count))
        PushString(Register(ZELregister::Answer));
    else
        PushString(ZELstring());
}

void ZELmci::IntegerAnswer(int32_t group, const char* keyword, int32_t count) {
    Push(AskHost(group, keyword, count) ? Register(ZELregister::Answer).IntegerBytes() : 0);
}

// ---------------------------------------------------------------- arguments

int32_t ZELmci::PopTyped(int32_t& integer, ZELstring& text) {
    // The tag lies above its value, so it must come off first. Every tag but TypeString takes an
    // integer, booleans included, and the output not used is left 0 or empty.
    const int32_t type = Pop();
    integer = 0;
    text.Clear();
    if (type == TypeString)
        text = PopString();
    else
        integer = Pop();
    return type;
}
