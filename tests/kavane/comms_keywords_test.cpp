// The comms and session keywords: the exact request (class, name, count and
// registers) each one makes of the host, what the functions make of the
// answers, and the parameter faults that make no request at all.
#include "kavane_requests.h"

#include <gtest/gtest.h>

namespace {

using Registers = std::vector<std::string>;

// A row holds the test's name, the script line, the request class, its name, the register count
// and the registers. Values sent as integers are written Int(n), while a plain string is text:
// CONNECT's port 23 arrives as the text "23".
class KavaneCommsRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(KavaneCommsRequest, SendsTheRegistersTheShellReads) {
    ExpectTheRequest(GetParam());
}

// Some registers differ from what the line says. For BAUD, EVEN becomes 2, parts left out become
// -1 and a fourth parameter is not sent; the one-text form trims blanks and ignores case. SEND
// joins its parameters into one text, with #13 as a carriage return. Both waits send the number of
// patterns before the patterns, but SENDWAITFOR starts with its text and time-out, so two patterns
// make 3 + 2 = 5 registers, while WAITFOR starts with the time-out, 0 when none is given.
// DISCONNECT and MARK without a parameter still send one register, an empty text and a zero.
INSTANTIATE_TEST_SUITE_P(
    Keywords, KavaneCommsRequest,
    ::testing::Values(
        RequestCase{"Rvxpword", "@RVXPWORD(\"pw\")", 128, "SETPASSWORD", 2, {"RVX", "pw"}},
        RequestCase{"SyspwordClearsThePassword", "@SYSPWORD", 128, "SETPASSWORD", 2, {"S12", ""}},
        RequestCase{"Setpassword", "@SETPASSWORD(\"NMS\", \"pw\")", 128, "SETPASSWORD", 2, {"NMS", "pw"}},
        RequestCase{"Setusername", "@SETUSERNAME(\"NMS\", \"bob\")", 128, "SETUSERNAME", 2, {"NMS", "bob"}},
        RequestCase{"ConnectSendsWhatIsGiven", "@CONNECT(\"TELNET\", \"host\", 23)", 128, "CONNECT", 3,
                    {"TELNET", "host", "23"}},
        RequestCase{"DisconnectWithout", "@DISCONNECT", 128, "DISCONNECT", 1, {""}},
        RequestCase{"Logon", "@LOGON", 128, "LOGON", 0, {}},
        RequestCase{"Logof", "@LOGOF", 128, "LOGOFF", 0, {}},
        RequestCase{"Logoff", "@logoff", 128, "LOGOFF", 0, {}},
        RequestCase{"Break", "@BREAK", 128, "BREAK", 0, {}},
        RequestCase{"BaudThreeParameters", "@BAUD(9600,8,EVEN)", 1, "BAUD", 3, {Int(9600), Int(8), Int(2)}},
        RequestCase{"BaudOneText", "@BAUD(\"9600, 8 ,even\")", 1, "BAUD", 3, {Int(9600), Int(8), Int(2)}},
        RequestCase{"BaudRateAlone", "@BAUD(9600)", 1, "BAUD", 3, {Int(9600), Int(-1), Int(-1)}},
        RequestCase{"BaudNumericParity", "@BAUD(1200, 7, 1, 2)", 1, "BAUD", 3, {Int(1200), Int(7), Int(1)}},
        RequestCase{"Mode", "@MODE(\"SYS\")", 128, "MODE", 1, {"SYS"}},
        RequestCase{"SendJoins", "@SEND(\"ALLIP;\", #13)", 128, "SEND", 1, {"ALLIP;\r"}},
        RequestCase{"SendWaitFor", "@SENDWAITFOR(\"x\", 5, \"p1\", \"p2\")", 128, "SENDWAITFOR", 5,
                    {"x", Int(5), Int(2), "p1", "p2"}},
        RequestCase{"WaitFor", "@WAITFOR(\"END\", 10)", 128, "WAITFOR", 3, {Int(10), Int(1), "END"}},
        RequestCase{"WaitForWithoutTimeOut", "@WAITFOR(\"END\")", 128, "WAITFOR", 3, {Int(0), Int(1), "END"}},
        RequestCase{"WaitReply", "@WAITREPLY", 32, "WAITREPLY", 0, {}},
        RequestCase{"CntrldWait", "@CNTRLD(wait)", 32, "CNTRLD", 1, {Int(-1)}},
        RequestCase{"Cntrld", "@CNTRLD", 32, "CNTRLD", 1, {Int(0)}},
        RequestCase{"SetReplyFail", "@SETREPLY(FAIL, \"no\")", 32, "SETREPLY", 2, {Int(0), "no"}},
        RequestCase{"SetReplyOk", "@SETREPLY(ok, \"yes\")", 32, "SETREPLY", 2, {Int(1), "yes"}},
        RequestCase{"OrderedAll", "@ORDERED(all)", 32, "ORDERED", 1, {"ALL"}},
        RequestCase{"ParamissOn", "@PARAMISS(ON)", 64, "PARAMISS", 1, {Int(1)}},
        RequestCase{"ReportOff", "@REPORT(OFF)", 64, "REPORT", 1, {Int(0)}},
        RequestCase{"EsckeyOn", "@ESCKEY(ON)", 8, "ESCKEY", 1, {Int(1)}},
        RequestCase{"KeyTimeout", "@KEYTIMEOUT(30)", 8, "KEYTIMEOUT", 1, {Int(30)}},
        RequestCase{"SetDest", "@SETDEST(\"AXE1\")", 8, "SETDEST", 1, {"AXE1"}},
        RequestCase{"Log", "@LOG(\"cap.log\")", 8, "LOG", 1, {"cap.log"}},
        RequestCase{"MarkWithout", "@MARK", 128, "MARK", 1, {Int(0)}},
        RequestCase{"Mark", "@MARK(3)", 128, "MARK", 1, {Int(3)}}),
    [](const auto& info) { return std::string(info.param.name); });

// A word that is not written bare is the value of its expression.
TEST(KavaneComms, ABareWordMayComeFromAVariable) {
    TempFolder folder;
    KavaneRequestHost host;
    ASSERT_TRUE(host.LoadText(folder, "@REPORT(SWITCH)\n"));
    // The variable gets its value only after loading, so the word has to be resolved when the line
    // runs. The value is lower case and must still count as ON.
    host.SetVariable("SWITCH", "on");
    host.Run(1);
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0].Sent(), Registers{Int(1)});
}

