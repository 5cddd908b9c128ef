// A base host on the test engine that keeps every compile message, and a
// compiler with its segments bound to it, for tests of the compiler's layers.
#pragma once

#include "Zelbuild.h"
#include "Zelsegs.h"
#include "test_engine.h"

#include <memory>
#include <string>
#include <vector>

struct CompileMessage {
    int32_t file;
    int32_t line;
    std::string text;
};

class CompileHost : public ZEL {
public:
    CompileHost() : ZEL(10, TestEngine::Kind) {}

    void CompileError(int32_t file, int32_t line, const ZELstring& text) override {
        errors.push_back({file, line, text.c_str()});
    }
    void CompileWarning(int32_t file, int32_t line, const ZELstring& text) override {
        warnings.push_back({file, line, text.c_str()});
    }

    // The text of a built-in message, to compare reports with.
    std::string Text(int32_t code) { return GetMessageText(code).c_str(); }

    std::vector<CompileMessage> errors;
    std::vector<CompileMessage> warnings;
};

// A compiler on a CompileHost with its data segment and a top-level code segment.
struct CompileFixture {
    CompileFixture() : compiler(host, host), code(compiler) {
        compiler.data = std::make_unique<ZELdatasegment>(compiler);
    }

    ZELdatasegment& data() { return *compiler.data; }

    CompileHost host;
    ZELc compiler;
    ZELcodesegment code;
};
