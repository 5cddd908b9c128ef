// The keyword map, the dispatcher's special keywords and bracket rules, and
// the error-text stack.
#include "kavane_host.h"

#include <gtest/gtest.h>

namespace {

using Commands = std::vector<std::string>;

bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& text : texts)
        if (text.find(part) != std::string::npos) return true;
    return false;
}

TEST(KavaneKeywords, NamesAreFoundWithoutRegardToCase) {
    KavaneHost host;
    KAIrteng& engine = host.Engine();
    const struct {
        const char* name;
        int32_t id;
    } cases[] = {{"set", 91}, {"Set", 91}, {"SET", 91}, {"logof", 65}, {"LOGOFF", 65},
                 {"SaveDir", 239}, {"!$$$$!", 28}, {"version", 250}, {"rvxpword", 1}};
    for (const auto& row : cases) {
        int32_t id = 0;
        EXPECT_TRUE(engine.LookupKeyword(row.name, &id)) << row.name;
        EXPECT_EQ(id, row.id) << row.name;
    }
    EXPECT_FALSE(engine.LookupKeyword("SETT", nullptr));
    EXPECT_FALSE(engine.LookupKeyword("", nullptr));
}

TEST(KavaneKeywords, ACommandInsideAnExpressionGivesNothing) {
    TempFolder folder;
    KavaneHost host;
    ASSERT_TRUE(host.LoadText(folder, "A\n"));
    KAIrteng& engine = host.Engine();
    ZELstring line("SET(X, 1)");
    char result = 1;
    EXPECT_EQ(engine.ExecuteKeyword(&line, 91, 0, &result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(engine.checkPending);

    int32_t count = 0;
    ZELstring expression("1 + SET(X, 1)");
    EXPECT_EQ(engine.EvaluateExpression(&expression, &count, 0, 3, false), -1);
    ZELstring unknownId("X");
    EXPECT_EQ(engine.ExecuteKeyword(&unknownId, 150, 0, nullptr), 0);
    EXPECT_EQ(host.LastError, ZELerror::KavaneInternal);
}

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
    host.Engine().Variables().Create("SET", 1, 1);
    host.Run(1);
    EXPECT_EQ(host.commands, row.sent);
    if (row.error != nullptr) {
        EXPECT_TRUE(AnyContains(host.errors, row.error)) << (host.errors.empty() ? "no error" : host.errors[0]);
    } else {
        EXPECT_TRUE(host.errors.empty()) << host.errors[0];
    }
    if (row.warning != nullptr) {
        EXPECT_TRUE(AnyContains(host.warnings, row.warning)) << (host.warnings.empty() ? "no warning" : host.warnings[0]);
    }
    EXPECT_EQ(host.LastError, row.code);
}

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
        DispatchCase{"EveryKeywordHasItsHandler", "@DELAY(1)\nB\n", {"B"}, nullptr, nullptr, 0},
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
    ZELstring line("1 + SESSION");
    int32_t count = 0;
    host.Engine().EvaluateExpression(&line, &count, 0, 3, false);
    EXPECT_EQ(host.warnings, std::vector<std::string>{"Command or function name SESSION used without brackets"});
}

TEST(KavaneKeywords, TheErrorTextStackKeepsTheFirstAndTheLatest) {
    TempFolder folder;
    KavaneHost host;
    ASSERT_TRUE(host.LoadText(folder, "A\n"));
    KAIrteng& engine = host.Engine();
    for (int i = 1; i <= 21; ++i) engine.ReportError(std::to_string(i).c_str(), 950, KAIseverity::Keyword);
    ZELstack& texts = *engine.state.errorTexts;
    ASSERT_EQ(texts.depth(), 20);
    EXPECT_TRUE(texts.peekptr(0)->Equals("21"));
    EXPECT_TRUE(texts.peekptr(1)->Equals("19"));
    EXPECT_TRUE(texts.peekptr(19)->Equals("1"));
    EXPECT_EQ(engine.state.severity, KAIseverity::Keyword);
}

}  // namespace