// One script line that must fail, with a part of the message it must give; the rest of the message
// is left open.
struct FaultCase {
    const char* name;
    const char* line;
    const char* error;
};

class KavaneCommsFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(KavaneCommsFault, IsReportedAndNothingIsRequested) {
    const FaultCase& row = GetParam();
    TempFolder folder;
    KavaneRequestHost host;
    host.RunText(folder, std::string(row.line) + "\n");
    // The text after << is evaluated only when the check fails, that is when there is a request,
    // so requests[0] is not read from an empty list.
    EXPECT_TRUE(host.requests.empty()) << host.requests[0].name;
    EXPECT_TRUE(AnyContains(host.compileErrors, row.error))
        << (host.compileErrors.empty() ? "no error" : host.compileErrors[0].text);
    // Runs for every row, but only SetPasswordThree has the word in its line; a new password row
    // should use the same word to be covered.
    EXPECT_FALSE(AnyContains(host.compileErrors, "secret")) << "a password never shows in a message";
}

// The rows cover wrong parameter counts, words outside the permitted set, names without a value,
// and brackets that are missing or not empty. BAUD is stricter with one text than with numbers:
// "9600,8" is refused here, while the number 9600 alone is accepted in the request table. The
// message texts are not uniform, some naming the keyword with its @ and some without, so they have
// to be copied exactly.
INSTANTIATE_TEST_SUITE_P(
    Keywords, KavaneCommsFault,
    ::testing::Values(
        FaultCase{"BaudTextOfTwoParts", "@BAUD(\"9600,8\")", "Incorrect parameter string passed to @BAUD"},
        FaultCase{"BaudTextWithAnEmptyPart", "@BAUD(\"9600,,EVEN\")", "Incorrect parameter string passed to @BAUD"},
        FaultCase{"BaudWithoutList", "@BAUD", "KAI: Parameter syntax incorrect - @BAUD"},
        FaultCase{"CntrldOtherWord", "@CNTRLD(\"now\")",
                  "Parameter 1 of @CNTRLD 'now' is invalid, if provided it must be WAIT"},
        FaultCase{"OrderedUnknownName", "@ORDERED(SOME)", "Unable to evaluate parameter 1 of @ORDERED"},
        FaultCase{"ParamissOtherWord", "@PARAMISS(\"yes\")",
                  "Parameter 1 of @PARAMISS 'yes' is invalid, it must be either ON or OFF"},
        FaultCase{"SetReplyOneParameter", "@SETREPLY(OK)", "KAI: Parameter syntax incorrect - SETREPLY"},
        FaultCase{"SetReplySecondFails", "@SETREPLY(OK, NOSUCH)", "Unable to evaluate parameter 2 of @SETREPLY"},
        FaultCase{"SetPasswordThree", "@SETPASSWORD(\"NMS\", \"secret\", 3)",
                  "Error processing @SETPASSWORD parameter/s"},
        FaultCase{"SendNothing", "@SEND()", "Error processing @SEND parameters"},
        FaultCase{"DisconnectTwo", "@DISCONNECT(1, 2)", "Error processing parameter of @DISCONNECT"},
        FaultCase{"MarkUnknownName", "@MARK(X)", "Unable to evaluate parameter 1 of @MARK"},
        FaultCase{"KeyTimeoutWithout", "@KEYTIMEOUT", "Error processing parameter for @KEYTIMEOUT"},
        FaultCase{"WaitForThree", "@WAITFOR(\"a\", 1, 2)", "Error processing parameter/s for @WAITFOR"},
        FaultCase{"LogTwo", "@LOG(\"a\", \"b\")", "Error processing @LOG parameter"},
        FaultCase{"GetModeWithAParameter", "@GETMODE(1)",
                  "KAI: Function requires an empty parameter set, i.e. '()' - GETMODE"},
        FaultCase{"GetHeaderWithoutBrackets", "@GETHEADER", "No parameters required for GETHEADER"},
        FaultCase{"GetLogNoName", "@GETLOG(\"x\")", "Unable to obtain valid variable name from parameter 1 of GETLOG"}),
    [](const auto& info) { return std::string(info.param.name); });

