#include "Zelmci.h"

#include <cstdarg>
#include <cstdio>

namespace {

ZELstring Formatted(const char* format, va_list arguments) {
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
