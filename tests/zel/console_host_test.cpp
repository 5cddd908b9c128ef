// The console program's host: the console keywords served on a text
// terminal (ANSI sequences out, lines and keys in), and a script drawing on it.
#include "ConsoleHost.h"
#include "TempFolder.h"
#include "ZelAssembler.h"
#include "Zelrteng.h"
#include "test_engine.h"
#include "zel_codes.h"

#include "WrittenText.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// The console program's host with its console on temporary files and, as
// standard input, a pipe that holds the given text and then ends.
class ConsoleHostTest : public ::testing::Test {
protected:
    // Each test starts with an input that has already ended, so one that never calls Feed finds no
    // text to read instead of waiting for a terminal.
    void SetUp() override { Feed(""); }
    void TearDown() override {
        std::fclose(out_);
        std::fclose(err_);
        if (in_ != nullptr) std::fclose(in_);
    }

    // Replaces the input and hands the streams to the host again, because the host must not go on
    // using the stream closed here. It can be called several times in one test.
    void Feed(const std::string& input) {
        if (in_ != nullptr) std::fclose(in_);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        // The whole text is written before anything reads from the pipe, so it has to fit the
        // pipe's buffer or the write would block. The longest text used here is 301 bytes.
        ASSERT_EQ(::write(ends[1], input.data(), input.size()), ssize_t(input.size()));
        ::close(ends[1]);
        // The stream takes over the read end, so closing the stream later closes the descriptor
        // too.
        in_ = ::fdopen(ends[0], "r");
        host.SetConsole(out_, err_, in_);
    }

    // Yields what was written since the previous call, so each check sees only the output of the
    // steps before it.
    std::string Out() { return TakeWrittenText(out_); }
    std::string Err() { return TakeWrittenText(err_); }

    // Sends a DRAW request the way a script would: the mode in register 0 and four integers in
    // registers 1 to 4. Modes that need fewer values get zeros, and the count is 5 in each case.
    bool Draw(const char* mode, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0) {
        host.Registers[0] = mode;
        const int32_t values[] = {a, b, c, d};
        for (int i = 0; i < 4; ++i) host.Registers[size_t(i + 1)].SetIntegerBytes(values[i]);
        return host.HostRequest(ZELgroup::Console, ZELstring(ZELrequest::Draw), 5);
    }

    ConsoleHost host{TestEngine::Kind};
    std::FILE* out_ = std::tmpfile();
    std::FILE* err_ = std::tmpfile();
    std::FILE* in_ = nullptr;
};

TEST_F(ConsoleHostTest, OnlyGroupOneTerminalKeywordsAreServed) {
    // Both the group and the exact upper-case spelling must match, and a refused request must
    // write nothing. The last request shows that CLRSCR works when both are right.
    EXPECT_FALSE(host.HostRequest(ZELgroup::Terminal, ZELstring("CLRSCR"), 0));
    EXPECT_FALSE(host.HostRequest(ZELgroup::Console, ZELstring("BELL"), 0));
    EXPECT_FALSE(host.HostRequest(ZELgroup::Console, ZELstring("clrscr"), 0));
    EXPECT_EQ(Out(), "");
    EXPECT_TRUE(host.HostRequest(ZELgroup::Console, ZELstring("CLRSCR"), 0));
    EXPECT_EQ(Out(), "\033[2J");
}


TEST_F(ConsoleHostTest, DrawAttributesAndCursor) {
    EXPECT_TRUE(Draw("HIGH"));
    EXPECT_TRUE(Draw("LOW"));
    EXPECT_TRUE(Draw("INV"));
    // The column comes first in the request but second in the escape sequence, so 5, 3 turns into
    // 3;5.
    EXPECT_TRUE(Draw("CUP", 5, 3));
    EXPECT_EQ(Out(), "\033[1m\033[0m\033[7m\033[3;5H");
    EXPECT_FALSE(Draw("BLINK"));
    EXPECT_EQ(Out(), "");
}


TEST_F(ConsoleHostTest, DrawBox) {
    // The corners are tried on both sides of the limits: from 1,1 a box needs at least 3 columns
    // and 3 rows and may reach column 132 and row 60. In the last case the width does not fit in
    // 32 bits, and the box must still be refused.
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
    // The cursor is saved before the box and restored after it, and each row is placed by its own
    // cursor sequence, so no line breaks are needed.
    EXPECT_EQ(Out(), "\033[s\033[1;1H###\033[2;1H# #\033[3;1H###\033[u");
    EXPECT_TRUE(Draw("BOX", 10, 4, 14, 7));
    EXPECT_EQ(Out(), "\033[s\033[4;10H#####\033[5;10H#   #\033[6;10H#   #\033[7;10H#####\033[u");
}


