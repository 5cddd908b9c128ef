// The text, date and system-value functions on tables of expressions: the
// value each gives (or none), the error code it leaves and the text it
// reports.
#include "kavane_host.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct FunctionCase {
    const char* expression;
    std::optional<std::string> value;  // nullopt: the function gives none
    int32_t code = 0;                  // the host's last error code afterwards
    const char* text = nullptr;        // a reported text that must appear
};

class KavaneFunctions : public ::testing::TestWithParam<FunctionCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.LoadText(folder, "A\n"));
        KAIvariablelist& variables = host.Engine().Variables();
        variables.Create("T", 1, 1)->Value() = "Hello";
        variables.Create("L", 1, 1)->Value() = std::string(200, 'l').c_str();
    }

    std::optional<std::string> Evaluate(const std::string& text) {
        KAIrteng& engine = host.Engine();
        ZELstring line(text.c_str());
        int32_t count = 0;
        if (engine.EvaluateExpression(&line, &count, 0, 3, false) < 0 || count != 1) {
            engine.valueStack->discard(count);
            return std::nullopt;
        }
        const ZELstring& top = *engine.valueStack->peekptr(0);
        std::string value(top.Data(), size_t(top.Length()));
        engine.valueStack->discard(1);
        return value;
    }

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
    EXPECT_EQ(Evaluate(row.expression), row.value) << row.expression;
    EXPECT_EQ(host.LastError, row.code) << row.expression << " " << ErrorTexts();
    if (row.text != nullptr) EXPECT_NE(ErrorTexts().find(row.text), std::string::npos) << ErrorTexts();
    EXPECT_EQ(host.Engine().valueStack->depth(), 0) << row.expression;
}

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

}  // namespace
