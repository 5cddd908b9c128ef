/*
 * Exercises the base ZEL host directly, mostly with the engine kind that TestEngine registers. The
 * tests cover how a host is set up, how it finds, swaps and owns its engine, and what its default
 * callbacks do when nothing overrides them. Compiler reports and debug lines go to the error
 * stream and script output to the output stream, which the PlainHost fixture catches in temporary
 * files.
 */
#include "zel_codes.h"
#include "zel.h"

#include "test_engine.h"

#include "WrittenText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// The base host with its output and debug streams on temporary files.
class PlainHost : public ::testing::Test {
protected:
    // Runs after the members are constructed. The host is declared before the two streams, so they
    // could not be handed to it while it was being built.
    void SetUp() override { host.SetConsole(out_, err_); }
    void TearDown() override {
        std::fclose(out_);
        std::fclose(err_);
    }

    // A call gives the text written since the previous call: DebugWritesUpToTheVerbosity reads
    // Err() twice and gets just the new line the second time.
    std::string Out() { return TakeWrittenText(out_); }
    std::string Err() { return TakeWrittenText(err_); }

    ZEL host{10, TestEngine::Kind};
    std::FILE* out_ = std::tmpfile();
    std::FILE* err_ = std::tmpfile();
};

TEST(ZEL, HasAtLeastTenRegisters) {
    // Pairs of the count asked for and the count held. Requests below ten, negative ones included,
    // are raised to ten, while 300 is kept as it is.
    for (auto [asked, held] : {std::pair{3, 10}, {-1, 10}, {10, 10}, {300, 300}}) {
        ZEL host(asked, TestEngine::Kind);
        EXPECT_EQ(host.RegisterCount, held);
        EXPECT_EQ(host.Registers.size(), size_t(held));
        // Touches the last register, at index held - 1, to show that the raised count is backed by
        // real entries.
        EXPECT_TRUE(host.Registers[size_t(held - 1)].IsEmpty());
    }
}

TEST(ZEL, ConstructorDefinesEveryOption) {
    ZEL host(10, TestEngine::Kind);
    EXPECT_EQ(host.MaxErrors, 25);
    EXPECT_TRUE(host.DebugInfo);
    EXPECT_TRUE(host.WarnImplicitHostCommands);
    EXPECT_FALSE(host.ErrorImplicitHostCommands);
    EXPECT_TRUE(host.FoldConstants);
    EXPECT_FALSE(host.WarnHiddenKeywords);
    EXPECT_EQ(host.KeywordGroups, 1);
    EXPECT_EQ(host.Verbosity, 0);
    EXPECT_TRUE(host.CompileSource);
    EXPECT_TRUE(host.VerifyCrc);
    EXPECT_TRUE(host.CheckDefault);
    EXPECT_FALSE(host.Trace || host.Breakpoints || host.DebugMode);
    EXPECT_EQ(host.MessageQueue, nullptr);
    EXPECT_EQ(host.Messages, nullptr);
    EXPECT_FALSE(host.Log.IsOpen());
}

TEST(ZEL, BuildsTheEngineRegisteredForItsKind) {
    ZEL host(10, TestEngine::Kind);
    auto* engine = dynamic_cast<TestEngine*>(host.GetEngine());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->host, &host);
    EXPECT_TRUE(ZEL::HasEngine(TestEngine::Kind));
    // A kind is registered once: the first creator stays.
    EXPECT_FALSE(ZEL::RegisterEngine(TestEngine::Kind, [](ZEL* h) -> RTeng* { return new TestEngine(h); }));
    // A kind without a creator is refused as well, since there would be nothing to call when a
    // host asks for it.
    EXPECT_FALSE(ZEL::RegisterEngine(91, nullptr));
}

