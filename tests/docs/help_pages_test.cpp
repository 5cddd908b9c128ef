// The user manual and the Zel language guide as the build places them beside
// the main program: every link leads somewhere, the keyword reference covers
// the compiler's whole keyword table, and every example of the guide
// compiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "HelpPages.h"
#include "Process.h"
#include "TempFolder.h"
#include "Zeltoks_keywords.h"

namespace {

namespace fs = std::filesystem;

const fs::path kHelp = QORVANE_HELP_DIR;

std::vector<fs::path> HelpPages() {
    std::vector<fs::path> pages;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(kHelp, error))
        if (entry.path().extension() == ".html") pages.push_back(entry.path());
    std::sort(pages.begin(), pages.end());
    return pages;
}

// The ids of a page, read once per page.
const std::set<std::string>& Anchors(const fs::path& page) {
    static std::map<fs::path, std::set<std::string>> read;
    const auto known = read.find(page);
    if (known != read.end()) return known->second;
    const std::vector<std::string> ids = help_pages::AttributeValues(help_pages::ReadFile(page), "id");
    return read[page] = std::set<std::string>(ids.begin(), ids.end());
}

// Where a link of the page leads, or why it leads nowhere.
std::string BrokenLink(const fs::path& page, const std::string& link) {
    const size_t hash = link.find('#');
    const std::string file = link.substr(0, hash);
    if (file.find(':') != std::string::npos || file.starts_with("//")) return "an external link";
    const fs::path target = file.empty() ? page : (page.parent_path() / file).lexically_normal();
    if (!fs::is_regular_file(target)) return "no file " + target.string();
    if (hash == std::string::npos) return {};
    const std::string anchor = link.substr(hash + 1);
    if (!Anchors(target).contains(anchor)) return "no anchor '" + anchor + "' in " + target.string();
    return {};
}

}  // namespace

// The manual, the guide and the keyword reference are there, and every href
// and src of every page names an existing file of the help, and an anchor in
// it when the link has one.
TEST(HelpPagesTest, EveryLinkLeadsToAPageOrAnAnchorOfTheHelp) {
    const std::vector<fs::path> pages = HelpPages();
    for (const char* expected : {"qorvane/usermanual/index.html", "language/index.html", "language/keywords.html"})
        EXPECT_NE(std::find(pages.begin(), pages.end(), kHelp / expected), pages.end()) << expected;
    int links = 0;
    for (const fs::path& page : pages) {
        const std::string html = help_pages::ReadFile(page);
        for (const char* attribute : {"href", "src"}) {
            for (const std::string& link : help_pages::AttributeValues(html, attribute)) {
                ++links;
                const std::string broken = BrokenLink(page, link);
                EXPECT_TRUE(broken.empty()) << page.string() << ": " << attribute << "=\"" << link << "\": " << broken;
            }
        }
    }
    EXPECT_GT(links, ZELkeywords::Count()) << "the reference's index alone links every keyword";
}

// The reference is written from the keyword table at build time: one entry
// per row, each with its description, and the index names every keyword.
TEST(HelpPagesTest, TheKeywordReferenceHasAnEntryForEveryKeywordOfTheTable) {
    const std::string html = help_pages::ReadFile(kHelp / "language/keywords.html");
    size_t entries = 0;
    for (size_t at = html.find("<div class=\"keyword\">"); at != std::string::npos;
         at = html.find("<div class=\"keyword\">", at + 1))
        ++entries;
    EXPECT_EQ(entries, size_t(ZELkeywords::Count()));
    for (int32_t i = 0; i < ZELkeywords::Count(); ++i) {
        const ZELkeywordrow& row = *ZELkeywords::Entry(i);
        std::string name = row.name;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        EXPECT_NE(html.find(">" + name + "</a>"), std::string::npos) << name << " is not in the index";
        EXPECT_NE(help_pages::Unescaped(html).find(row.description), std::string::npos) << name << " lacks its description";
    }
}

// Every example of the guide compiles with the console program, and the
// worked examples the guide promises are among them.
TEST(HelpPagesTest, EveryExampleOfTheGuideCompiles) {
    const std::vector<help_pages::Example> examples =
        help_pages::ZelExamples(help_pages::ReadFile(kHelp / "language/index.html"));
    std::set<std::string> ids;
    TempFolder folder;
    for (const help_pages::Example& example : examples) {
        ids.insert(example.id);
        const std::string source = folder.WriteFile(example.id + ".zls", example.source);
        const platform::StartedProcess compiler =
            platform::StartProcess({ZEL_CONSOLE_PROGRAM, source, folder / (example.id + ".zel")});
        ASSERT_TRUE(compiler.Started());
        const platform::ProcessStatus status = platform::WaitForProcess(compiler.pid, 30000);
        EXPECT_EQ(status.state, platform::ProcessState::Exited) << example.id;
        EXPECT_EQ(status.code, 0) << example.id << " does not compile:\n" << example.source;
        EXPECT_TRUE(fs::is_regular_file(folder / (example.id + ".zel"))) << example.id;
    }
    for (const char* worked : {"example-logon", "example-wait", "example-screen", "example-form", "example-report"})
        EXPECT_TRUE(ids.contains(worked)) << worked;
}

// The manual's automation client is the one shipped in scripts/ (which the
// whole-program tests run), from its imports on.
TEST(HelpPagesTest, TheManualsAutomationClientIsTheShippedOne) {
    const char* root = std::getenv("QORVANE_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const std::string shipped = help_pages::ReadFile(fs::path(root) / "scripts/automation-client.py");
    const std::string manual = help_pages::ReadFile(kHelp / "qorvane/usermanual/index.html");
    const size_t start = manual.find("<pre>#!/usr/bin/python3\n");
    ASSERT_NE(start, std::string::npos);
    const std::string client = help_pages::Unescaped(manual.substr(start + 5, manual.find("</pre>", start) - start - 5));
    ASSERT_NE(shipped.find("import sys"), std::string::npos);
    // The page's block ends where the file's last line does.
    EXPECT_EQ(client.substr(client.find("import sys")) + "\n", shipped.substr(shipped.find("import sys")));
}
