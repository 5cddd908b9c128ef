// The keyword map, the dispatcher's special keywords and bracket rules, and
// the error-text stack.
#include "Kaikeywords.h"
#include "kavane_host.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Commands = std::vector<std::string>;

// True when at least one text contains the part; an empty list gives false, so an expected message
// that never came fails the check.
bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& text : texts)
        if (text.find(part) != std::string::npos) return true;
    return false;
}

TEST(KavaneKeywords, NamesAreFoundWithoutRegardToCase) {
    KavaneHost host;
    KAIrteng& engine = host.Engine();
    // LOGOF and LOGOFF are two names for id 65, and the end marker !$$$$! is looked up like any
    // other keyword.
    const struct {
        const char* name;
        int32_t id;
    } cases[] = {{"set", 91}, {"Set", 91}, {"SET", 91}, {"logof", 65}, {"LOGOFF", 65},
                 {"SaveDir", 239}, {"!$$$$!", 28}, {"version", 250}, {"rvxpword", 1}};
    for (const auto& row : cases) {
        // Set back for each row, so that a lookup which leaves the id alone cannot pass with the
        // value of the row before.
        int32_t id = 0;
        EXPECT_TRUE(engine.LookupKeyword(row.name, &id)) << row.name;
        EXPECT_EQ(id, row.id) << row.name;
    }
    // A name that merely begins with a keyword is no match. The id pointer may be null when, as
    // here, the name is not found.
    EXPECT_FALSE(engine.LookupKeyword("SETT", nullptr));
    EXPECT_FALSE(engine.LookupKeyword("", nullptr));
}

