/*
 * Checks the keyword table, the searches and help texts built on it, and the list of machine
 * instructions its rows refer to. Tests of the rule checker and of signature rendering use small
 * rows made up here, so one property can be broken at a time; the others walk the real table
 * through Count and Entry or look up a row by name. Totals per group and per kind are fixed
 * numbers, so adding or moving a keyword means updating them together. The last test goes through
 * a host object, which supplies its own group mask.
 */
#include <cstdio>  // defines EOF as a macro; the opcode list must survive it
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Zelmagic_opcodes.h"
#include "Zeltoks_keywords.h"
#include "test_engine.h"

namespace {

// Runs Check on the given rows and returns its messages in the order they came. The result pointer
// may be null for callers that only want the texts.
std::vector<std::string> Reports(std::span<const ZELkeywordrow> rows, bool* result = nullptr) {
    std::vector<std::string> texts;
    // Each message is copied inside the callback, so the list does not depend on how long the
    // passed string lives.
    bool ok = ZELkeywords::Check(rows, [&](const ZELstring& text) { texts.emplace_back(text.c_str()); });
    if (result != nullptr) *result = ok;
    return texts;
}

// Finds a row by its exact name, so names must be given in lower case. A missing name marks the
// test as failed but still returns a row, and the checks after it can run without a null
// reference.
const ZELkeywordrow& Row(const char* name) {
    for (int32_t i = 0; i < ZELkeywords::Count(); ++i)
        if (std::strcmp(ZELkeywords::Entry(i)->name, name) == 0) return *ZELkeywords::Entry(i);
    ADD_FAILURE() << "no row " << name;
    // Static, because a reference to it is returned; a local row would be gone by the time the
    // caller reads it.
    static const ZELkeywordrow none{};
    return none;
}

// Returns the names List writes, for easy comparison. Only the first n entries are read, where n
// is the count List returned, since the rest of the buffer is unused.
std::vector<std::string> List(const char* filter, int32_t max, int32_t mask) {
    // The buffer has at least one entry even when max is 0 or negative. Such a max is still passed
    // on unchanged, so it is List that has to cope with it.
    std::vector<ZELstring> out(size_t(max > 0 ? max : 1));
    int32_t n = ZELkeywords::List(filter, max, out.data(), mask);
    std::vector<std::string> names;
    for (int32_t i = 0; i < n; ++i) names.emplace_back(out[size_t(i)].c_str());
    return names;
}

// Selects the two kinds whose rows are checked for an instruction and for an id of their own.
bool IsCommandOrFunction(const ZELkeywordrow& row) {
    return row.kind == tokenkind::Command || row.kind == tokenkind::Function;
}

// Makes a row that breaks no rule unless the arguments do. The opcode defaults to 1 because a
// command or function with opcode 0 counts as not implemented, and that report would mix with the
// one under test.
ZELkeywordrow Fixture(const char* name, int32_t kind, int32_t returnType, const char* signature, int32_t opcode = 1,
                      int32_t group = ZELgroup::Core) {
    return ZELkeywordrow{group, name, signature, kind, returnType, opcode, 100, "", "", "", "", 3};
}

}  // namespace

TEST(ZELkeywords, SelfTestPassesOnTheShippedTable) {
    TestEngineHost host;
    EXPECT_TRUE(ZELkeywords::SelfTest(host));
    // The first error is only read when the check fails, so an empty list is no problem here.
    EXPECT_TRUE(host.compileErrors.empty()) << host.compileErrors.front();
}

