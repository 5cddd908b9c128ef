// Compiling Zel sources in tests: a host that keeps every compile report in
// the base host's formats, sources written into a temporary folder, and the
// compiled image's parts read back.
#pragma once

#include "Memblock.h"
#include "TempFolder.h"
#include "Zelbuild.h"
#include "Zelcomon_imagefile.h"
#include "Zelmagic_opcodes.h"
#include "test_engine.h"
#include "zel.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

class CompilerHost : public ZEL {
public:
    CompilerHost() : ZEL(10, TestEngine::Kind) {}

    void CompileStarted(int32_t file, const ZELstring& name) override {
        started.push_back(name.c_str());
        Keep("Compiling file %" PRId32 " : '%s'", file, name.c_str());
    }
    void CompileError(int32_t file, int32_t line, const ZELstring& text) override {
        errors.push_back(text.c_str());
        Keep("File %" PRId32 " : Line %05" PRId32 " : ERROR   : %s", file, line, text.c_str());
    }
    void CompileWarning(int32_t file, int32_t line, const ZELstring& text) override {
        warnings.push_back(text.c_str());
        Keep("File %" PRId32 " : Line %05" PRId32 " : WARNING : %s", file, line, text.c_str());
    }
    void CompileFinished(int32_t file, const ZELstring& name, int32_t errorCount,
                         int32_t warningCount) override {
        ++finished;
        finishedErrors = errorCount;
        finishedWarnings = warningCount;
        Keep("File %" PRId32 " : %s : Syntax Check & Compile Finished : %" PRId32 " Errors %" PRId32
             " Warnings",
             file, name.c_str(), errorCount, warningCount);
    }

    std::string Text(int32_t code) { return GetMessageText(code).c_str(); }
    bool HasError(const std::string& part) const { return Contains(errors, part); }
    bool HasWarning(const std::string& part) const { return Contains(warnings, part); }

    std::vector<std::string> reports;  // every report in order, as the console prints it
    std::vector<std::string> started;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    int finished = 0;
    int32_t finishedErrors = -1;
    int32_t finishedWarnings = -1;

private:
    static bool Contains(const std::vector<std::string>& texts, const std::string& part) {
        for (const std::string& text : texts)
            if (text.find(part) != std::string::npos) return true;
        return false;
    }
    void Keep(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char text[600];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
        reports.push_back(text);
    }
};

// One compilation of a source text, with its image read back.
struct Compilation {
    bool ok = false;
    memblock image;
    ZELimage view;

    // The code section as words.
    std::vector<int32_t> Code() const {
        std::vector<int32_t> words(size_t(view.CodeSize() / 4));
        if (!words.empty()) std::memcpy(words.data(), view.Code(), words.size() * 4);
        return words;
    }
    int32_t DataWord(int32_t offset) const {
        int32_t word = 0;
        std::memcpy(&word, view.Data() + offset, 4);
        return word;
    }
};

class CompilerTest {
public:
    CompilerTest() { host.DebugInfo = false; }

    // Compiles `source` written as main.zls; the image is read back when one
    // was written.
    Compilation& Compile(const std::string& source, const std::string& name = "main.zls") {
        const std::string path = folder.WriteFile(name, source);
        ZELc compiler(host, host);
        result.ok = compiler.Compile(&result.image, ZELstring(path.c_str()), ZELstring());
        if (result.image.size() > 0) result.view.Open(result.image, true);
        return result;
    }

    CompilerHost host;
    TempFolder folder;
    Compilation result;
};