TEST_F(ConsoleHostTest, InputReadsALineOrToTheEndOfInput) {
    struct Case {
        const char* input;
        // The line end is not part of the result, text without one still counts as a line, and an
        // empty input gives an empty string while the request succeeds.
        const char* read;
    } cases[] = {{"hello\nworld\n", "hello"}, {"no line end", "no line end"}, {"", ""}, {"\n", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Feed(c.input);
        // Register 0 carries the prompt in and the line read out, so it must be set again before
        // each request.
        host.Registers[0] = "Name? ";
        EXPECT_TRUE(host.HostRequest(ZELgroup::Console, ZELstring("INPUT"), 1));
        EXPECT_STREQ(host.Registers[0].c_str(), c.read);
        EXPECT_EQ(Out(), "Name? ");
    }

    // Of the 300 characters only 255 reach the register.
    Feed(std::string(300, 'x') + "\n");
    EXPECT_TRUE(host.HostRequest(ZELgroup::Console, ZELstring("INPUT"), 1));
    EXPECT_EQ(host.Registers[0].Length(), 255);
}


TEST_F(ConsoleHostTest, InkeyAndPromptTakeOneKeyUpperCased) {
    // Both keys come from one input without a line end, so each request must take a single
    // character and leave the rest for the next.
    Feed("ab");
    host.Registers[0] = "Key: ";
    EXPECT_TRUE(host.HostRequest(ZELgroup::Console, ZELstring("INKEY"), 1));
    EXPECT_STREQ(host.Registers[0].c_str(), "A");
    EXPECT_TRUE(host.HostRequest(ZELgroup::Console, ZELstring("PROMPT"), 1));
    EXPECT_STREQ(host.Registers[0].c_str(), "B");
    // Register 0 still holds the A from INKEY when PROMPT is called, and B does not appear in the
    // output.
    EXPECT_EQ(Out(), "Key: A");

    host.Registers[0] = "more? ";
    // At the end of input both keywords are refused, and INKEY also empties register 0 so that the
    // prompt text cannot pass for a key.
    EXPECT_FALSE(host.HostRequest(ZELgroup::Console, ZELstring("INKEY"), 1));
    EXPECT_TRUE(host.Registers[0].IsEmpty());
    EXPECT_FALSE(host.HostRequest(ZELgroup::Console, ZELstring("PROMPT"), 1));
}


// A script on the console host with files for its streams: it prints with the
// output keywords, reads a line with INPUT and draws with DRAW; INKEY at the
// end of input is refused, told on the error stream, and leaves the value
// stack balanced.
TEST(ConsoleHostScript, PrintsReadsAndDraws) {
    TempFolder folder;
    const std::string input = folder.WriteFile("in.txt", "Ada\n");
    std::FILE* out = std::fopen((folder / "out.txt").c_str(), "w+");
    std::FILE* err = std::fopen((folder / "err.txt").c_str(), "w+");
    std::FILE* in = std::fopen(input.c_str(), "r");
    ASSERT_TRUE(out && err && in);

    ConsoleHost host;
    host.SetConsole(out, err, in);
    ZelAssembler a;
    const int32_t name = a.String("");
    // Pushes a literal by value; the integers that follow it in the calls below belong to the same
    // instruction.
    const auto text = [&a](const char* s) { a.Op(OP_sPUSHVALd, {a.String(s)}); };
    text("Hello");
    a.Int(2).Int(2).Op(OP_COMMENT);
    text("Name? ");
    // INPUT gets the data offset of the variable, not its value, so that it can store the line
    // there.
    a.Int(name).Int(2).Op(OP_INPUT);
    text("!");
    // The value pushed last is shown first, so the name comes out before the "!". The final 4
    // counts the entries pushed: two values, each with a 2 behind it.
    a.Int(2).Op(OP_sPUSHd, {name}).Int(2).Int(4).Op(OP_DISPLAY);
    a.Int(0).Op(OP_CLRSCR);
    text("HIGH");
    a.Op(OP_DRAWATTR);
    // Pushed from last to first, so left and top end up on top of the stack. The cursor position
    // below follows the same order: row 2, then column 5.
    a.Int(3).Int(3).Int(1).Int(1).Op(OP_DRAWBOX);
    a.Int(2).Int(5).Op(OP_DRAWCUP);
    text("ok");
    a.Int(2).Op(OP_DRAWTEXT);
    text("LOW");
    a.Op(OP_DRAWATTR);
    // INPUT has already used up the only line, so this request meets the end of input.
    a.Int(0).Op(OP_INKEY);
    a.Op(OP_PAUSE);
    ASSERT_TRUE(host.Load(ZELstring(a.Save(folder / "console.zel").c_str())));
    host.Run(1);

    // The stream was written to before, and C requires a repositioning between writing and reading
    // the same stream. Rewinding also brings the read back to the first byte.
    std::rewind(out);
    std::string written;
    for (int c; (c = std::fgetc(out)) != EOF;) written.push_back(char(c));
    EXPECT_EQ(written,
              "Hello\nName? Ada!\033[2J\033[1m"
              "\033[s\033[1;1H###\033[2;1H# #\033[3;1H###\033[u"
              "\033[2;5Hok\033[0m");
    std::rewind(err);
    std::string told;
    for (int c; (c = std::fgetc(err)) != EOF;) told.push_back(char(c));
    // A search from the end limited to position 0 can match only at the start, so this checks how
    // the error text begins.
    EXPECT_EQ(told.rfind("Runtime error ", 0), 0u) << told;
    EXPECT_TRUE(host.RunFailed());
    EXPECT_EQ(static_cast<ZELrteng*>(host.GetEngine())->valueStack->depth(), 0);
    std::fclose(out);
    std::fclose(err);
    std::fclose(in);
}

}  // namespace
