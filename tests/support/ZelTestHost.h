// A console host on the Zel virtual machine for tests: it keeps what the
// engine reports (debug lines, run-time errors, compile errors, trace lines,
// files loaded and unloaded) and answers run-time errors as told.
#pragma once

#include "Zelrteng.h"
#include "zel.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class ZelTestHost : public ZEL {
public:
    struct RuntimeErrorCall {
        int32_t fileId, line, code;
        bool check, trapArmed;
    };

    explicit ZelTestHost(int32_t registers = 20) : ZEL(registers, ZEL::EngineZel) {}

    ZELrteng& Vm() { return *static_cast<ZELrteng*>(GetEngine()); }

    void Debug(int32_t level, const ZELstring& text, bool lineEnd) override {
        if (level > Verbosity) return;
        std::lock_guard guard(lock_);
        debugLines.push_back(std::string(text.c_str()) + (lineEnd ? "\n" : ""));
    }
    void CompileError(int32_t, int32_t, const ZELstring& text) override {
        compileErrors.push_back(text.c_str());
    }
    void RuntimeError(int32_t fileId, int32_t line, bool check, bool trapArmed, bool& stop) override {
        runtimeErrors.push_back({fileId, line, LastError, check, trapArmed});
        if (goOnAfterErrors) stop = false;
    }
    void TraceLine(int32_t fileId, int32_t line, bool& stop) override {
        tracedLines.push_back(line);
        if (onTraceLine) onTraceLine(fileId, line, stop);
    }
    void FileLoaded(int32_t fileId, const ZELstring& name, bool first) override {
        loaded.push_back(std::to_string(fileId) + ":" + name.c_str() + (first ? ":first" : ""));
    }
    void FileUnloaded(int32_t fileId, const ZELstring& name, bool last) override {
        unloaded.push_back(std::to_string(fileId) + ":" + name.c_str() + (last ? ":last" : ""));
    }

    bool Logged(const std::string& text) {
        std::lock_guard guard(lock_);
        for (const std::string& line : debugLines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    bool goOnAfterErrors = false;
    std::function<void(int32_t, int32_t, bool&)> onTraceLine;
    std::vector<std::string> debugLines;
    std::vector<std::string> compileErrors;
    std::vector<RuntimeErrorCall> runtimeErrors;
    std::vector<int32_t> tracedLines;
    std::vector<std::string> loaded;
    std::vector<std::string> unloaded;

private:
    std::mutex lock_;
};
