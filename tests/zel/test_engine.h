// An engine for tests of the host and the engine base: it records what the
// host asks of it and runs nothing. Registered under TestEngine::Kind.
#pragma once

#include "Rteng.h"
#include "ZelTestHost.h"
#include "zel.h"

#include <functional>
#include <string>
#include <vector>

class TestEngine : public RTeng {
public:
    static constexpr int32_t Kind = 90;

    explicit TestEngine(ZEL* host) : RTeng(host) {}

    bool LoadScript(ZELstring name) override {
        loadedName = name;
        return true;
    }
    bool GetPosition(int32_t& fileId, int32_t& line, ZELstring& path) override {
        fileId = 1;
        line = 42;
        path = "test.zls";
        return true;
    }
    // Runs the test's body as the script, with the run-state flags set as a
    // real engine sets them.
    bool Run(int32_t) override {
        runInProgress = true;
        running = true;
        if (script) script();
        runInProgress = false;
        return true;
    }
    bool SetBreakpoint(int32_t, int32_t, bool) override { return false; }
    bool GotoLabel(ZELstring, int32_t, int32_t) override { return false; }
    ZELvariable* GetWatchVariable(int32_t) override { return nullptr; }
    bool RewindLine() override { return false; }
    void Start() override {}
    void TakeArguments() override {}
    void Execute() override {}
    void Unload() override {}
    void Reset() override { ++resets; }

    std::function<void()> script;
    ZELstring loadedName;
    int resets = 0;
};

// The test host on the test engine.
class TestEngineHost : public ZelTestHost {
public:
    TestEngineHost() : ZelTestHost(10, TestEngine::Kind) {}
    TestEngine& engine() { return EngineAs<TestEngine>(); }
};
