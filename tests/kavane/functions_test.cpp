// The text, date and system-value functions on tables of expressions: the
// value each gives (or none), the error code it leaves and the text it
// reports.
#include "kavane_host.h"

#include "Zeltoks_datetime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <optional>
#include <thread>

namespace {

// One expression with all that it must leave behind. An empty text and no value are different
// results: CHR(256) gives "" with a code, while CHR("x") gives none.
struct FunctionCase {
    const char* expression;
    std::optional<std::string> value;  // nullopt: the function gives none
    // A row that leaves this out demands 0, so it also checks that the function set no code.
    int32_t code = 0;                  // the host's last error code afterwards
    // With null, reported texts are not looked at.
    const char* text = nullptr;        // a reported text that must appear
};

// Evaluates expressions straight on the engine, without a script line around them, so the value
// stack and the error texts can be inspected afterwards.
class KavaneFunctions : public ::testing::TestWithParam<FunctionCase> {
protected:
    // Prepares what the tables refer to: T as a short text, L as 200 characters so that two of
    // them pass the 255 limit, and the host strings. The order of the strings is fixed: the first
    // two make up VERSION, and the fourth to the eighth answer USERDIR, SESSIONDIR, MACHINEDIR,
    // PROGRAMDIR and SESSION.
    void SetUp() override {
        ASSERT_TRUE(host.LoadText(folder, "A\n"));
        KAIvariablelist& variables = host.Engine().Variables();
        variables.Create("T", 1, 1)->Value() = "Hello";
        variables.Create("L", 1, 1)->Value() = std::string(200, 'l').c_str();
        const char* strings[] = {"qorvane", "6.1", "/session/", "/roaming/001", "/sessions/",
                                 "/machine/", "/program", "001"};
        for (size_t i = 0; i < std::size(strings); ++i) host.HostStrings[i] = strings[i];
    }

    // Gives the value only when the evaluation succeeds and leaves exactly one result. In both
    // outcomes it takes off the stack what was counted, because the test checks that the stack is
    // empty in the end.
    std::optional<std::string> Evaluate(const std::string& text) {
        KAIrteng& engine = host.Engine();
        ZELstring line(text.c_str());
        int32_t count = 0;
        if (engine.EvaluateExpression(&line, &count, 0, 3, false) < 0 || count != 1) {
            engine.valueStack->discard(count);
            return std::nullopt;
        }
        // A reference into the stack, so the text has to be copied before the discard below.
        const ZELstring& top = *engine.valueStack->peekptr(0);
        // Built from pointer and length, since the value may hold a zero byte: CHR(0) gives a text
        // of length 1 that a plain C string would show as empty.
        std::string value(top.Data(), size_t(top.Length()));
        engine.valueStack->discard(1);
        return value;
    }

    // Joins the reported texts from the highest stack index down to 0, each in brackets so that
    // their borders stay visible in a failure message.
    std::string ErrorTexts() {
        std::string texts;
        ZELstack& stack = *host.Engine().state.errorTexts;
        for (int32_t i = stack.depth() - 1; i >= 0; --i) texts += std::string("[") + stack.peekptr(i)->c_str() + "]";
        return texts;
    }