// Answers are consumed in order, one for each evaluation, so a call added in the middle needs its
// answer at the same place in the list, and the request indices checked at the end move with it.
TEST(KavaneComms, FunctionsGiveTheAnswerOrTheirDefault) {
    TempFolder folder;
    KavaneRequestHost host;
    // The script is loaded but not run, so its host command does not add to the ten requests
    // counted below.
    ASSERT_TRUE(host.LoadText(folder, "A\n"));
    using Answer = ZelTestHost::Answer;
    // An answer holds whether the request is accepted, the error code, and the registers to fill
    // as pairs of index and value. The second one is refused yet carries a text, to show that a
    // register filled by a refusal is not taken as the result.
    host.answers = {Answer{true, 0, {{0, "pw"}}},      Answer{false, 0, {{0, "ignored"}}},
                    Answer{true, 0, {{0, "SYS"}}},     Answer{true, 0, {{0, "AXE1"}}},
                    Answer{true, 0, {{0, "line 2"}}},  Answer{true, 0, {{0, Int(7)}}},
                    Answer{false, 0, {}},              Answer{true, 0, {{0, Int(2)}}},
                    Answer{true, 0, {{0, "hdr"}}},     Answer{true, 0, {{0, "bob"}}}};
    EXPECT_EQ(host.Evaluate("GETPASSWORD(\"NMS\")"), "pw");
    EXPECT_EQ(host.Evaluate("GETPASSWORD()"), "") << "refused";
    EXPECT_EQ(host.Evaluate("GETMODE()"), "SYS");
    // GETDEST works without brackets, whereas GETHEADER written that way as a command is one of
    // the faults above.
    EXPECT_EQ(host.Evaluate("GETDEST"), "AXE1");
    EXPECT_EQ(host.Evaluate("REPLY(2)"), "line 2");
    EXPECT_EQ(host.Evaluate("REPLYLEN()"), "7");
    // A refused length is an empty text and not "0", so a script can tell it from a reply of no
    // lines.
    EXPECT_EQ(host.Evaluate("REPLYLEN()"), "") << "refused";
    // The 2 comes straight from the answer: it is handed on unchanged even though the call has
    // only one pattern.
    EXPECT_EQ(host.Evaluate("SENDWAITFOR(\"x\", 1, \"a\")"), "2");
    EXPECT_EQ(host.Evaluate("GETHEADER()"), "hdr");
    EXPECT_EQ(host.Evaluate("GETUSERNAME(\"NMS\")"), "bob");

    ASSERT_EQ(host.requests.size(), 10u);
    EXPECT_EQ(host.requests[0].Sent(), Registers{"NMS"});
    EXPECT_EQ(host.requests[1].Sent(), Registers{""}) << "no kind: a cleared register";
    EXPECT_EQ(host.requests[4].Sent(), Registers{Int(2)});
    // Text, time-out 1, one pattern, then the pattern, the same order as in the command form. The
    // outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(host.requests[7].Sent(), (Registers{"x", Int(1), Int(1), "a"}));
}

