/*
 * Checks the engine's control state through a test host: what construction resets, how error codes
 * and flags move together, when stop, pause and resume are accepted, and how a tagged value is
 * popped as text. Host and engine share the run results, so a change made through one is read back
 * through the other.
 */
#include "zel_codes.h"
#include "Rteng.h"

#include "test_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

namespace {

// The results start with leftover values, so the zeros seen afterwards must come from constructing
// the engine.
TEST(RTeng, ConstructionClearsTheHostsRunResults) {
    TestEngineHost host;
    host.QuitRequested = true;
    host.ExitStatus = 4;
    host.LastError = ZELerror::FileNameEmpty;
    host.CheckDefault = false;
    TestEngine engine(&host);
    EXPECT_FALSE(host.QuitRequested);
    EXPECT_EQ(host.ExitStatus, 0);
    EXPECT_EQ(host.LastError, 0);
    EXPECT_FALSE(engine.checkDefault);
    EXPECT_FALSE(engine.checkEnabled);
    EXPECT_TRUE(engine.upperCaseInput);
    EXPECT_EQ(engine.valueStack->capacity(), RTeng::ValueStackCapacity);
    EXPECT_FALSE(engine.running || engine.stopRequested || engine.pauseRequested || engine.errorFlag);
}

// SetError with a code stores it and raises both flags. ClearError lowers the flags and stores the
// code it is given, so a following SetError(0) raises them again with that stored code.
TEST(RTeng, SetErrorZeroKeepsTheStoredCode) {
    TestEngineHost host;
    TestEngine& engine = host.engine();
    engine.SetError(ZELerror::IndexOutOfBounds);
    EXPECT_EQ(host.LastError, ZELerror::IndexOutOfBounds);
    EXPECT_TRUE(engine.errorFlag && engine.checkPending);

    engine.ClearError(0);
    EXPECT_FALSE(engine.errorFlag || engine.checkPending);
    EXPECT_EQ(host.LastError, 0);

    engine.SetError(ZELerror::FileOperationFailed);
    engine.ClearError(ZELerror::FileOperationFailed);
    engine.SetError(0);
    EXPECT_TRUE(engine.errorFlag && engine.checkPending);
    EXPECT_EQ(host.LastError, ZELerror::FileOperationFailed);
}

TEST(RTeng, StopIsRefusedWhileARunIsInProgress) {
    TestEngineHost host;
    TestEngine& engine = host.engine();
    bool stopDuringRun = true;
    engine.script = [&] {
        // Another thread asks while the script runs: the pause is taken, the stop refused.
        std::thread operatorThread([&] {
            stopDuringRun = host.Stop();
            host.Pause();
        });
        // Joining inside the script guarantees that both requests arrive before the run ends.
        operatorThread.join();
    };
    host.Run(0);
    EXPECT_FALSE(stopDuringRun);
    EXPECT_EQ(engine.resets, 0);
    EXPECT_FALSE(engine.stopRequested);
    EXPECT_TRUE(engine.IsPaused());

    // With the run over, the same request is accepted and resets the engine once.
    EXPECT_TRUE(host.Stop());
    EXPECT_TRUE(engine.stopRequested);
    EXPECT_EQ(engine.resets, 1);

    EXPECT_TRUE(host.Resume());
    EXPECT_FALSE(engine.IsPaused());
    EXPECT_TRUE(engine.running);
}

TEST(RTeng, PopAsTextConvertsByTypeTag) {
    struct Case {
        const char* name;
        std::function<void(ZELstack&)> push;
        // The value goes in first and its type tag on top, which is the order PopAsText relies on.
        // A tag it does not know still takes its value off and gives empty text.
        const char* text;
    } cases[] = {
        {"integer", [](ZELstack& s) { s.pushvalue(-42); s.pushvalue(RTeng::TypeInteger); }, "-42"},
        {"true", [](ZELstack& s) { s.pushvalue(-1); s.pushvalue(RTeng::TypeBoolean); }, "TRUE"},
        {"any non-zero is true", [](ZELstack& s) { s.pushvalue(1); s.pushvalue(RTeng::TypeBoolean); }, "TRUE"},
        {"false", [](ZELstack& s) { s.pushvalue(0); s.pushvalue(RTeng::TypeBoolean); }, "FALSE"},
        {"string", [](ZELstack& s) { s.pushvalue(ZELstring("abc")); s.pushvalue(RTeng::TypeString); }, "abc"},
        {"unknown tag", [](ZELstack& s) { s.pushvalue(5); s.pushvalue(7); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngineHost host;
        TestEngine& engine = host.engine();
        // A value underneath shows whether a conversion pops too much.
        engine.valueStack->pushvalue(ZELstring("below"));
        c.push(*engine.valueStack);
        ZELstring out("stale");
        engine.PopAsText(out);
        EXPECT_STREQ(out.c_str(), c.text);
        EXPECT_EQ(engine.valueStack->depth(), 1);  // tag and value gone, nothing more
        EXPECT_FALSE(engine.valueStack->failed());
    }
}

TEST(RTeng, PopAsTextOnAnEmptyStackGivesNothing) {
    TestEngineHost host;
    TestEngine& engine = host.engine();
    ZELstring out("stale");
    // Keeps what the failed pop writes to stderr out of the test output; the capture has to be
    // ended by fetching it.
    testing::internal::CaptureStderr();
    engine.PopAsText(out);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_TRUE(engine.valueStack->failed());
}

}  // namespace