TEST(ZELkeywords, CheckReportsEveryBrokenRule) {
    struct Case {
        ZELkeywordrow row;
        // A list, because one row can break several rules and a valid row gives no report at all.
        std::vector<std::string> expected;
    };
    const std::string prefix = "ZELkeywords::SelfTest - Internal error : ";
    const Case cases[] = {
        {Fixture("fn", tokenkind::Function, returntype::None, "i"), {prefix + "'fn' has invalid return type"}},
        {Fixture("cmd", tokenkind::Command, returntype::Integer, ""), {prefix + "'cmd' has invalid return type"}},
        {Fixture("ck", tokenkind::CompilerKeyword, returntype::String, ""), {prefix + "'ck' has invalid return type"}},
        {Fixture("k", tokenkind::Literal, returntype::None, "", 0), {prefix + "'k' has invalid return type"}},
        {Fixture("aux", tokenkind::Auxiliary, returntype::None, "s", 0), {prefix + "'aux' has parameters"}},
        {Fixture("op", tokenkind::Operator, returntype::Boolean, "b", 0), {prefix + "'op' has parameters"}},
        {Fixture("todo", tokenkind::Command, returntype::None, "", 0), {prefix + "'todo' not implemented"}},
        {Fixture("gone", tokenkind::Function, returntype::Integer, "", 0, ZELgroup::Withdrawn), {}},
        {Fixture("e1", tokenkind::Command, returntype::None, "s|"), {prefix + "'e1' has bad parameter error 1"}},
        {Fixture("e2", tokenkind::Command, returntype::None, "*s"), {prefix + "'e2' has bad parameter error 2"}},
        {Fixture("e3", tokenkind::Command, returntype::None, ":s"), {prefix + "'e3' has bad parameter error 3"}},
        {Fixture("e3b", tokenkind::Command, returntype::None, "s:i"), {prefix + "'e3b' has bad parameter error 3"}},
        {Fixture("e4", tokenkind::Command, returntype::None, "s*:"),
         {prefix + "'e4' has bad parameter error 2", prefix + "'e4' has bad parameter error 4"}},
        {Fixture("e5", tokenkind::Command, returntype::None, "s."), {prefix + "'e5' has bad parameter error 5"}},
        {Fixture("e5b", tokenkind::Command, returntype::None, "s|.i"), {prefix + "'e5b' has bad parameter error 5"}},
        // Constants carry no parameter grammar, so their signature is not checked.
        {Fixture("kk", tokenkind::Literal, returntype::Integer, "s|", 0), {}},
        {Fixture("good", tokenkind::Function, returntype::Integer, "iii&sbb|."), {}},
    };
    for (const Case& c : cases) {
        bool ok = false;
        // The row is passed as a span of length one, so there is no neighbour and the rule about
        // alphabetical order cannot add a report.
        EXPECT_EQ(Reports({&c.row, 1}, &ok), c.expected) << c.row.name;
        // The return value has to agree with the messages: true exactly when there are none.
        EXPECT_EQ(ok, c.expected.empty()) << c.row.name;
    }
}

// One report is expected from four rows. "alpha" after "beta" is out of order, the second "alpha"
// equals the one before and passes, and the last name starts with byte 0xE9. Compared as a signed
// char that byte would be negative and sort before 'a', so the check must treat it as unsigned.
TEST(ZELkeywords, CheckReportsNamesOutOfOrderButLetsEqualNamesPass) {
    const ZELkeywordrow rows[] = {
        Fixture("beta", tokenkind::Command, returntype::None, ""),
        Fixture("alpha", tokenkind::Command, returntype::None, ""),
        Fixture("alpha", tokenkind::Command, returntype::None, ""),
        Fixture("\xE9t\xE9", tokenkind::Command, returntype::None, ""),  // bytes above 127 sort last
    };
    EXPECT_EQ(Reports(rows), std::vector<std::string>{"ZELkeywords::SelfTest - Internal error : 'alpha' in keywords "
                                                      "table is not in alphabetical order"});
}

// Valid indexes run from 0 to 349. Both neighbours of that range give null, so a caller may test
// the pointer instead of the index.
TEST(ZELkeywords, EntryGivesRowsAndNothingOutsideTheTable) {
    EXPECT_EQ(ZELkeywords::Count(), 350);
    ASSERT_NE(ZELkeywords::Entry(0), nullptr);
    EXPECT_STREQ(ZELkeywords::Entry(0)->name, "!$$$$!");
    EXPECT_NE(ZELkeywords::Entry(349), nullptr);
    EXPECT_EQ(ZELkeywords::Entry(-1), nullptr);
    EXPECT_EQ(ZELkeywords::Entry(350), nullptr);
}