TEST(KavaneComms, GetLogCreatesItsVariableAndSaysWhetherTheTerminalLogs) {
    TempFolder folder;
    KavaneRequestHost host;
    ASSERT_TRUE(host.LoadText(folder, "A\n"));
    using Answer = ZelTestHost::Answer;
    // Register 0 brings the file name, which becomes the function's result, and register 1 the
    // logging state, which goes into the variable named in the call.
    host.answers = {Answer{true, 0, {{0, "cap.log"}, {1, Int(1)}}}, Answer{true, 0, {{0, "other.log"}, {1, Int(0)}}}};
    // ON is here the name of a variable and not the switch word. It does not exist before this
    // call, which creates it; the second call overwrites it with 0.
    EXPECT_EQ(host.Evaluate("GETLOG(ON)"), "cap.log");
    EXPECT_EQ(host.Variable("ON"), "1");
    EXPECT_EQ(host.Evaluate("GETLOG(ON)"), "other.log");
    EXPECT_EQ(host.Variable("ON"), "0");
    // The count covers only what is sent, so it is 0 although two registers come back.
    EXPECT_EQ(host.requests[0].count, 0);
}

TEST(KavaneComms, AnEmptyPatternIsRefusedWithoutAsking) {
    TempFolder folder;
    KavaneRequestHost host;
    ASSERT_TRUE(host.LoadText(folder, "A\n"));
    // One empty pattern refuses the whole call, even beside a usable one. The result is "0",
    // unlike the empty text that a request refused by the host gives for REPLYLEN.
    EXPECT_EQ(host.Evaluate("SENDWAITFOR(\"x\", 1, \"a\", \"\")"), "0");
    EXPECT_EQ(host.LastError, ZELerror::BadPattern);

    ASSERT_TRUE(host.RunText(folder, "@WAITFOR(\"\", 5)\n"));
    EXPECT_TRUE(host.requests.empty());
    EXPECT_EQ(host.LastError, ZELerror::BadPattern);
}

TEST(KavaneComms, SendStopsAtTwoHundredAndFiftySixCharacters) {
    TempFolder folder;
    KavaneRequestHost host;
    // Both lines start with the same 200 characters: B brings the text to 255, which is sent, and
    // C to 256, which is not. The longest text that passes is therefore 255.
    ASSERT_TRUE(host.LoadText(folder, "@SEND(A, B)\n@SEND(A, C)\n"));
    host.SetVariable("A", std::string(200, 'a'));
    host.SetVariable("B", std::string(55, 'b'));
    host.SetVariable("C", std::string(56, 'c'));
    host.Run(1);
    // Only the first line may reach the host; the text that is too long is dropped whole and not
    // sent cut to length.
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0].Sent(), Registers{std::string(200, 'a') + std::string(55, 'b')});
    EXPECT_EQ(host.LastError, ZELerror::StringTooLong);
}

