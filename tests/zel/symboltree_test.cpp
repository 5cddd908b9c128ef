/*
 * Tests the compiler's nested symbol scopes: declaring and looking up names, hiding keywords, and
 * carrying references to labels outward until their targets are known. References pass through
 * three steps in order: AddReference queues them, ResolveReferences matches them with declarations
 * or moves them to the enclosing scope, and WriteXReferences puts the offsets found into code and
 * data. Messages collect in the shared host, including those given when a scope closes, so block
 * boundaries in the tests matter. The last test writes the compile-time tables to a memory image
 * and decodes them again.
 */
#include "Zelsyms.h"

#include "LittleEndian.h"
#include "Zelbuild.h"
#include "Zelsegs.h"
#include "Zeltoks_keywords.h"
#include "ZelScriptHarness.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// A compiler on a recording host with its compile-time tables, the root scope
// and the program's scope.
class symboltreeTest : public ::testing::Test {
protected:
    // The program's scope sits in an optional so that a test can close it early and look at the
    // messages this gives.
    symboltreeTest() {
        program.emplace(root);
    }


    // The token has no second text and no return type, so tests that depend on those set them
    // afterwards.
    static token Symbol(const char* name, int32_t id, int32_t line, int32_t codeOffset = 0,
                        int32_t dataOffset = 0) {
        token t;
        t.set(name, tokenkind::Name, id, 1, line, 0, "", returntype::None);
        t.codeOffset = codeOffset;
        t.dataOffset = dataOffset;
        return t;
    }

    // References of the two kinds tested here are patched in the data segment and the rest in the
    // code, so the same number goes into a different field: offset 4 with LabelReference means
    // data offset 4, with Label code offset 4.
    static token Reference(const char* name, int32_t id, int32_t line, int32_t offset) {
        token t = Symbol(name, id, line);
        bool inData = id == tokenid::LabelReference || id == tokenid::SubroutineReference;
        (inData ? t.dataOffset : t.codeOffset) = offset;
        return t;
    }

    // Gives the symbol as stored in the scope, or null when the name is already taken there. Tests
    // set offsets through the pointer after the symbol has been added.
    token* Declare(symboltree& scope, const char* name, int32_t id, int32_t line, bool record = false) {
        token t = Symbol(name, id, line);
        return scope.Add(t, record, 0);
    }

    std::vector<std::string> Texts(const std::vector<ZelTestHost::CompileReport>& messages) {
        std::vector<std::string> texts;
        for (const ZelTestHost::CompileReport& m : messages) texts.push_back(m.text);
        return texts;
    }

    void ClearMessages() {
        host.compileErrors.clear();
        host.compileWarnings.clear();
    }

    ZelTestHost host;
    // The host fills both roles the compiler asks for, so all its messages end up in one place.
    ZELc compiler{host, host};
    // The compiler owns its tables; the fixture names them.
    ZELctscopes& scopes = *(compiler.scopes = std::make_unique<ZELctscopes>());
    // Has to come before root and program, which are scopes on this compiler. As program is
    // declared last, it also closes first.
    ZELctlabels& labels = *(compiler.labels = std::make_unique<ZELctlabels>());
    ZELctvars& variables = *(compiler.variables = std::make_unique<ZELctvars>(compiler));
    symboltree root{compiler};
    std::optional<symboltree> program;
};

