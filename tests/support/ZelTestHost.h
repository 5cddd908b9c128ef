// A script host for tests: it keeps everything the engine and the compiler
// report to it (debug lines, output, compile reports, run-time errors, trace
// lines, files loaded and unloaded, host requests with their registers),
// answers host requests from a table the test fills, and answers run-time
// errors as told. It runs the virtual machine, or any engine registered
// under another kind (see EngineAs).
#pragma once

#include "Zelrteng.h"
#include "zel.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class ZelTestHost : public ZEL {
public:
    struct RuntimeErrorCall {
        int32_t fileId, line, code;
        bool check, trapArmed;
    };
    struct CompileReport {
        int32_t file, line;
        std::string text;
        friend std::ostream& operator<<(std::ostream& out, const CompileReport& r) {
            return out << r.file << ":" << r.line << ": " << r.text;
        }
    };
    struct Request {
        int32_t group;
        std::string name;
        int32_t count;
        std::vector<std::string> registers;  // every register as the request came
        std::vector<int32_t> integers;       // the same read as integers
        // The registers the request says it filled: the first `count`.
        std::vector<std::string> Sent() const {
            return {registers.begin(), registers.begin() + std::min<size_t>(size_t(std::max(count, 0)), registers.size())};
        }
    };
    // The application's answer to one request.
    struct Answer {
        bool ok = true;
        int32_t lastError = 0;  // left in LastError when the answer is a refusal
        std::vector<std::pair<int32_t, std::string>> registers;
        // The user cancelled: rewind the engine onto the instruction first.
        bool rewind = false;
    };
    struct OutputCall {
        std::string text;
        bool lineEnd;
        int32_t target;
    };
    struct DebugCall {
        int32_t level;
        std::string text;
        bool lineEnd;
    };

    explicit ZelTestHost(int32_t registers = 20, int32_t engine = ZEL::EngineZel) : ZEL(registers, engine) {}

    ZELrteng& Vm() { return *static_cast<ZELrteng*>(GetEngine()); }
    template <class Engine>
    Engine& EngineAs() {
        return *static_cast<Engine*>(GetEngine());
    }

    // Leftovers in every register, which a register the engine empties must
    // not show.
    void FillRegisters(const char* leftover) {
        for (ZELstring& reg : Registers) reg = leftover;
    }

    // Requests are answered from `answers` in order; once it is empty they
    // are accepted or refused, as acceptUnanswered says, and nothing else
    // changes.
    bool HostRequest(int32_t group, const ZELstring& keyword, int32_t count) override {
        Request request{group, std::string(keyword.Data(), size_t(keyword.Length())), count, {}, {}};
        for (const ZELstring& reg : Registers) {
            request.registers.emplace_back(reg.Data(), size_t(reg.Length()));
            request.integers.push_back(reg.IntegerBytes());
        }
        if (onRequest) onRequest(request);
        requests.push_back(std::move(request));
        if (answers.empty()) return acceptUnanswered;
        const Answer answer = answers.front();
        answers.pop_front();
        for (const auto& [index, text] : answer.registers)
            Registers[size_t(index)].SetBytes(text.data(), int32_t(text.size()));
        if (answer.rewind) GetEngine()->RewindLine();
        if (!answer.ok) LastError = answer.lastError;
        return answer.ok;
    }

    void Output(const ZELstring& text, bool lineEnd, int32_t target) override {
        std::lock_guard guard(lock_);
        outputs.push_back({std::string(text.Data(), size_t(text.Length())), lineEnd, target});
        transcript += outputs.back().text;
        if (lineEnd) transcript += "\n";
    }
    void Debug(int32_t level, const ZELstring& text, bool lineEnd) override {
        std::lock_guard guard(lock_);
        debugCalls.push_back({level, text.c_str(), lineEnd});
        if (level <= Verbosity) debugLines.push_back(std::string(text.c_str()) + (lineEnd ? "\n" : ""));
    }
    bool Logged(const std::string& text) {
        std::lock_guard guard(lock_);
        for (const std::string& line : debugLines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    // Compile reports are kept as they come, and in `reports` as the console
    // prints them.
    void CompileStarted(int32_t file, const ZELstring& name) override {
        started.push_back(name.c_str());
        Keep("Compiling file %" PRId32 " : '%s'", file, name.c_str());
    }
    void CompileError(int32_t file, int32_t line, const ZELstring& text) override {
        compileErrors.push_back({file, line, text.c_str()});
        Keep("File %" PRId32 " : Line %05" PRId32 " : ERROR   : %s", file, line, text.c_str());
    }
    void CompileWarning(int32_t file, int32_t line, const ZELstring& text) override {
        compileWarnings.push_back({file, line, text.c_str()});
        Keep("File %" PRId32 " : Line %05" PRId32 " : WARNING : %s", file, line, text.c_str());
    }
    void CompileFinished(int32_t file, const ZELstring& name, int32_t errorCount, int32_t warningCount) override {
        ++finished;
        finishedErrors = errorCount;
        finishedWarnings = warningCount;
        Keep("File %" PRId32 " : %s : Syntax Check & Compile Finished : %" PRId32 " Errors %" PRId32 " Warnings",
             file, name.c_str(), errorCount, warningCount);
    }
    std::vector<std::string> CompileErrorTexts() const { return Texts(compileErrors); }
    bool HasError(const std::string& part) const { return Contains(compileErrors, part); }
    bool HasWarning(const std::string& part) const { return Contains(compileWarnings, part); }
    // The text of a built-in message, to compare reports with.
    std::string Text(int32_t code) { return GetMessageText(code).c_str(); }

    void RuntimeError(int32_t fileId, int32_t line, bool check, bool trapArmed, bool& stop) override {
        runtimeErrors.push_back({fileId, line, LastError, check, trapArmed});
        if (goOnAfterErrors) stop = false;
    }
    // The codes of the run-time errors, in order.
    std::vector<int32_t> ErrorCodes() const {
        std::vector<int32_t> codes;
        for (const RuntimeErrorCall& call : runtimeErrors) codes.push_back(call.code);
        return codes;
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

    bool goOnAfterErrors = false;
    std::function<void(int32_t, int32_t, bool&)> onTraceLine;
    // Sees every request before it is answered (to read what the registers
    // point at, say).
    std::function<void(Request&)> onRequest;
    std::deque<Answer> answers;
    bool acceptUnanswered = false;

    std::vector<Request> requests;
    std::vector<OutputCall> outputs;
    std::string transcript;  // the output as one text, a line end as "\n"
    std::vector<DebugCall> debugCalls;
    std::vector<std::string> debugLines;  // those within Verbosity, "\n" ended where the line ends
    std::vector<std::string> reports;
    std::vector<std::string> started;
    std::vector<CompileReport> compileErrors;
    std::vector<CompileReport> compileWarnings;
    int finished = 0;
    int32_t finishedErrors = -1;
    int32_t finishedWarnings = -1;
    std::vector<RuntimeErrorCall> runtimeErrors;
    std::vector<int32_t> tracedLines;
    std::vector<std::string> loaded;
    std::vector<std::string> unloaded;

private:
    static std::vector<std::string> Texts(const std::vector<CompileReport>& list) {
        std::vector<std::string> texts;
        for (const CompileReport& report : list) texts.push_back(report.text);
        return texts;
    }
    static bool Contains(const std::vector<CompileReport>& list, const std::string& part) {
        for (const CompileReport& report : list)
            if (report.text.find(part) != std::string::npos) return true;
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

    std::mutex lock_;
};