    TempFolder folder;
    KavaneHost host;
};

TEST_P(KavaneFunctions, Values) {
    const FunctionCase& row = GetParam();
    // The evaluation must come first, as the checks after it look at the code, the texts and the
    // stack that it leaves.
    EXPECT_EQ(Evaluate(row.expression), row.value) << row.expression;
    EXPECT_EQ(host.LastError, row.code) << row.expression << " " << ErrorTexts();
    if (row.text != nullptr) EXPECT_NE(ErrorTexts().find(row.text), std::string::npos) << ErrorTexts();
    // Also holds for rows that fail: parameters evaluated before the error may not stay on the
    // stack.
    EXPECT_EQ(host.Engine().valueStack->depth(), 0) << row.expression;
}

// Positions count from 1, and a start outside the text gives the empty text. CONCAT(L, L) would be
// 400 long, so the second part is dropped whole and 200 remain with a code, while 200 + 55 = 255
// just fits. DECIMAL reads 32 bits with a sign, so "FFFFFFFF" is -1; nine digits give -1 too,
// without a code. HEX fills up to four digits by default and gives eight at most. POS takes an
// occurrence number, with 0 meaning the last, and matches may overlap: the second "BAB" in "BABAB"
// is at 3.
INSTANTIATE_TEST_SUITE_P(
    Strings, KavaneFunctions,
    ::testing::Values(
        FunctionCase{"CHR(65)", "A"}, FunctionCase{"CHR(0)", std::string(1, '\0')},
        FunctionCase{"CHR(256)", "", ZELerror::NotACharacter}, FunctionCase{"CHR(-1)", "", ZELerror::NotACharacter},
        FunctionCase{"CHR(\"x\")", std::nullopt, ZELerror::KavaneParse,
                     "Expected integer expression as parameter (1) got x"},
        FunctionCase{"CONCAT(T, \" \", 1 + 2)", "Hello 3"}, FunctionCase{"CONCAT(T)", "Hello"},
        FunctionCase{"CONCAT(L, L)", std::string(200, 'l'), ZELerror::StringTooLong},
        FunctionCase{"CONCAT(L, COPY(L, 1, 55))", std::string(255, 'l')},
        FunctionCase{"COPY(T, 4, 10)", "lo"}, FunctionCase{"COPY(T, 0, 2)", ""}, FunctionCase{"COPY(T, 6, 1)", ""},
        FunctionCase{"COPY(T, 2, 0)", ""},
        FunctionCase{"COPY(T, 2)", std::nullopt, ZELerror::KavaneParse,
                     "Error encountered whilst attempting to evaluate parameter/s provided for COPY"},
        FunctionCase{"DECIMAL(\" ff \")", "255"}, FunctionCase{"DECIMAL(\"7FFFFFFF\")", "2147483647"},
        FunctionCase{"DECIMAL(\"FFFFFFFF\")", "-1"}, FunctionCase{"DECIMAL(\"80000000\")", "-2147483648"},
        FunctionCase{"DECIMAL(\"123456789\")", "-1"},
        FunctionCase{"DECIMAL(\"12G\")", "0", ZELerror::KavaneParse,
                     "Parameter provided for DECIMAL function \"12G\" is not a valid hexadecimal string (0-F only)"},
        FunctionCase{"HEX(255)", "00FF"}, FunctionCase{"HEX(255, 2)", "FF"}, FunctionCase{"HEX(-1, 8)", "FFFFFFFF"},
        FunctionCase{"HEX(255, 0)", ""}, FunctionCase{"HEX(255, 12)", "000000FF"},
        FunctionCase{"HEX(1, 2, 3)", std::nullopt, ZELerror::KavaneParameterSyntax, "Error processing HEX parameter/s"},
        FunctionCase{"HEX(\"1a\")", std::nullopt, ZELerror::KavaneParse,
                     "Invalid parameter for HEX function, must be in decimal number"},
        FunctionCase{"INSET(\"B\", \"A\", \"B\", \"C\")", "1"}, FunctionCase{"INSET(\"b\", \"A\", \"B\", \"C\")", "0"},
        FunctionCase{"INSET(\"B\")", std::nullopt, ZELerror::KavaneParameterSyntax,
                     "Error processing @INSET parameter/s"},
        FunctionCase{"LENGTH(T)", "5"}, FunctionCase{"LENGTH(\"\")", "0"},
        FunctionCase{"LENGTH(T, T)", std::nullopt, ZELerror::KavaneParameterSyntax,
                     "Error processing LENGTH parameter/s"},
        FunctionCase{"LOWCASE(T)", "hello"}, FunctionCase{"UPCASE(T)", "HELLO"},
        FunctionCase{"LOWCASE()", std::nullopt, ZELerror::KavaneParameterSyntax, "Error processing LOWCASE parameter/s"},
        FunctionCase{"ORD(\"\")", "0"}, FunctionCase{"ORD(T)", "72"}, FunctionCase{"ORD(CHR(200))", "200"},
        FunctionCase{"ORD()", std::nullopt, ZELerror::KavaneParameterSyntax, "Error processing ORD parameter"},
        FunctionCase{"POS(\"AB\", \"ABABAB\")", "1"}, FunctionCase{"POS(\"AB\", \"ABABAB\", 2)", "3"},
        FunctionCase{"POS(\"AB\", \"ABABAB\", last)", "5"}, FunctionCase{"POS(\"AB\", \"ABABAB\", 0)", "5"},
        FunctionCase{"POS(\"AB\", \"ABABAB\", 4)", "0"}, FunctionCase{"POS(\"BAB\", \"BABAB\", 2)", "3"},
        FunctionCase{"POS(\"ab\", \"ABABAB\")", "0"}, FunctionCase{"POS(\"\", \"AB\")", "0"},
        FunctionCase{"TRIM(\" \t x y \t\")", "x y"},
        FunctionCase{"1 + UPCASE", std::nullopt, ZELerror::KavaneParse, "Function requires an empty parameter set"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Dates are digits for year, month, day, hour and minute; a four-digit year is accepted, but the
// result has two. Ninety minutes after 12:00 give 13:30. A date or an interval that cannot be read
// returns the date unchanged with a code of its own. One day before 1 March is 28 February in 2025
// and 29 February in 2024. SESSION and SESSIONDIR work without brackets, whereas GETNAME insists
// on them.
INSTANTIATE_TEST_SUITE_P(
    DatesAndSystem, KavaneFunctions,
    ::testing::Values(
        FunctionCase{"ADVANCE(\"2501011200\", \"1d\", SINGLE)", "2501021200"},
        FunctionCase{"ADVANCE(\"202501011200\", \"90M\", single)", "2501011330"},
        FunctionCase{"ADVANCE(\"250101120\", \"1D\", SINGLE)", "250101120", ZELerror::BadDateTime},
        FunctionCase{"ADVANCE(\"2501011200\", \"1X\", SINGLE)", "2501011200", ZELerror::BadInterval},
        FunctionCase{"REGRESS(\"2503010000\", \"1D\")", "2502280000"},
        FunctionCase{"REGRESS(\"2403010000\", \"1D\")", "2402290000"},
        FunctionCase{"SESSION", "001"}, FunctionCase{"VERSION()", "qorvane 6.1"},
        FunctionCase{"USERDIR()", "/roaming/001"}, FunctionCase{"SESSIONDIR", "/sessions/"},
        FunctionCase{"MACHINEDIR()", "/machine/"}, FunctionCase{"PROGRAMDIR()", "/program"},
        FunctionCase{"USERDIR(X)", std::nullopt, ZELerror::KavaneParameterSyntax,
                     "USERDIR() does not take any parameters"},
        FunctionCase{"GETNAME", std::nullopt, ZELerror::KavaneParameterSyntax,
                     "KAI: Function requires an empty parameter set, i.e. '()' - GETNAME"},
        FunctionCase{"MEMAVAIL(1)", std::nullopt, ZELerror::KavaneParameterSyntax,
                     "KAI: Function requires an empty parameter set, i.e. '()' - MEMAVAIL"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Folder and host for the tests that run whole scripts. The folder is declared first and is thus
// destroyed last, after the host that loaded a script from it.
struct ScriptRun {
    TempFolder folder;
    KavaneHost host;
};

bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& text : texts)
        if (text.find(part) != std::string::npos) return true;
    return false;
}

// Without SINGLE the interval is added until the time lies after now.
TEST(KavaneDates, AdvanceWithoutSingleEndsAfterNow) {
    ScriptRun run;
    // The start lies in the past, so hours are added again and again until the time has passed the
    // present.
    ASSERT_TRUE(run.host.RunText(run.folder, "@SET A = ADVANCE(\"2501011200\", \"1H\")\n{A}\n"));
    ASSERT_EQ(run.host.commands.size(), 1u);
    const std::string& advanced = run.host.commands[0];
    // Ten digits, as the two-digit year form is the one that comes back.
    ASSERT_EQ(advanced.size(), 10u);
    ZELdatetime result(false);
    ASSERT_TRUE(result.Parse(advanced.c_str()));
    const ZELdatetime now(false);
    // The present is read here after the script has run, so the clock may meanwhile have reached
    // the advanced time; being equal is therefore accepted.
    EXPECT_TRUE(now.Less(result) || !result.Differs(now)) << advanced;
    // Taking one interval off again must land before the present, which shows that the adding
    // stopped at the first time that was late enough.
    ASSERT_TRUE(result.Regress("1H", true));
    EXPECT_TRUE(result.Less(now)) << advanced;
    // Whole hours were added to 12:00, so the minutes are still 00.
    EXPECT_EQ(advanced.substr(8), "00");
}

TEST(KavaneDates, GetdateAsFunctionAndCommand) {
    ScriptRun run;
    // The function form and the command form must agree on the day. The command with empty
    // brackets has nowhere to store its values, yet it reports no error.
    ASSERT_TRUE(run.host.RunText(run.folder, "@SET T = GETDATE()\n@GETDATE(D, W)\n@GETDATE()\n{T}|{D}|{W}\n"));
    ASSERT_EQ(run.host.commands.size(), 1u);
    const std::string seen = run.host.commands[0];
    const ZELdatetime now(false);
    const std::string day = now.DayName();
    // Two date texts of 15 characters, two bars and one digit for the day of the week, 33 in all.
    ASSERT_EQ(seen.size(), 15u + 1 + 15 + 1 + 1) << seen;
    // The day name is the last three of the 15 characters, so it starts at 12 in the first text
    // and at 16 + 12 = 28 in the second. The digit follows at 32.
    EXPECT_EQ(seen.substr(12, 3), day);
    EXPECT_EQ(seen.substr(28, 3), day);
    EXPECT_EQ(seen.substr(32), std::to_string(now.DayOfWeek()));
    EXPECT_TRUE(run.host.errors.empty());
}

TEST(KavaneSystemValues, GeterrorflagReadsTheFlagAndTheCode) {
    ScriptRun run;
    // F is read before anything fails and is 0. CHR(300) then raises the flag with code 509, which
    // the function form returns as 1 with the code in CODE, and the command form stores as code
    // and text. Reading the error does not clear it: the second call still sees 509.
    ASSERT_TRUE(run.host.RunText(run.folder, "@SET F = GETERRORFLAG()\n@SET C = CHR(300)\n"
                                             "@SET G = GETERRORFLAG(CODE)\n@GETERRORFLAG(C2, T)\n"
                                             "{F}|{G}|{CODE}|{C2}|{T}\n@GETERRORFLAG(C)\nEND\n"));
    EXPECT_EQ(run.host.commands, (std::vector<std::string>{"0|1|509|509|ZEL: Not an ASCII character 0 - 255", "END"}));
    // The whole list is compared, so the failed CHR(300) left a code but no reported text; the one
    // entry comes from the call with a single parameter, after which the script still reaches END.
    EXPECT_EQ(run.host.errors, std::vector<std::string>{"Two parameters required for @GETERRORFLAG"});
}

// No keyword has failed: code 0 and no text (not the text of an
// unexplained failure).
TEST(KavaneSystemValues, GeterrorflagAfterSuccessGivesCodeZeroAndNoText) {
    ScriptRun run;
    ASSERT_TRUE(run.host.RunText(run.folder, "@SET C = CHR(65)\n@GETERRORFLAG(CODE, T)\n{CODE}|[{T}]\n"));
    EXPECT_EQ(run.host.commands, std::vector<std::string>{"0|[]"});
}

TEST(KavaneSystemValues, FoldersNameAndMemory) {
    ScriptRun run;
    // USERDIR answers with this slot. A plain host has no strings prepared, unlike the fixture
    // above, so it is set before the script runs.
    run.host.HostStrings[3] = "/roaming/001";
    ASSERT_TRUE(run.host.RunText(run.folder, "@USERDIR(U)\n@USERDIR()\n@SET N = GETNAME()\n"
                                             "@SET M = MEMAVAIL()\n{U}|{N}\n{M}\n"));
    ASSERT_EQ(run.host.commands.size(), 2u);
    // GETNAME gives the full path of the script, which RunText stores in the folder as script.cmd.
    EXPECT_EQ(run.host.commands[0], "/roaming/001|" + (run.folder / "script.cmd"));
    // The amount of memory differs from machine to machine, so only its form as an integer is
    // checked.
    EXPECT_TRUE(ZELstring(run.host.commands[1].c_str()).IsInteger()) << run.host.commands[1];
    EXPECT_EQ(run.host.errors, std::vector<std::string>{"One parameter required for @USERDIR"});
}

TEST(KavaneSystemValues, ScanAsksTheHostForRowAndColumn) {
    ScriptRun run;
    KavaneHost& host = run.host;
    std::string searched;
    // Plays the host's part for SCAN. Returning false refuses the request, which the script sees
    // as "not found".
    host.onRequest = [&](int32_t group, const std::string& keyword) {
        if (group != ZELgroup::HostConnection || keyword != ZELrequest::Scan) return false;
        // Copied before the answer is written, because register 0 carries the searched text in and
        // the row out.
        searched = host.Registers[0].c_str();
        if (searched != "login:") return false;
        // Row 3 becomes the value of the function and column 7 goes into COL, both handed over as
        // integer bytes.
        host.Registers[0].SetIntegerBytes(3);
        host.Registers[1].SetIntegerBytes(7);
        return true;
    };
    ASSERT_TRUE(host.RunText(run.folder, "@SET R = SCAN(\"login:\", COL)\n{R}|{COL}\n"
                                         "@SET COL = \"old\"\n@SET R = SCAN(\"gone\", COL)\n"
                                         "@SET E = GETERRORFLAG()\n{R}|{COL}|{E}\n"));
    // A refused scan gives 0, leaves COL with its old text and raises the error flag.
    EXPECT_EQ(host.commands, (std::vector<std::string>{"3|7", "0|old|1"}));
}

// A null error means that the line must report nothing at all.
struct DelayCase {
    const char* line;
    const char* error;
};

TEST(KavaneDelays, BadParametersAreReportedAndTheScriptGoesOn) {
    // Missing, surplus and unevaluable parameters are errors, while zero and negative times are
    // accepted.
    const DelayCase cases[] = {
        {"@DELAY", "Error processing parameter of @DELAY"},
        {"@DEL5MSEC(1, 2)", "Error processing parameter of @DEL5MSEC"},
        {"@DELAYSEC(1 / 0)", "Unable to evaluate parameter 1 of @DELAYSEC"},
        {"@DELAY(0)", nullptr},
        {"@DELAYSEC(-5)", nullptr},
    };
    for (const DelayCase& row : cases) {
        // A new host for each row, so the errors of one line cannot appear in the check of the
        // next.
        ScriptRun run;
        ASSERT_TRUE(run.host.RunText(run.folder, std::string(row.line) + "\nA\n"));
        EXPECT_EQ(run.host.commands, std::vector<std::string>{"A"}) << row.line;
        // The first error is read only when the check has failed, so an empty list is never
        // indexed.
        if (row.error != nullptr)
            EXPECT_TRUE(AnyContains(run.host.errors, row.error)) << row.line;
        else
            EXPECT_TRUE(run.host.errors.empty()) << row.line << " " << run.host.errors[0];
    }
}

// A long wait ends as soon as the script is paused from another thread; the
// script then goes on after the delay line when it is run again.
TEST(KavaneDelays, APauseEndsTheWait) {
    ScriptRun run;
    KavaneHost& host = run.host;
    // Loaded without running, since the wait would block this thread and nobody could pause it.
    ASSERT_TRUE(host.LoadText(run.folder, "@DELAY(10)\nAFTER\n"));
    // Starts at -1, which the expected result 1 cannot be confused with; it is atomic because the
    // script's thread writes it.
    std::atomic<int32_t> ran{-1};
    std::thread script([&] { ran = host.Run(1); });
    while (!host.Engine().waiting) std::this_thread::yield();
    // Comes after the loop that waits for the engine to report that it is waiting. Paused any
    // earlier, the script might not have reached the delay, and the test would show nothing about
    // ending a wait.
    host.Pause();
    // The result and the list of commands are read after the join, when the other thread no longer
    // touches them.
    script.join();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(host.commands.empty());
    // The second run starts behind the delay line and sends AFTER once, with no new wait.
    ASSERT_EQ(host.Run(1), 1);
    EXPECT_EQ(host.commands, std::vector<std::string>{"AFTER"});
}

}  // namespace
