/*
 * Looks up, lists, renders and checks the rows of the constant keyword table. Name lookup is a
 * binary search, so it works only while the rows stay in byte order, which the self-test confirms
 * along with return types, opcodes and signature marks. Help text is built by finding a row and
 * walking its signature letter by letter, with small letter tables supplying the wording. The
 * checks send failure texts through a callback, so they can run over rows other than the shipped
 * table.
 */
#include "Zeltoks_keywords.h"
#include "Zelcompilereports.h"


#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Help rendering of one signature letter that stands for an argument.
struct ArgumentText {
    char letter;
    const char* text;
};

constexpr ArgumentText ArgumentTexts[] = {
    {'i', "int exp"}, {'b', "bln exp"}, {'s', "str exp"}, {'d', "int/str exp"}, {'?', "exp"},
    {'I', "int var"}, {'B', "bln var"}, {'S', "str var"}, {'&', "var"},         {'L', "label"},
    {'T', "trap"},
};

// Help rendering of the signature letters that repeat or extend the arguments
// before them; they are not arguments themselves and take no separator.
constexpr ArgumentText RepeatTexts[] = {
    {'*', " [, exp...]"},
    {'D', " [, int/str exp...]"},
    {':', " [, matching exp...]"},
    {'.', " [, all repeat...]"},
};

// The same letters mean a variable in ArgumentTexts; after '[' they name an element type, hence a
// separate table.
constexpr ArgumentText ArrayElementTexts[] = {
    {'I', "int array"},
    {'B', "bln array"},
    {'S', "str array"},
};

// The array length is deduced from the argument, so a new table row needs no count changed. A
// nullptr result means "not in this table", which lets Signature try one table after another.
template <size_t N>
const char* TextOf(const ArgumentText (&texts)[N], char letter) {
    for (const ArgumentText& t : texts)
        if (t.letter == letter) return t.text;
    return nullptr;
}

bool IsOptionalMark(char c) { return c == '|'; }

// Renders "[tn": the array's dimensions and element type. Returns the number
// of signature characters consumed (at most three, fewer at the end).
int32_t RenderArray(const char* at, ZELstring& out) {
    char element = at[1];
    // The digit is read only when an element letter exists; otherwise at[2] would lie past the
    // terminating NUL.
    char digit = element != 0 ? at[2] : 0;
    // The digit counts the dimensions beyond the first: "[I1" gives "2 dimensional int array",
    // while "[I" without a digit gives one dimension.
    int32_t dimensions = (digit >= '0' && digit <= '9') ? digit - '0' + 1 : 1;
    char text[32];
    std::snprintf(text, sizeof text, "%d dimensional ", int(dimensions));
    out.Append(text);
    const char* elementText = TextOf(ArrayElementTexts, element);
    out.Append(elementText != nullptr ? elementText : "array");
    if (element == 0) return 1;
    return digit == 0 ? 2 : 3;
}