TEST(KavaneKeywords, ACommandInsideAnExpressionGivesNothing) {
    TempFolder folder;
    KavaneHost host;
    ASSERT_TRUE(host.LoadText(folder, "A\n"));
    KAIrteng& engine = host.Engine();
    ZELstring line("SET(X, 1)");
    // Starts as 1, so the zero expected below must have been written by the call.
    char result = 1;
    // 91 is SET, a command. Passing a place for the result asks for a value, which a command does
    // not have: the result is emptied and no error check is left waiting.
    EXPECT_EQ(engine.ExecuteKeyword(&line, 91, 0, &result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(engine.checkPending);

    int32_t count = 0;
    ZELstring expression("1 + SET(X, 1)");
    // Inside a larger expression the missing value makes the whole evaluation fail with -1; it is
    // not counted as 0, which would have given 1.
    EXPECT_EQ(engine.EvaluateExpression(&expression, &count, 0, 3, false), -1);
    ZELstring unknownId("X");
    // 150 lies in the gap between the last id of the first block, 109, and the first of the
    // second, 200. An id without a row is an internal error and not a fault of the script.
    EXPECT_EQ(engine.ExecuteKeyword(&unknownId, 150, 0, nullptr), 0);
    EXPECT_EQ(host.LastError, ZELerror::KavaneInternal);
}

// Every keyword name of the map, with its id.
const struct {
    // Names are unique but ids are not: LOGOF and LOGOFF share 65.
    const char* name;
    // Ids run from 1 to 109 and from 200 to 250. The list is not in id order throughout: SAVEDIR
    // has 239 but stands between 86 and 87.
    int32_t id;
} kKeywords[] = {
    {"RVXPWORD", 1}, {"AUTODIAL", 2}, {"BAUD", 3}, {"BELL", 4}, {"UMODDIR", 5}, {"BREAK", 6}, {"CAT", 7},
    {"CATFILE", 8}, {"CHDIR", 9}, {"CHECK", 10}, {"CLOSE", 11}, {"CLRSCR", 12}, {"CMDHIST", 13},
    {"CNTRLD", 14}, {"COMMENT", 15}, {"COMMENTTML", 16}, {"CONNECT", 17}, {"DEC", 18}, {"DEL5MSEC", 19},
    {"DELAY", 20}, {"DELAYSEC", 21}, {"DISCONNECT", 22}, {"DRAW", 23}, {"DTRBREAK", 24}, {"EDITFILE", 25},
    {"ELSE", 26}, {"ENDFOR", 27}, {"!$$$$!", 28}, {"ERASE", 29}, {"ESCKEY", 30}, {"EVDELETE", 31},
    {"EVSETPRI", 32}, {"EXECUTE", 33}, {"FILECLOSE", 34}, {"FILEEND", 35}, {"FILELNSTART", 36},
    {"FILEOPEN", 37}, {"FILESCANCH", 38}, {"FILESCANLN", 39}, {"FILESEEKCH", 40}, {"FILESEEKLN", 41},
    {"FILESTART", 42}, {"FILEWRITECH", 43}, {"FILEWRITELN", 44}, {"FLUSHALL", 45}, {"FLUSHVAR", 46},
    {"FOR", 47}, {"FORM", 48}, {"FUNBUSY", 49}, {"FUNKEY", 50}, {"GOSUB", 51}, {"GOTO", 52}, {"HIDE", 53},
    {"HIDECMDHIST", 54}, {"HIDETERM", 55}, {"IFERROR", 56}, {"IF", 57}, {"INC", 58}, {"INCLUDE", 59},
    {"INKEY", 60}, {"INPUT", 61}, {"KEYTIMEOUT", 62}, {"LABEL", 63}, {"LOG", 64}, {"LOGOF", 65},
    {"LOGOFF", 65}, {"LOGON", 66}, {"MARK", 67}, {"MENU", 68}, {"MKDIR", 69}, {"MODE", 70}, {"NEXT", 71},
    {"OPENREAD", 72}, {"ORDERED", 73}, {"PARAMISS", 74}, {"PAUSE", 75}, {"PORTNO", 76}, {"PRINTER", 77},
    {"PROMPT", 78}, {"QUIT", 79}, {"READ", 80}, {"RENAME", 81}, {"REPORT", 82}, {"RESPONSETO", 83},
    {"RESTART", 84}, {"RETURN", 85}, {"RMDIR", 86}, {"SAVEDIR", 239}, {"SCREENTIMEOUT", 87}, {"SELFILE", 88},
    {"SELPRINT", 89}, {"SEND", 90}, {"SET", 91}, {"SETDEST", 92}, {"SETPASSWORD", 93}, {"SETREPLY", 94},
    {"SETUSERNAME", 95}, {"STOP", 96}, {"SYSPWORD", 97}, {"TITLE", 98}, {"TRACE", 99}, {"UNHIDE", 100},
    {"UNHIDECMDHIST", 101}, {"UNHIDETERM", 102}, {"UPPERCASEINPUT", 103}, {"VIEWFILE", 104}, {"WAITFOR", 105},
    {"WAITREPLY", 106}, {"WINDEND", 107}, {"WINDOW", 108}, {"WRITE", 109}, {"ADVANCE", 200}, {"CHR", 201},
    {"CONCAT", 202}, {"COPY", 203}, {"DECIMAL", 204}, {"DISKFREE", 205}, {"EVLOADED", 206}, {"FILECHPOS", 207},
    {"FILELNPOS", 208}, {"FILEREADCH", 209}, {"FILEREADLN", 210}, {"FILETRANS", 211}, {"GETDATE", 212},
    {"GETDEST", 213}, {"GETDIR", 214}, {"GETERRORFLAG", 215}, {"GETHEADER", 216}, {"GETLOG", 217},
    {"GETMODE", 218}, {"GETNAME", 219}, {"GETPASSWORD", 220}, {"GETPORT", 221}, {"GETPRINT", 222},
    {"GETSCHED", 223}, {"GETUSERNAME", 224}, {"HEX", 225}, {"INHISTORY", 226}, {"INSET", 227},
    {"KEYPRESS", 228}, {"LENGTH", 229}, {"LOWCASE", 230}, {"MACHINEDIR", 231}, {"MEMAVAIL", 232}, {"ORD", 233},
    {"POS", 234}, {"PROGRAMDIR", 235}, {"REGRESS", 236}, {"REPLY", 237}, {"REPLYLEN", 238}, {"SCAN", 240},
    {"SENDWAITFOR", 241}, {"SESSION", 242}, {"SESSIONDIR", 243}, {"TEXTEVSET", 244}, {"TIMEEVSET", 245},
    {"TRIM", 246}, {"UPCASE", 247}, {"USERDIR", 248}, {"VAREXIST", 249}, {"VERSION", 250}};

// Each name finds its id, and each id either has its handler or is one the
// dispatcher answers itself as refused or only warned about; ids that no name
// has are no keywords.
TEST(KavaneKeywords, EveryKeywordHasItsHandler) {
    KavaneHost host;
    KAIrteng& engine = host.Engine();
    // Collects the ids that have a name, for the second loop, which takes every id not in here to
    // be unused. A keyword added to the map but not to the list above therefore fails there.
    std::set<int32_t> ids;
    for (const auto& keyword : kKeywords) {
        // Puts the keyword's name into any failure message, since all rows fail at the same source
        // lines.
        SCOPED_TRACE(keyword.name);
        int32_t id = 0;
        ASSERT_TRUE(engine.LookupKeyword(keyword.name, &id));
        EXPECT_EQ(id, keyword.id);
        const KAIkeywordrow* row = KAIkeywords::Row(keyword.id);
        // Has to end the test on failure, because the next line reads through the pointer.
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->handler != nullptr || row->special != KAIspecial::None);
        ids.insert(keyword.id);
    }
    // Starts at 0 and goes one past the last function, so both ends of the range are tried along
    // with the unused ids from 110 to 199.
    for (int32_t id = 0; id <= KAIkeywords::LastFunction + 1; ++id) {
        if (ids.count(id) == 0) {
            EXPECT_EQ(KAIkeywords::Row(id), nullptr) << id;
        }
    }
}

// The two message fields treat null differently: a null error demands that there were no errors at
// all, while a null warning checks nothing. An empty sent list means that the run stopped at the
// keyword line and B was not reached.
struct DispatchCase {
    const char* name;
    std::string text;
    Commands sent;
    const char* error;
    const char* warning;
    int32_t code;  // the host's last error code afterwards
};

class KavaneDispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(KavaneDispatch, Lines) {
    const DispatchCase& row = GetParam();
    TempFolder folder;
    KavaneHost host;
    ASSERT_TRUE(host.LoadText(folder, row.text));
    // Has to come between loading and running, so the test cannot do both in one step. The
    // variable exists for every row but matters only to the one whose line begins with SET.
    host.Engine().Variables().Create("SET", 1, 1);
    host.Run(1);
    EXPECT_EQ(host.commands, row.sent);
    if (row.error != nullptr) {
        EXPECT_TRUE(AnyContains(host.errors, row.error)) << (host.errors.empty() ? "no error" : host.errors[0]);
    } else {
        // The error list is read for the message only when this check fails, and then it has at
        // least one entry.
        EXPECT_TRUE(host.errors.empty()) << host.errors[0];
    }
    if (row.warning != nullptr) {
        EXPECT_TRUE(AnyContains(host.warnings, row.warning)) << (host.warnings.empty() ? "no warning" : host.warnings[0]);
    }
    EXPECT_EQ(host.LastError, row.code);
}

// Five rows end with KavaneParse, but they part in what happens next. The unsupported keyword and
// the SET hidden by a variable report their error and go on to B, while missing brackets, a
// parameter that does not fit and text after VERSION stop the run. TITLE gives only a warning and
// leaves the code at 0.
INSTANTIATE_TEST_SUITE_P(
    Keywords, KavaneDispatch,
    ::testing::Values(
        DispatchCase{"UnsupportedGoesOn", "@cat(x)\nB\n", {"B"},
                     "CAT is not supported by the KAVANE 6 Interpreter.", nullptr, ZELerror::KavaneParse},
        DispatchCase{"WarningOnlyGoesOn", "@TITLE(Hello)\nB\n", {"B"}, nullptr,
                     "ZEL: Keyword not implemented by application \"@TITLE\"", 0},
        DispatchCase{"AVariableHidesAKeyword", "@SET(X, 1)\nB\n", {"B"},
                     "Valid variable name expected to follow SET command",
                     "Variable \"SET\" Hides keyword of the same name", ZELerror::KavaneParse},
        DispatchCase{"AKeywordRunsItsHandler", "@DELAY(0)\nB\n", {"B"}, nullptr, nullptr, 0},
        DispatchCase{"MissingBracketsOfACommand", "@GETDATE\nB\n", {},
                     "KAI: Function requires an empty parameter set, i.e. '()' - GETDATE", nullptr,
                     ZELerror::KavaneParse},
        DispatchCase{"SignatureMismatch", "@CHECK(MAYBE)\nB\n", {},
                     "Error encountered whilst attempting to evaluate parameter/s provided for CHECK", nullptr,
                     ZELerror::KavaneParse},
        DispatchCase{"OptionalBracketsFollowedByText", "@VERSION + 1\nB\n", {},
                     "VERSION - KAI: Parameter syntax incorrect", nullptr, ZELerror::KavaneParse}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KavaneKeywords, AFunctionWithoutBracketsAtTheEndOfAnExpressionOnlyWarns) {
    TempFolder folder;
    KavaneHost host;
    ASSERT_TRUE(host.LoadText(folder, "A\n"));
    // SESSION is the last word of the expression, where leaving out the brackets is only warned
    // about; GETDATE as a command line of its own is an error in the table above.
    ZELstring line("1 + SESSION");
    int32_t count = 0;
    host.Engine().EvaluateExpression(&line, &count, 0, 3, false);
    // Compares the whole list, so a second warning would fail the test too. What the expression
    // evaluates to is not checked.
    EXPECT_EQ(host.warnings, std::vector<std::string>{"Command or function name SESSION used without brackets"});
}

TEST(KavaneKeywords, TheErrorTextStackKeepsTheFirstAndTheLatest) {
    TempFolder folder;
    KavaneHost host;
    ASSERT_TRUE(host.LoadText(folder, "A\n"));
    KAIrteng& engine = host.Engine();
    // One report more than the stack holds. Reports 1 to 20 fill it, and the 21st takes the place
    // of the 20th.
    for (int i = 1; i <= 21; ++i) engine.ReportError(std::to_string(i).c_str(), 950, KAIseverity::Keyword);
    ZELstack& texts = *engine.state.errorTexts;
    ASSERT_EQ(texts.depth(), 20);
    // Index 0 is the top. Directly below 21 comes 19, so only the top entry was replaced, and the
    // first report is still at the bottom, index 19.
    EXPECT_TRUE(texts.peekptr(0)->Equals("21"));
    EXPECT_TRUE(texts.peekptr(1)->Equals("19"));
    EXPECT_TRUE(texts.peekptr(19)->Equals("1"));
    // The severity is that of the reports made, even though the stack was already full at the last
    // one.
    EXPECT_EQ(engine.state.severity, KAIseverity::Keyword);
}

}  // namespace
