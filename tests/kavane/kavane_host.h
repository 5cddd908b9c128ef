// A script host on the Kavane engine for tests: it keeps what the engine
// reports (errors, warnings, run-time error calls, trace lines, files loaded
// and unloaded) and the host commands the script sends, and answers run-time
// errors and host commands as told. Command files are written into a
// TempFolder.
#pragma once

#include "Kaiengine.h"
#include "Kairteng.h"
#include "zel.h"
#include "zel_codes.h"

#include "TempFolder.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class KavaneHost : public ZEL {
public:
    struct RuntimeErrorCall {
        int32_t fileId, line, code;
        bool ask;
    };

    explicit KavaneHost(int32_t registers = 20) : ZEL(registers, (RegisterKavaneEngine(), ZEL::EngineKavane)) {
        WarnImplicitHostCommands = false;
        CheckDefault = false;
        Engine().checkDefault = Engine().checkEnabled = false;
    }

    KAIrteng& Engine() { return *static_cast<KAIrteng*>(GetEngine()); }

    void CompileError(int32_t, int32_t line, const ZELstring& text) override {
        {
            std::lock_guard guard(lock_);
            errors.push_back(text.c_str());
            errorLines.push_back(line);
        }
        if (onError) onError(text.c_str());
    }
    void CompileWarning(int32_t, int32_t, const ZELstring& text) override {
        std::lock_guard guard(lock_);
        warnings.push_back(text.c_str());
    }
    void CompileStarted(int32_t, const ZELstring&) override {}
    void Debug(int32_t level, const ZELstring& text, bool) override {
        if (level <= Verbosity) debugLines.push_back(text.c_str());
    }
    bool HostRequest(int32_t group, const ZELstring& keyword, int32_t count) override {
        if (group != ZELgroup::HostConnection || !keyword.Equals(ZELrequest::HostCmd) || count != 1) {
            requests.push_back(std::string(keyword.c_str()) + " " + Registers[0].c_str());
            return onRequest ? onRequest(group, keyword.c_str()) : false;
        }
        const std::string command = Registers[0].c_str();
        {
            std::lock_guard guard(lock_);
            commands.push_back(command);
        }
        if (onCommand) return onCommand(command);
        return true;
    }
    void Output(const ZELstring& text, bool lineEnd, int32_t target) override {
        outputs.push_back(std::string(text.c_str()) + (lineEnd ? "\n" : "") + (target == 1 ? "@terminal" : ""));
    }
    void RuntimeError(int32_t fileId, int32_t line, bool ask, bool, bool& stop) override {
        runtimeErrors.push_back({fileId, line, LastError, ask});
        if (goOnAfterErrors) stop = false;
    }
    void TraceLine(int32_t fileId, int32_t line, bool& stop) override {
        tracedLines.push_back(line);
        if (onTraceLine) onTraceLine(fileId, line, stop);
    }
    void ShowBox(const ZELstring& caption, const ZELstring& text) override {
        boxes.push_back(std::string(caption.c_str()) + "|" + text.c_str());
    }
    void FileLoaded(int32_t fileId, const ZELstring& name, bool first) override {
        loaded.push_back(std::to_string(fileId) + ":" + name.c_str() + (first ? ":first" : ""));
    }
    void FileUnloaded(int32_t fileId, const ZELstring& name, bool last) override {
        unloaded.push_back(std::to_string(fileId) + ":" + name.c_str() + (last ? ":last" : ""));
    }

    // Writes the command file and loads it.
    bool LoadText(const TempFolder& folder, const std::string& text, const std::string& name = "script.cmd") {
        return Load(ZELstring(folder.WriteFile(name, text).c_str()));
    }
    // Loads the text and runs it to its end (or to a halt).
    bool RunText(const TempFolder& folder, const std::string& text) {
        return LoadText(folder, text) && Run(1) == 1;
    }

    bool goOnAfterErrors = false;
    // Called with each error text as it is reported, as the application's
    // Fatal Error question is.
    std::function<void(const std::string&)> onError;
    std::function<bool(const std::string&)> onCommand;
    std::function<void(int32_t, int32_t, bool&)> onTraceLine;
    // Requests other than host commands, as the keyword and register 0, and
    // how they are answered (refused without an answer).
    std::vector<std::string> requests;
    std::function<bool(int32_t group, const std::string& keyword)> onRequest;
    // What the script wrote: the text, "\n" when the line ended, and
    // "@terminal" when it went to the terminal only.
    std::vector<std::string> outputs;
    std::vector<std::string> commands;
    std::vector<std::string> errors;
    std::vector<int32_t> errorLines;
    std::vector<std::string> warnings;
    std::vector<std::string> debugLines;
    std::vector<RuntimeErrorCall> runtimeErrors;
    std::vector<int32_t> tracedLines;
    // The message boxes shown, as "caption|text".
    std::vector<std::string> boxes;
    std::vector<std::string> loaded;
    std::vector<std::string> unloaded;

private:
    std::mutex lock_;
};