TEST_F(symboltreeTest, ScopesShadowAndRejectDuplicates) {
    ASSERT_NE(Declare(*program, "count", tokenid::IntegerVariable, 3), nullptr);
    EXPECT_EQ(Declare(*program, "Count", tokenid::StringVariable, 5), nullptr);
    EXPECT_EQ(Texts(host.compileErrors), (std::vector<std::string>{host.Text(86) + " - 'COUNT' on line 3"}));
    EXPECT_EQ(host.compileErrors[0].line, 5);
    {
        // An inner scope may declare the name again, and the outer symbol is visible once more
        // when the block ends.
        symboltree block(*program);
        ASSERT_NE(Declare(block, "COUNT", tokenid::StringVariable, 7), nullptr);
        token use = Symbol("cOuNt", tokenid::Name, 8);
        // The first flag counts the lookup as a use, which spares the block's symbol the warning
        // about unused symbols on closing.
        ASSERT_NE(block.Find(use, true, true), nullptr);
        EXPECT_EQ(block.Find(use, false, false)->id, tokenid::StringVariable);
        EXPECT_EQ(block.FindTyped(use, tokenid::IntegerVariable, false, false)->line, 3);
    }
    token use = Symbol("count", tokenid::Name, 9);
    EXPECT_EQ(program->Find(use, false, false)->id, tokenid::IntegerVariable);
    // The lookup has put the token's own text into upper case.
    EXPECT_STREQ(use.text.c_str(), "COUNT");
    EXPECT_EQ(host.compileErrors.size(), 1u);

    token missing = Symbol("nowhere", tokenid::Name, 10);
    EXPECT_EQ(program->Find(missing, false, true), nullptr);
    // A name that exists with another type gets a different message (77) from one that is not
    // found at all (76).
    EXPECT_EQ(program->FindTyped(use, tokenid::Label, false, true), nullptr);
    EXPECT_EQ(host.compileErrors[1].text, host.Text(76) + " - 'NOWHERE'");
    EXPECT_EQ(host.compileErrors[2].text, host.Text(77) + " - 'COUNT'");
}

// Both names have 31 characters and differ in the last, so after the cut they are the same name
// and the second becomes a duplicate.
TEST_F(symboltreeTest, NamesAreCutToThirtyCharacters) {
    std::string first = std::string(30, 'a') + "1";
    std::string second = std::string(30, 'a') + "2";
    token* stored = Declare(*program, first.c_str(), tokenid::IntegerVariable, 1);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::string(stored->text.c_str()), std::string(30, 'A'));
    // Compared before the second declaration, which is too long as well.
    EXPECT_EQ(Texts(host.compileWarnings), (std::vector<std::string>{host.Text(312) + " - '" + std::string(30, 'A') +
                                                                "1' to '" + std::string(30, 'A') + "'"}));
    EXPECT_EQ(Declare(*program, second.c_str(), tokenid::IntegerVariable, 2), nullptr);
    EXPECT_EQ(host.compileErrors.size(), 1u);
}

TEST_F(symboltreeTest, HidingAKeywordIsAnErrorOrAWarning) {
    struct Case {
        bool warnOption;
        const char* name;
        bool warning;
    };
    // The option turns the error into a warning just for some keywords: hostcmd gives a warning
    // with it and an error without it, length an error even with it.
    const Case cases[] = {
        {true, "hostcmd", true},   // host connection commands may be hidden with a warning
        {true, "bell", true},      // terminal services
        {true, "setreply", true},  // reply handling
        {true, "report", true},    // 64
        {true, "length", false},   // the core language never
        {false, "hostcmd", false},
    };
    for (const Case& c : cases) {
        ClearMessages();
        host.WarnHiddenKeywords = c.warnOption;
        // A new scope for each case keeps the declarations apart.
        symboltree block(*program);
        token* stored = Declare(block, c.name, tokenid::IntegerVariable, 4);
        ASSERT_NE(stored, nullptr) << c.name;
        // The symbol is stored even after an error, and it is the variable, not the keyword it
        // hides.
        EXPECT_FALSE(stored->keyword);
        std::string expected = host.Text(62) + " - '" + ZELstring(c.name).Upper().c_str() + "'";
        EXPECT_EQ(Texts(c.warning ? host.compileWarnings : host.compileErrors), std::vector<std::string>{expected}) << c.name;
        EXPECT_TRUE((c.warning ? host.compileErrors : host.compileWarnings).empty()) << c.name;
        // Marks the symbol as used, so closing the block adds no warning of its own.
        stored->refCount = 1;
    }
}

