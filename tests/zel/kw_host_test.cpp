// Host service keywords: what each one puts into the registers and names in
// its request, what it makes of the application's answer and of a refusal,
// and the limits it enforces before anything is sent.
#include "zel_codes.h"
#include "kw_request_host.h"

#include <gtest/gtest.h>

namespace {

using namespace kwhost;

// Programs push arguments by hand, run one or a few opcodes against a recording host, and are
// judged by the requests it kept, the results stored in variables and the errors raised. Answers
// are queued on the host before Run. The table covers the plain keywords, each row run once
// answered and once refused; the separate tests cover limits, arrays and attributes. Arguments go
// on the stack last one first, and where a count follows, it counts stack entries, not values: a
// typed value takes two. Checks for depth 0 show that a keyword removes its arguments even when it
// refuses to send.
constexpr int32_t Session = ZELgroup::HostConnection;
constexpr int32_t Replies = ZELgroup::Replies;

// A command: no result.
std::function<int32_t(Program&)> Command(std::function<void(Program&)> push) {
    // The closure keeps its own copy of push, because the parameter is gone by the time the table
    // row runs. The -1 takes the place of the variable index that KeepInt or KeepText would
    // return.
    return [push](Program& p) {
        push(p);
        return -1;
    };
}

// A row gives the program, the expected group, name, argument count and registers, then the host's
// answer, and last the result after an answer and after a refusal. The argument count can be lower
// than the number of registers checked: LOGON without arguments sends 0 yet empties three
// registers, so that no earlier text remains in them. Push order is the reverse of script order:
// HOSTCMD pushes the boolean, 12 and "A" and sends A12TRUE.
const RequestCase kHostRequests[] = {
    {"MODE", Command([](Program& p) { p.Text("SYS").Op(OP_MODE); }), Session, "MODE", 1,
     {{0, "SYS"}}, {}, "", ""},
    {"HOSTCMD joins text, integer and boolean",
     Command([](Program& p) { p.TypedBool(-1).TypedInt(12).TypedText("A").Int(6).Op(OP_HOSTCMD); }),
     Session, "HOSTCMD", 1, {{0, "A12TRUE"}}, {}, "", ""},
    {"HOSTCMDTIMEOUT with the total alone",
     Command([](Program& p) { p.Int(30).Int(1).Op(OP_HOSTCMDTO); }), Session, "HOSTCMDTIMEOUT", 2,
     {{0, IntBytes(30)}, {1, IntBytes(0)}}, {}, "", ""},
    {"BREAK", Command([](Program& p) { p.Op(OP_BREAK); }), Session, "BREAK", 0, {}, {}, "", ""},
    {"REPLY", [](Program& p) { p.Int(4).Op(OP_REPLY); return p.KeepText(); }, Session, "REPLY", 1,
     {{0, IntBytes(4)}}, {true, 0, {{0, "line four"}}}, "line four", ""},
    {"REPLYLEN", [](Program& p) { p.Op(OP_REPLYLEN); return p.KeepInt(); }, Session, "REPLYLEN", 0,
     {}, {true, 0, {{0, IntBytes(42)}}}, "42", "0", true},
    {"WAITFOR an integer pattern as one character",
     [](Program& p) { p.TypedInt(62).Int(10).Int(3).Op(OP_WAITFOR); return p.KeepInt(); }, Session,
     "WAITFOR", 3, {{0, IntBytes(10)}, {1, IntBytes(1)}, {2, ">"}}, {true, 0, {{0, IntBytes(1)}}},
     "1", "0", true},
    {"LOGON without arguments empties its registers",
     Command([](Program& p) { p.Int(0).Op(OP_LOGON); }), Session, "LOGON", 0,
     {{0, Empty()}, {1, Empty()}, {2, Empty()}}, {}, "", ""},
    {"LOGON with user and password",
     Command([](Program& p) { p.Text("pw").Text("bob").Int(2).Op(OP_LOGON); }), Session, "LOGON", 2,
     {{0, "bob"}, {1, "pw"}, {2, Empty()}}, {}, "", ""},
    {"LOGOFF", Command([](Program& p) { p.Op(OP_LOGOFF); }), Session, "LOGOFF", 0, {}, {}, "", ""},
    {"SEND text and a character",
     Command([](Program& p) { p.TypedInt(13).TypedText("AB").Int(4).Op(OP_SEND); }), Session, "SEND",
     1, {{0, "AB\r"}}, {}, "", ""},
    {"SENDWAITFOR",
     [](Program& p) {
         // The count 5 is two entries for "OK", one for the timeout and two for "go". The request
         // has four arguments, since the number of patterns, 1, is put in front of the pattern.
         p.TypedText("OK").Int(5).TypedText("go").Int(5).Op(OP_SENDWAITFOR);
         return p.KeepInt();
     },
     Session, "SENDWAITFOR", 4, {{0, "go"}, {1, IntBytes(5)}, {2, IntBytes(1)}, {3, "OK"}},
     {true, 0, {{0, IntBytes(1)}}}, "1", "0", true},
    {"MARK without an offset", Command([](Program& p) { p.Int(0).Op(OP_MARK); }), Session, "MARK", 1,
     {{0, IntBytes(0)}}, {}, "", ""},
    {"CONNECT with a destination only",
     Command([](Program& p) { p.Text("host1").Int(1).Op(OP_CONNECT); }), Session, "CONNECT", 1,
     {{0, "host1"}, {1, Empty()}, {2, Empty()}, {3, Empty()}, {4, Empty()}}, {}, "", ""},
    {"DISCONNECT without a host", Command([](Program& p) { p.Int(0).Op(OP_DISCONNECT); }), Session,
     "DISCONNECT", 1, {{0, Empty()}}, {}, "", ""},
    {"GETUSERNAME of a mode",
     [](Program& p) { p.Text("SYS").Int(1).Op(OP_GETUSERNAME); return p.KeepText(); }, Session,
     "GETUSERNAME", 1, {{0, "SYS"}}, {true, 0, {{0, "bob"}}}, "bob", ""},
    {"GETPASSWORD without a mode",
     [](Program& p) { p.Int(0).Op(OP_GETPASSWORD); return p.KeepText(); }, Session, "GETPASSWORD",
     1, {{0, Empty()}}, {true, 0, {{0, "secret"}}}, "secret", ""},
    {"SETPASSWORD", Command([](Program& p) { p.Text("pw").Text("SYS").Op(OP_SETPASSWORD); }),
     Session, "SETPASSWORD", 2, {{0, "SYS"}, {1, "pw"}}, {}, "", ""},
    {"SETUSERNAME", Command([](Program& p) { p.Text("bob").Text("SYS").Op(OP_SETUSERNAME); }),
     Session, "SETUSERNAME", 2, {{0, "SYS"}, {1, "bob"}}, {}, "", ""},
    {"GETMODE", [](Program& p) { p.Op(OP_GETMODE); return p.KeepText(); }, Session, "GETMODE", 0, {},
     {true, 0, {{0, "SYS"}}}, "SYS", ""},
    {"FUNBUSY", Command([](Program& p) { p.Int(3).Op(OP_FUNBUSY); }), Replies, "FUNBUSY", 1,
     {{0, IntBytes(3)}}, {}, "", ""},
    {"ORDERED ALL", Command([](Program& p) { p.Int(2).Op(OP_ORDERED); }), Replies, "ORDERED", 1,
     {{0, "ALL"}}, {}, "", ""},
    {"SETREPLY", Command([](Program& p) { p.Text("resp").Int(-1).Op(OP_SETREPLY); }), Replies,
     "SETREPLY", 2, {{0, IntBytes(-1)}, {1, "resp"}}, {}, "", ""},
    {"WAITREPLY", Command([](Program& p) { p.Op(OP_WAITREPLY); }), Replies, "WAITREPLY", 0, {}, {},
     "", ""},
    {"CNTRLD", Command([](Program& p) { p.Int(0).Op(OP_CNTRLD); }), Replies, "CNTRLD", 1,
     {{0, IntBytes(0)}}, {}, "", ""},
    {"CNTRLD WAIT", Command([](Program& p) { p.Text("").Int(1).Op(OP_CNTRLD); }), Replies, "CNTRLD",
     1, {{0, IntBytes(-1)}}, {}, "", ""},
    {"PARAMISS ON", Command([](Program& p) { p.Int(-1).Op(OP_PARAMISS); }), ZELgroup::Reports, "PARAMISS", 1,
     {{0, IntBytes(-1)}}, {}, "", ""},
    {"REPORT OFF", Command([](Program& p) { p.Int(0).Op(OP_REPORT); }), ZELgroup::Reports, "REPORT", 1,
     {{0, IntBytes(0)}}, {}, "", ""},
    {"EXECUTE", Command([](Program& p) { p.Text("ls -l").Op(OP_EXEC); }), ZELgroup::Execute, "EXECUTE", 1,
     {{0, "ls -l"}}, {}, "", ""},
    {"DOCMD GETPID", Command([](Program& p) { p.Text("GETPID").Int(1).Op(OP_DOCMD); }), ZELgroup::DoCommand,
     "GETPID", 0, {}, {}, "", ""},
    {"DOCMD with a string and an integer",
     Command([](Program& p) { p.TypedInt(5).TypedText("x").Text("SETIT").Int(5).Op(OP_DOCMD); }),
     0x200, "SETIT", 2, {{0, "x"}, {1, IntBytes(5)}}, {}, "", ""},
};

// The fixture holds nothing; it exists so that both tests below draw their rows from the same
// table.
class HostKeywordRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(HostKeywordRequest, AnsweredTrue) { RunAnswered(GetParam()); }

TEST_P(HostKeywordRequest, RefusedRaisesTheApplicationsCode) { RunRefused(GetParam()); }

// A new row in the table is enough to get both tests for a keyword.
INSTANTIATE_TEST_SUITE_P(ZELrteng, HostKeywordRequest, ::testing::ValuesIn(kHostRequests));

// ---------------------------------------------------------------- limits

void PushTexts(Program& p, const std::vector<std::string>& texts) {
    // Going backwards leaves the first text on top of the stack, where the keyword takes its first
    // argument.
    for (auto text = texts.rbegin(); text != texts.rend(); ++text) p.TypedText(*text);
    // A typed text is a value and its type, so three texts give a count of 6.
    p.Int(int32_t(texts.size() * 2));
}

// Two halves of 127 and one more character make 255, which is sent; two more make 256, which
// raises StringTooLong. The limit applies to the joined text, as no single part comes near it.
TEST(ZELrtengHostCommand, SendsUpTo255CharactersAndRefusesMore) {
    const std::string half(127, 'a');
    for (const auto& [last, sent] : {std::pair{std::string(1, 'z'), true}, {std::string(2, 'z'), false}}) {
        // A fresh host for each length keeps the requests and errors of one round out of the next.
        Call run;
        PushTexts(run.program, {half, half, last});
        run.program.Op(OP_HOSTCMD);
        ASSERT_TRUE(run.program.Run(run.host));
        EXPECT_EQ(run.host.Vm().valueStack->depth(), 0);
        if (sent) {
            ASSERT_EQ(run.host.requests.size(), 1u);
            EXPECT_EQ(run.host.requests[0].registers[0].size(), 255u);
            EXPECT_EQ(run.Errors(), 0);
        } else {
            EXPECT_TRUE(run.host.requests.empty());
            ASSERT_EQ(run.Errors(), 1);
            EXPECT_EQ(run.Error(0), ZELerror::StringTooLong);
        }
    }
}

TEST(ZELrtengHostCommand, SendBeyond255CharactersSendsNothing) {
    Call run;
    // The text alone fits exactly. The character 13 that follows it is the 256th, so characters
    // given as integers count towards the limit too.
    run.program.TypedInt(13).TypedText(std::string(255, 'x')).Int(4).Op(OP_SEND);
    ASSERT_TRUE(run.program.Run(run.host));
    EXPECT_TRUE(run.host.requests.empty());
    ASSERT_EQ(run.Errors(), 1);
    EXPECT_EQ(run.Error(0), ZELerror::StringTooLong);
    EXPECT_EQ(run.host.Vm().valueStack->depth(), 0);
}

TEST(ZELrtengWaitFor, EmptyPatternIsRefusedBeforeAnythingIsSent) {
    Call run;
    // The empty pattern is pushed first and is therefore the second argument. A usable first
    // pattern does not help: the whole call is refused and the result is 0.
    run.program.TypedText("").TypedText("OK").Int(10).Int(5).Op(OP_WAITFOR);
    const int32_t result = run.program.KeepInt();
    ASSERT_TRUE(run.program.Run(run.host));
    EXPECT_TRUE(run.host.requests.empty());
    ASSERT_EQ(run.Errors(), 1);
    EXPECT_EQ(run.Error(0), ZELerror::BadPattern);
    EXPECT_EQ(IntAt(run.host, result), 0);
    EXPECT_EQ(run.host.Vm().valueStack->depth(), 0);
}

// Ten registers hold at most eight patterns besides timeout and count.
TEST(ZELrtengWaitFor, MorePatternsThanRegistersRaise651) {
    // Eight patterns, the timeout and the pattern count fill all ten registers; a ninth has no
    // place.
    for (const auto& [patterns, requested] : {std::pair{8, true}, {9, false}}) {
        Call run(10);
        for (int32_t i = 0; i < patterns; ++i) run.program.TypedText("p" + std::to_string(i));
        // One entry for the timeout and two for each pattern: 17 for eight patterns, 19 for nine.
        run.program.Int(10).Int(1 + 2 * patterns).Op(OP_WAITFOR);
        const int32_t result = run.program.KeepInt();
        // In the round with nine patterns no request is made, so this answer stays unused and the
        // result is 0, not 4.
        run.host.answers.push_back({true, 0, {{0, IntBytes(4)}}});
        ASSERT_TRUE(run.program.Run(run.host));
        EXPECT_EQ(run.host.Vm().valueStack->depth(), 0);
        if (requested) {
            ASSERT_EQ(run.host.requests.size(), 1u);
            EXPECT_EQ(run.host.requests[0].count, 10);
            // The last pattern pushed first is the first argument.
            EXPECT_EQ(run.host.requests[0].registers[2], "p7");
            EXPECT_EQ(run.host.requests[0].registers[9], "p0");
            EXPECT_EQ(IntAt(run.host, result), 4);
        } else {
            EXPECT_TRUE(run.host.requests.empty());
            ASSERT_EQ(run.Errors(), 1);
            EXPECT_EQ(run.Error(0), ZELerror::TooManyPatterns);
            EXPECT_EQ(IntAt(run.host, result), 0);
        }
    }
}

// A refusal with a code of the application's own is not reported to
// RuntimeError a second time; one without a code is.
TEST(ZELrtengWaitFor, RefusalWithACodeSkipsTheNextCheck) {
    for (int32_t code : {0, 42}) {
        for (int32_t opcode : {OP_WAITFOR, OP_WAITREPLY}) {
            // WAITFOR leaves a result, which OP_POP removes; WAITREPLY leaves none, so a pop after
            // it would have nothing to take.
            Call run;
            if (opcode == OP_WAITFOR)
                run.program.TypedText("OK").Int(10).Int(3).Op(OP_WAITFOR).Op(OP_POP);
            else
                run.program.Op(OP_WAITREPLY);
            run.host.answers.push_back({false, code, {}});
            ASSERT_TRUE(run.program.Run(run.host));
            EXPECT_TRUE(run.host.Vm().errorFlag);
            // The application's code arrives unchanged in LastError, and the error flag is set in
            // both cases. What differs is whether RuntimeError is called as well.
            EXPECT_EQ(run.host.LastError, code);
            EXPECT_EQ(run.Errors(), code == 0 ? 1 : 0) << ZELmnemonic(opcode) << " code " << code;
        }
    }
}

TEST(ZELrtengSendWaitFor, MorePatternsThanRegistersRaise651) {
    Call run(10);
    // Eight patterns fit WAITFOR but not this keyword: the text to send takes a register of its
    // own, so text, timeout, count and eight patterns would need eleven of the ten.
    for (int32_t i = 0; i < 8; ++i) run.program.TypedText("p");
    // The count is two entries for "go", one for the timeout and sixteen for the patterns.
    run.program.Int(10).TypedText("go").Int(3 + 16).Op(OP_SENDWAITFOR);
    const int32_t result = run.program.KeepInt();
    ASSERT_TRUE(run.program.Run(run.host));
    EXPECT_TRUE(run.host.requests.empty());
    ASSERT_EQ(run.Errors(), 1);
    EXPECT_EQ(run.Error(0), ZELerror::TooManyPatterns);
    EXPECT_EQ(IntAt(run.host, result), 0);
    EXPECT_EQ(run.host.Vm().valueStack->depth(), 0);
}

// ---------------------------------------------------------------- GETALLMODES

TEST(ZELrtengGetAllModes, StoresWhatFitsAndReportsTheRest) {
    Call run;
    // The start value -9 is neither a possible count nor the 0 of a refusal, so the check shows
    // that the keyword really wrote the variable.
    const int32_t count = run.program.IntVar(-9);
    const int32_t modes = run.program.StrArray(1, 3);
    // The array is pushed first because it is the second argument; the count variable is the
    // first.
    run.program.Int(modes).Int(count).Op(OP_GETALLMODES);
    const int32_t result = run.program.KeepInt();
    // Register 0 holds the number of modes and the names follow from register 1. Five names meet
    // an array of three.
    run.host.answers.push_back(
        {true, 0, {{0, IntBytes(5)}, {1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}, {5, "E"}}});
    ASSERT_TRUE(run.program.Run(run.host));
    // The result is false because two names found no element, yet the count variable still gets
    // the full 5, which tells a script how large the array would have to be.
    EXPECT_EQ(IntAt(run.host, result), 0);
    EXPECT_EQ(IntAt(run.host, count), 5);
    EXPECT_EQ(ElementAt(run.host, modes, 1), "A");
    EXPECT_EQ(ElementAt(run.host, modes, 3), "C");
    // Both missing elements raise 508; the engine checks once after the keyword.
    ASSERT_EQ(run.Errors(), 1);
    EXPECT_EQ(run.Error(0), ZELerror::IndexOutOfBounds);
    EXPECT_EQ(run.host.Vm().valueStack->depth(), 0);
}

TEST(ZELrtengGetAllModes, AllStoredIsTrueAndARefusalZeroesTheCount) {
    for (bool ok : {true, false}) {
        Call run;
        const int32_t count = run.program.IntVar(-9);
        const int32_t modes = run.program.StrArray(1, 3);
        run.program.Int(modes).Int(count).Op(OP_GETALLMODES);
        const int32_t result = run.program.KeepInt();
        // The same answer is used both ways. When refused, its count of 2 and its names must not
        // reach the script: the count becomes 0 and the elements stay empty.
        run.host.answers.push_back({ok, 5, {{0, IntBytes(2)}, {1, "SYS"}, {2, "USR"}}});
        ASSERT_TRUE(run.program.Run(run.host));
        EXPECT_EQ(IntAt(run.host, result), ok ? -1 : 0);
        EXPECT_EQ(IntAt(run.host, count), ok ? 2 : 0);
        EXPECT_EQ(ElementAt(run.host, modes, 2), ok ? "USR" : "");
        EXPECT_EQ(run.host.Vm().errorFlag, !ok);
    }
}

// ---------------------------------------------------------------- DOCMD

TEST(ZELrtengDoCommand, MoreValuesThanRegistersRaise515) {
    Call run(10);
    for (int32_t i = 0; i < 11; ++i) run.program.TypedInt(i);
    // One entry for the command name and two for each of the eleven values, one value more than
    // the ten registers hold.
    run.program.Text("MANY").Int(1 + 22).Op(OP_DOCMD);
    ASSERT_TRUE(run.program.Run(run.host));
    EXPECT_TRUE(run.host.requests.empty());
    ASSERT_EQ(run.Errors(), 1);
    EXPECT_EQ(run.Error(0), ZELerror::TooManyDoCommandValues);
    EXPECT_EQ(run.host.Vm().valueStack->depth(), 0);
}

TEST(ZELrtengDoCommand, AttributesPrepareAndReadTheRegisters) {
    Call run;
    const int32_t text = run.program.StrVar("old");
    const int32_t number = run.program.IntVar(0);
    // Attributes are numbered from 1 and registers from 0, so attribute 3 lands in register 2 and
    // attribute 4, below, in register 3.
    run.program.TypedText("abc").Int(3).Op(OP_DOCMDSETATTR);
    run.program.TypedInt(77).Int(4).Op(OP_DOCMDSETATTR);
    run.program.TypedInt(1).Int(0).Op(OP_DOCMDSETATTR);  // no attribute 0: 516
    // The count of 1 covers the name alone. With no values of its own, DOCMD leaves the prepared
    // registers as they are, and the host sees "abc" and 77.
    run.program.Text("GO").Int(1).Op(OP_DOCMD);
    // The pushes are the target variable, its kind and the attribute number. The kind is 2 for a
    // string here and 0 for the integer on the next line, and attribute 1 reads register 0.
    run.program.Int(text).Int(2).Int(1).Op(OP_DOCMDGETATTR);
    run.program.Int(number).Int(0).Int(2).Op(OP_DOCMDGETATTR);
    run.host.answers.push_back({true, 0, {{0, "answer"}, {1, IntBytes(1234)}}});
    ASSERT_TRUE(run.program.Run(run.host));
    ASSERT_EQ(run.host.requests.size(), 1u);
    EXPECT_EQ(run.host.requests[0].registers[2], "abc");
    EXPECT_EQ(run.host.requests[0].integers[3], 77);
    EXPECT_EQ(TextAt(run.host, text), "answer");
    EXPECT_EQ(IntAt(run.host, number), 1234);
    // Only the call with attribute 0 fails. It does not undo the attributes set before it or stop
    // the calls after it.
    ASSERT_EQ(run.Errors(), 1);
    EXPECT_EQ(run.Error(0), ZELerror::DoCommandIndex);
    EXPECT_EQ(run.host.Vm().valueStack->depth(), 0);
}

TEST(ZELrtengDoCommand, ReadingAMissingAttributeRaisesOnlyTheFlag) {
    Call run;
    const int32_t text = run.program.StrVar("kept");
    run.program.Int(text).Int(2).Int(21).Op(OP_DOCMDGETATTR);
    // Cleared before the run so that the 0 checked afterwards proves the keyword set no code. A
    // script notices this failure by the error flag alone, and its variable keeps the old text.
    run.host.LastError = 0;
    ASSERT_TRUE(run.program.Run(run.host));
    EXPECT_EQ(TextAt(run.host, text), "kept");
    EXPECT_TRUE(run.host.Vm().errorFlag);
    EXPECT_EQ(run.host.LastError, 0);
    EXPECT_EQ(run.host.Vm().valueStack->depth(), 0);
}

// ---------------------------------------------------------------- RESOLVEIP

TEST(ZELrtengResolveIp, KnownNameAndUnknownText) {
    // A name that cannot be resolved comes back as it was given, without an error, so a script
    // cannot tell failure from the error state. The second text contains spaces and is no valid
    // host name.
    for (const auto& [text, expected] :
         {std::pair<std::string, std::string>{"localhost", "localhost"}, {"not a host name!", "not a host name!"}}) {
        Call run;
        const int32_t aliases = run.program.StrArray(0, 3);
        // The count of 2 takes in the alias array, pushed first as the last argument, and the
        // name.
        run.program.Int(aliases).Text(text).Int(2).Op(OP_RESOLVEIP);
        const int32_t result = run.program.KeepText();
        ASSERT_TRUE(run.program.Run(run.host));
        EXPECT_EQ(TextAt(run.host, result), expected);
        EXPECT_EQ(run.Errors(), 0);
        // The lookup is done without asking the application, unlike the keywords in the table.
        EXPECT_TRUE(run.host.requests.empty());
        EXPECT_EQ(run.host.Vm().valueStack->depth(), 0);
    }
}

// ---------------------------------------------------------------- registers

TEST(ZELrtengRegisters, AFreshHostsRegistersReadAsZero) {
    ZelTestHost host(12);
    for (const ZELstring& reg : host.Registers) {
        // A register that was never filled has no bytes to turn into a number; reading it as an
        // integer has to give 0.
        EXPECT_TRUE(reg.IsEmpty());
        EXPECT_EQ(reg.IntegerBytes(), 0);
    }
}

}  // namespace
