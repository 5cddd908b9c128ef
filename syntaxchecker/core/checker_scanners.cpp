// Scanners of numbers, strings and names. Each starts at pos, leaves pos
// after what it took and gives the text it took.
#include <cstdint>

#include "chartypes.h"
#include "checker.h"

namespace kasyntax {

namespace {

constexpr int kMaxNameDepth = 10;

char at(const std::string& line, size_t pos) { return pos < line.size() ? line[pos] : '\0'; }

bool isnamechar(char c) { return isalnum(c) || c == '_' || c == '{' || c == '}' || c == '[' || c == ']'; }

int hexdigit(char c) { return isdigit(c) ? c - '0' : tolower(c) - 'a' + 10; }

// "{" letter {letter | digit} "}" at pos: the position after the "}", or 0.
size_t simplesubstitution(const std::string& line, size_t pos) {
    if (at(line, pos) != '{' || !isalpha(at(line, pos + 1))) return 0;
    pos += 2;
    while (isalnum(at(line, pos))) ++pos;
    return at(line, pos) == '}' ? pos + 1 : 0;
}

}  // namespace

// Results: the value; -2 "#" or "$" without digits; -3 "{" that is no
// substitution; -4 a character code given by a substitution; -5 a name that
// begins with digits; -1 such a name not ended by a blank; -6 too large.
int checker::scannumber(const std::string& line, size_t& pos, std::string& text) {
    const size_t start = pos;
    auto took = [&](int result) {
        text = line.substr(start, pos - start);
        return result;
    };
    const char lead = line[pos];
    const bool hex = lead == '$';
    if (lead == '#' || lead == '$') {
        ++pos;
        if (at(line, pos) == '{') {
            const size_t end = simplesubstitution(line, pos);
            if (end == 0) {
                // Not a substitution: pass over the whole group, reported once.
                ++pos;
                while (isnamechar(at(line, pos))) ++pos;
                return took(-3);
            }
            pos = end;
            return took(-4);
        }
        if (!(hex ? isxdigit(at(line, pos)) : isdigit(at(line, pos)))) return took(-2);
    }

    // Values wrap as 32-bit integers; one that passes 2147483647 turns
    // negative and is refused.
    std::uint32_t value = 0;
    bool toolarge = false;
    if (hex) {
        for (; isxdigit(at(line, pos)); ++pos) {
            if (value < 0x8000000u)
                value = value * 16u + static_cast<std::uint32_t>(hexdigit(line[pos]));
            else
                toolarge = true;
        }
        text = line.substr(start, pos - start);
        for (char& c : text) c = toupper(c);
        return toolarge ? -6 : static_cast<int>(value);
    }
    for (; isdigit(at(line, pos)); ++pos) {
        if (static_cast<std::int32_t>(value) >= 0 && value <= 214748364u)
            value = value * 10u + static_cast<std::uint32_t>(line[pos] - '0');
        else
            toolarge = true;
    }
    if (static_cast<std::int32_t>(value) < 0) toolarge = true;
    if (lead != '#' && (isalpha(at(line, pos)) || at(line, pos) == '_')) {
        while (isalnum(at(line, pos)) || at(line, pos) == '_') ++pos;
        const char end = at(line, pos);
        return took(end == '\0' || isblank(end) ? -5 : -1);
    }
    return took(toolarge ? -6 : static_cast<int>(value));
}

// Results: the length of the text between the quotes; -3 for a string that
// holds a substitution; -2 no closing quote; -4 a bad substitution.
int checker::scanstring(const std::string& line, size_t& pos, std::string& text) {
    const char quote = line[pos++];
    text.clear();
    bool substituted = false;
    while (pos < line.size()) {
        const char c = line[pos];
        if (c == quote) {
            ++pos;
            return substituted ? -3 : static_cast<int>(text.size());
        }
        if (c == '{') {
            const size_t close = line.find('}', pos);
            const size_t end = line.find(quote, pos);
            if (close != std::string::npos && (end == std::string::npos || close < end)) {
                std::string name;
                if (scanidentifier(line, pos, name, 0) < 0) {
                    pos = end == std::string::npos ? line.size() : end + 1;
                    return -4;
                }
                text += name;
                substituted = true;
                continue;
            }
            reportwarning("{ found in string - possible variable substitution");
        }
        text.push_back(c);
        ++pos;
    }
    return -2;
}

namespace {

// A name from pos, each "{" opening a nested one that its "}" closes.
int scanname(const std::string& line, size_t& pos, std::string& text, int depth) {
    if (depth > kMaxNameDepth) return -3;
    const char first = at(line, pos);
    if (first == '}') {
        ++pos;
        return -2;
    }
    if (!isalpha(first) && first != '_' && first != '{') return -1;
    bool substituted = false;
    for (;;) {
        const char c = at(line, pos);
        if (c == '{') {
            text.push_back(c);
            ++pos;
            const int nested = scanname(line, pos, text, depth + 1);
            if (nested < 0) return nested;
            substituted = true;
        } else if (c == '}') {
            ++pos;
            if (depth == 0) return -2;
            text.push_back(c);
            return 0;
        } else if (isnamechar(c)) {
            text.push_back(c);
            ++pos;
        } else {
            break;
        }
    }
    if (depth > 0) return -2;  // the name ended before its "}"
    return substituted ? 0 : static_cast<int>(text.size());
}

}  // namespace

// Results at depth 0: the length of the name, or 0 when it holds a
// substitution; -1 no name here; -2 a "}" that closes nothing or a "{"
// that is never closed; -3 substitutions nested more than 10 deep. A bad
// name is passed over whole, so that it is reported once.
int checker::scanidentifier(const std::string& line, size_t& pos, std::string& text, int depth) {
    text.clear();
    const int result = scanname(line, pos, text, depth);
    if (result < 0)
        while (isnamechar(at(line, pos))) ++pos;
    return result;
}

}  // namespace kasyntax