// Renders 'word' upper-cased. Returns the number of characters consumed,
// closing quote included when there is one.
int32_t RenderLiteralWord(const char* at, ZELstring& out) {
    int32_t n = 1;
    for (; at[n] != 0 && at[n] != '\''; ++n) {
        char c = at[n];
        out.AppendChar((c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c);
    }
    // An unclosed word stops on the NUL without counting it, so the caller's loop still sees the
    // end. A closed 'to' returns 4 and appends TO.
    return at[n] == '\'' ? n + 1 : n;
}

// The format must hold exactly one %s, filled with the name; longer results are cut to fit the
// buffer.
void Report(const ZELkeywords::Reporter& report, const char* format, const char* name) {
    char text[300];
    std::snprintf(text, sizeof text, format, name);
    report(ZELstring(text));
}

// Rules a parameter signature of a row other than a constant must keep.
void CheckSignature(const char* name, const char* sig, const ZELkeywords::Reporter& report, bool& ok) {
    // The signature must not be empty, because rule 1 reads its last character; CheckRow calls
    // this only after testing for that.
    const size_t length = std::strlen(sig);
    const char* star = std::strchr(sig, '*');
    const char* colon = std::strchr(sig, ':');
    bool badStar = false, badColon = false, badRepeat = false;
    for (size_t i = 0; i < length; ++i) {
        const bool last = i + 1 == length;
        if (sig[i] == '*' && !last) badStar = true;
        if (sig[i] == ':' && (i == 0 || !last)) badColon = true;
        // The all-repeat mark is accepted only as the final character directly after '|': "i|."
        // passes, "i." and "i|.s" fail.
        if (sig[i] == '.' && (!last || i == 0 || !IsOptionalMark(sig[i - 1]))) badRepeat = true;
    }
    // Rule n failing is reported as "bad parameter error n".
    const bool failed[] = {
        IsOptionalMark(sig[length - 1]),
        badStar,
        badColon,
        star != nullptr && colon != nullptr,
        badRepeat,
    };
    // The position in the array is the reported number, so reordering the rules renumbers the
    // messages. One signature can fail several rules and gets a report for each.
    for (size_t rule = 0; rule < std::size(failed); ++rule) {
        if (!failed[rule]) continue;
        char text[300];
        std::snprintf(text, sizeof text, "ZELkeywords::SelfTest - Internal error : '%s' has bad parameter error %d", name,
                      int(rule + 1));
        report(ZELstring(text));
        ok = false;
    }
}

bool HasValidReturnType(const ZELkeywordrow& row) {
    switch (row.kind) {
    case tokenkind::Function:
    case tokenkind::Literal:
        return row.returnType != returntype::None;
    case tokenkind::Command:
    case tokenkind::CompilerKeyword:
        return row.returnType == returntype::None;
    default:
        return true;
    }
}

bool MayHaveParameters(int32_t kind) {
    return kind == tokenkind::Command || kind == tokenkind::CompilerKeyword || kind == tokenkind::Function ||
           kind == tokenkind::Literal;
}

void CheckRow(const ZELkeywordrow& row, const ZELkeywords::Reporter& report, bool& ok) {
    const bool hasSignature = row.signature[0] != 0;
    if (!HasValidReturnType(row)) {
        Report(report, "ZELkeywords::SelfTest - Internal error : '%s' has invalid return type", row.name);
        ok = false;
    }
    if (hasSignature && !MayHaveParameters(row.kind)) {
        Report(report, "ZELkeywords::SelfTest - Internal error : '%s' has parameters", row.name);
        ok = false;
    }
    // A command or function needs a nonzero opcode, since 0 stands for no instruction; withdrawn
    // rows are exempt.
    if ((row.kind == tokenkind::Command || row.kind == tokenkind::Function) && row.opcode == 0 &&
        row.group != ZELgroup::Withdrawn) {
        Report(report, "ZELkeywords::SelfTest - Internal error : '%s' not implemented", row.name);
        ok = false;
    }
    if (hasSignature && row.kind != tokenkind::Literal) CheckSignature(row.name, row.signature, report, ok);
}

}  // namespace

const ZELkeywordrow* ZELkeywords::Entry(int32_t i) {
    if (i < 0 || i >= RowCount) return nullptr;
    return &Table[i];
}

bool ZELkeywords::SelfTest(ZELcompilereports& reports) {
    return Check(Table, [&reports](const ZELstring& text) { reports.CompileError(0, 0, text); });
}

bool ZELkeywords::Check(std::span<const ZELkeywordrow> rows, const Reporter& report) {
    bool ok = true;
    for (size_t i = 1; i < rows.size(); ++i) {
        // Only neighbours are compared, which is enough to prove the whole order. Equal names
        // pass, and an empty or single-row span has nothing to compare.
        if (std::strcmp(rows[i].name, rows[i - 1].name) >= 0) continue;
        Report(report, "ZELkeywords::SelfTest - Internal error : '%s' in keywords table is not in alphabetical order",
               rows[i].name);
        ok = false;
    }
    for (const ZELkeywordrow& row : rows) CheckRow(row, report, ok);
    return ok;
}

