// What the fuzzing targets share: a host that swallows every report and
// refuses every request, a private working folder (damaged images may create
// and delete files by whatever names they hold), and input written to a file
// for the parts that read files by name.
#pragma once

#include "Zelrteng.h"
#include "zel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

class FuzzHost : public ZEL {
public:
    explicit FuzzHost(int32_t engineKind = ZEL::EngineZel) : ZEL(20, engineKind) {
        VerifyCrc = false;
        CheckDefault = false;
    }
    ZELrteng& Vm() { return *static_cast<ZELrteng*>(GetEngine()); }

    void CompileStarted(int32_t, const ZELstring&) override {}
    void CompileError(int32_t, int32_t, const ZELstring&) override {}
    void CompileWarning(int32_t, int32_t, const ZELstring&) override {}
    void CompileFinished(int32_t, const ZELstring&, int32_t, int32_t) override {}
    void Output(const ZELstring&, bool, int32_t) override {}
    void Debug(int32_t, const ZELstring&, bool) override {}
};

// Moves the process into a fresh folder under the system's temporary folder.
inline void EnterFuzzFolder() {
    std::string folder = std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp") +
                         "/qorvane-fuzz-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr || ::chdir(folder.c_str()) != 0) std::abort();
}

// The input as the file `name` in the working folder.
inline void WriteInput(const char* name, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
}
