// Parameter lists split into raw texts, and checked against signatures: the
// entries left on the value stack, and the texts of what does not fit.
#include "kavane_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// Tests here call the parser on the engine directly; the script is loaded but never run. The value
// stack and the error texts live in the engine and carry over from one call to the next, so Parse
// and ErrorTexts empty them after reading, and a test that calls the engine itself must do the
// same.
class KavaneParameters : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so no test meets a host
        // without a script.
        ASSERT_TRUE(host.LoadText(folder, "A\n"));
        KAIvariablelist& variables = engine().Variables();
        variables.Create("TEXT", 1, 1)->Value() = "hello";
        // N holds no integer, which the INC(N) row relies on, and MODE is in small letters to show
        // that phrases match whatever their case.
        variables.Create("N", 1, 1)->Value() = "abc";
        variables.Create("MODE", 1, 1)->Value() = "off";
    }

    KAIrteng& engine() { return host.Engine(); }

    // Parses the list after the keyword named first in the text; the entries
    // left, top first, or nullopt when the parse failed.
    std::optional<std::vector<std::string>> Parse(const std::string& text, const char* signature,
                                                  bool required = true) {
        ZELstring line(text.c_str());
        ZELstring name;
        engine().ScanIdentifier(&line, name, 0);
        const ZELstring sig(signature);
        // Starting at -1 makes the check for 0 below prove that a failed parse writes the count
        // itself.
        int32_t count = -1;
        int32_t position = 0;
        if (!engine().ParseParameters(&line, &count, &position, &name, signature ? &sig : nullptr, required)) {
            // A failed parse must take back whatever it had already pushed, or the next call would
            // find stale entries on top.
            EXPECT_EQ(engine().valueStack->depth(), 0) << text;
            EXPECT_EQ(count, 0);
            EXPECT_EQ(position, 0);
            return std::nullopt;
        }
        std::vector<std::string> entries;
        for (int32_t i = 0; i < engine().valueStack->depth(); ++i) {
            // Entries are copied by length, not as C strings, because a count or a reference need
            // not be printable text.
            const ZELstring* entry = engine().valueStack->peekptr(i);
            entries.emplace_back(entry->Data(), size_t(entry->Length()));
        }
        engine().valueStack->reset();
        return entries;
    }

    // Reads from the bottom of the stack to the top, which puts the oldest report first, then
    // clears the texts and the error state. Without that, a later row could pass on a text left by
    // an earlier one.
    std::vector<std::string> ErrorTexts() {
        std::vector<std::string> texts;
        ZELstack& stack = *engine().state.errorTexts;
        for (int32_t i = stack.depth() - 1; i >= 0; --i) texts.push_back(stack.peekptr(i)->c_str());
        stack.reset();
        engine().ClearError(0);
        return texts;
    }

    // Builds the expected entry with the engine's own encoder, so the tests don't depend on how a
    // reference is laid out.
    std::string Reference(const char* name) {
        ZEL_svariable* variable = engine().Variables().Find(name);
        EXPECT_NE(variable, nullptr) << name;
        const ZELstring entry = KAIrteng::VariableReference(variable);
        return std::string(entry.Data(), size_t(entry.Length()));
    }

    // The number is carried by the length: Count(3) is three characters long, while the value 3 is
    // the one-character text "3".
    static std::string Count(int32_t n) {
        ZELstring entry;
        entry.SetLength(n);  // an integer entry read as text: its length word
        return std::string(entry.Data(), size_t(entry.Length()));
    }

    // Declared before the host, so it is destroyed after it and the folder outlives the engine
    // that loaded a file from it.
    TempFolder folder;
    KavaneHost host;
};