// Stricter than Check, which lets equal names pass: here each name must be greater than the one
// before, which rules out duplicates too.
TEST(ZELkeywords, NamesAreUniqueLowerCaseAndInByteOrder) {
    for (int32_t i = 0; i < ZELkeywords::Count(); ++i) {
        const char* name = ZELkeywords::Entry(i)->name;
        // Only the letters A to Z are refused; digits and signs as in "!$$$$!" are allowed.
        for (const char* c = name; *c != 0; ++c) EXPECT_FALSE(*c >= 'A' && *c <= 'Z') << name;
        if (i > 0) {
            EXPECT_LT(std::strcmp(ZELkeywords::Entry(i - 1)->name, name), 0) << name;
        }
    }
}

// Groups are bits so that a mask can select several at once, which works only if a row has exactly
// one of them.
TEST(ZELkeywords, EveryRowHasOneGroupBitAndTheGroupsHaveTheirSizes) {
    std::map<int32_t, int> perGroup;
    for (int32_t i = 0; i < ZELkeywords::Count(); ++i) {
        const ZELkeywordrow& row = *ZELkeywords::Entry(i);
        // A number with one bit set has no bit in common with the number below it: 8 & 7 is 0, but
        // 12 & 11 is 8. Zero would pass that test as well, so it is excluded by the comparison in
        // front.
        EXPECT_TRUE(row.group > 0 && row.group <= 512 && (row.group & (row.group - 1)) == 0) << row.name;
        ++perGroup[row.group];
    }
    // The sizes add up to 350, the number of rows. Because whole maps are compared, a row in an
    // unexpected group fails here too.
    const std::map<int32_t, int> expected = {{1, 216}, {2, 27},  {4, 15},   {8, 41},   {16, 12},
                                             {32, 7},  {64, 2},  {128, 26}, {256, 1},  {512, 3}};
    EXPECT_EQ(perGroup, expected);
    EXPECT_EQ(Row("ordered").group, ZELgroup::Replies);
    EXPECT_EQ(Row("wait").group, ZELgroup::Replies);
    EXPECT_EQ(Row("execute").group, ZELgroup::Execute);
    EXPECT_EQ(Row("strboth").group, ZELgroup::Terminal);
    EXPECT_EQ(Row("streamlastmsgsrc").group, ZELgroup::Streams);
    EXPECT_EQ(Row("hostcmd").group, ZELgroup::HostConnection);
}

