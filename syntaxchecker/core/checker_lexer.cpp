// The checker's lexical layer: line reader, line classes, host-text check,
// tokenizer and keyword look-up.
#include <array>
#include <cstdio>

#include "checker.h"
#include "chartypes.h"

namespace kasyntax {

namespace {

constexpr size_t kMaxLineLength = 255;
// Limits the passes of tokenise over one line; text beyond the last pass yields no tokens.
constexpr int kMaxScanSteps = 255;
constexpr int kMaxHostTextSteps = 127;

void trimlineend(std::string& line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || isblank(line.back()))) line.pop_back();
}

// What findkeyword says about a keyword by its compatibility code.
struct compatrule {
    bool error;
    const char* format;  // %c "@" for a simple command, %s the name
};
// The index is the compatibility code. Entry 0 has no text and is not reached, because findkeyword
// asks for a code above 0. The fourth text has no conversions, and snprintf ignores the surplus
// arguments.
constexpr std::array<compatrule, 5> kCompatRules = {{
    {false, nullptr},
    {true, "%c%s is not implemented in Qorvane. This command must be removed."},
    {false, "%c%s is not implemented in Qorvane. Consider removing this command."},
    {false, "Mode types are different between Kavane and Qorvane. See Manual for details."},
    {false, "%c%s is different between Kavane and Qorvane. See Manual for details."},
}};

// Tokens of the single-character operators.
int singleoperator(char c) {
    // 0 means no operator and lets the chain of tests in tokenise go on, so no id returned here
    // may be 0. Characters that can start a two-character operator are handled before this is
    // asked.
    switch (c) {
        case '(': return tok::kOpen;
        case ')': return tok::kClose;
        case '*': return tok::kTimes;
        case '+': return tok::kPlus;
        case ',': return tok::kComma;
        case '-': return tok::kMinus;
        case '/': return tok::kDivide;
        case '=': return tok::kEqual;
        case '&': return tok::kAmpersand;
        case '^': return tok::kCaret;
        case '|': return tok::kBar;
        default: return 0;
    }
}

}  // namespace

int checker::readline(std::string& line, bool convertcaretOn) {
    line.clear();
    for (;;) {
        int c = file_.getbyte();
        // A last line without a line end is still returned: "abc" gives 3 and the next call gives
        // -1. A last line of blanks alone reads as the end of the file.
        if (c < 0) {
            trimlineend(line);
            if (line.empty()) return -1;
            ++currentline;
            return static_cast<int>(line.size());
        }
        if (convertcaretOn && c == '^') c = '_';
        // Leading blanks are dropped before they are stored, so they do not count towards the
        // length limit.
        if (line.empty() && isblank(static_cast<char>(c))) continue;
        if (c == '\n') {
            trimlineend(line);
            ++currentline;
            return static_cast<int>(line.size());
        }
        if (line.size() < kMaxLineLength) {
            line.push_back(static_cast<char>(c));
            continue;
        }
        // The carriage return after exactly 255 characters is part of the line end, not a
        // character too many. It is passed over, and the line feed then returns 255.
        if (c == '\r') continue;
        // Too long: the rest of this physical line goes with it.
        while ((c = file_.getbyte()) >= 0 && c != '\n') {
        }
        return -255;
    }
}

// Expects a line as readline leaves it: a leading blank would make a command look like host text.
int checker::classifyline(const std::string& line) {
    if (line.empty()) return 0;
    if (line[0] == '@') return line.size() > 1 && line[1] == '@' ? 2 : 1;
    // This test must come before the two for "!$" and "!", which would otherwise take the line for
    // a comment. On a shorter line compare just finds a difference.
    if (line.compare(0, 6, "!$$$$!") == 0) return 1;
    if (line.compare(0, 2, "!$") == 0) {
        reportwarning("Suspicious comment - user may have meant !$$$$!");
        return 2;
    }
    return line[0] == '!' ? 2 : 3;
}

void checker::checkhosttext(const std::string& line) {
    size_t pos = 0;
    // An ordinary character and a whole substitution cost one step each, so a substitution further
    // along than the step limit is not looked at.
    for (int step = 0; step < kMaxHostTextSteps && pos < line.size(); ++step) {
        if (line[pos] != '{') {
            ++pos;
            continue;
        }
        std::string name;
        const size_t start = pos;
        if (scanidentifier(line, pos, name, 0) < 0) {
            reporterror("Bad variable substitution in host command");
            // Moves on by one character when the scanner took nothing, so that the same brace is
            // not scanned again in every remaining step.
            if (pos <= start) pos = start + 1;
        } else if (checkmode == kModeKAI) {
            reportwarning("Host command includes a variable subsitution");
        }
    }
}

