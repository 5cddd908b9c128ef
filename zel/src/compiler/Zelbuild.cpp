#include "Zelbuild.h"

#include "Zelbuild_parser.h"
#include "Zelsegs.h"
#include "Zelsyms.h"
#include "Zeltoks.h"

#include <cstdio>

ZELc::ZELc(ZELcompilereports& reports, const ZELcompileoptions& options)
    : reports(reports), options(options) {}

ZELc::~ZELc() { FreeCompilation(); }

// Every error is reported, also past the limit: the limit only stops the
// statement loops from reading further, so the statement that reached it, the
// blocks left open and the references resolved afterwards still say theirs.
// A compilation given up for nesting too deep says nothing more: the parsers
// unwinding from the depth would otherwise report an error for each level.
void ZELc::Error(int32_t file, int32_t line, const char* text) {
    if (abandoned_) return;
    ++errorCount;
    reports.CompileError(file, line, ZELstring(text));
}

void ZELc::Warning(int32_t file, int32_t line, const char* text) {
    if (abandoned_) return;
    ++warningCount;
    reports.CompileWarning(file, line, ZELstring(text));
}

ZELc::NestingLevel::NestingLevel(ZELc& compiler) : compiler_(compiler), entered_(false) {
    if (compiler.abandoned_) return;
    if (compiler.nesting_ >= MaxNesting) {
        compiler.GiveUp(zelbuildmsg::NestingTooDeep);
        return;
    }
    ++compiler.nesting_;
    entered_ = true;
}

void ZELc::GiveUp(int32_t code) {
    if (abandoned_) return;
    ReportError(tokens->fileNumber(), tokens->line(), code);
    abandoned_ = true;
}

ZELc::NestingLevel::~NestingLevel() {
    if (entered_) --compiler_.nesting_;
}

ZELstring ZELc::MessageText(int32_t code) { return reports.GetMessageText(code); }

void ZELc::Report(bool error, int32_t file, int32_t line, int32_t code, const char* tail,
                  va_list args) {
    char details[512] = "";
    if (tail != nullptr) std::vsnprintf(details, sizeof details, tail, args);
    char text[512];
    std::snprintf(text, sizeof text, "%s%s", MessageText(code).c_str(), details);
    if (error) {
        Error(file, line, text);
    } else {
        Warning(file, line, text);
    }
}

void ZELc::ReportError(int32_t file, int32_t line, int32_t code) {
    ReportError(file, line, code, nullptr);
}

void ZELc::ReportError(int32_t file, int32_t line, int32_t code, const char* tail, ...) {
    va_list args;
    va_start(args, tail);
    Report(true, file, line, code, tail, args);
    va_end(args);
}

void ZELc::ReportWarning(int32_t file, int32_t line, int32_t code) {
    ReportWarning(file, line, code, nullptr);
}

void ZELc::ReportWarning(int32_t file, int32_t line, int32_t code, const char* tail, ...) {
    va_list args;
    va_start(args, tail);
    Report(false, file, line, code, tail, args);
    va_end(args);
}
