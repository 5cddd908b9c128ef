#include "zel_codes.h"
#include "zel.h"

#include "test_engine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// The base host with its console on temporary files and, as standard input, a
// pipe that holds the given text and then ends.
class ConsoleHost : public ::testing::Test {
protected:
    void SetUp() override { Feed(""); }
    void TearDown() override {
        std::fclose(out_);
        std::fclose(err_);
        if (in_ != nullptr) std::fclose(in_);
    }

    void Feed(const std::string& input) {
        if (in_ != nullptr) std::fclose(in_);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ASSERT_EQ(::write(ends[1], input.data(), input.size()), ssize_t(input.size()));
        ::close(ends[1]);
        in_ = ::fdopen(ends[0], "r");
        host.SetConsole(out_, err_, in_);
    }

    static std::string Take(std::FILE* file) {
        std::fflush(file);
        std::string text;
        std::rewind(file);
        for (int c; (c = std::fgetc(file)) != EOF;) text += char(c);
        std::rewind(file);
        ::ftruncate(::fileno(file), 0);
        return text;
    }
    std::string Out() { return Take(out_); }
    std::string Err() { return Take(err_); }

    bool Draw(const char* mode, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0) {
        host.Registers[0] = mode;
        const int32_t values[] = {a, b, c, d};
        for (int i = 0; i < 4; ++i) host.Registers[size_t(i + 1)].SetIntegerBytes(values[i]);
        return host.HostRequest(ZELgroup::Console, ZELstring("DRAW"), 5);
    }

    ZEL host{10, TestEngine::Kind};
    std::FILE* out_ = std::tmpfile();
    std::FILE* err_ = std::tmpfile();
    std::FILE* in_ = nullptr;
};