TEST_F(symboltreeTest, ResolveTurnsNamesIntoSymbolsAndChecksKeywordGroups) {
    token* declared = Declare(*program, "total", tokenid::IntegerVariable, 2);
    declared->dataOffset = 12;
    token t = Symbol("Total", tokenid::Name, 9);
    t.file = 5;
    ASSERT_EQ(program->Resolve(t), declared);
    EXPECT_EQ(t.id, tokenid::IntegerVariable);
    EXPECT_EQ(t.dataOffset, 12);
    EXPECT_EQ(t.file, 5);
    EXPECT_EQ(t.line, 9);
    EXPECT_EQ(declared->refCount, 1);

    token unknown = Symbol("unknown", tokenid::Name, 9);
    // Filled with unsuitable values first, to show that a failed lookup resets the token to a
    // plain name with value -1, no text and no type.
    unknown.kind = tokenkind::Literal;
    unknown.secondText = "x";
    unknown.returnType = returntype::String;
    EXPECT_EQ(program->Resolve(unknown), nullptr);
    EXPECT_EQ(unknown.kind, tokenkind::Name);
    EXPECT_EQ(unknown.id, tokenid::Name);
    EXPECT_EQ(unknown.value, -1);
    EXPECT_TRUE(unknown.secondText.IsEmpty());
    EXPECT_EQ(unknown.returnType, returntype::None);

    token keyword = Symbol("length", tokenid::Name, 3);
    // Keywords are found by the same search, which moves on outward from the program's scope to
    // the root.
    ASSERT_NE(program->Resolve(keyword), nullptr);
    EXPECT_TRUE(keyword.keyword);
    EXPECT_EQ(keyword.kind, tokenkind::Function);
    EXPECT_EQ(keyword.returnType, returntype::Integer);
    EXPECT_STREQ(keyword.secondText.c_str(), "s");
    EXPECT_TRUE(host.compileErrors.empty());

    // A withdrawn keyword is reported once per compilation.
    token withdrawn = Symbol("title", tokenid::Name, 4);
    program->Resolve(withdrawn);
    token again = Symbol("title", tokenid::Name, 5);
    program->Resolve(again);
    // A keyword outside the host's groups is reported at every use.
    token stream = Symbol("streambreak", tokenid::Name, 6);
    // The same token twice gives two messages, in contrast to the withdrawn keyword, where the
    // second use stays silent.
    program->Resolve(stream);
    program->Resolve(stream);
    EXPECT_EQ(Texts(host.compileErrors),
              (std::vector<std::string>{host.Text(98) + " - 'TITLE'", host.Text(97) + " - 'STREAMBREAK'",
                                        host.Text(97) + " - 'STREAMBREAK'"}));
    host.KeywordGroups = ZELgroup::Core | ZELgroup::Streams;
    token accepted = Symbol("streambreak", tokenid::Name, 7);
    program->Resolve(accepted);
    EXPECT_EQ(host.compileErrors.size(), 3u);

    // An empty name is turned away before the token is reset: its value stays 0 and does not
    // become -1.
    token empty = Symbol("", tokenid::Name, 7);
    EXPECT_EQ(program->Resolve(empty), nullptr);
    EXPECT_EQ(empty.value, 0);
}

TEST_F(symboltreeTest, ReferencesMoveOutwardUntilResolved) {
    Declare(*program, "outer", tokenid::Label, 2)->codeOffset = 40;
    {
        symboltree block(*program);
        Declare(block, "inner", tokenid::Subroutine, 3)->codeOffset = 80;
        block.AddReference(Reference("Outer", tokenid::Label, 4, 8), false);
        block.AddReference(Reference("inner", tokenid::SubroutineReference, 5, 0), false);
        block.AddReference(Reference("nowhere", tokenid::Label, 6, 12), false);
        block.AddReference(Reference("trapped", tokenid::Trap, 7, 16), false);
        // Only inner is declared in the block, so its reference gets the code offset 80 and the
        // other three move to the program's scope.
        block.ResolveReferences();
        ASSERT_EQ(block.CrossReferences().size(), 1u);
        EXPECT_EQ(block.CrossReferences()[0].value, 80);
        EXPECT_EQ(program->PendingReferences().size(), 3u);
    }
    // Runs after the block has closed. The two cross references are the block's resolved one,
    // which has been passed on, and outer, found here at offset 40.
    program->ResolveReferences();
    ASSERT_EQ(program->CrossReferences().size(), 2u);
    EXPECT_STREQ(program->CrossReferences()[1].text.c_str(), "OUTER");
    EXPECT_EQ(program->CrossReferences()[1].value, 40);
    // With no declaration left to find, the remaining two are errors, worded by the kind of target
    // and reported at the line of the reference.
    EXPECT_EQ(Texts(host.compileErrors), (std::vector<std::string>{host.Text(96) + " to label 'NOWHERE'",
                                                             host.Text(96) + " to trap 'TRAPPED'"}));
    EXPECT_EQ(host.compileErrors[0].line, 6);
    EXPECT_TRUE(program->PendingReferences().empty());
}