// The kind of a row decides which return type, signature and range of token ids it may have. The
// counts per kind add up to the 350 rows again.
TEST(ZELkeywords, KindsReturnTypesAndTokenIdsAgree) {
    std::map<int32_t, int> perKind;
    for (int32_t i = 0; i < ZELkeywords::Count(); ++i) {
        const ZELkeywordrow& row = *ZELkeywords::Entry(i);
        ++perKind[row.kind];
        const std::string name = row.name;
        switch (row.kind) {
        case tokenkind::Command:
            EXPECT_EQ(row.returnType, returntype::None) << name;
            EXPECT_TRUE(row.tokenId >= tokenid::FirstCommand && row.tokenId <= tokenid::LastCommand) << name;
            break;
        case tokenkind::Function:
            EXPECT_NE(row.returnType, returntype::None) << name;
            // These four functions have ids below the function range, among those of the commands;
            // the id list further down fixes them as 179, 194, 212 and 242.
            if (name != "machinedir" && name != "programdir" && name != "sessiondir" && name != "userdir") {
                EXPECT_TRUE(row.tokenId >= tokenid::FirstFunction && row.tokenId <= tokenid::LastFunction &&
                            row.tokenId != 539) << name;
            }
            break;
        case tokenkind::CompilerKeyword:
            EXPECT_EQ(row.returnType, returntype::None) << name;
            EXPECT_TRUE(row.tokenId >= tokenid::FirstCompilerKeyword && row.tokenId <= tokenid::LastCompilerKeyword)
                << name;
            break;
        case tokenkind::Auxiliary:
            EXPECT_EQ(row.returnType, returntype::None) << name;
            EXPECT_STREQ(row.signature, "") << name;
            EXPECT_EQ(row.opcode, 0) << name;
            EXPECT_TRUE(row.tokenId >= tokenid::FirstAuxiliary && row.tokenId <= tokenid::LastAuxiliary) << name;
            break;
        case tokenkind::Literal:
            // Constants share the token id of a literal of their type, so the word "true" carries
            // the id of a Boolean literal and "last" that of an integer.
            EXPECT_EQ(row.tokenId,
                      row.returnType == returntype::Boolean ? tokenid::BooleanLiteral : tokenid::IntegerLiteral)
                << name;
            EXPECT_STREQ(row.signature, "") << name;
            break;
        case tokenkind::Operator:
            EXPECT_STREQ(row.signature, "") << name;
            break;
        default:
            ADD_FAILURE() << name << " has kind " << row.kind;
        }
        EXPECT_TRUE(row.category >= 0 && row.category <= 12) << name;
        // Category 12 and the withdrawn group must go together in both directions: neither may
        // occur without the other.
        EXPECT_EQ(row.category == 12, row.group == ZELgroup::Withdrawn) << name;
    }
    const std::map<int32_t, int> expected = {{2, 140}, {4, 32}, {8, 144}, {16, 16}, {32, 13}, {128, 5}};
    EXPECT_EQ(perKind, expected);

    // Ids the compiler relies on, and the ones the table fixes.
    const std::map<std::string, int32_t> ids = {
        {"!$$$$!", 134},   {"debug", 118},    {"machinedir", 179}, {"programdir", 194}, {"sessiondir", 212},
        {"userdir", 242},  {"ftpchdir", 419}, {"ftpconnect", 419}, {"begin", 300},      {"uselibraryfile", 331},
        {"ordered", 310},  {"do", 600},       {"defaultvalue", 615}, {"not", 1004},     {"mod", 1007},
        {"and", 1019},     {"xor", 1020},     {"or", 1021},
    };
    // Row reports a missing name by itself, so a renamed keyword shows up here as well as a
    // changed id.
    for (const auto& [name, id] : ids) EXPECT_EQ(Row(name.c_str()).tokenId, id) << name;

    // Command ids are unique and leave the ids of the DRAW items and the lexed
    // marker free; function ids are unique but for the two FTP rows.
    std::set<int32_t> seen;
    // Commands and functions go into one set, so an id may not be used by both kinds either. That
    // matters for the four directory functions, whose ids lie in the range of the commands.
    for (int32_t i = 0; i < ZELkeywords::Count(); ++i) {
        const ZELkeywordrow& row = *ZELkeywords::Entry(i);
        // "ftpconnect" shares id 419 with "ftpchdir" and is left out; otherwise the second of the
        // two would be refused by the set.
        if (!IsCommandOrFunction(row) || std::strcmp(row.name, "ftpconnect") == 0) continue;
        EXPECT_TRUE(seen.insert(row.tokenId).second) << row.name;
    }
    for (int32_t reserved : {129, 130, 131, tokenid::EosubMarker, 539}) EXPECT_EQ(seen.count(reserved), 0u) << reserved;
}

// Rows for constants have no instruction, and their opcode field holds the value of the constant.
// True is -1 as in the expression tests, and "ok" and "on" are further names for it.
TEST(ZELkeywords, ConstantsAndOperatorsHaveTheirValuesAndTypes) {
    const struct {
        const char* name;
        int32_t type;
        int32_t value;
    } constants[] = {
        {"true", 1, -1}, {"ok", 1, -1},     {"on", 1, -1},       {"false", 1, 0},  {"fail", 1, 0},
        {"off", 1, 0},   {"last", 0, -1},   {"none", 0, 0},      {"odd", 0, 1},    {"even", 0, 2},
        {"strleft", 0, 0}, {"strright", 0, 1}, {"strboth", 0, 2},
    };
    for (const auto& c : constants) {
        EXPECT_EQ(Row(c.name).kind, tokenkind::Literal) << c.name;
        EXPECT_EQ(Row(c.name).returnType, c.type) << c.name;
        EXPECT_EQ(Row(c.name).opcode, c.value) << c.name;
    }
    EXPECT_EQ(Row("mod").returnType, returntype::Integer);
    for (const char* name : {"not", "and", "xor", "or"}) EXPECT_EQ(Row(name).returnType, returntype::Boolean) << name;
}