const ZELkeywordrow* ZELkeywords::Find(const char* name) {
    ZELstring key(name);
    key.ToLower();
    // The rows are sorted by their lower-case names in byte order.
    const ZELkeywordrow* end = Table + RowCount;
    // This yields the first row not below the key, which may be a different word or the end of the
    // table, so the return tests both before accepting it.
    const ZELkeywordrow* row = std::lower_bound(Table, end, key.c_str(), [](const ZELkeywordrow& r, const char* k) {
        return std::strcmp(r.name, k) < 0;
    });
    return row != end && std::strcmp(row->name, key.c_str()) == 0 ? row : nullptr;
}

ZELstring ZELkeywords::Help(const char* name) {
    ZELstring key(name);
    key.ToLower();
    const ZELkeywordrow* row = Find(name);
    if (row == nullptr) {
        ZELstring missing("Keyword '");
        missing.Append(name);
        missing.Append("' not found.");
        return missing;
    }
    const struct {
        const char* label;
        ZELstring text;
    } lines[] = {
        {"Keyword:     ", key},
        {"Parameters:  ", Signature(*row)},
        {"Description: ", ZELstring(row->description)},
        {"Usage:       ", ZELstring(row->usage)},
        {"Return value:", ZELstring(row->returns)},
        {"Errors:      ", ZELstring(row->errors)},
    };
    ZELstring help;
    for (const auto& line : lines) {
        // Comparing addresses recognises the first entry, so newlines fall between entries and
        // none leads the text.
        if (&line != &lines[0]) help.AppendChar('\n');
        help.Append(line.label);
        help.Append(line.text);
    }
    return help;
}

int32_t ZELkeywords::List(const char* filter, int32_t max, ZELstring out[], int32_t groupMask) {
    if (out == nullptr || max <= 0) return 0;
    const bool filtered = filter != nullptr && filter[0] != 0;
    // No name comes near 255 characters, so a longer filter matches nothing.
    if (filtered && std::strlen(filter) > size_t(ZELstring::MaxLength)) return 0;
    const ZELstring needle = ZELstring(filter).Lower();
    int32_t written = 0;
    for (const ZELkeywordrow& row : Table) {
        if ((row.group & groupMask) == 0) continue;
        if (filtered && ZELstring(row.name).Find(needle, 1, true) < 0) continue;
        out[written++] = row.name;
        // Stopping right after the write keeps the count within max, the room the caller promised
        // in out.
        if (written == max) break;
    }
    return written;
}

// Renders "i|s|b" as "int exp [, str exp [, bln exp]]": optional parts nest, and their brackets
// stay open until the end. Each pass of the loop must advance the position, or it would never
// finish.
ZELstring ZELkeywords::Signature(const ZELkeywordrow& row) {
    const char* sig = row.signature;
    if (sig == nullptr || sig[0] == 0)
        return ZELstring(row.kind == tokenkind::CompilerKeyword ? "See documentation" : "None");
    ZELstring out;
    int32_t arguments = 0;
    int32_t openBrackets = 0;
    for (const char* at = sig; *at != 0;) {
        const char c = *at;
        if (IsOptionalMark(c)) {
            out.Append(" [");
            ++openBrackets;
            ++at;
            continue;
        }
        // Repeat marks are handled before the separator is added because their texts bring their
        // own comma: "iD" becomes "int exp [, int/str exp...]".
        if (const char* repeat = TextOf(RepeatTexts, c)) {
            out.Append(repeat);
            ++at;
            continue;
        }
        const char* argument = TextOf(ArgumentTexts, c);
        if (argument == nullptr && c != '[' && c != '\'') {
            ++at;  // not a signature letter: nothing to show
            continue;
        }
        // The separator depends on arguments already written, so "|s" gives " [str exp]" with no
        // stray comma. Quoted words are not counted as arguments.
        if (arguments > 0) out.Append(", ");
        if (c == '[') {
            at += RenderArray(at, out);
            ++arguments;
        } else if (c == '\'') {
            at += RenderLiteralWord(at, out);
        } else {
            out.Append(argument);
            ++arguments;
            ++at;
        }
    }
    for (; openBrackets > 0; --openBrackets) out.AppendChar(']');
    return out;
}