TEST_F(KavaneParameters, ValuesAreEvaluatedInPlaceFirstOnTop) {
    // A signature with a fixed number of parameters leaves the values alone, with no count above
    // them.
    EXPECT_EQ(Parse("COPY(TEXT, 1 + 1, 5)", "sii"), (std::vector<std::string>{"hello", "2", "5"}));
    // A repeated or optional part makes the number of parameters vary, so their count is pushed
    // last and lies on top: here 3, for one value and two repeats.
    EXPECT_EQ(Parse("CONCAT(TEXT, 'b', 3)", "?{?}"),
              (std::vector<std::string>{Count(3), "hello", "b", "3"}));
    EXPECT_EQ(Parse("POS(TEXT, 'l', last)", "ss[i|`LAST`]"),
              (std::vector<std::string>{Count(3), "hello", "l", "LAST"}));
    EXPECT_EQ(Parse("POS(TEXT, 'l', 2)", "ss[i|`LAST`]"),
              (std::vector<std::string>{Count(3), "hello", "l", "2"}));
    // The word mode is not one of the phrases, so the variable's value "off" is compared instead,
    // and the entry is the phrase as the signature spells it.
    EXPECT_EQ(Parse("CHECK(mode)", "`ON`|`OFF`"), (std::vector<std::string>{"OFF"}));
    EXPECT_EQ(Parse("VAREXIST(some_name)", "V"), (std::vector<std::string>{"SOME_NAME"}));
    EXPECT_EQ(Parse("SESSION", "", false), (std::vector<std::string>{}));
    // BOX takes four integers with it, so the list has 5 + 1 + 1 = 7 parameters, and the count
    // makes 8 entries.
    EXPECT_EQ(Parse("DRAW(BOX, 1, 2, 3, 4, high, 'text')",
                    "(`BOX`iiii)|(`CUP`ii)|`HIGH`|`INV`|`LOW`|s{(`BOX`iiii)|(`CUP`ii)|`HIGH`|`INV`|`LOW`|s}")
                  ->size(),
              8u);
    // Two rounds of three integers and a variable make 8 parameters, plus the count.
    EXPECT_EQ(Parse("FORM(1, 2, 3, A1, 4, 5, 6, A2)", "iii&{iii&}")->size(), 9u);
}

TEST_F(KavaneParameters, VariableItemsTakeReferences) {
    // Checked first, so that finding D afterwards shows that the parse created it, under its name
    // in capitals.
    EXPECT_EQ(engine().Variables().Find("D"), nullptr);
    const auto created = Parse("GETDATE(d)", "[&[&]]");
    EXPECT_EQ(created, (std::vector<std::string>{Count(1), Reference("D")}));
    ZEL_svariable* d = engine().Variables().Find("D");
    EXPECT_EQ(engine().ReferencedVariable(KAIrteng::VariableReference(d)), d);
    // A text that is no reference gives null rather than some variable.
    EXPECT_EQ(engine().ReferencedVariable("xy"), nullptr);
    // Blanks around the digits still count as an integer for I, which pushes a reference to K and
    // not its value.
    engine().Variables().Create("K", 1, 1)->Value() = " 7 ";
    const auto incremented = Parse("INC(K, 2)", "I[i]");
    EXPECT_EQ(incremented, (std::vector<std::string>{Count(2), Reference("K"), "2"}));
}

TEST_F(KavaneParameters, MismatchesNameTheParameter) {
    struct Case {
        const char* line;
        const char* signature;
        const char* text;  // one of the texts reported
    };
    const Case cases[] = {
        {"COPY(TEXT, 2)", "sii", "Error encountered whilst attempting to evaluate parameter/s provided for COPY"},
        {"COPY(TEXT, 2, 3, 4)", "sii", "Error encountered whilst attempting to evaluate parameter/s provided for COPY"},
        {"INC(N)", "I[i]", "Expected defind integer variable as parameter (1) got N"},
        {"INC(NEW)", "I[i]", "Expected defined variable name as parameter (1) got NEW"},
        {"INC(1 + 1)", "I[i]", "Expected variable name as parameter (1) got 1 + 1"},
        {"CHR(TEXT)", "i", "Expected integer expression as parameter (1) got hello"},
        {"CHR(1 +)", "i", "Unable to evaluate parameter (1) 1 + of command or function"},
        {"CHECK(MODE2)", "`ON`|`OFF`", "Expected specific phrase \"ON\" for parameter (1) got \"MODE2\""},
        {"CHECK(TEXT)", "`ON`",
         "Value \"hello\" contained in variable TEXT provided as parameter (1) does not match required phrase \"ON\""},
        {"CHR(1, 2)", "i", "Error encountered whilst attempting to evaluate parameter/s provided for CHR"},
        {"DISKFREE('x')", "[i]", "KAI: Internal Error - Type checking state error, got '' in type checking token"},
    };
    for (const Case& row : cases) {
        EXPECT_FALSE(Parse(row.line, row.signature).has_value()) << row.line;
        const auto texts = ErrorTexts();
        // The whole text must match, but it may stand anywhere among the reports, since one
        // mismatch can leave several.
        EXPECT_NE(std::find(texts.begin(), texts.end(), std::string(row.text)), texts.end())
            << row.line << " gave " << (texts.empty() ? "nothing" : texts[0]);
    }
}