TEST(ZEL, HasAtLeastTenRegisters) {
    for (auto [asked, held] : {std::pair{3, 10}, {-1, 10}, {10, 10}, {300, 300}}) {
        ZEL host(asked, TestEngine::Kind);
        EXPECT_EQ(host.RegisterCount, held);
        EXPECT_EQ(host.Registers.size(), size_t(held));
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
    EXPECT_FALSE(ZEL::RegisterEngine(91, nullptr));
}

// Until an engine kind is built in, asking for it fails loudly.
TEST(ZEL, MissingEngineKindIsAClearError) {
    for (int32_t kind : {ZEL::EngineKavane, ZEL::EngineZel}) {
        if (ZEL::HasEngine(kind)) continue;
        try {
            ZEL host(10, kind);
            ADD_FAILURE() << "a host was built without an engine of kind " << kind;
        } catch (const ZELengineUnavailable& e) {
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
    EXPECT_EQ(host.SetEngine(nullptr), nullptr);
    EXPECT_EQ(host.GetEngine(), second);
    delete first;  // ours again; the host deletes the second
}

TEST(ZEL, BreakPausesAndRaisesTheErrorKeepingTheCode) {
    RecordingHost host;
    TestEngine& engine = host.engine();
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

TEST_F(ConsoleHost, DebugWritesUpToTheVerbosity) {
    host.Debug(0, ZELstring("shown"), true);
    host.Debug(100, ZELstring("detail"), true);
    host.Debug(0, ZELstring("no end"), false);
    EXPECT_EQ(Err(), "shown\nno end");
    host.Verbosity = 100;
    host.Debug(100, ZELstring("detail"), true);
    EXPECT_EQ(Err(), "detail\n");
}

TEST_F(ConsoleHost, CompilerReportsAndOutput) {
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

TEST_F(ConsoleHost, OnlyGroupOneTerminalKeywordsAreServed) {
    EXPECT_FALSE(host.HostRequest(ZELgroup::Terminal, ZELstring("CLRSCR"), 0));
    EXPECT_FALSE(host.HostRequest(ZELgroup::Console, ZELstring("BELL"), 0));
    EXPECT_FALSE(host.HostRequest(ZELgroup::Console, ZELstring("clrscr"), 0));
    EXPECT_EQ(Out(), "");
    EXPECT_TRUE(host.HostRequest(ZELgroup::Console, ZELstring("CLRSCR"), 0));
    EXPECT_EQ(Out(), "\033[2J");
}

TEST_F(ConsoleHost, DrawAttributesAndCursor) {
    EXPECT_TRUE(Draw("HIGH"));
    EXPECT_TRUE(Draw("LOW"));
    EXPECT_TRUE(Draw("INV"));
    EXPECT_TRUE(Draw("CUP", 5, 3));
    EXPECT_EQ(Out(), "\033[1m\033[0m\033[7m\033[3;5H");
    EXPECT_FALSE(Draw("BLINK"));
    EXPECT_EQ(Out(), "");
}

TEST_F(ConsoleHost, DrawBox) {
    struct Case {
        int32_t left, top, right, bottom;
        bool drawn;
    } cases[] = {
        {1, 1, 2, 3, false},          {1, 1, 3, 2, false},        {1, 1, 133, 3, false},
        {1, 1, 3, 61, false},         {5, 5, 1, 9, false},        {1, 1, 132, 3, true},
        {1, 1, 3, 60, true},          {INT32_MIN, 1, INT32_MAX, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " - " << c.right << "," << c.bottom);
        EXPECT_EQ(Draw("BOX", c.left, c.top, c.right, c.bottom), c.drawn);
        std::string out = Out();
        if (c.drawn) {
            EXPECT_EQ(out.substr(0, 3), "\033[s");
        } else {
            EXPECT_EQ(out, "");
        }
    }

    EXPECT_TRUE(Draw("BOX", 1, 1, 3, 3));
    EXPECT_EQ(Out(), "\033[s\033[1;1H###\033[2;1H# #\033[3;1H###\033[u");
    EXPECT_TRUE(Draw("BOX", 10, 4, 14, 7));
    EXPECT_EQ(Out(), "\033[s\033[4;10H#####\033[5;10H#   #\033[6;10H#   #\033[7;10H#####\033[u");
}

TEST_F(ConsoleHost, InputReadsALineOrToTheEndOfInput) {
    struct Case {
        const char* input;
        const char* read;
    } cases[] = {{"hello\nworld\n", "hello"}, {"no line end", "no line end"}, {"", ""}, {"\n", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Feed(c.input);
        host.Registers[0] = "Name? ";
        EXPECT_TRUE(host.HostRequest(ZELgroup::Console, ZELstring("INPUT"), 1));
        EXPECT_STREQ(host.Registers[0].c_str(), c.read);
        EXPECT_EQ(Out(), "Name? ");
    }

    Feed(std::string(300, 'x') + "\n");
    EXPECT_TRUE(host.HostRequest(ZELgroup::Console, ZELstring("INPUT"), 1));
    EXPECT_EQ(host.Registers[0].Length(), 255);
}

TEST_F(ConsoleHost, InkeyAndPromptTakeOneKeyUpperCased) {
    Feed("ab");
    host.Registers[0] = "Key: ";
    EXPECT_TRUE(host.HostRequest(ZELgroup::Console, ZELstring("INKEY"), 1));
    EXPECT_STREQ(host.Registers[0].c_str(), "A");
    EXPECT_TRUE(host.HostRequest(ZELgroup::Console, ZELstring("PROMPT"), 1));
    EXPECT_STREQ(host.Registers[0].c_str(), "B");
    EXPECT_EQ(Out(), "Key: A");

    host.Registers[0] = "more? ";
    EXPECT_FALSE(host.HostRequest(ZELgroup::Console, ZELstring("INKEY"), 1));
    EXPECT_TRUE(host.Registers[0].IsEmpty());
    EXPECT_FALSE(host.HostRequest(ZELgroup::Console, ZELstring("PROMPT"), 1));
}

TEST_F(ConsoleHost, PlainHostHasNoStreamsAndStopsOnTracedLinesOnlyWhenAsked) {
    EXPECT_EQ(host.CreateStream(ZELstring("TELNET"), ZELstring("localhost"), ZELstring(""),
                                ZELstring("")),
              nullptr);
    bool stop = true;
    host.TraceLine(1, 1, stop);
    EXPECT_FALSE(stop);
    stop = true;
    host.RuntimeError(1, 1, true, false, stop);
    EXPECT_TRUE(stop);  // the engine's preset stands: a checked error pauses
}

}  // namespace
