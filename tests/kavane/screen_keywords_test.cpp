// The screen, dialog and event keywords: the requests they make of the host,
// what they do with the operator's answers, and their parameter faults.
#include "kavane_requests.h"

#include "PointerCell.h"
#include "Zeltoks_datetime.h"

#include <gtest/gtest.h>

namespace {

using Registers = std::vector<std::string>;
using Answer = ZelTestHost::Answer;
using Names = std::vector<std::string>;

// Takes its rows from the table below, each a script line together with the request it must
// produce; the row's name becomes part of the test's name.
class KavaneScreenRequest : public ::testing::TestWithParam<RequestCase> {};

// ExpectTheRequest makes the whole check, so a new keyword that sends one request needs only a new
// row, not a new test.
TEST_P(KavaneScreenRequest, SendsTheRegistersTheShellReads) {
    ExpectTheRequest(GetParam());
}

// A parameter left out of the script still fills its register, and the value differs by keyword:
// @BELL sends 0, @WINDOW sends -1 beside the 1 of ON, @CMDHIST sends "R", and @FUNKEY(3) sends
// three empty strings. Words for true and false arrive as 1 and 0 in either letter case, while the
// "w" of @CMDHIST keeps the case the script gave it.
INSTANTIATE_TEST_SUITE_P(
    Keywords, KavaneScreenRequest,
    ::testing::Values(
        RequestCase{"Bell", "@BELL(3)", 8, "BELL", 1, {Int(3)}},
        RequestCase{"BellWithout", "@BELL", 8, "BELL", 1, {Int(0)}},
        RequestCase{"ClrscrTrueClearsTheTerminal", "@CLRSCR(true)", 1, "CLRSCR", 1, {Int(1)}},
        RequestCase{"ClrscrOff", "@CLRSCR(OFF)", 1, "CLRSCR", 1, {Int(0)}},
        RequestCase{"Clrscr", "@CLRSCR", 1, "CLRSCR", 1, {Int(0)}},
        RequestCase{"WindowOn", "@WINDOW(ON)", 8, "WINDOW", 1, {Int(1)}},
        RequestCase{"WindowWithout", "@WINDOW", 8, "WINDOW", 1, {Int(-1)}},
        RequestCase{"Windend", "@WINDEND", 8, "WINDEND", 0, {}},
        RequestCase{"Hide", "@HIDE", 8, "HIDE", 0, {}},
        RequestCase{"Unhide", "@UNHIDE", 8, "UNHIDE", 0, {}},
        RequestCase{"HideTerm", "@HIDETERM", 8, "HIDETERM", 0, {}},
        RequestCase{"UnhideTerm", "@UNHIDETERM", 8, "UNHIDETERM", 0, {}},
        RequestCase{"HideCmdHist", "@HIDECMDHIST", 8, "HIDECMDHIST", 0, {}},
        RequestCase{"UnhideCmdHist", "@UNHIDECMDHIST", 8, "UNHIDECMDHIST", 0, {}},
        RequestCase{"CmdHistReads", "@CMDHIST(\"h.txt\")", 8, "CMDHIST", 2, {"h.txt", "R"}},
        RequestCase{"CmdHistWrites", "@CMDHIST(\"h.txt\", \"w\")", 8, "CMDHIST", 2, {"h.txt", "w"}},
        RequestCase{"FunkeyDefines", "@FUNKEY(3, \"S\", \"ALLIP;\")", 8, "FUNKEY", 4, {Int(3), "S", "ALLIP;", ""}},
        RequestCase{"FunkeyClears", "@FUNKEY(3)", 8, "FUNKEY", 4, {Int(3), "", "", ""}},
        RequestCase{"Funbusy", "@FUNBUSY(1)", 32, "FUNBUSY", 1, {Int(1)}},
        RequestCase{"Input", "@INPUT(NAME, \"Who?\")", 1, "INPUT", 4, {"Who?", Int(0), "", Int(1)}},
        RequestCase{"InkeyWithoutPrompt", "@INKEY(K)", 1, "INKEY", 1, {""}},
        RequestCase{"Prompt", "@PROMPT", 1, "PROMPT", 1, {"Continue execution [Y/N] ?"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One faulty script line, written without its line break, and the text that must turn up among the
// compile errors.
struct FaultCase {
    const char* name;
    const char* line;
    const char* error;
};

class KavaneScreenFault : public ::testing::TestWithParam<FaultCase> {};

// A fault has to be found before the host is asked for anything, so the request list stays empty
// while the error list does not.
TEST_P(KavaneScreenFault, IsReportedAndNothingIsRequested) {
    const FaultCase& row = GetParam();
    TempFolder folder;
    KavaneRequestHost host;
    host.RunText(folder, std::string(row.line) + "\n");
    // The message reads requests[0] only when the check fails, which is just when the list has an
    // entry.
    EXPECT_TRUE(host.requests.empty()) << host.requests[0].name;
    // This check can fail with no error recorded at all, so the message tests for an empty list
    // before it reads the first entry.
    EXPECT_TRUE(AnyContains(host.compileErrors, row.error))
        << (host.compileErrors.empty() ? "no error" : host.compileErrors[0].text);
}

// Several rows mark the border of the accepted forms. @CLRSCR(X) fails because X is taken as a
// word and not looked up as a variable. @FUNKEY with two parameters fails although one and three
// are accepted above. @KEYPRESS needs its brackets, and @GETSCHED needs them empty.
INSTANTIATE_TEST_SUITE_P(
    Keywords, KavaneScreenFault,
    ::testing::Values(
        FaultCase{"ClrscrIsNotEvaluated", "@CLRSCR(X)", "@CLRSCR only accepts TRUE or FALSE as a parameter"},
        FaultCase{"ClrscrTwo", "@CLRSCR(TRUE, 1)", "KAI: Parameter syntax incorrect - @CLRSCR"},
        FaultCase{"WindowOtherWord", "@WINDOW(\"maybe\")",
                  "Parameter 1 of @WINDOW 'maybe' is invalid, if provided it must be either ON or OFF"},
        FaultCase{"MenuNoVariable", "@MENU(\"x\", 1, 1)", "Expected a variable name for parameter 1 of @MENU"},
        FaultCase{"MenuTooShort", "@MENU(X, 1)", "Error processing parameter/s for @MENU"},
        FaultCase{"FunkeyTwo", "@FUNKEY(1, \"S\")", "Error processing @FUNKEY parameter/s"},
        FaultCase{"InputNoVariable", "@INPUT(\"x\")", "Unable to obtain valid variable name from parameter 1 of @INPUT"},
        FaultCase{"InkeyPromptFails", "@INKEY(K, NOSUCH)", "Unable to evaluate parameter 2 of @INKEY"},
        FaultCase{"KeypressWithoutBrackets", "@KEYPRESS", "Error processing parameter for KEYPRESS"},
        FaultCase{"GetschedWithAParameter", "@GETSCHED(1)",
                  "KAI: Function requires an empty parameter set, i.e. '()' - GETSCHED"},
        FaultCase{"CmdhistWithout", "@CMDHIST", "KAI: Parameter syntax incorrect - @CMDHIST"},
        FaultCase{"EvdeleteTwo", "@EVDELETE(\"a\", \"b\")", "Error processing parameter of @EVDELETE"}),
    [](const auto& info) { return std::string(info.param.name); });

// One @DRAW line becomes several requests, sent in the order of its elements. The box takes four
// numbers and CUP takes two, while HIGH stands alone. The quoted text makes no request: it goes to
// the host's outputs.
TEST(KavaneScreen, DrawWalksItsElementsAndEndsWithTheDefaultColours) {
    TempFolder folder;
    KavaneRequestHost host;
    ASSERT_TRUE(host.RunText(folder, "@DRAW(box, 1, 2, 30, 10, \"hello\", HIGH, CUP, 4, 5)\n"));
    EXPECT_EQ(host.RequestNames(), (Names{"DRAW", "DRAW", "DRAW", "DRAW"}));
    // The script wrote "box" in lower case; the register holds it in upper case.
    EXPECT_EQ(host.requests[0].Sent(), (Registers{"BOX", Int(1), Int(2), Int(30), Int(10)}));
    EXPECT_EQ(host.requests[1].Sent(), Registers{"HIGH"});
    EXPECT_EQ(host.requests[2].Sent(), (Registers{"CUP", Int(4), Int(5)}));
    // The script never names LOW. The keyword adds this request at the end, so that HIGH does not
    // carry over to later output.
    EXPECT_EQ(host.requests[3].Sent(), Registers{"LOW"});
    EXPECT_EQ(host.requests[0].group, 1);
    ASSERT_EQ(host.outputs.size(), 1u);
    EXPECT_EQ(host.outputs[0].text, "hello");
    // The text is written without ending the line.
    EXPECT_FALSE(host.outputs[0].lineEnd);
    EXPECT_EQ(host.outputs[0].target, 0);
}

TEST(KavaneScreen, ARefusedDrawRequestEndsTheWalkButTheColoursAreReset) {
    TempFolder folder;
    KavaneRequestHost host;
    // Answers are used up in the order of the requests: the first refuses the box, the second
    // refuses the closing LOW, and that second refusal gives the error checked at the end.
    host.answers = {Answer{false, 0, {}}, Answer{false, 0, {}}};
    // Set so that the run carries on past the refusals and RunText still returns true.
    host.goOnAfterErrors = true;
    ASSERT_TRUE(host.RunText(folder, "@DRAW(BOX, 1, 2, 30, 10, \"hello\")\n"));
    EXPECT_EQ(host.RequestNames(), (Names{"DRAW", "DRAW"}));
    EXPECT_EQ(host.requests[1].Sent(), Registers{"LOW"});
    EXPECT_TRUE(host.outputs.empty()) << "the text after the refused box is not written";
    EXPECT_TRUE(AnyContains(host.compileErrors, "unable to process reset to default attibutes of @DRAW"));
}

// Two menus in one script: the operator picks entry 2 in the first and cancels the second. The
// plain lines A and B after them are sent as HOSTCMD and serve as points at which to look at the
// results.
TEST(KavaneScreen, MenuSendsCountsAndHotkeysAndStoresTheChoice) {
    TempFolder folder;
    KavaneRequestHost host;
    const Answer ok;
    // One answer for each request, in order. The two ok entries belong to the HOSTCMD requests;
    // without the first of them the second menu would be given the wrong answer.
    host.answers = {Answer{true, 0, {{0, Int(2)}}}, ok, Answer{true, 0, {{0, Int(0)}}}, ok};
    std::vector<std::string> choices;
    std::vector<int32_t> codes;
    // CHOICE and LastError are read between the menus because the second menu overwrites both.
    host.onRequest = [&](ZelTestHost::Request& request) {
        if (request.name != "HOSTCMD") return;
        choices.push_back(*host.Variable("CHOICE"));
        codes.push_back(host.LastError);
    };
    ASSERT_TRUE(host.RunText(folder, "@MENU(CHOICE, 2, 1, \"a\", \"BC\", \"c\")\nA\n@MENU(CHOICE, 1, 0, \"a\")\nB\n"));
    ASSERT_EQ(host.RequestNames(), (Names{"KAVANEMENU", "HOSTCMD", "KAVANEMENU", "HOSTCMD"}));
    EXPECT_EQ(host.requests[0].group, 8);
    EXPECT_EQ(host.requests[0].count, 3);
    // The third register joins the first character of each hotkey: "a", "BC" and "c" give "aBc",
    // and the longer "BC" causes the warning checked next. Four registers are compared although
    // the request's count is 3, so the last one lies beyond the count.
    EXPECT_EQ(Registers(host.requests[0].registers.begin(), host.requests[0].registers.begin() + 4),
              (Registers{"2", "1", "aBc", Int(1)}));
    EXPECT_TRUE(AnyContains(host.compileWarnings, "Parameter 4 of @MENU should be hotkey, it has more than one character"));
    // A cancelled menu still stores its 0 in CHOICE; what tells it from a choice is LastError,
    // which is 0 after the first menu and MenuCancelled after the second.
    EXPECT_EQ(choices, (std::vector<std::string>{"2", "0"}));
    EXPECT_EQ(codes, (std::vector<int32_t>{0, ZELerror::MenuCancelled}));
}

// FORM hands the main window a table it reads in place; cancelled, nothing
// changes and the same line asks again when the script goes on.
TEST(KavaneScreen, FormFieldsComeBackIntoTheirVariables) {
    TempFolder folder;
    KavaneRequestHost host;
    // Each field takes four parameters, the last of them the variable, so this line holds two
    // fields. Loading without running leaves room to set NAME first; CITY stays unset on purpose
    // of the empty cell below.
    ASSERT_TRUE(host.LoadText(folder, "@FORM(1, 2, 10, NAME, 1, 3, 5, CITY)\nAFTER\n"));
    host.SetVariable("NAME", "bob");
    std::vector<std::string> cells;
    std::string seenName, seenCity;
    host.onRequest = [&](ZelTestHost::Request& request) {
        if (request.name == "FORM") {
            // Register 2 holds the address of the table, not its text. The cells are copied while
            // the request is being answered, because the table belongs to the engine.
            const auto* table = static_cast<const ZELstring*>(
                platform::ReadPointerCell(host.Registers[2].Data()));
            cells.clear();
            // Two fields of six cells each make twelve.
            for (int i = 0; i < 12; ++i) cells.emplace_back(table[i].Data(), size_t(table[i].Length()));
        }
        if (request.name == "HOSTCMD") {
            // Read while AFTER is being sent, so these are the values the next script line would
            // see.
            seenName = *host.Variable("NAME");
            seenCity = *host.Variable("CITY");
        }
    };
    // Register 0 decides: 1 cancels the form, 0 accepts it. When it is accepted, registers 1 and 2
    // bring the new texts in the order of the fields.
    host.answers = {Answer{true, 0, {{0, Int(1)}}}, Answer{true, 0, {{0, Int(0)}, {1, "alice"}, {2, "paris"}}}};
    host.Run(1);
    EXPECT_EQ(host.RequestNames(), Names{"FORM"}) << "cancelled: the script halts on the FORM line";
    EXPECT_EQ(host.requests[0].integers[1], 2);
    // Each field's cells begin with its three numbers from the script. The fifth holds the
    // variable's present value: "bob" for NAME and an empty text for CITY, which was never set.
    EXPECT_EQ(cells, (std::vector<std::string>{Int(1), Int(2), Int(10), Int(2), "bob", "",
                                                Int(1), Int(3), Int(5), Int(2), "", ""}));
    EXPECT_EQ(host.Variable("NAME"), "bob");

    // The second run starts at the FORM line again, so FORM is listed twice before AFTER is
    // reached.
    host.Run(1);
    EXPECT_EQ(host.RequestNames(), (Names{"FORM", "FORM", "HOSTCMD"}));
    EXPECT_EQ(seenName, "alice");
    EXPECT_EQ(seenCity, "paris");
}

// Calls the keyword's method directly, twice on the same line, so the variable can be checked
// after each answer.
TEST(KavaneScreen, InputStoresOnlyWhatTheOperatorConfirmed) {
    TempFolder folder;
    KavaneRequestHost host;
    ASSERT_TRUE(host.LoadText(folder, "A\n"));
    host.SetVariable("NAME", "old");
    // Register 0 carries the typed text and register 1 the confirmation. "typed" comes with 0 and
    // must be dropped; "alice" comes with 1 and must be stored.
    host.answers = {Answer{true, 0, {{0, "typed"}, {1, Int(0)}}}, Answer{true, 0, {{0, "alice"}, {1, Int(1)}}}};
    ZELstring line("INPUT(NAME)");
    int32_t position = 0;
    host.Engine().mci_INPUT(&line, position, false);
    EXPECT_EQ(host.requests[0].registers[2], "old") << "the dialog starts from the variable's value";
    EXPECT_EQ(host.Variable("NAME"), "old");
    // The call moves the position along the line, so it has to go back to the start before the
    // line is read again.
    position = 0;
    host.Engine().mci_INPUT(&line, position, false);
    EXPECT_EQ(host.Variable("NAME"), "alice");
    // The position ends just behind the closing bracket, at 11 for "INPUT(NAME)".
    EXPECT_EQ(position, line.Length());
}

// The operator types "y" both times; the first INKEY stores "Y", and the second, after
// @UPPERCASEINPUT(OFF), stores "y".
TEST(KavaneScreen, InkeyUpperCasesUnlessTurnedOff) {
    TempFolder folder;
    KavaneRequestHost host;
    const Answer ok;
    // @UPPERCASEINPUT has no answer here because it makes no request; only the two INKEY lines and
    // the lines A and B do.
    host.answers = {Answer{true, 0, {{0, "y"}}}, ok, Answer{true, 0, {{0, "y"}}}, ok};
    std::vector<std::string> keys;
    host.onRequest = [&](ZelTestHost::Request& request) {
        if (request.name == "HOSTCMD") keys.push_back(*host.Variable("K"));
    };
    ASSERT_TRUE(host.RunText(folder, "@INKEY(K, \"Go?\")\nA\n@UPPERCASEINPUT(OFF)\n@INKEY(K)\nB\n"));
    EXPECT_EQ(host.requests[0].Sent(), Registers{"Go?"});
    EXPECT_EQ(keys, (std::vector<std::string>{"Y", "y"}));
    EXPECT_TRUE(host.Engine().upperCaseInput) << "the engine's reset turns upper-casing on again";
}

// The result is 1 or 0, and the key code goes to the variable. Three cases are kept apart: code 65
// gives 1 and stores "65", code -1 gives 0 and empties the variable, and a refused request gives 0
// and leaves the variable alone.
TEST(KavaneScreen, KeypressSaysWhetherAKeyWasPressed) {
    TempFolder folder;
    KavaneRequestHost host;
    ASSERT_TRUE(host.LoadText(folder, "A\n"));
    host.SetVariable("K", "before");
    host.answers = {Answer{true, 0, {{0, Int(65)}}}, Answer{true, 0, {{0, Int(-1)}}}, Answer{false, 0, {}}};
    EXPECT_EQ(host.Evaluate("KEYPRESS(K)"), "1");
    EXPECT_EQ(host.Variable("K"), "65");
    EXPECT_EQ(host.Evaluate("KEYPRESS(K)"), "0");
    EXPECT_EQ(host.Variable("K"), "");
    host.SetVariable("K", "kept");
    EXPECT_EQ(host.Evaluate("KEYPRESS(K)"), "0") << "refused";
    EXPECT_EQ(host.Variable("K"), "kept");
    // The request sends no registers, although its answer comes back in register 0.
    EXPECT_EQ(host.requests[0].count, 0);
}

// PROMPT is sent in both rounds. After "n" the engine is paused and NEXT is never sent; after "Y"
// the script runs to its end.
TEST(KavaneScreen, PromptAnsweredNoHaltsAfterItsLine) {
    for (const char* answer : {"n", "Y"}) {
        TempFolder folder;
        KavaneRequestHost host;
        host.answers = {Answer{true, 0, {{0, answer}}}};
        ASSERT_TRUE(host.RunText(folder, "@PROMPT\nNEXT\n"));
        const bool halted = std::string(answer) == "n";
        EXPECT_EQ(host.RequestNames(), halted ? Names{"PROMPT"} : (Names{"PROMPT", "HOSTCMD"})) << answer;
        EXPECT_EQ(host.Engine().IsPaused(), halted) << answer;
    }
}

TEST(KavaneScreen, EventKeywordsNameTheFileAndTheEvent) {
    TempFolder folder;
    KavaneRequestHost host;
    ASSERT_TRUE(host.LoadText(folder, "A\n"));
    const std::string file = folder / "script.cmd";
    // Seven answers for the seven requests below, in the same order; adding an Evaluate call that
    // makes a request means adding an answer at its place.
    host.answers = {Answer{true, 0, {}},
                    Answer{false, 0, {{0, Int(3)}}},
                    Answer{true, 0, {}},
                    Answer{true, 0, {{0, Int(1)}}},
                    Answer{false, 0, {}},
                    Answer{true, 0, {{0, "20261217120000Thu"}}},
                    Answer{true, 0, {{0, ""}}}};
    EXPECT_EQ(host.Evaluate("TEXTEVSET(\"tick\", \"ALARM\")"), "0");
    // The event name is upper-cased and, when an event is set, has "NY" put before it: "tick"
    // becomes "NYTICK". EVLOADED further down sends the bare "TICK".
    EXPECT_EQ(host.requests[0].Sent(), (Registers{file, "NYTICK", "ALARM", ""}));
    EXPECT_EQ(host.Evaluate("TEXTEVSET(\"tick\", \"ALARM\")"), "3") << "refused: the application's code";
    EXPECT_EQ(host.Evaluate("TIMEEVSET(\"tick\", \"202612171200\")"), "0");
    // The time given to the minute is completed before it is sent: "202612171200" gains the
    // seconds 00 and the weekday Thu.
    EXPECT_EQ(host.requests[2].Sent(), (Registers{file, "NYTICK", "20261217120000Thu", "M"}));
    EXPECT_EQ(host.Evaluate("EVLOADED(\" tick \")"), "1");
    EXPECT_EQ(host.requests[3].Sent(), (Registers{file, "TICK"}));
    EXPECT_EQ(host.Evaluate("EVLOADED()"), "0") << "refused";
    EXPECT_EQ(host.requests[4].Sent(), (Registers{file, ""}));
    // The reply is shortened for the script: "20261217120000Thu" loses the century, the seconds
    // and the weekday and becomes "2612171200".
    EXPECT_EQ(host.Evaluate("GETSCHED()"), "2612171200");
    EXPECT_EQ(host.requests[5].Sent(), Registers{file});
    EXPECT_EQ(host.Evaluate("GETSCHED()"), "0") << "nothing scheduled";

    // The time is checked before the host is asked, so the number of requests must not grow.
    const size_t before = host.requests.size();
    EXPECT_EQ(host.Evaluate("TIMEEVSET(\"tick\", \"soon\")"), "519") << "an unreadable time schedules nothing";
    EXPECT_EQ(host.requests.size(), before);
    EXPECT_EQ(host.LastError, ZELerror::BadDateTime);
}

// The spaces and the tab around the name are removed and the rest is upper-cased. @EVSETPRI
// without a parameter still sends its second register, as an empty text.
TEST(KavaneScreen, EvdeleteAndEvsetpriSendTheTrimmedName) {
    TempFolder folder;
    KavaneRequestHost host;
    ASSERT_TRUE(host.RunText(folder, "@EVDELETE(\" tick\t\")\n@EVSETPRI\n"));
    const std::string file = folder / "script.cmd";
    EXPECT_EQ(host.RequestNames(), (Names{"EVDELETE", "EVSETPRI"}));
    EXPECT_EQ(host.requests[0].Sent(), (Registers{file, "TICK"}));
    EXPECT_EQ(host.requests[1].Sent(), (Registers{file, ""}));
    EXPECT_EQ(host.requests[1].group, 8);
}

// A past date gives 1 and a future one gives 0, and the engine decides this without a request to
// the host.
TEST(KavaneScreen, InhistoryComparesWithThePresent) {
    TempFolder folder;
    KavaneRequestHost host;
    ASSERT_TRUE(host.LoadText(folder, "A\n"));
    EXPECT_EQ(host.Evaluate("INHISTORY(\"20000101\")"), "1");
    ZELdatetime later(false);
    later.AddDays(2);
    // Cut to 14 characters, the length of a date and time down to the seconds, as in
    // 20261217120000.
    EXPECT_EQ(host.Evaluate("INHISTORY(\"" + std::string(later.Format().SubString(0, 14).c_str()) + "\")"), "0");
    EXPECT_TRUE(host.requests.empty());
}

}  // namespace