TEST_F(KavaneParameters, RawListsSplitAtTopLevelCommas) {
    struct Case {
        const char* text;
        int32_t result;  // -1 no list, 0 malformed, else the characters consumed
        std::vector<std::string> entries;
    };
    // The characters consumed include the name: F() gives 3. Commas inside inner parentheses or
    // quotes don't split, quotes are kept, and blanks and line feeds around a parameter are
    // dropped. Only blanks after the name mean no list, but any other character there is
    // malformed.
    const Case cases[] = {
        {"F(G(1,2), \"a,b\") + 1", 16, {"G(1,2)", "\"a,b\""}},
        {"F( x ,\n y )", 11, {"x", "y"}},
        {"F()", 3, {}},
        {"F  ", -1, {}},
        {"F(1,)", 0, {}},
        {"F(1,,2)", 0, {}},
        {"F(1", 0, {}},
        {"F('a)", 0, {}},
        {"F x", 0, {}},
    };
    for (const Case& row : cases) {
        ZELstring line(row.text);
        const ZELstring name("F");
        int32_t count = -1;
        EXPECT_EQ(engine().EvaluateParameters(&line, &count, 0, &name), row.result) << row.text;
        // This must stop the test on a mismatch, because the loop below peeks as many entries as
        // count says.
        ASSERT_EQ(count, int32_t(row.entries.size())) << row.text;
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(engine().valueStack->peekptr(i)->c_str(), row.entries[size_t(i)]) << row.text;
        engine().valueStack->reset();
        // Called only to clear what a malformed row reported; the texts are not compared.
        ErrorTexts();
    }
}

// {P} alone gives TEXT, which names a variable, so it is followed to hello and put in quotes. With
// x in front, {P} is replaced once by TEXT and stays unquoted.
TEST_F(KavaneParameters, ABracedNameClosingAParameterIsQuoted) {
    engine().Variables().Create("P", 1, 1)->Value() = "TEXT";  // names a variable: followed
    ZELstring line("F({P}, x{P})");
    const ZELstring name("F");
    int32_t count = 0;
    ASSERT_GT(engine().EvaluateParameters(&line, &count, 0, &name), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(engine().valueStack->peekptr(0)->c_str(), "\"hello\"");
    EXPECT_STREQ(engine().valueStack->peekptr(1)->c_str(), "xTEXT");
}

TEST_F(KavaneParameters, SignatureElements) {
    struct Case {
        const char* signature;
        std::vector<std::string> elements;  // up to the first malformed one
    };
    // Alternatives joined by a bar form one element, and a bracketed or braced part comes back
    // whole. Commas and blanks between elements are dropped. An error right after an element
    // spoils that element too: "s)" yields nothing, not s.
    const Case cases[] = {
        {"iii&{iii&}", {"i", "i", "i", "&", "{iii&}"}},
        {"ss[i|`LAST`]", {"s", "s", "[i|`LAST`]"}},
        {"`ON`|`OFF`", {"`ON`|`OFF`"}},
        {"s, 'x' | i", {"s", "'x'|i"}},
        {"[s", {}},
        {"s||i", {}},
        {"'xy'", {}},
        {"s)", {}},
        {"z", {}},
    };
    for (const Case& row : cases) {
        std::vector<std::string> elements;
        // Each call moves this on past the element it returned, so it must start at 0 for every
        // signature.
        int32_t position = 0;
        ZELstring element;
        const ZELstring signature(row.signature);
        while (engine().NextSignatureElement(signature, &element, &position)) elements.push_back(element.c_str());
        EXPECT_EQ(elements, row.elements) << row.signature;
    }
}

}  // namespace