// With the second argument true a reference skips the scopes between and goes straight to the
// program's scope, from two levels down as well as from that scope itself.
TEST_F(symboltreeTest, ReferencesToTheTopLandInTheProgramScope) {
    symboltree block(*program);
    symboltree inner(block);
    inner.AddReference(Reference("top", tokenid::Label, 3, 0), true);
    EXPECT_TRUE(inner.PendingReferences().empty());
    EXPECT_TRUE(block.PendingReferences().empty());
    ASSERT_EQ(program->PendingReferences().size(), 1u);
    program->AddReference(Reference("top", tokenid::Label, 3, 0), true);
    EXPECT_EQ(program->PendingReferences().size(), 2u);
    // Nothing called top is declared, so this reports errors; they are dropped because the test is
    // about where references are queued.
    program->ResolveReferences();
    ClearMessages();
}

TEST_F(symboltreeTest, ClosingAScopeWarnsOfUnusedSymbols) {
    {
        symboltree block(*program);
        Declare(block, "used", tokenid::IntegerVariable, 2);
        Declare(block, "b_unused", tokenid::StringVariable, 3);
        // Declared after b_unused but reported before it: the warnings follow the names, not the
        // lines.
        Declare(block, "a_unused", tokenid::IntegerVariable, 4);
        token use = Symbol("used", tokenid::Name, 5);
        // This counted lookup is the one use that keeps the name out of the warnings.
        block.Find(use, true, false);
    }
    EXPECT_EQ(Texts(host.compileWarnings),
              (std::vector<std::string>{host.Text(310) + " - 'A_UNUSED'", host.Text(310) + " - 'B_UNUSED'"}));
    EXPECT_EQ(host.compileWarnings[0].line, 4);
    // The root holds only keywords and never warns.
    ClearMessages();
    program.reset();
    EXPECT_TRUE(host.compileWarnings.empty());
}

// Numbers are given in order of creation, not by depth: root 0, program 1, first 2, nested 3,
// second 4. The records leave out the root and pair each other scope with its parent, so second
// gives {4, 1}.
TEST_F(symboltreeTest, ScopeNumbersAndLoopLabels) {
    symboltree first(*program);
    symboltree nested(first);
    symboltree second(*program);
    EXPECT_EQ(root.Number(), 0);
    EXPECT_EQ(root.ParentNumber(), -1);
    EXPECT_EQ(program->Number(), 1);
    EXPECT_EQ(second.Number(), 4);
    EXPECT_EQ(second.ParentNumber(), 1);
    std::vector<std::pair<int32_t, int32_t>> rows;
    for (const ZELscoperecord& r : scopes.Records()) rows.push_back({r.scope, r.parent});
    EXPECT_EQ(rows, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {2, 1}, {3, 2}, {4, 1}}));

    ZELstring label;
    // The counter is shared by all scopes, so labels made in different scopes cannot clash: nested
    // gets 00000 and program then 00001.
    nested.NewLoopLabel(label);
    EXPECT_STREQ(label.c_str(), "_LOOPLABEL_00000");
    program->NewLoopLabel(label);
    EXPECT_STREQ(label.c_str(), "_LOOPLABEL_00001");
}