// Two keywords may lead to the same instruction only if they are known synonyms. An opcode typed
// wrongly in the table would usually show up as an extra pair, or as a missing one.
TEST(ZELkeywords, OpcodesAreInstructionsAndOnlyTheSynonymsShareThem) {
    std::map<int32_t, std::vector<std::string>> byOpcode;
    for (int32_t i = 0; i < ZELkeywords::Count(); ++i) {
        const ZELkeywordrow& row = *ZELkeywords::Entry(i);
        if (!IsCommandOrFunction(row)) continue;
        // Withdrawn keywords have opcode 0. They are skipped after this check, as they would
        // otherwise be collected as one large group of synonyms.
        if (row.group == ZELgroup::Withdrawn) {
            EXPECT_EQ(row.opcode, 0) << row.name;
            continue;
        }
        EXPECT_NE(ZELmnemonic(row.opcode), nullptr) << row.name;
        // Names are added in table order, which is alphabetical. The expected pairs have to be
        // written in that order too, because vectors compare by position.
        byOpcode[row.opcode].push_back(row.name);
    }
    std::set<std::vector<std::string>> shared;
    // Opcodes with a single name are dropped, and the number itself is not kept, so only the
    // grouping is compared.
    for (const auto& [opcode, names] : byOpcode)
        if (names.size() > 1) shared.insert(names);
    const std::set<std::vector<std::string>> synonyms = {
        {"!$$$$!", "eosub"},   {"concat", "strconcat"},  {"copy", "strcopy"},     {"erase", "fileerase"},
        {"filerename", "rename"}, {"length", "strlength"}, {"logof", "logoff"},   {"lowcase", "strlowcase"},
        {"pos", "strpos"},     {"strtrim", "trim"},      {"strupcase", "upcase"},
    };
    EXPECT_EQ(shared, synonyms);
}

// Samples across the groups, mostly with plain numbers and not the named constants, so that a
// shift in the constants would be noticed. Compiler keywords such as "begin" and "title" have 0,
// while "goto" and "gosub" carry the jump instructions.
TEST(ZELkeywords, KeywordsCarryTheOpcodesOfTheirInstructions) {
    const struct {
        const char* name;
        int32_t opcode;
    } samples[] = {
        {"!$$$$!", OP_EOSUB},       {"advance", 178},          {"argvalue", 44},       {"stop", 1},
        {"concat", OP_STRCAT},      {"str", 5},                {"upcase", 49},         {"delay", 154},
        {"del5msec", 131},          {"int", 115},              {"varexist", 135},      {"fileopen", 79},
        {"erase", 81},              {"filereadch", 90},        {"streamwaitfor", 105}, {"streamlastmsgsrc", 344},
        {"execute", 103},           {"hostcmdtimeout", 156},   {"logof", 163},         {"docmdgetattr", 220},
        {"dialog", 302},            {"msgwait", 244},          {"sqlaqpushstrarr", 312}, {"ftpchdir", 326},
        {"ftprmdir", 339},          {"loadxml", 318},          {"bell", 345},          {"epochtostr", 348},
        {"ordered", OP_ORDERED},    {"goto", OP_JMPi},         {"gosub", OP_JSRi},     {"begin", 0},
        {"title", 0},               {"cat", 0},
    };
    for (const auto& s : samples) EXPECT_EQ(Row(s.name).opcode, s.opcode) << s.name;
}

