// Pause, resume, break and stop from another thread while the engine runs on
// its own.
#include "TempFolder.h"
#include "ZelAssembler.h"
#include "ZelTestHost.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

namespace {

class ZELrtengThreads : public ::testing::Test {
protected:
    ZELrtengThreads() {
        host.CheckDefault = false;
        host.Vm().checkEnabled = host.Vm().checkDefault = false;
    }

    void Load(ZelAssembler& program) {
        program.Op(OP_EOF);
        ASSERT_TRUE(host.Load(program.Save(folder / "p.zel").c_str()));
    }
    // Returns once the script thread is blocked in a wait instruction.
    void WaitUntilBlocked() {
        while (!host.Vm().waiting) std::this_thread::yield();
    }
    // Runs the script on a thread of its own; returns once its loop is entered.
    void RunInBackground() {
        runner = std::thread([this] { host.Run(1); });
        while (!host.Vm().inExecuteLoop) std::this_thread::yield();
    }

    TempFolder folder;
    ZelTestHost host;
    std::thread runner;
};

// A script in a one-minute delay: a stop is refused while it runs, a pause
// ends the wait within one step and leaves it loaded after the delay
// instruction; then the stop unloads it.
TEST_F(ZELrtengThreads, PauseEndsALongWaitAndStopIsRefusedWhileRunning) {
    ZelAssembler a;
    a.Int(60).Op(OP_SLEEP1000).Int(1).Int(1).Op(OP_QUIT);
    Load(a);
    const int32_t afterSleep = 12;
    RunInBackground();
    WaitUntilBlocked();
    EXPECT_FALSE(host.Stop()) << "a stop during a run is refused";
    EXPECT_TRUE(host.Pause());
    runner.join();
    EXPECT_TRUE(host.ScriptLoaded);
    EXPECT_EQ(host.Vm().state.programCounter, afterSleep);
    EXPECT_FALSE(host.QuitRequested);
    EXPECT_TRUE(host.Stop());
    EXPECT_FALSE(host.Vm().state.image != nullptr);
}

// A busy loop halts between two instructions; a later Run goes on there.
TEST_F(ZELrtengThreads, PauseHaltsABusyLoopAndRunGoesOn) {
    ZelAssembler a;
    const int32_t spins = a.Integer(0), stop = a.Integer(0);
    auto top = a.NewLabel();
    a.Bind(top).Op(OP_iINCd, {spins}).Op(OP_iPUSHd, {stop}).Jump(OP_JIFZi, top);
    a.Op(OP_iPUSHd, {spins}).Int(1).Op(OP_QUIT);
    Load(a);
    RunInBackground();
    while (platform::ReadInt32LE(host.Vm().state.dataBase + spins) == 0) std::this_thread::yield();
    host.Pause();
    runner.join();
    ASSERT_TRUE(host.ScriptLoaded);
    const int32_t counted = platform::ReadInt32LE(host.Vm().state.dataBase + spins);
    EXPECT_GT(counted, 0);

    platform::WriteInt32LE(host.Vm().state.dataBase + stop, 1);
    EXPECT_TRUE(host.Resume());
    host.Run(1);
    EXPECT_GT(host.ExitStatus, counted - 1);
    EXPECT_FALSE(host.ScriptLoaded);
}

// A loop of nothing but counting and jumping back, with no keyword or wait
// in it, still ends at a pause or a break from another thread: the loop
// passes the run-state flags on every jump. The script stays positioned in
// the loop, and Run goes on counting from there.
TEST_F(ZELrtengThreads, PauseAndBreakEndATightLoop) {
    ZelAssembler a;
    const int32_t spins = a.Integer(0);
    auto top = a.NewLabel();
    a.Bind(top).Op(OP_iINCd, {spins}).Op(OP_iPUSHd, {spins}).Op(OP_POP).Branch(OP_BRAi, top);
    Load(a);
    auto counted = [&] { return platform::ReadInt32LE(host.Vm().state.dataBase + spins); };
    for (const bool viaBreak : {false, true}) {
        SCOPED_TRACE(viaBreak ? "break" : "pause");
        const int32_t before = counted();
        RunInBackground();
        while (counted() == before) std::this_thread::yield();
        EXPECT_TRUE(viaBreak ? host.Break() : host.Pause());
        runner.join();
        ASSERT_TRUE(host.ScriptLoaded);
        EXPECT_GT(counted(), before);
        EXPECT_EQ(host.Vm().valueStack->depth(), 0);
        EXPECT_EQ(host.Vm().errorFlag.load(), viaBreak);
        EXPECT_TRUE(host.Resume());
    }
    EXPECT_TRUE(host.Stop());
}

// The foot of a for loop that never ends (its test compares a constant and
// its step jumps back) still passes the run-state flags on every turn.
TEST_F(ZELrtengThreads, PauseEndsAnEndlessForLoop) {
    ZelAssembler a;
    const int32_t spins = a.Integer(0), zero = a.Integer(0);
    auto top = a.NewLabel(), done = a.NewLabel();
    a.Bind(top).Op(OP_iPUSHd, {zero}).Int(1).Op(OP_iLT).Branch(OP_BIFZi, done);
    a.Op(OP_iINCd, {spins}).Jump(OP_JMPi, top);
    a.Bind(done).Int(0).Int(1).Op(OP_QUIT);
    Load(a);
    RunInBackground();
    while (platform::ReadInt32LE(host.Vm().state.dataBase + spins) == 0) std::this_thread::yield();
    EXPECT_TRUE(host.Pause());
    runner.join();
    EXPECT_TRUE(host.ScriptLoaded);
    EXPECT_EQ(host.Vm().valueStack->depth(), 0);
    EXPECT_TRUE(host.Resume());
    EXPECT_TRUE(host.Stop());
}

// Break pauses and raises the error flag with the stored code kept; with
// @CHECK on, the next Run reports it before the next instruction.
TEST_F(ZELrtengThreads, BreakPausesWithTheErrorFlagRaised) {
    ZelAssembler a;
    auto top = a.NewLabel();
    a.Int(-1).Int(1).Op(OP_CHECK).Bind(top).Int(60).Op(OP_SLEEP1000).Jump(OP_JMPi, top);
    Load(a);
    host.LastError = 42;
    RunInBackground();
    WaitUntilBlocked();
    EXPECT_TRUE(host.Break());
    runner.join();
    EXPECT_TRUE(host.Vm().errorFlag);
    EXPECT_EQ(host.LastError, 42);
    EXPECT_TRUE(host.runtimeErrors.empty());

    host.Run(1);  // the pending check halts again at once
    ASSERT_EQ(host.runtimeErrors.size(), 1u);
    EXPECT_EQ(host.runtimeErrors[0].code, 42);
    EXPECT_TRUE(host.Stop());
}

// Run and Stop started together, many times over: either the stop comes
// first (the script is unloaded and the run refused) or the run does (the
// stop is refused while it goes on, or finds nothing left to stop); a run
// that starts always takes its script to the end.
TEST_F(ZELrtengThreads, StopAndRunStartedTogetherNeverOverlap) {
    ZelAssembler a;
    const int32_t spins = a.Integer(0);
    auto top = a.NewLabel();
    a.Bind(top).Op(OP_iINCd, {spins}).Op(OP_iPUSHd, {spins}).Int(200).Op(OP_iGTEQ).Jump(OP_JIFZi, top);
    a.Op(OP_iPUSHd, {spins}).Int(1).Op(OP_QUIT).Op(OP_EOF);
    const std::string path = a.Save(folder / "race.zel");
    for (int round = 0; round < 300; ++round) {
        ASSERT_TRUE(host.Load(path.c_str()));
        host.ExitStatus = 0;
        std::latch together(2);
        int32_t ran = 0;
        bool stopped = false;
        std::thread runner([&] {
            together.arrive_and_wait();
            ran = host.Run(1);
        });
        std::thread stopper([&] {
            together.arrive_and_wait();
            stopped = host.Stop();
        });
        runner.join();
        stopper.join();
        ASSERT_TRUE(ran == 1 || stopped) << "round " << round;
        if (ran == 1) {
            ASSERT_EQ(host.ExitStatus, 200) << "round " << round;
        }
        ASSERT_EQ(host.Vm().state.image, nullptr) << "round " << round;
    }
}

}  // namespace