TEST_F(symboltreeTest, CrossReferencesArePatchedOnlyIntoPlaceholdersInside) {
    ZELcodesegment code(compiler);
    ZELdatasegment data(compiler);
    // Each emit writes an opcode and one operand of four bytes each, so the operands lie at 4 and
    // 12 and the code is 16 bytes long.
    code.emit(true, 7, -1);                              // placeholder at code offset 4
    code.emit(true, 7, 99);                              // no placeholder at 12
    data.reserve(true, 8);
    data.writeword(4, -1);                               // placeholder at data offset 4

    // All five references below aim at this label, so 44 is the word expected wherever a patch is
    // allowed.
    Declare(*program, "here", tokenid::Label, 2)->codeOffset = 44;
    program->AddReference(Reference("here", tokenid::Label, 3, 4), false);
    program->AddReference(Reference("here", tokenid::LabelReference, 4, 4), false);
    program->AddReference(Reference("here", tokenid::Label, 5, 12), false);
    // A reference queued without a position, and one past the end.
    program->AddReference(Reference("here", tokenid::Label, 6, -1), false);
    program->AddReference(Reference("here", tokenid::LabelReference, 7, 8), false);
    program->ResolveReferences();

    // A word is replaced only if it holds -1. Code offset 4 and data offset 4 qualify; code offset
    // 12 holds 99, offset -1 is no position, and data offset 8 equals the size, so those three are
    // refused.
    program->WriteXReferences(code, data);
    int32_t word = 0;
    ASSERT_TRUE(code.readword(4, word));
    EXPECT_EQ(word, 44);
    ASSERT_TRUE(code.readword(12, word));
    EXPECT_EQ(word, 99);
    ASSERT_TRUE(data.readword(4, word));
    EXPECT_EQ(word, 44);
    EXPECT_EQ(code.size(), 16);
    EXPECT_EQ(data.size(), 8);
    // Patching moves about in the segments, and the position has to be back at the end for later
    // code to be appended.
    EXPECT_EQ(code.position(), code.size());
    EXPECT_EQ(data.position(), data.size());
    std::string refused = host.Text(92) + " for 'HERE'";
    EXPECT_EQ(Texts(host.compileErrors), (std::vector<std::string>{refused, refused, refused}));
    // Refusals keep the order in which the references were queued, so the second one is the
    // reference without a position.
    EXPECT_EQ(host.compileErrors[1].line, 6);
    // Three are left of the five queued, as many as were refused.
    EXPECT_EQ(program->CrossReferences().size(), 3u);

    // Only the top-level code takes references.
    ClearMessages();
    // A segment nested in another is turned down as a whole, with one error that belongs to no
    // source line.
    ZELcodesegment nested(code, 0, true);
    program->WriteXReferences(nested, data);
    EXPECT_EQ(Texts(host.compileErrors), (std::vector<std::string>{host.Text(90)}));
    EXPECT_EQ(host.compileErrors[0].line, 0);
}

TEST_F(symboltreeTest, DeclarationsFillTheLabelAndVariableTables) {
    Declare(*program, "start", tokenid::Label, 2, true)->codeOffset = 8;
    // A loop label made by the compiler is accepted for recording but does not appear in the label
    // table.
    Declare(*program, "_LOOPLABEL_00000", tokenid::Label, 0, true);
    Declare(*program, "sub", tokenid::Subroutine, 0, true);
    Declare(*program, "name", tokenid::StringVariable, 4, true)->dataOffset = 16;
    Declare(*program, "cells", tokenid::IntegerArray, 5, true);
    // A parameter passed by reference is left out of the variable table without a message, whereas
    // the constant below is an error.
    Declare(*program, "alias", tokenid::StringByReference, 6, true);
    Declare(*program, "limit", tokenid::IntegerConstant, 7, true);
    EXPECT_EQ(Texts(host.compileErrors), (std::vector<std::string>{host.Text(83)}));
    EXPECT_EQ(host.compileErrors[0].line, 7);

    std::vector<std::string> labelRows;
    for (const ZELnamerecord& r : labels.Records())
        labelRows.push_back(std::string(r.Name().c_str()) + r.kind + std::to_string(r.scopeOrLine));
    // Each row reads as name, kind and number. For labels the number is the scope, so START and
    // SUB both end in 1 although their lines are 2 and 0.
    EXPECT_EQ(labelRows, (std::vector<std::string>{"STARTL1", "SUBR1"}));
    std::vector<std::string> variableRows;
    for (const ZELnamerecord& r : variables.Records())
        variableRows.push_back(std::string(r.Name().c_str()) + r.kind + std::to_string(r.scopeOrLine));
    // For variables the number is the line. The kind is a capital for an array, and the rows are
    // sorted by name, so CELLS comes before NAME.
    EXPECT_EQ(variableRows, (std::vector<std::string>{"CELLSI5", "NAMEs4"}));

    // Without debug information no variable is recorded.
    host.DebugInfo = false;
    Declare(*program, "quiet", tokenid::IntegerVariable, 8, true);
    EXPECT_EQ(variables.Records().size(), 2u);
    ClearMessages();
}