TEST(ZELkeywords, SignatureRendering) {
    // A bar makes what follows optional, and brackets nest: "|I|I|I" opens three and closes them
    // together at the end. With nothing before the bar there is no comma, as in " [WAIT]". The
    // digit after an array type is one less than its dimensions, so "[S1" is two-dimensional.
    // Quoted words come out in capitals. An empty signature reads "None", except for compiler
    // keywords, which refer to the documentation.
    const struct {
        const char* signature;
        int32_t kind;
        const char* rendering;
    } cases[] = {
        {"ss|'single'", tokenkind::Function, "str exp, str exp [, SINGLE]"},
        {"iii&sbb|.", tokenkind::Command,
         "int exp, int exp, int exp, var, str exp, bln exp, bln exp [ [, all repeat...]]"},
        {"[S1|i", tokenkind::Function, "2 dimensional str array [, int exp]"},
        {"dD", tokenkind::Command, "int/str exp [, int/str exp...]"},
        {"", tokenkind::Command, "None"},
        {"", tokenkind::Literal, "None"},
        {"", tokenkind::CompilerKeyword, "See documentation"},
        {"I|i", tokenkind::CompilerKeyword, "int var [, int exp]"},
        {"|'wait'", tokenkind::Command, " [WAIT]"},
        {"??*", tokenkind::Function, "exp, exp [, exp...]"},
        {"s|:", tokenkind::Command, "str exp [ [, matching exp...]]"},
        {"iii[S0|I|I|I", tokenkind::Function,
         "int exp, int exp, int exp, 1 dimensional str array [, int var [, int var [, int var]]]"},
        {"b|T", tokenkind::Command, "bln exp [, trap]"},
        {"|L", tokenkind::Command, " [label]"},
        {"i&", tokenkind::Function, "int exp, var"},
        {"|B", tokenkind::Function, " [bln var]"},
        // Damaged signatures end where the text ends.
        {"[", tokenkind::Command, "1 dimensional array"},
        {"s'wor", tokenkind::Command, "str exp, WOR"},
    };
    for (const auto& c : cases) {
        // The rendering is tested against the kind and the signature; the name and the return type
        // are mere fillers.
        ZELkeywordrow row = Fixture("x", c.kind, returntype::None, c.signature);
        EXPECT_STREQ(ZELkeywords::Signature(row).c_str(), c.rendering) << c.signature;
    }
}

// The name may be given in any mixture of cases, but the help shows it as it is in the table.
TEST(ZELkeywords, HelpFindsKeywordsWhateverTheirCase) {
    const std::string full =
        "Keyword:     advance\n"
        "Parameters:  str exp, str exp [, SINGLE]\n"
        "Description: Advance a date & time by the specified interval units \n"
        "Usage:       ADVANCE ( date_time, interval [, SINGLE ] )\n"
        "Return value:Future date & time in the format YYYYMMDDhhmmssdow.\n"
        "Errors:      The error flag is set if the 'date_time' or 'interval' strings are not in a recognised format.";
    ZELstring help = ZELkeywords::Help("ADVANCE");
    // The whole text is longer than a Zel string holds: it ends at character 255.
    ASSERT_GT(full.size(), 255u);
    EXPECT_EQ(help.Length(), 255);
    EXPECT_EQ(std::string(help.c_str()), full.substr(0, 255));
    EXPECT_STREQ(ZELkeywords::Help("aDvAnCe").c_str(), help.c_str());

    // A short entry shows the whole layout. Headings without content are still printed, here the
    // return value and the errors, along with the padding after the heading.
    EXPECT_STREQ(ZELkeywords::Help("mod").c_str(),
                 "Keyword:     mod\n"
                 "Parameters:  None\n"
                 "Description: Returns the remainder after integer division. Can also be written as '%'.\n"
                 "Usage:       numerator MOD denominator\n"
                 "Return value:\n"
                 "Errors:      ");

    // Only the part that depends on the signature is searched for, so the wording of the
    // description can change freely. "!$$$$!" is a command without parameters and reads "None",
    // while BEGIN is a compiler keyword.
    EXPECT_NE(std::string(ZELkeywords::Help("!$$$$!").c_str()).find("Keyword:     !$$$$!\nParameters:  None\n"),
              std::string::npos);
    EXPECT_NE(std::string(ZELkeywords::Help("BEGIN").c_str()).find("\nParameters:  See documentation\n"),
              std::string::npos);
}

// A null name is treated like an empty one. The answer quotes the name as typed, without changing
// its case.
TEST(ZELkeywords, HelpForAnUnknownNameQuotesItAsGiven) {
    EXPECT_STREQ(ZELkeywords::Help("NoSuchWord").c_str(), "Keyword 'NoSuchWord' not found.");
    EXPECT_STREQ(ZELkeywords::Help("").c_str(), "Keyword '' not found.");
    EXPECT_STREQ(ZELkeywords::Help(nullptr).c_str(), "Keyword '' not found.");
    // A name is matched whole, not as a prefix.
    EXPECT_STREQ(ZELkeywords::Help("advanc").c_str(), "Keyword 'advanc' not found.");
    const std::string longName(300, 'q');
    // The message with 300 letters in it is cut to the 255 characters a Zel string holds.
    EXPECT_EQ(ZELkeywords::Help(longName.c_str()).Length(), 255);
}

