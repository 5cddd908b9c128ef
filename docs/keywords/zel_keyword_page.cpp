// Writes the keyword reference of the Zel language guide: one entry for every
// row of the compiler's keyword table (usage, parameters, result, errors),
// grouped by the rows' help categories, with an index of all names. The
// build runs it, so the page always matches the compiler it ships with.
//   zel_keyword_page OUTPUT.html
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "Zeltoks_keywords.h"
#include "zel_codes.h"

namespace {

// The help categories of the table, by number.
const char* const kCategories[] = {
    "Host connection and replies",
    "Time and text events",
    "Files, folders and output",
    "Program control",
    "Screen and dialogs",
    "Strings and patterns",
    "Date and time",
    "Named constants",
    "Messages",
    "Streams",
    "Database",
    "File transfer, XML, network traps and session variables",
    "Withdrawn keywords",
};
// Taken from the array, so a title added there widens the range main accepts. With the 13 titles
// above, categories 0 to 12 are valid. A row's category is the index of its title, so the order of
// the titles must match the numbers in the table.
constexpr int32_t kCategoryCount = int32_t(sizeof kCategories / sizeof kCategories[0]);

// Makes text fit for both element content and double-quoted attributes. Each input character is
// looked at once, so the ampersand of an inserted entity is not escaped again: a<b becomes a&lt;b.
std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Removes leading spaces only. Text made up of nothing but spaces gives an empty string.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string Upper(const char* name) {
    std::string text(name);
    // The cast matters because toupper is undefined for negative values other than EOF, which a
    // plain char above 127 can be.
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The anchor of a keyword's entry: "kw-" and its name, any character but a
// letter or digit written as "-" and its code in hexadecimal. The guide's
// pages link to these.
std::string KeywordAnchor(const char* name) {
    // For example, a_b gives kw-a-5fb. A "-" in the name is itself written as -2d, so different
    // names cannot run together, except names that differ only in case, which share one anchor.
    std::string anchor = "kw-";
    for (const char* at = name; *at != 0; ++at) {
        const unsigned char c = static_cast<unsigned char>(*at);
        if (std::isalnum(c)) {
            anchor += char(std::tolower(c));
        } else {
            // Four bytes hold the dash, two hexadecimal digits and the terminating zero. The value
            // comes from an unsigned char, so it never needs a third digit.
            char code[4];
            std::snprintf(code, sizeof code, "-%02x", c);
            anchor += code;
        }
    }
    return anchor;
}

const char* KindText(int32_t kind) {
    switch (kind) {
        case tokenkind::Command: return "command";
        case tokenkind::CompilerKeyword: return "statement";
        case tokenkind::Function: return "function";
        case tokenkind::Auxiliary: return "auxiliary word";
        case tokenkind::Literal: return "named constant";
        case tokenkind::Operator: return "operator";
        default: return "keyword";
    }
}

// A null result means there is no type to name, and WriteEntry then leaves out the Result line.
const char* ReturnText(int32_t type) {
    switch (type) {
        case returntype::Integer: return "integer";
        case returntype::Boolean: return "boolean";
        case returntype::String: return "string";
        default: return nullptr;
    }
}

// Commands and statements are written after "@" in a script.
std::string WrittenName(const ZELkeywordrow& row) {
    // A name that starts with "!" gets no "@", even when its row is a command or statement.
    const bool statement = row.kind == tokenkind::Command || row.kind == tokenkind::CompilerKeyword;
    return (statement && row.name[0] != '!' ? "@" : "") + Upper(row.name);
}

// Usage and description are written for every row, as main has already refused rows without them.
// The other lines appear only when the row has something to put there. Text from the table goes
// through Escaped because it may hold characters such as < or &.
void WriteEntry(std::ostream& out, const ZELkeywordrow& row) {
    out << "<div class=\"keyword\">\n<h3 id=\"" << KeywordAnchor(row.name) << "\"><code>" << Escaped(WrittenName(row))
        << "</code> <span class=\"kind\">" << KindText(row.kind) << "</span></h3>\n";
    out << "<p>" << Escaped(row.description) << "</p>\n<dl>\n";
    out << "<dt>Usage</dt><dd><code>" << Escaped(row.usage) << "</code></dd>\n";
    const bool takesParameters = row.kind == tokenkind::Command || row.kind == tokenkind::Function;
    if (takesParameters && row.signature[0] != 0)
        out << "<dt>Types</dt><dd>" << Escaped(Trimmed(ZELkeywords::Signature(row).c_str())) << "</dd>\n";
    // For a named constant the opcode field is printed as the constant's value.
    if (row.kind == tokenkind::Literal)
        out << "<dt>Value</dt><dd><code>" << row.opcode << "</code></dd>\n";
    const char* type = ReturnText(row.returnType);
    // Both conditions are needed: a return type on a row that is not a function is not shown, nor
    // is a function whose type has no name in ReturnText.
    if (row.kind == tokenkind::Function && type != nullptr) {
        out << "<dt>Result</dt><dd>" << type;
        if (row.returns[0] != 0) out << ": " << Escaped(row.returns);
        out << "</dd>\n";
    }
    if (row.errors[0] != 0) out << "<dt>Errors</dt><dd>" << Escaped(row.errors) << "</dd>\n";
    // ScriptHost is tested as one bit among others, while Withdrawn is compared with the whole
    // group value. Rows with exactly that value get no note about where they work.
    if ((row.group & ZELgroup::ScriptHost) == 0 && row.group != ZELgroup::Withdrawn)
        out << "<dt>Where</dt><dd>Not in the scripts qorvane runs for the operator: the communications "
               "program and the console program <code>zel</code> only.</dd>\n";
    out << "</dl>\n</div>\n";
}

// Index links and entry headings both take their anchors from KeywordAnchor, so they agree as long
// as neither builds its own. Category links rely in the same way on the category's number.
void WritePage(std::ostream& out) {
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<title>Zel keyword reference</title>\n<link rel=\"stylesheet\" href=\"../help.css\">\n</head>\n<body>\n"
           "<p class=\"nav\"><a href=\"index.html\">Zel language guide</a> · "
           "<a href=\"../qorvane/usermanual/index.html\">User manual</a></p>\n"
           "<h1>Zel keyword reference</h1>\n"
           "<p>Every keyword of the Zel language, as the compiler of this version knows it: "
        << ZELkeywords::Count()
        << " in all. Commands and statements are written after <code>@</code>; functions stand in "
           "expressions. In the usage, <em>[ ]</em> marks what may be left out. The types of the "
           "parameters are written as the keyword help writes them: <em>int</em>, <em>bln</em> and "
           "<em>str</em> for integer, boolean and string, <em>exp</em> for an expression, "
           "<em>var</em> for a variable, which the keyword may change.</p>\n";
    out << "<h2 id=\"categories\">By subject</h2>\n<ul>\n";
    for (int32_t category = 0; category < kCategoryCount; ++category)
        out << "<li><a href=\"#category-" << category << "\">" << kCategories[category] << "</a></li>\n";
    out << "</ul>\n<h2 id=\"index\">All keywords</h2>\n<p class=\"index\">\n";
    // The index follows the order of the table; nothing is sorted here.
    for (int32_t i = 0; i < ZELkeywords::Count(); ++i) {
        const ZELkeywordrow& row = *ZELkeywords::Entry(i);
        out << "<a href=\"#" << KeywordAnchor(row.name) << "\">" << Escaped(Upper(row.name)) << "</a>\n";
    }
    out << "</p>\n";
    // Goes through the whole table once for each category, so entries keep their table order
    // within a group and the table need not be grouped. A row with a category out of range would
    // be in the index but have no entry for its link to reach, which is why main checks the range
    // first.
    for (int32_t category = 0; category < kCategoryCount; ++category) {
        out << "<h2 id=\"category-" << category << "\">" << kCategories[category] << "</h2>\n";
        for (int32_t i = 0; i < ZELkeywords::Count(); ++i) {
            const ZELkeywordrow& row = *ZELkeywords::Entry(i);
            if (row.category == category) WriteEntry(out, row);
        }
    }
    out << "</body>\n</html>\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Wrong usage exits with 2, a faulty table or a failed write with 1, so a build step sees each
    // as an error.
    if (argc != 2) {
        std::fprintf(stderr, "usage: zel_keyword_page OUTPUT.html\n");
        return 2;
    }
    // A keyword the page would leave out or leave unexplained stops the build.
    for (int32_t i = 0; i < ZELkeywords::Count(); ++i) {
        // The whole table is checked before the output is opened, so a refused row leaves an
        // existing page untouched.
        const ZELkeywordrow& row = *ZELkeywords::Entry(i);
        if (row.category < 0 || row.category >= kCategoryCount || row.description[0] == 0 || row.usage[0] == 0) {
            std::fprintf(stderr, "zel_keyword_page: keyword '%s' lacks its help category, description or usage\n",
                         row.name);
            return 1;
        }
    }
    // Binary mode keeps the line ends as written on every platform, so the same table gives the
    // same bytes.
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    WritePage(out);
    // Closing flushes what is still buffered, so the test after it also catches an error that
    // shows only then, such as a full disk. A failed open is caught there too, since the stream
    // stays in its failed state through WritePage.
    out.close();
    if (!out) {
        std::fprintf(stderr, "zel_keyword_page: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