TEST(ZELcttables, WriteCountThenRowsInOrder) {
    ZelTestHost host;
    ZELc compiler{host, host};
    ZELctfiles files;
    files.Add({7, "main.zls", ""});
    files.Add({9, "lib.lib", "LIB"});
    EXPECT_TRUE(files.HasLibrary("LIB"));
    // Unlike symbol names, library names are compared with regard to case.
    EXPECT_FALSE(files.HasLibrary("lib"));
    ZELctlines lines;
    EXPECT_TRUE(lines.Add(2, 5, 40));
    // The same file and line is refused, and the first code offset, 40, is kept.
    EXPECT_FALSE(lines.Add(2, 5, 48));
    EXPECT_TRUE(lines.Add(1, 9, 60));
    ZELctlabels labels;
    token t;
    t.set("B", tokenkind::Name, tokenid::Label, 1, 1, 0, "", returntype::None);
    labels.Add(t, 2);
    t.text = "A";
    labels.Add(t, 2);
    t.id = tokenid::Subroutine;
    labels.Add(t, 2);  // the same scope and name: not added again
    t.text = "Z";
    // Added last but written first, because rows are ordered by scope before name.
    labels.Add(t, 1);

    memblock image;
    files.Write(image);
    lines.Write(image);
    labels.Write(image);
    // Each table is a four-byte count followed by rows of fixed size: 524 bytes for a file, 12 for
    // a line, 44 for a label. That makes 1052 + 28 + 136 = 1216 bytes, and a change to any
    // record's layout shows up here.
    ASSERT_EQ(image.size(), 4 + 2 * 524 + 4 + 2 * 12 + 4 + 3 * 44);
    const unsigned char* p = image.data();
    EXPECT_EQ(platform::ReadInt32LE(p), 2);
    EXPECT_EQ(ZELfilerecord::Decode(p + 4 + 524).libraryName, ZELstring("LIB"));
    // Each step passes one count and its rows, so p stands on the count of the next table.
    p += 4 + 2 * 524;
    EXPECT_EQ(platform::ReadInt32LE(p), 2);
    ZELlinerow first = ZELlinerow::Decode(p + 4);
    ZELlinerow second = ZELlinerow::Decode(p + 16);
    // Lines are sorted by file, so the row for file 1 comes first although it was added later.
    EXPECT_EQ(first.where.fileId, 1);
    EXPECT_EQ(second.codeOffset, 40);
    p += 4 + 2 * 12;
    EXPECT_EQ(platform::ReadInt32LE(p), 3);
    EXPECT_STREQ(ZELnamerecord::Decode(p + 4).Name().c_str(), "Z");
    EXPECT_STREQ(ZELnamerecord::Decode(p + 48).Name().c_str(), "A");
    // Still a label: the subroutine of the same scope and name did not replace it.
    EXPECT_EQ(ZELnamerecord::Decode(p + 48).kind, 'L');
    EXPECT_STREQ(ZELnamerecord::Decode(p + 92).Name().c_str(), "B");
}

}  // namespace
