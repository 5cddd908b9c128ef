// Window, console and output keywords: their requests and answers, the
// cancel convention of INKEY and INPUT, and the output keywords' line joining.
#include "zel_codes.h"
#include "kw_request_host.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "zel_stream.h"

namespace {

using namespace kwhost;

// Group expected in the requests below. Windows stands for the Terminal group, so rows marked
// Windows are compared with that value, while CLRSCR, DRAW, BAUD, INKEY and INPUT are expected
// under Console.
constexpr int32_t Windows = ZELgroup::Terminal;
constexpr int32_t Console = ZELgroup::Console;

// Wraps a keyword that leaves no result. The -1 takes the place of the variable location that
// KeepInt or KeepText returns in the other rows, and the expected result texts of such a row are
// empty.
std::function<int32_t(Program&)> Command(std::function<void(Program&)> push) {
    // The function is captured by copy because the table calls the lambda long after the parameter
    // push has gone; a reference would dangle.
    return [push](Program& p) {
        push(p);
        return -1;
    };
}

// Arguments are pushed last first, and keywords with optional arguments take their count on top.
// DRAW BOX pushes 4, 30, 2, 10 and its registers 1 to 4 must read 10, 2, 30, 4. The value sent can
// differ from the value pushed: WINDOW(ON) pushes -1 but sends 1, and WINDOW with count 0 sends
// -1, which keeps it distinct from WINDOW(OFF) with 0. KEYPRESS without a variable gives -1 for
// the answered key 65, a truth value and not the key.
const RequestCase kConsoleRequests[] = {
    {"EDITFILE with only a file name",
     Command([](Program& p) { p.Text("a.txt").Int(1).Op(OP_EDITFILE); }), Windows, "EDITFILE", 2,
     {{0, "a.txt"}, {1, IntBytes(1)}}, {}, "", ""},
    {"VIEWFILE at a line", Command([](Program& p) { p.Int(9).Text("b.txt").Int(2).Op(OP_VIEWFILE); }),
     Windows, "VIEWFILE", 2, {{0, "b.txt"}, {1, IntBytes(9)}}, {}, "", ""},
    {"LOG", Command([](Program& p) { p.Text("t.log").Op(OP_LOG); }), Windows, "LOG", 1,
     {{0, "t.log"}}, {}, "", ""},
    {"CLOSE the terminal log", Command([](Program& p) { p.Int(0).Op(OP_CLOSE); }), Windows, "CLOSE",
     1, {{0, Empty()}}, {}, "", ""},
    {"GETEVENTLOG", [](Program& p) { p.Int(0).Op(OP_GETEVENTLOG); return p.KeepText(); }, Windows,
     "GETEVENTLOG", 0, {}, {true, 0, {{0, "ev.log"}}}, "ev.log", ""},
    {"CMDHIST with only a file name", Command([](Program& p) { p.Text("h.txt").Int(1).Op(OP_CMDHIST); }),
     Windows, "CMDHIST", 2, {{0, "h.txt"}, {1, "R"}}, {}, "", ""},
    {"TITLE", Command([](Program& p) { p.Text("My script").Op(OP_TITLE); }), Windows, "TITLE", 1,
     {{0, "My script"}}, {}, "", ""},
    {"WINDOW alone", Command([](Program& p) { p.Int(0).Op(OP_WINDOW); }), Windows, "WINDOW", 1,
     {{0, IntBytes(-1)}}, {}, "", ""},
    {"WINDOW(ON)", Command([](Program& p) { p.Int(-1).Int(1).Op(OP_WINDOW); }), Windows, "WINDOW", 1,
     {{0, IntBytes(1)}}, {}, "", ""},
    {"WINDOW(OFF)", Command([](Program& p) { p.Int(0).Int(1).Op(OP_WINDOW); }), Windows, "WINDOW", 1,
     {{0, IntBytes(0)}}, {}, "", ""},
    {"WINDEND", Command([](Program& p) { p.Op(OP_WINDEND); }), Windows, "WINDEND", 0, {}, {}, "", ""},
    {"HIDE", Command([](Program& p) { p.Op(OP_HIDE); }), Windows, "HIDE", 0, {}, {}, "", ""},
    {"UNHIDECMDHIST", Command([](Program& p) { p.Op(OP_UNHIDECMDHIST); }), Windows, "UNHIDECMDHIST",
     0, {}, {}, "", ""},
    {"DTRBREAK", Command([](Program& p) { p.Op(OP_DTRBREAK); }), Windows, "DTRBREAK", 0, {}, {}, "", ""},
    {"PRINTER ON", Command([](Program& p) { p.Int(-1).Op(OP_PRINTER); }), Windows, "PRINTER", 1,
     {{0, IntBytes(-1)}}, {}, "", ""},
    {"ESCKEY OFF", Command([](Program& p) { p.Int(0).Op(OP_ESCKEY); }), Windows, "ESCKEY", 1,
     {{0, IntBytes(0)}}, {}, "", ""},
    {"SETDEST", Command([](Program& p) { p.Text("MSC1").Op(OP_SETDEST); }), Windows, "SETDEST", 1,
     {{0, "MSC1"}}, {}, "", ""},
    {"GETDEST", [](Program& p) { p.Op(OP_GETDEST); return p.KeepText(); }, Windows, "GETDEST", 0, {},
     {true, 0, {{0, "MSC1"}}}, "MSC1", ""},
    {"GETHEADER", [](Program& p) { p.Op(OP_GETHEADER); return p.KeepText(); }, Windows, "GETHEADER",
     0, {}, {true, 0, {{0, "HDR"}}}, "HDR", ""},
    {"SELPRINT", Command([](Program& p) { p.Int(2).Op(OP_SELPRINT); }), Windows, "SELPRINT", 1,
     {{0, IntBytes(2)}}, {}, "", ""},
    {"GETPRINT", [](Program& p) { p.Op(OP_GETPRINT); return p.KeepInt(); }, Windows, "GETPRINT", 0,
     {}, {true, 0, {{0, IntBytes(3)}}}, "3", "0", true},
    {"KEYTIMEOUT", Command([](Program& p) { p.Int(30).Op(OP_KEYTIMEOUT); }), Windows, "KEYTIMEOUT",
     1, {{0, IntBytes(30)}}, {}, "", ""},
    {"BELL without a tone", Command([](Program& p) { p.Int(0).Op(OP_BELL); }), Windows, "BELL", 1,
     {{0, IntBytes(0)}}, {}, "", ""},
    {"KEYPRESS without a variable", [](Program& p) { p.Int(0).Op(OP_KEYPRESS); return p.KeepInt(); },
     Windows, "KEYPRESS", 0, {}, {true, 0, {{0, IntBytes(65)}}}, "-1", "0", true},
    {"CLRSCR", Command([](Program& p) { p.Int(0).Op(OP_CLRSCR); }), Console, "CLRSCR", 1,
     {{0, IntBytes(0)}}, {}, "", ""},
    {"CLRSCR forced to the terminal", Command([](Program& p) { p.Int(-1).Int(1).Op(OP_CLRSCR); }),
     Console, "CLRSCR", 1, {{0, IntBytes(-1)}}, {}, "", ""},
    {"DRAW BOX", Command([](Program& p) { p.Int(4).Int(30).Int(2).Int(10).Op(OP_DRAWBOX); }), Console,
     "DRAW", 5, {{0, "BOX"}, {1, IntBytes(10)}, {2, IntBytes(2)}, {3, IntBytes(30)}, {4, IntBytes(4)}},
     {}, "", ""},
    {"DRAW CUP", Command([](Program& p) { p.Int(7).Int(12).Op(OP_DRAWCUP); }), Console, "DRAW", 3,
     {{0, "CUP"}, {1, IntBytes(12)}, {2, IntBytes(7)}}, {}, "", ""},
    {"DRAW INV", Command([](Program& p) { p.Text("INV").Op(OP_DRAWATTR); }), Console, "DRAW", 1,
     {{0, "INV"}}, {}, "", ""},
};

// The fixture keeps no state, and each row goes through both tests below, so a row added to the
// table is tried with an accepted request and with a refused one.
class ConsoleKeywordRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(ConsoleKeywordRequest, AnsweredTrue) { RunAnswered(GetParam()); }

TEST_P(ConsoleKeywordRequest, RefusedRaisesTheApplicationsCode) { RunRefused(GetParam()); }

INSTANTIATE_TEST_SUITE_P(ZELrteng, ConsoleKeywordRequest, ::testing::ValuesIn(kConsoleRequests));

// ---------------------------------------------------------------- variables and codes of their own

TEST(ZELrtengWindowKeywords, BaudSendsDefaultsAndReportsItsOwnCode) {
    for (bool ok : {true, false}) {
        Call run;
        // Only the speed is given, so the count is 1; the two arguments left out must still reach
        // the request as -1, which makes its count 3.
        run.program.Int(9600).Int(1).Op(OP_BAUD);
        // Code 77 is in both answers. On success it must be ignored, and on a refusal BaudFailed
        // must be reported in its place.
        run.host.answers.push_back({ok, 77, {}});
        ASSERT_TRUE(run.program.Run(run.host));
        ASSERT_EQ(run.host.requests.size(), 1u);
        const Request& request = run.host.requests[0];
        EXPECT_EQ(request.group, Console);
        EXPECT_EQ(request.name, "BAUD");
        EXPECT_EQ(request.count, 3);
        EXPECT_EQ(request.integers[0], 9600);
        EXPECT_EQ(request.integers[1], -1);
        EXPECT_EQ(request.integers[2], -1);
        // A request of three arguments fills registers 0 to 2, so the one after them has to stay
        // empty.
        EXPECT_EQ(request.registers[3], "");
        EXPECT_EQ(run.host.LastError, ok ? 0 : ZELerror::BaudFailed);
        EXPECT_EQ(run.Depth(), 0);
    }
}

// The result says whether there was a key, and the key itself goes into the variable.
TEST(ZELrtengWindowKeywords, KeypressStoresTheKeyOrZero) {
    struct Case {
        bool ok;
        int32_t key;
        int32_t result, variable;
    };
    // An answered -1 means no key: the result and the variable both become 0. Key 65 gives result
    // -1 and variable 65. A refusal gives result 0 and leaves the variable at its starting 9, even
    // though the answer carries 65.
    for (const Case& c : {Case{true, -1, 0, 0}, Case{true, 65, -1, 65}, Case{false, 65, 0, 9}}) {
        Call run;
        // The starting value 9 occurs in no answer, so finding it afterwards proves that the
        // variable was not written.
        const int32_t key = run.program.IntVar(9);
        run.program.Int(key).Int(1).Op(OP_KEYPRESS);
        const int32_t result = run.program.KeepInt();
        run.host.answers.push_back({c.ok, 5, {{0, IntBytes(c.key)}}});
        ASSERT_TRUE(run.program.Run(run.host));
        EXPECT_EQ(IntAt(run.host, result), c.result) << c.key;
        EXPECT_EQ(IntAt(run.host, key), c.variable) << c.key;
    }
}

TEST(ZELrtengWindowKeywords, GetLogFlagIsWrittenOnlyOnSuccess) {
    for (bool ok : {true, false}) {
        Call run;
        const int32_t flag = run.program.IntVar(5);
        run.program.Int(flag).Int(1).Op(OP_GETLOG);
        const int32_t result = run.program.KeepText();
        // The refused answer carries the same registers as the accepted one, so the test also
        // shows that they are not used after a refusal.
        run.host.answers.push_back({ok, 5, {{0, "term.log"}, {1, IntBytes(3)}}});
        ASSERT_TRUE(run.program.Run(run.host));
        EXPECT_EQ(TextAt(run.host, result), ok ? "term.log" : "");
        // The answered 3 is stored as the truth value -1, not copied. On a refusal the flag keeps
        // its 5, whereas the text result becomes empty.
        EXPECT_EQ(IntAt(run.host, flag), ok ? -1 : 5);
    }
}

TEST(ZELrtengWindowKeywords, SelfileOffersTheValueAndEmptiesTheVariable) {
    for (bool ok : {true, false}) {
        Call run;
        const int32_t name = run.program.StrVar("old.txt");
        // The variable is the first argument and so is pushed last, just under the count of 2. Its
        // present text goes out in register 0 as the offered name, and the title in register 1.
        run.program.Text("Pick one").Int(name).Int(2).Op(OP_SELFILE);
        run.host.answers.push_back({ok, 5, {{0, "new.txt"}}});
        ASSERT_TRUE(run.program.Run(run.host));
        ASSERT_EQ(run.host.requests.size(), 1u);
        EXPECT_EQ(run.host.requests[0].registers[0], "old.txt");
        EXPECT_EQ(run.host.requests[0].registers[1], "Pick one");
        // A refusal does not leave old.txt in place: the variable ends up empty, so a script
        // cannot mistake its earlier name for a choice.
        EXPECT_EQ(TextAt(run.host, name), ok ? "new.txt" : "");
        EXPECT_EQ(run.Depth(), 0);
    }
}

TEST(ZELrtengWindowKeywords, PromptPausesOnNoAndOnARefusal) {
    struct Case {
        bool ok;
        const char* answer;
        bool paused;
    };
    // The third case answers "y" but is refused, which shows that the refusal decides and the text
    // is not looked at.
    for (const Case& c : {Case{true, "y", false}, Case{true, "n", true}, Case{false, "y", true}}) {
        Call run;
        const int32_t after = run.program.IntVar(0);
        // The 1 is pushed after PROMPT and popped into the variable as a marker: it arrives there
        // only if the engine goes on past the keyword.
        run.program.Op(OP_PROMPT).Int(1);
        run.program.a.Op(OP_iPOPd, {after});
        run.host.answers.push_back({c.ok, 5, {{0, c.answer}}});
        ASSERT_TRUE(run.program.Run(run.host));
        ASSERT_EQ(run.host.requests.size(), 1u);
        EXPECT_EQ(run.host.requests[0].registers[0], "Continue execution [Y/N] ?");
        // A pause halts before the next instruction.
        EXPECT_EQ(IntAt(run.host, after), c.paused ? 0 : 1) << c.answer;
        // Both "n" and a refusal pause the program, but only the refusal sets the error flag.
        EXPECT_EQ(run.host.Vm().errorFlag, !c.ok);
    }
}

// ---------------------------------------------------------------- input and the cancel convention

// INKEY var, prompt: a key goes into the variable upper-cased (as long as
// upper-case input is on) and the arguments go.
TEST(ZELrtengInput, InkeyStoresTheKey) {
    for (bool upper : {true, false}) {
        Call run;
        const int32_t key = run.program.StrVar("-");
        // The switch takes -1 for on and 0 for off, and has to run before INKEY, which applies it
        // to the answered key.
        run.program.Int(upper ? -1 : 0).Op(OP_UPPERCASEINPUT);
        run.program.Text("Key?").Int(key).Int(2).Op(OP_INKEY);
        run.host.answers.push_back({true, 0, {{0, "q"}}});
        ASSERT_TRUE(run.program.Run(run.host));
        ASSERT_EQ(run.host.requests.size(), 1u);
        EXPECT_EQ(run.host.requests[0].group, Console);
        // Two arguments were passed but one is sent: the variable is where the key goes and is not
        // part of the request.
        EXPECT_EQ(run.host.requests[0].count, 1);
        EXPECT_EQ(run.host.requests[0].registers[0], "Key?");
        EXPECT_EQ(TextAt(run.host, key), upper ? "Q" : "q");
        EXPECT_EQ(run.Depth(), 0);
    }
}

// A loop of INKEY without a variable must not fill the value stack.
TEST(ZELrtengInput, InkeyWithoutAVariableInALoopKeepsTheStackBalanced) {
    Call run;
    const int32_t left = run.program.IntVar(400);
    auto top = run.program.a.NewLabel(), done = run.program.a.NewLabel();
    // The counter is tested at the top and lowered at the bottom, so starting from 400 the body
    // runs 400 times and the loop leaves at 0.
    run.program.a.Bind(top).Op(OP_iPUSHd, {left}).Branch(OP_BIFZi, done);
    // With count 0 there is nowhere to store the key. It has to be dropped along with the count; a
    // single word left behind per pass would add up to 400.
    run.program.Int(0).Op(OP_INKEY);
    run.program.a.Op(OP_iDECd, {left}).Branch(OP_BRAi, top);
    run.program.a.Bind(done);
    // Each pass uses up one answer, so as many are queued as there are passes.
    for (int32_t i = 0; i < 400; ++i) run.host.answers.push_back({true, 0, {{0, "X"}}});
    ASSERT_TRUE(run.program.Run(run.host));
    EXPECT_EQ(run.host.requests.size(), 400u);
    EXPECT_EQ(IntAt(run.host, left), 0);
    EXPECT_EQ(run.Depth(), 0);
    EXPECT_EQ(run.Errors(), 0);
}

// The user cancels: the application rewinds and pauses the engine; the
// arguments stay for the retry, which then completes the keyword.
TEST(ZELrtengInput, CancelledInkeyRunsAgainWithTheSameArguments) {
    Call run;
    const int32_t key = run.program.StrVar("-");
    run.program.Text("Key?").Int(key).Int(2).Op(OP_INKEY);
    // The last member, true, makes the host act as the application does on a cancel: it rewinds to
    // the keyword and pauses.
    run.host.answers.push_back({true, 0, {{0, ""}}, true});
    run.host.answers.push_back({true, 0, {{0, "k"}}});
    ASSERT_TRUE(run.program.Run(run.host));
    EXPECT_TRUE(run.host.Vm().IsPaused());
    // The three words are the prompt, the variable and the count of 2.
    EXPECT_EQ(run.Depth(), 3);
    EXPECT_EQ(TextAt(run.host, key), "-");
    // Nothing is pushed again before this second run, so the prompt in the second request can only
    // come from the words kept on the stack.
    run.host.Run(1);
    ASSERT_EQ(run.host.requests.size(), 2u);
    EXPECT_EQ(run.host.requests[1].registers[0], "Key?");
    // This program never touches the upper-case switch, so "k" turning into "K" also shows that it
    // is on from the start.
    EXPECT_EQ(TextAt(run.host, key), "K");
    EXPECT_EQ(run.Depth(), 0);
}

TEST(ZELrtengInput, InputConfirmedStoresTheLine) {
    Call run;
    const int32_t line = run.program.StrVar("default");
    run.program.Int(-1).Text("Name?").Int(line).Int(3).Op(OP_INPUT);
    // Register 0 carries the line and register 1 the confirmation: 1 means the user accepted it, 0
    // that he did not.
    run.host.answers.push_back({true, 0, {{0, "abc"}, {1, IntBytes(1)}}});
    ASSERT_TRUE(run.program.Run(run.host));
    ASSERT_EQ(run.host.requests.size(), 1u);
    const Request& request = run.host.requests[0];
    EXPECT_EQ(request.group, Console);
    EXPECT_EQ(request.name, "INPUT");
    EXPECT_EQ(request.count, 4);
    EXPECT_EQ(request.registers[0], "Name?");
    // Register 1 carries the optional third argument, register 2 the variable's present text as
    // the default, and register 3 the upper-case switch, which is sent although the script did not
    // pass it.
    EXPECT_EQ(request.integers[1], -1);
    EXPECT_EQ(request.registers[2], "default");
    EXPECT_EQ(request.integers[3], -1);
    // Unlike INKEY, the engine stores the line as answered: "abc" stays lower case although
    // register 3 said -1. Upper-casing is left to the application that receives the switch.
    EXPECT_EQ(TextAt(run.host, line), "abc");
    // The confirmation must not linger in register 1 after the keyword has finished.
    EXPECT_TRUE(run.host.Registers[1].IsEmpty());
    EXPECT_EQ(run.host.Registers[1].IntegerBytes(), 0);
    EXPECT_EQ(run.Depth(), 0);
}

TEST(ZELrtengInput, CancelledInputKeepsItsFourArgumentsForTheRetry) {
    Call run;
    const int32_t line = run.program.StrVar("default");
    // Turning the switch off shows up as 0 in register 3, where the previous test found -1.
    run.program.Int(0).Op(OP_UPPERCASEINPUT);
    run.program.Int(0).Text("Name?").Int(line).Int(3).Op(OP_INPUT);
    // The answer brings text along with confirmation 0 and a rewind; "typed" must not reach the
    // variable.
    run.host.answers.push_back({true, 0, {{0, "typed"}, {1, IntBytes(0)}}, true});
    run.host.answers.push_back({true, 0, {{0, "abc"}, {1, IntBytes(1)}}});
    ASSERT_TRUE(run.program.Run(run.host));
    EXPECT_EQ(TextAt(run.host, line), "default");
    // Three arguments and their count make four words. Taking any of them away before the retry
    // would make it read the wrong values.
    EXPECT_EQ(run.Depth(), 4);
    EXPECT_EQ(run.host.requests[0].integers[1], 0);
    EXPECT_EQ(run.host.requests[0].integers[3], 0);
    run.host.Run(1);
    ASSERT_EQ(run.host.requests.size(), 2u);
    EXPECT_EQ(run.host.requests[1].registers[0], "Name?");
    EXPECT_EQ(TextAt(run.host, line), "abc");
    EXPECT_EQ(run.Depth(), 0);
}

// An answer that neither confirms nor rewinds, and a refusal, write nothing
// and still take the arguments away.
TEST(ZELrtengInput, UnconfirmedAndRefusedInputLeaveTheStackBalanced) {
    // The first answer is accepted but unconfirmed and the second refused. Neither rewinds, so
    // both keywords must clean up after themselves.
    for (const Answer& answer : {Answer{true, 0, {{0, "x"}, {1, IntBytes(0)}}}, Answer{false, 9, {}}}) {
        Call run;
        const int32_t line = run.program.StrVar("default");
        run.program.Int(line).Int(1).Op(OP_INPUT);
        run.program.Int(0).Op(OP_INKEY);
        // INPUT and INKEY each take one answer, hence the same one is queued twice.
        run.host.answers.push_back(answer);
        run.host.answers.push_back(answer);
        ASSERT_TRUE(run.program.Run(run.host));
        EXPECT_EQ(run.host.requests.size(), 2u);
        EXPECT_EQ(run.host.requests[0].registers[0], "");
        EXPECT_EQ(TextAt(run.host, line), "default");
        // Leaving the input unconfirmed is not an error; only the refusal sets the flag.
        EXPECT_EQ(run.host.Vm().errorFlag, !answer.ok);
        EXPECT_EQ(run.Depth(), 0);
    }
}

// ---------------------------------------------------------------- output

TEST(ZELrtengOutput, CommentJoinsValuesIntoLinesOf255) {
    Call run;
    const std::string a(100, 'a'), b(100, 'b'), c(100, 'c');
    // The count is in words, not values: a typed value takes two, its content and its type, so
    // three values give 6. They are pushed in reverse for a to be printed first.
    run.program.TypedText(c).TypedText(b).TypedText(a).Int(6).Op(OP_COMMENT);
    ASSERT_TRUE(run.program.Run(run.host));
    ASSERT_EQ(run.host.outputs.size(), 2u);
    // a and b make 200 characters, and c would bring that to 300, over the limit of 255. So the
    // first 200 are written without a line end, and c follows as the piece that ends the line.
    EXPECT_EQ(run.host.outputs[0].text, a + b);
    EXPECT_FALSE(run.host.outputs[0].lineEnd);
    EXPECT_EQ(run.host.outputs[1].text, c);
    EXPECT_TRUE(run.host.outputs[1].lineEnd);
    EXPECT_EQ(run.Depth(), 0);
}

TEST(ZELrtengOutput, LineEndsAndTargets) {
    struct Case {
        int32_t opcode;
        bool lineEnd;
        int32_t target;
    };
    // The values are the same each time and only the keyword changes: COMMENTTML differs from
    // COMMENT in its target, DISPLAY in leaving the line open.
    for (const Case& c : {Case{OP_COMMENT, true, 0}, Case{OP_COMMENTTML, true, 1}, Case{OP_DISPLAY, false, 0}}) {
        Call run;
        // Read from the top of the stack down, the values are "n=", -5 and false, which is written
        // as the word FALSE.
        run.program.TypedBool(0).TypedInt(-5).TypedText("n=").Int(6).Op(c.opcode);
        ASSERT_TRUE(run.program.Run(run.host));
        ASSERT_EQ(run.host.outputs.size(), 1u);
        EXPECT_EQ(run.host.outputs[0].text, "n=-5FALSE");
        EXPECT_EQ(run.host.outputs[0].lineEnd, c.lineEnd);
        EXPECT_EQ(run.host.outputs[0].target, c.target);
        EXPECT_EQ(run.Depth(), 0);
    }
}

TEST(ZELrtengOutput, DrawTextWritesWithoutALineEnd) {
    Call run;
    // This keyword takes exactly one typed value, so no count is pushed.
    run.program.TypedInt(42).Op(OP_DRAWTEXT);
    ASSERT_TRUE(run.program.Run(run.host));
    ASSERT_EQ(run.host.outputs.size(), 1u);
    EXPECT_EQ(run.host.outputs[0].text, "42");
    EXPECT_FALSE(run.host.outputs[0].lineEnd);
    EXPECT_EQ(run.Depth(), 0);
}

TEST(ZELrtengOutput, DebugWritesOnlyUpToTheVerbosity) {
    for (int32_t level : {0, 5}) {
        Call run;
        // Two typed values of two words each and the level make the count of 5. The verbosity is
        // left as the host starts with it: level 0 falls within it, level 5 does not.
        run.program.TypedInt(7).TypedText("x=").Int(level).Int(5).Op(OP_DEBUG);
        ASSERT_TRUE(run.program.Run(run.host));
        std::vector<ZelTestHost::DebugCall> written;
        // The host may record other debug lines during the run, so only those starting with this
        // program's own text are counted.
        for (const ZelTestHost::DebugCall& call : run.host.debugCalls)
            if (call.text.rfind("x=", 0) == 0) written.push_back(call);
        if (level == 0) {
            ASSERT_EQ(written.size(), 1u);
            EXPECT_EQ(written[0].text, "x=7");
            EXPECT_TRUE(written[0].lineEnd);
        } else {
            EXPECT_TRUE(written.empty());
        }
        EXPECT_EQ(run.Depth(), 0);
    }
}

// Both keywords give a fixed result, 1 for sending and -1 for receiving, without a request to the
// application. They must still take their arguments away and leave the receiving variable as it
// was.
TEST(ZELrtengOutput, SnmpTrapsAreNeitherSentNorReceived) {
    Call run;
    run.program.Text("c").Text("agent").Int(5).Text("1.2.3").Text("public").Int(5).Op(OP_SNMPSENDTRAP);
    const int32_t sent = run.program.KeepInt();
    const int32_t text = run.program.StrVar("kept");
    const int32_t array = run.program.a.Array(int32_t(sizeof(ZELstring)), {0, 1, 0, 1});
    run.program.Int(array).Int(0).Int(text).Int(162).Text("public").Op(OP_SNMPRECVTRAP);
    const int32_t received = run.program.KeepInt();
    ASSERT_TRUE(run.program.Run(run.host));
    EXPECT_EQ(IntAt(run.host, sent), 1);
    EXPECT_EQ(IntAt(run.host, received), -1);
    EXPECT_EQ(TextAt(run.host, text), "kept");
    EXPECT_TRUE(run.host.requests.empty());
    EXPECT_EQ(run.Depth(), 0);
}

// ---------------------------------------------------------------- streams

// A stream that only has a name and a status.
class NamedStream : public ZELbasestream {
public:
    // The name is set whatever the status, so the test can tell a failed stream, which still has a
    // name, from a handle with no stream.
    explicit NamedStream(int32_t status) {
        setname("SRC1");
        setstatus(status);
    }
};

class StreamHost : public ZelTestHost {
public:
    StreamHost() { kwhost::Record(*this); }
    ZELbasestream* CreateStream(const ZELstring& type, const ZELstring&, const ZELstring&,
                                const ZELstring&) override {
        // The stream type picked by the test selects the status: BROKEN gives -1, anything else 0.
        return new NamedStream(type.Equals("BROKEN") ? -1 : 0);
    }
};

TEST(ZELrtengStreamSource, NameOfTheStreamBehindAHandle) {
    struct Case {
        const char* type;  // null: no stream opened
        const char* source;
        int32_t error;
    };
    // A working stream gives its name and no error. A broken one gives its name as well but raises
    // 751. With no stream behind handle 1 the name is empty and the error is 752.
    for (const Case& c : {Case{"GOOD", "SRC1", 0}, Case{"BROKEN", "SRC1", 751}, Case{nullptr, "", 752}}) {
        StreamHost host;
        Program program;
        program.Int(1).Op(OP_STREAMLASTMSGSRC);
        const int32_t source = program.KeepText();
        // Loading is kept apart from running because the stream has to be opened in between, on an
        // engine that already holds the program.
        ASSERT_TRUE(program.Load(host));
        if (c.type != nullptr) {
            // The program has handle 1 built in, so the test stops here if the first stream opened
            // gets another number.
            ASSERT_EQ(host.Vm().streams->Open(ZELstring(c.type), ZELstring("d"), ZELstring(), 10,
                                              ZELstring(), false),
                      1);
        }
        host.Run(1);
        EXPECT_EQ(TextAt(host, source), c.source);
        EXPECT_EQ(host.LastError, c.error);
        // Each error code must be reported once, and a working stream must report nothing.
        EXPECT_EQ(host.runtimeErrors.size(), c.error != 0 ? 1u : 0u);
        EXPECT_EQ(host.Vm().valueStack->depth(), 0);
    }
}

}  // namespace