// The value is a keyword row, a number or a string length, and -1 where none applies. Returns the
// count the ring gives, 0 when it was full, which is reported here so callers need not test it.
int checker::pushtoken(const std::string& text, int kind, int id, int value) {
    token t;
    t.kind = static_cast<std::uint8_t>(kind);
    t.id = static_cast<std::int16_t>(id);
    t.settext(text);
    t.value = value;
    const int count = fifo_.pushtoken(t);
    if (count == 0) reporterror("Internal Error - Token FIFO Overflow");
    return count;
}

// Errors do not stop the scan: a bad piece is reported and the rest of the line is still split.
// The line is not const because an old style comment is rewritten in place.
void checker::tokenise(std::string& line) {
    size_t pos = 0;
    // A scanner that failed leaves the text it took as an end token.
    auto failed = [&](size_t start, const std::string& text, const char* error) {
        reporterror(error);
        pushtoken(text, kEnd, 0, 0);
        // The position must move past the start, or the next pass would meet the same character
        // and report it again.
        if (pos <= start) pos = start + 1;
    };
    for (int step = 0; step < kMaxScanSteps; ++step) {
        while (pos < line.size() && isblank(line[pos])) ++pos;
        if (pos >= line.size()) return;
        const size_t start = pos;
        const char c = line[pos];
        const char next = pos + 1 < line.size() ? line[pos + 1] : '\0';
        std::string text;

        if (c == '!') {
            if (line.compare(pos, 6, "!$$$$!") == 0) {
                std::string name = "!$$$$!";
                const int row = findkeyword(name);
                pushtoken(name, keywordkind(row), keywordid(row), row);
                pos += 6;
            } else if (next == '$') {
                // Only the exclamation mark is skipped; the dollar sign starts a number in the
                // next pass.
                ++pos;
            } else {
                return;  // the rest of the line is a comment
            }
        } else if (c == '"' || c == '\'' || c == '`') {
            if (c == '`' && checkmode == kModeKavane621)
                reporterror("Back quoted strings not available in this version");
            const int length = scanstring(line, pos, text);
            if (length >= 0) {
                pushtoken(text, kLiteral, tok::kString, length);
            } else if (length == -3) {
                // A string with a substitution has no fixed length or content, so it goes on as an
                // identifier with value -1 and an expression still accepts it as an operand.
                pushtoken(text, kIdentifier, tok::kSubstitutedName, -1);
                if (checkmode == kModeKAI) reportwarning("String includes a variable substitution");
            } else {
                failed(start, text, "Bad string");
            }
        } else if (c == '#' || c == '$' || isdigit(c)) {
            // Results from 0 up are the value of the number. Of the negative ones, -4 and -5 still
            // give usable tokens and the others are errors.
            const int value = scannumber(line, pos, text);
            if (value >= 0)
                pushtoken(text, kLiteral, tok::kNumber, value);
            else if (value == -4)
                pushtoken(text, kIdentifier, tok::kSubstitutedName, -1);
            else if (value == -5)
                pushtoken(text, kLiteral, tok::kDigitName, -1);
            else
                failed(start, text, "Bad integer");
        } else if (c == '<' || c == '>') {
            // The second character decides: "<>" and "<=" become one token of length 2, while "><"
            // gives a token of length 1 and leaves "<" for the next pass.
            int id = c == '<' ? tok::kLess : tok::kGreater;
            if (c == '<' && next == '>') id = tok::kNotEqual;
            if (next == '=') id = c == '<' ? tok::kLessEqual : tok::kGreaterEqual;
            const size_t length = id == tok::kLess || id == tok::kGreater ? 1 : 2;
            pushtoken(line.substr(pos, length), kOperator, id, -1);
            pos += length;
        } else if (const int id = singleoperator(c)) {
            pushtoken(std::string(1, c), kOperator, id, -1);
            ++pos;
        } else if (c == '~') {
            // The token is pushed in spite of the error, so the expression around it is still
            // checked.
            if (checkmode == kModeKavane621) reporterror("~ not supported in this version");
            pushtoken("~", kOperator, tok::kTilde, -1);
            ++pos;
        } else if (c == '@') {
            if (next == '@') {
                // The caller's line changes from "@@" to "!@" and scanning stops, as the rest is a
                // comment. In the other mode one "@" is skipped and the second starts a command in
                // the next pass.
                if (checkmode == kModeKAI) {
                    reportwarning("Old style comment @@ replaced with !@");
                    line[pos] = '!';
                    return;
                }
                ++pos;
                continue;
            }
            ++pos;
            // A positive length is a plain name, 0 a name with a substitution and a negative one a
            // failure; the other calls of this scanner here read it the same way.
            const int length = scanidentifier(line, pos, text, 0);
            if (length < 0) {
                failed(start, text, "Bad command");
            } else if (length == 0) {
                pushtoken(text, kSyntaxCommand, tok::kSubstitutedCommand, -1);
            } else {
                const int row = findkeyword(text);
                const int kind = keywordkind(row);
                // Functions and reserved words are in the same table, so finding a row is not
                // enough: the kind must be that of a command.
                if (row < 0 || (kind != kCommand && kind != kSyntaxCommand))
                    failed(start, text, "ERROR - Not a valid command name");
                else
                    pushtoken(text, kind, keywordid(row), row);
            }
        } else if (c == '{') {
            if (scanidentifier(line, pos, text, 0) == 0)
                pushtoken(text, kIdentifier, tok::kSubstitutedName, -1);
            else
                failed(start, text, "Bad variable substitution");
        } else if (isalpha(c) || c == '_') {
            const int length = scanidentifier(line, pos, text, 0);
            if (length < 0) {
                failed(start, text, "Bad identifier");
            } else if (length == 0) {
                pushtoken(text, kIdentifier, tok::kSubstitutedName, -1);
                if (checkmode == kModeKAI) reportwarning("Variable includes a variable substitution");
            } else {
                // findkeyword also sets the spelling of the token: a keyword goes on in lower
                // case, while a name such as "Count" that has no row becomes "COUNT".
                const int row = findkeyword(text);
                if (row >= 0)
                    pushtoken(text, keywordkind(row), keywordid(row), row);
                else
                    pushtoken(text, kIdentifier, tok::kName, -1);
            }
        } else {
            reporterror("Invalid character");
            ++pos;
        }
    }
}