// Until an engine kind is built in, asking for it fails loudly.
TEST(ZEL, MissingEngineKindIsAClearError) {
    // Kinds that have an engine in this build are skipped, so the test checks just those that are
    // absent and does nothing when both are present.
    for (int32_t kind : {ZEL::EngineKavane, ZEL::EngineZel}) {
        if (ZEL::HasEngine(kind)) continue;
        try {
            ZEL host(10, kind);
            ADD_FAILURE() << "a host was built without an engine of kind " << kind;
        } catch (const ZELengineUnavailable& e) {
            // The text must name the kind number, so that the reader can tell which engine is
            // absent.
            EXPECT_NE(std::string(e.what()).find("no script engine of kind " + std::to_string(kind)),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(ZEL, SetEngineHandsTheOldEngineBack) {
    ZEL host(10, TestEngine::Kind);
    RTeng* first = host.GetEngine();
    auto* second = new TestEngine(&host);
    EXPECT_EQ(host.SetEngine(second), first);
    EXPECT_EQ(host.GetEngine(), second);
    // Passing null changes nothing and returns null, so a null result does not mean that the host
    // has lost its engine: the second one stays in place.
    EXPECT_EQ(host.SetEngine(nullptr), nullptr);
    EXPECT_EQ(host.GetEngine(), second);
    delete first;  // ours again; the host deletes the second
}

TEST(ZEL, BreakPausesAndRaisesTheErrorKeepingTheCode) {
    TestEngineHost host;
    TestEngine& engine = host.engine();
    // Setting and then clearing the error leaves the code behind without a raised error. Break
    // must raise the flag again and keep that code instead of putting its own in place.
    engine.SetError(ZELerror::DivideByZero);
    engine.ClearError(ZELerror::DivideByZero);
    engine.running = true;
    EXPECT_TRUE(host.Break());
    EXPECT_TRUE(engine.IsPaused());
    EXPECT_FALSE(engine.running);
    EXPECT_TRUE(engine.errorFlag);
    EXPECT_TRUE(engine.checkPending);
    EXPECT_EQ(host.LastError, ZELerror::DivideByZero);
}

TEST_F(PlainHost, DebugWritesUpToTheVerbosity) {
    // Verbosity starts at 0, so level 0 passes and level 100 is dropped until Verbosity reaches
    // 100. The last argument decides whether a line end follows the text.
    host.Debug(0, ZELstring("shown"), true);
    host.Debug(100, ZELstring("detail"), true);
    host.Debug(0, ZELstring("no end"), false);
    EXPECT_EQ(Err(), "shown\nno end");
    host.Verbosity = 100;
    host.Debug(100, ZELstring("detail"), true);
    EXPECT_EQ(Err(), "detail\n");
}

TEST_F(PlainHost, CompilerReportsAndOutput) {
    // The first number is the file and the second the line, which is padded to five digits, so 12
    // prints as 00012.
    host.CompileStarted(1, ZELstring("main.zls"));
    host.CompileError(1, 12, ZELstring("Unexpected Token"));
    host.CompileWarning(2, 7, ZELstring("Never referenced"));
    host.CompileFinished(1, ZELstring("main.zls"), 1, 1);
    EXPECT_EQ(Err(),
              "Compiling file 1 : 'main.zls'\n"
              "File 1 : Line 00012 : ERROR   : Unexpected Token\n"
              "File 2 : Line 00007 : WARNING : Never referenced\n"
              "File 1 : main.zls : Syntax Check & Compile Finished : 1 Errors 1 Warnings\n");
    host.Output(ZELstring("a"), false, 1);
    host.Output(ZELstring("b"), true, 0);
    EXPECT_EQ(Out(), "ab\n");
}

TEST_F(PlainHost, ServesNoRequestsHasNoStreamsAndStopsOnTracedLinesOnlyWhenAsked) {
    for (const char* request : {ZELrequest::ClrScr, ZELrequest::Input, ZELrequest::Draw})
        EXPECT_FALSE(host.HostRequest(ZELgroup::Console, ZELstring(request), 0)) << request;
    EXPECT_EQ(Out(), "");
    EXPECT_EQ(host.CreateStream(ZELstring("TELNET"), ZELstring("localhost"), ZELstring(""),
                                ZELstring("")),
              nullptr);
    // Preset to the opposite of the expected answer, so the check fails if TraceLine leaves the
    // flag untouched.
    bool stop = true;
    host.TraceLine(1, 1, stop);
    EXPECT_FALSE(stop);
    stop = true;
    host.RuntimeError(1, 1, true, false, stop);
    EXPECT_TRUE(stop);  // the engine's preset stands: a checked error pauses
}

}  // namespace