// Functions must describe what they return and commands must not. The texts are read at index 0,
// so a row without a text needs an empty string there and not a null pointer.
TEST(ZELkeywords, EveryRowHasHelpThatFitsItsPurpose) {
    for (int32_t i = 0; i < ZELkeywords::Count(); ++i) {
        const ZELkeywordrow& row = *ZELkeywords::Entry(i);
        EXPECT_NE(row.description[0], 0) << row.name;
        EXPECT_NE(row.usage[0], 0) << row.name;
        // The rule on return values does not apply to withdrawn keywords, but they still need the
        // description and usage checked above.
        if (row.group == ZELgroup::Withdrawn) continue;
        if (row.kind == tokenkind::Function) {
            EXPECT_NE(row.returns[0], 0) << row.name;
        }
        if (row.kind == tokenkind::Command) {
            EXPECT_EQ(row.returns[0], 0) << row.name;
        }
    }
}

TEST(ZELkeywords, ListFiltersByGroupAndTextWithoutTouchingTheFilter) {
    // An empty filter and a null one both match each name, leaving the mask alone to decide. 216
    // is the size of the core group.
    EXPECT_EQ(List("", 1000, ZELgroup::Core).size(), 216u);
    EXPECT_EQ(List(nullptr, 1000, ZELgroup::Core).size(), 216u);
    // 1023 is the sum of the ten group bits from 1 to 512, so it selects the whole table; a mask
    // of 0 selects nothing.
    EXPECT_EQ(List("", 1000, 1023).size(), 350u);
    EXPECT_TRUE(List("", 1000, 0).empty());

    const char filter[] = "STREAM";  // read-only storage: a write into it would crash
    std::vector<std::string> streams = List(filter, 1000, ZELgroup::Streams);
    EXPECT_STREQ(filter, "STREAM");
    // 27 is the size of the whole stream group, so each name in it contains "stream". The filter
    // is in capitals and the names are not, so case does not matter.
    ASSERT_EQ(streams.size(), 27u);
    EXPECT_EQ(streams.front(), "streambreak");
    EXPECT_EQ(streams.back(), "streamwaitfor");
    // The results keep the order of the table.
    for (size_t i = 1; i < streams.size(); ++i) EXPECT_LT(streams[i - 1], streams[i]);

    // This copy can be written to, so a change to the filter would not crash but would show in the
    // comparison below.
    char buffer[] = "FileRead";
    EXPECT_EQ(List(buffer, 1000, ZELgroup::Core),
              (std::vector<std::string>{"filereadarray", "filereadb", "filereadch", "filereadln"}));
    EXPECT_STREQ(buffer, "FileRead");

    // Substrings match anywhere in the name; the groups still apply.
    EXPECT_EQ(List("hide", 1000, ZELgroup::Terminal | ZELgroup::Core),
              (std::vector<std::string>{"hide", "hidecmdhist", "hideterm", "unhide", "unhidecmdhist", "unhideterm"}));
    // The same filter finds nothing in the core group alone, so the six names above come from the
    // terminal group.
    EXPECT_TRUE(List("hide", 1000, ZELgroup::Core).empty());
    EXPECT_TRUE(List(std::string(300, 'a').c_str(), 1000, 1023).empty());
}

// The limit counts matches and not rows visited: the three names are the first core keywords in
// table order. With no room, or with no buffer, nothing is written and the count is 0.
TEST(ZELkeywords, ListWritesAtMostMax) {
    EXPECT_EQ(List("", 3, ZELgroup::Core), (std::vector<std::string>{"!$$$$!", "advance", "and"}));
    EXPECT_TRUE(List("", 0, ZELgroup::Core).empty());
    EXPECT_TRUE(List("", -5, ZELgroup::Core).empty());
    EXPECT_EQ(ZELkeywords::List("", 10, nullptr, ZELgroup::Core), 0);
}

