// The recording test host on the Kavane engine: every host request is kept
// with its registers and answered from the test's table (ZelTestHost), so a
// test sees exactly what a keyword asks of the application and what it makes
// of the answer. Helpers write command files into a TempFolder, run them,
// and evaluate expressions on the loaded engine.
#pragma once

#include "Kaiengine.h"
#include "Kairteng.h"
#include "ZelTestHost.h"
#include "zel_codes.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// A register holding an integer: its four bytes, least significant first.
inline std::string Int(int32_t value) {
    const uint32_t u = uint32_t(value);
    return std::string{char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
}

class KavaneRequestHost : public ZelTestHost {
public:
    KavaneRequestHost() : ZelTestHost(20, (RegisterKavaneEngine(), ZEL::EngineKavane)) {
        CheckDefault = false;
        Engine().checkDefault = Engine().checkEnabled = false;
        acceptUnanswered = true;
    }

    KAIrteng& Engine() { return EngineAs<KAIrteng>(); }

    bool LoadText(const TempFolder& folder, const std::string& text) {
        return Load(ZELstring(folder.WriteFile("script.cmd", text).c_str()));
    }
    // Loads the text and runs it to its end (or to a halt).
    bool RunText(const TempFolder& folder, const std::string& text) {
        return LoadText(folder, text) && Run(1) == 1;
    }

    // One expression evaluated on the loaded engine: its value, or nothing
    // when the evaluation failed.
    std::optional<std::string> Evaluate(const std::string& expression) {
        ZELstring line(expression.c_str());
        int32_t count = 0;
        KAIrteng& engine = Engine();
        if (engine.EvaluateExpression(&line, &count, 0, 3, false) < 0 || count != 1) return std::nullopt;
        std::string value(engine.valueStack->peekptr(0)->Data(), size_t(engine.valueStack->peekptr(0)->Length()));
        engine.valueStack->discard(1);
        return value;
    }

    // One keyword line (without its "@") run on the loaded engine as the line
    // reader runs it, with the error state cleared first.
    void Keyword(const std::string& text) {
        KAIrteng& engine = Engine();
        LastError = 0;
        engine.errorFlag = false;
        engine.checkPending = false;
        if (engine.state.errorTexts != nullptr) engine.state.errorTexts->reset();
        ZELstring line(text.c_str());
        ZELstring name;
        int32_t id = 0;
        engine.ScanIdentifier(&line, name, 0);
        if (!engine.LookupKeyword(name, &id)) return;
        char result = 0;
        engine.ExecuteKeyword(&line, id, 0, &result);
        engine.valueStack->reset();
    }
    // The error texts the current line has reported so far, first first.
    std::vector<std::string> LineErrors() {
        std::vector<std::string> texts;
        ZELstack* stack = Engine().state.errorTexts;
        for (int32_t i = stack != nullptr ? stack->depth() - 1 : -1; i >= 0; --i) texts.push_back(stack->peekptr(i)->c_str());
        return texts;
    }

    void SetVariable(const std::string& name, const std::string& value) {
        ZEL_svariable* variable = Engine().Variables().Find(name.c_str());
        if (variable == nullptr) variable = Engine().Variables().Create(name.c_str(), 1, 1);
        variable->Value().SetBytes(value.data(), int32_t(value.size()));
    }
    std::optional<std::string> Variable(const std::string& name) {
        ZEL_svariable* variable = Engine().Variables().Find(name.c_str());
        if (variable == nullptr) return std::nullopt;
        return std::string(variable->Value().Data(), size_t(variable->Value().Length()));
    }

    // The names of the requests made, in order.
    std::vector<std::string> RequestNames() const {
        std::vector<std::string> names;
        for (const Request& request : requests) names.push_back(request.name);
        return names;
    }
};

// Whether any compile report holds the text.
inline bool AnyContains(const std::vector<ZelTestHost::CompileReport>& reports, const std::string& part) {
    for (const auto& report : reports)
        if (report.text.find(part) != std::string::npos) return true;
    return false;
}

// One keyword line and the one request it must make of the host.
struct RequestCase {
    const char* name;
    const char* line;
    int32_t requestClass;
    const char* request;
    int32_t count;
    std::vector<std::string> sent;
};

// Runs the line on a host whose registers hold stale text and checks the
// request: its class, name, count and the registers it sent.
inline void ExpectTheRequest(const RequestCase& row) {
    TempFolder folder;
    KavaneRequestHost host;
    host.FillRegisters("stale");
    ASSERT_TRUE(host.RunText(folder, std::string(row.line) + "\n"));
    EXPECT_TRUE(host.compileErrors.empty()) << host.compileErrors[0];
    ASSERT_EQ(host.requests.size(), 1u);
    const ZelTestHost::Request& request = host.requests[0];
    EXPECT_EQ(request.group, row.requestClass);
    EXPECT_EQ(request.name, row.request);
    EXPECT_EQ(request.count, row.count);
    EXPECT_EQ(request.Sent(), row.sent);
}
