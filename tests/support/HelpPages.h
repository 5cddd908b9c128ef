// Reading the help pages (the user manual and the Zel language guide) in
// tests: their files, the links and anchors in them, and the Zel examples of
// the guide (<pre class="zel" id="...">), with HTML's character references
// turned back into the characters they stand for.
#pragma once

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace help_pages {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text with &lt; &gt; &quot; &#39; &nbsp; and &amp; replaced.
inline std::string Unescaped(const std::string& html) {
    static const std::pair<const char*, const char*> kReferences[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}, {"&amp;", "&"}};
    std::string text = html;
    for (const auto& [reference, character] : kReferences) {
        for (size_t at = text.find(reference); at != std::string::npos; at = text.find(reference, at + 1))
            text.replace(at, std::string(reference).size(), character);
    }
    return text;
}

// The values of one attribute (href, src, id) wherever it stands.
inline std::vector<std::string> AttributeValues(const std::string& html, const std::string& attribute) {
    std::vector<std::string> values;
    const std::regex pattern("\\s" + attribute + "=\"([^\"]*)\"");
    for (std::sregex_iterator match(html.begin(), html.end(), pattern), end; match != end; ++match)
        values.push_back(Unescaped((*match)[1].str()));
    return values;
}

struct Example {
    std::string id;
    std::string source;
};

// The guide's Zel examples in page order.
inline std::vector<Example> ZelExamples(const std::string& html) {
    std::vector<Example> examples;
    const std::regex pattern("<pre class=\"zel\" id=\"([^\"]+)\">([\\s\\S]*?)</pre>");
    for (std::sregex_iterator match(html.begin(), html.end(), pattern), end; match != end; ++match)
        examples.push_back({(*match)[1].str(), Unescaped((*match)[2].str()) + "\n"});
    return examples;
}

}  // namespace help_pages