// A refused request keeps the code the application left; the comms waits
// that failed for a reason do not stop the script to ask, even with checks on.
TEST(KavaneComms, FailedWaitsTellTheCodeWithoutAsking) {
    using Answer = ZelTestHost::Answer;
    // The code is both what the refusal leaves and what LastError must still be at the end; asked
    // tells whether a runtime error is raised. WAITFOR stands in the table twice because its code
    // decides: with StreamError it goes on quietly, with 0 it asks. WAITREPLY does not ask even
    // with 0, and SEND asks although it has a code.
    struct Case {
        const char* line;
        int32_t code;
        bool asked;
    } cases[] = {
        {"@WAITFOR(\"END\", 1)", ZELerror::StreamError, false},
        {"@SENDWAITFOR(\"x\", 1, \"END\")", ZELerror::StreamError, false},
        {"@WAITREPLY", 0, false},
        {"@SEND(\"x\")", ZELerror::SendFailed, true},
        {"@WAITFOR(\"END\", 1)", 0, true},
    };
    for (const Case& row : cases) {
        TempFolder folder;
        KavaneRequestHost host;
        ASSERT_TRUE(host.LoadText(folder, std::string(row.line) + "\nNEXT\n"));
        host.Engine().checkEnabled = true;
        // Lets the rows that do ask continue, so that NEXT is reached in all of them and the last
        // check can be the same for each.
        host.goOnAfterErrors = true;
        // The single refusal is for the keyword's own request; the host command of NEXT comes
        // after it.
        host.answers = {Answer{false, row.code, {}}};
        host.Run(1);
        // NEXT has run by now, so this also shows that a later host command does not wipe the
        // code.
        EXPECT_EQ(host.LastError, row.code) << row.line;
        EXPECT_EQ(host.runtimeErrors.size(), row.asked ? 1u : 0u) << row.line;
        EXPECT_EQ(host.RequestNames().back(), "HOSTCMD") << row.line << ": the script went on";
    }
}

TEST(KavaneComms, RequestsTheHostDoesNotKnowOnlyRaiseTheFlags) {
    TempFolder folder;
    KavaneRequestHost host;
    // No answers are prepared in this test, so with this off the keyword requests are refused.
    host.acceptUnanswered = false;
    // The host command after each keyword line sees the flag, then lowers it.
    std::vector<bool> flagsSeen;
    // The hook is called for keyword requests too and leaves those alone. Lowering the flag after
    // noting it makes the second true count: without that, the flag raised by DTRBREAK would still
    // be up when B is sent.
    host.onRequest = [&](ZelTestHost::Request& request) {
        if (request.name != "HOSTCMD") return;
        flagsSeen.push_back(host.Engine().errorFlag);
        host.Engine().errorFlag = false;
    };
    ASSERT_TRUE(host.RunText(folder, "@DTRBREAK\nA\n@RESPONSETO(5)\nB\n"));
    EXPECT_EQ(host.RequestNames(), (std::vector<std::string>{"DTRBREAK", "HOSTCMD", "RESPONSETO", "HOSTCMD"}));
    EXPECT_EQ(host.requests[0].group, 8);
    EXPECT_EQ(host.requests[2].group, 64);
    EXPECT_EQ(host.requests[2].Sent(), Registers{Int(5)});
    EXPECT_EQ(flagsSeen, (std::vector<bool>{true, true}));
    // The flag is the only trace of the refusal: no error code is left and no message is given.
    EXPECT_EQ(host.LastError, 0);
    EXPECT_TRUE(host.compileErrors.empty());
}

TEST(KavaneComms, ARefusedBaudReportsTheBaudFailure) {
    TempFolder folder;
    KavaneRequestHost host;
    host.acceptUnanswered = false;
    // The same refusal as in the test before, but BAUD turns it into an error code of its own.
    ASSERT_TRUE(host.RunText(folder, "@BAUD(9600)\n"));
    EXPECT_EQ(host.LastError, ZELerror::BaudFailed);
}

}  // namespace
