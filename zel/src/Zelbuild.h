// ZELc: the Zel compiler as one object. It turns a Zel source and the
// libraries it pulls in into a compiled image; the parsers, the symbol tables,
// the expression trees and the segments all reach the host through it: every
// error and warning is counted here and handed to the host, and the host's
// options steer what the compiler emits.
#pragma once

#include "Zelcomon_string.h"

#include <cstdarg>
#include <cstdint>

class ZEL;
class ZELdatasegment;
class ZELctfiles;
class ZELctlabels;
class ZELctlines;
class ZELctscopes;
class ZELctvars;

class ZELc {
public:
    explicit ZELc(ZEL* host);
    ~ZELc();
    ZELc(const ZELc&) = delete;
    ZELc& operator=(const ZELc&) = delete;

    // Count one error or warning and hand it to the host.
    void Error(int32_t file, int32_t line, const char* text);
    void Warning(int32_t file, int32_t line, const char* text);
    // The host's text for a message number.
    ZELstring MessageText(int32_t code);

    // The text of `code`, followed by `tail` formatted with the arguments
    // (a message formatted "%s - '%s'" is ReportError(file, line, code,
    // " - '%s'", name)). The host cuts each report to 255 characters.
    void ReportError(int32_t file, int32_t line, int32_t code);
    void ReportError(int32_t file, int32_t line, int32_t code, const char* tail, ...)
        __attribute__((format(printf, 5, 6)));
    void ReportWarning(int32_t file, int32_t line, int32_t code);
    void ReportWarning(int32_t file, int32_t line, int32_t code, const char* tail, ...)
        __attribute__((format(printf, 5, 6)));

    ZEL* host;
    // The compile-time tables of the image, filled by the scopes and parsers.
    ZELctscopes* scopes = nullptr;
    ZELctlabels* labels = nullptr;
    ZELctvars* variables = nullptr;
    ZELctfiles* files = nullptr;
    ZELctlines* lines = nullptr;
    ZELdatasegment* data = nullptr;  // owned: every variable, constant and literal of the program
    int32_t errorCount = 0;
    int32_t warningCount = 0;

private:
    void Report(bool error, int32_t file, int32_t line, int32_t code, const char* tail,
                va_list args) __attribute__((format(printf, 6, 0)));
};