int checker::findkeyword(std::string& name) {
    for (char& c : name) c = tolower(c);
    const int row = lookupkeyword(name);
    const keywordrow* entry = keywordrowat(row);
    // The mask has one bit for each mode. A row with mask 1 is found in mode 1 but not in mode 2,
    // as 1 & 2 is 0, and its name is then an ordinary one.
    if (entry != nullptr && (entry->modemask & checkmode) != 0) {
        if (showy2k && entry->y2k != 0) {
            char text[192];
            std::snprintf(text, sizeof text, "Check for potential Y2K impact of using %s", name.c_str());
            reportwarning(text);
        }
        // A code outside the rule table is passed over without a message, which keeps the index
        // below in range.
        if (showcompat && entry->compat > 0 && entry->compat < static_cast<int>(kCompatRules.size())) {
            const compatrule& rule = kCompatRules[static_cast<size_t>(entry->compat)];
            char text[256];
            std::snprintf(text, sizeof text, rule.format, entry->kind == kCommand ? '@' : ' ', name.c_str());
            if (rule.error)
                reporterror(text);
            else
                reportcompatwarning(text);
        }
        return row;
    }
    for (char& c : name) c = toupper(c);
    return -1;
}

// The name is taken by value, so the caller's spelling stays. Rows of one name must be neighbours:
// the scan starts at the row found and stops at the first other name. The messages of findkeyword
// are reported here too.
int checker::findkeywordofkind(std::string name, int kind) {
    const int first = findkeyword(name);
    if (first < 0) return -1;
    for (int row = first; row < kKeywordCount && equalnocase(keywordname(row), keywordname(first)); ++row)
        if (keywordkind(row) == kind) return row;
    return -1;
}

void checker::checkkeywordtable() {
    for (int row = 0; row + 1 < kKeywordCount; ++row) {
        // Equal neighbours are in order, since a command and a function may share a name. The
        // report names the first row of a pair in the wrong order.
        if (comparenames(keywordname(row), keywordname(row + 1)) > 0)
            reporterror(std::string("Internal error in keywords table at keyword : ") + keywordname(row));
    }
}

}  // namespace kasyntax
