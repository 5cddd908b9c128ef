// The count word of the keywords whose signatures have optional or repeated
// parameters, checked once for all of them before the keyword's handler runs.
//
// The compiler passes such a keyword's argument words with their number on
// top. The least and the most number follow from the keyword's signature in
// the keyword table (the words before its optional and repeated parts, and
// all of its words when nothing repeats); a count outside them, or above what
// the value stack holds under it, comes from a damaged image. The run ends
// there, before a handler reserves room for, waits on or pops words that
// were never pushed, so no handler checks its count itself.
#include "zel_codes.h"
#include "Zelrteng.h"

#include "LittleEndian.h"
#include "Zelmagic_opcodes.h"
#include "Zeltoks_keywords.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstring>

namespace {

using CountRule = ZELrteng::CountRule;

// The signature letters that make the compiler pass a count word.
constexpr const char* CountedLetters = "|*:D";

// Stack words of the signature element at p; p moves past it.
int32_t ElementWords(const char*& p) {
    switch (*p) {
    case '\'': {  // a literal word, passed as one string
        const char* end = std::strchr(p + 1, '\'');
        p = end != nullptr ? end + 1 : p + std::strlen(p);
        return 1;
    }
    case '[':  // an array of type t and n + 1 dimensions: "[tn"
        for (int i = 0; i < 3 && *p != '\0'; ++i) ++p;
        return 1;
    case 'd':
    case '?':
    case '&':  // a type tag above the value or reference
        ++p;
        return 2;
    default:  // i b s I B S L T
        ++p;
        return 1;
    }
}

std::array<CountRule, ZELopcodeTableSize> BuildCountRules() {
    std::array<CountRule, ZELopcodeTableSize> rules{};
    std::array<bool, ZELopcodeTableSize> uncounted{};
    constexpr int32_t Emitting = tokenkind::Command | tokenkind::Function | tokenkind::CompilerKeyword;
    for (int32_t i = 0; i < ZELkeywords::Count(); ++i) {
        const ZELkeywordrow* row = ZELkeywords::Entry(i);
        if ((row->kind & Emitting) == 0 || row->opcode <= 0 || row->opcode >= ZELopcodeTableSize) continue;
        const CountRule rule = ZELrteng::CountRuleOf(row->signature);
        CountRule& merged = rules[size_t(row->opcode)];
        if (!rule.counted) {
            uncounted[size_t(row->opcode)] = true;
            continue;
        }
        merged = merged.counted ? CountRule{true, std::min(merged.least, rule.least), std::max(merged.most, rule.most)}
                                : rule;
    }
    // An opcode that some keyword emits without a count word is left to its
    // handler: the word on top is not a count there.
    for (size_t op = 0; op < rules.size(); ++op)
        if (uncounted[op]) rules[op] = CountRule{};
    // The waits take more patterns than their signatures name and refuse
    // more than the registers hold with an error of their own.
    for (int32_t op : {OP_WAITFOR, OP_SENDWAITFOR}) rules[size_t(op)].most = INT32_MAX;
    return rules;
}

}  // namespace

ZELrteng::CountRule ZELrteng::CountRuleOf(const char* signature) {
    if (signature == nullptr || std::strpbrk(signature, CountedLetters) == nullptr) return {};
    CountRule rule{true, 0, 0};
    bool optional = false, repeated = false;
    for (const char* p = signature; *p != '\0';) {
        switch (*p) {
        case '|':
            optional = true;
            ++p;
            continue;
        case '.':  // the whole signature again, any number of times
        case '*':
        case 'D':
        case ':':  // further values, any number of them
            repeated = true;
            ++p;
            continue;
        default:
            break;
        }
        const int32_t words = ElementWords(p);
        if (!optional && !repeated) rule.least += words;
        if (!repeated) rule.most += words;
    }
    if (repeated) rule.most = INT32_MAX;
    return rule;
}

const ZELrteng::CountRule& ZELrteng::CountRuleOfOpcode(int32_t opcode) {
    static const std::array<CountRule, ZELopcodeTableSize> rules = BuildCountRules();
    return rules[size_t(opcode & OpcodeMask)];
}

// Every opcode whose keywords pass a count word runs this first; the
// keyword's own handler follows when the count is sound.
void ZELrteng::mci_Counted() {
    const int32_t opcode = platform::ReadInt32LE(state.codeBase + state.programCounter - 4) & OpcodeMask;
    const CountRule& rule = CountRuleOfOpcode(opcode);
    const int32_t below = valueStack->depth() - 1;
    const int32_t count = below >= 0 ? valueStack->peekinteger(0) : -1;
    if (count < rule.least || count > rule.most || count > below) {
        Fault(ZELerror::FatalInternal, "ZELrteng - %s with %" PRId32 " argument words on a stack of %" PRId32, ZELmnemonic(opcode),
              count, below < 0 ? 0 : below);
        return;
    }
    countedHandlers_[opcode](*this);
}
