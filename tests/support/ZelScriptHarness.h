// Zel sources in tests: compiled into an image to look at, or compiled,
// loaded and run on the test host, whose output is the transcript; and the
// compiler's parts on a test host, for tests of its layers.
#pragma once

#include "Memblock.h"
#include "TempFolder.h"
#include "ZelTestHost.h"
#include "Zelbuild.h"
#include "Zelcomon_imagefile.h"
#include "Zelmagic_opcodes.h"
#include "Zelsegs.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

class ZelScriptHarness {
public:
    // Images carry no debug information unless the test turns it on.
    ZelScriptHarness() { host.DebugInfo = false; }

    // Compiles `source` written as `name`; the image is read back when one
    // was written.
    Compilation& Compile(const std::string& source, const std::string& name = "main.zls") {
        const std::string path = folder.WriteFile(name, source);
        ZELc compiler(host, host);
        result.ok = compiler.Compile(&result.image, ZELstring(path.c_str()), ZELstring());
        if (result.image.size() > 0) result.view.Open(result.image, true);
        return result;
    }

    // Compiles the source, loads it and runs it to its end; the run goes on
    // after run-time errors. False when it did not load: the transcript then
    // holds the compiler's errors, for the failing assertion to show.
    bool RunSource(const std::string& source, const std::string& name = "script.zls") {
        host.transcript.clear();
        host.runtimeErrors.clear();
        host.compileErrors.clear();
        host.goOnAfterErrors = true;
        host.CheckDefault = true;
        if (!host.Load(folder.WriteFile(name, source).c_str())) {
            for (const std::string& error : host.CompileErrorTexts()) host.transcript += error + "\n";
            return false;
        }
        host.Run(1);
        return true;
    }
    const std::string& Transcript() const { return host.transcript; }

    ZelTestHost host;
    TempFolder folder;
    Compilation result;
};

// A compiler on a test host with its data segment and a top-level code
// segment.
struct CompilerParts {
    CompilerParts() : compiler(host, host), code(compiler) {
        compiler.data = std::make_unique<ZELdatasegment>(compiler);
    }

    ZELdatasegment& data() { return *compiler.data; }

    ZelTestHost host{10};
    ZELc compiler;
    ZELcodesegment code;
};
