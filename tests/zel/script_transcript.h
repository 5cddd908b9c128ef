// Zel sources compiled and run on the virtual machine, with what the script
// writes through COMMENT and DISPLAY kept as a transcript, and the codes of
// the run-time errors it raised; the run goes on after each error.
#pragma once

#include "TempFolder.h"
#include "ZelTestHost.h"

#include <string>
#include <vector>

class TranscriptHost : public ZelTestHost {
public:
    void Output(const ZELstring& text, bool lineEnd, int32_t) override {
        transcript += std::string(text.Data(), size_t(text.Length()));
        if (lineEnd) transcript += "\n";
    }

    // Compiles the source in the folder and runs it; false when it did not
    // load (the transcript then holds the compiler's reports).
    bool RunSource(const TempFolder& folder, const std::string& source, const std::string& name = "script.zls") {
        transcript.clear();
        runtimeErrors.clear();
        goOnAfterErrors = true;
        CheckDefault = true;
        compileErrors.clear();
        if (!Load(folder.WriteFile(name, source).c_str())) {
            // The compiler's reports, for the failing assertion to show.
            for (const std::string& error : compileErrors) transcript += error + "\n";
            return false;
        }
        Run(1);
        return true;
    }

    std::vector<int32_t> ErrorCodes() const {
        std::vector<int32_t> codes;
        for (const auto& call : runtimeErrors) codes.push_back(call.code);
        return codes;
    }

    std::string transcript;
};