TEST(ZELopcode, InstructionListMatchesTheInstructionSet) {
    const struct {
        int32_t opcode;
        const char* mnemonic;
    } samples[] = {
        {OP_NOP, "NOP"},         {OP_STOP, "STOP"},       {OP_EOF, "EOF"},           {OP_JMPi, "JMPi"},
        {OP_JMPd, "JMPd"},       {OP_iPUSHid, "iPUSHid"}, {OP_TRACELINE, "TRACELINE"}, {OP_DRAWTEXT, "DRAWTEXT"},
        {OP_SLEEP60000, "SLEEP60000"}, {OP_STRMWAITFORANY, "STRMWAITFORANY"}, {OP_FTPSIZE, "FTPSIZE"},
        {OP_EPOCHTOSTR, "EPOCHTOSTR"},
    };
    // Belongs to the samples by position, so both lists must be kept in the same order and at the
    // same length. The plain numbers fix the values of the constants, which the names alone would
    // not.
    const int32_t expectedOpcodes[] = {0, 1, 239, 18, 278, 253, 130, 207, 154, 105, 340, 348};
    for (size_t i = 0; i < std::size(samples); ++i) {
        EXPECT_EQ(samples[i].opcode, expectedOpcodes[i]) << samples[i].mnemonic;
        EXPECT_STREQ(ZELmnemonic(samples[i].opcode), samples[i].mnemonic);
    }

    std::set<int32_t> assigned;
    for (int32_t i = 0; i < ZELinstructionCount; ++i) {
        // The list is sorted by opcode without duplicates.
        if (i > 0) {
            EXPECT_LT(ZELinstructions[i - 1].opcode, ZELinstructions[i].opcode);
        }
        assigned.insert(ZELinstructions[i].opcode);
    }
    // The opcodes run from 0 to 348, which is 349 numbers; eight of them are gaps, leaving 341.
    EXPECT_EQ(assigned.size(), 341u);
    for (int32_t opcode = 0; opcode < ZELopcodeTableSize; ++opcode) {
        // The gaps are written out so that an instruction can neither vanish nor take a free
        // number unnoticed. The lookup by number and the list are both held against them.
        const bool unassigned = opcode > 348 || opcode == 157 || opcode == 168 || opcode == 171 || opcode == 175 ||
                                opcode == 184 || opcode == 186 || opcode == 281 || opcode == 338;
        EXPECT_EQ(ZELmnemonic(opcode) == nullptr, unassigned) << opcode;
        EXPECT_EQ(assigned.count(opcode) == 0, unassigned) << opcode;
    }
    // Numbers on either side of the lookup range give null and are not used as an index.
    EXPECT_EQ(ZELmnemonic(-1), nullptr);
    EXPECT_EQ(ZELmnemonic(ZELopcodeTableSize), nullptr);
}

namespace {

// The host answers an unknown name with an empty string where the table's own Help gives a
// message, so a caller can tell "not found" by the length.
TEST(ZELkeywordsThroughTheHost, HelpOnlyForKeywordsAndListWithTheHostGroups) {
    TestEngineHost host;
    EXPECT_EQ(host.KeywordHelp("nosuchword").Length(), 0);
    EXPECT_EQ(ZELkeywords::Help("nosuchword"), ZELstring("Keyword 'nosuchword' not found."));
    EXPECT_EQ(host.KeywordHelp("ADVANCE"), ZELkeywords::Help("advance"));
    EXPECT_NE(ZELkeywords::Find("StrLength"), nullptr);

    // 400 entries are more than the 350 rows, so the limit plays no part in these counts.
    ZELstring names[400];
    // The host's call takes no mask; it uses its KeywordGroups field. Both calls write into the
    // same array, so only the counts are compared.
    EXPECT_EQ(host.ListKeywords("", 400, names), ZELkeywords::List("", 400, names, host.KeywordGroups));
    // 2 is the bit of the stream group. Changing the field must take effect on the next call.
    host.KeywordGroups = 2;
    const int32_t streams = host.ListKeywords("STREAM", 400, names);
    EXPECT_EQ(streams, ZELkeywords::List("stream", 400, names, 2));
    // Keeps the comparison above from passing with 0 on both sides.
    EXPECT_GT(streams, 0);
}

}  // namespace
