/*
 * Writes logs into a temporary folder through DebugFile and compares the files line by line with
 * what is expected. Open and Write are tried directly first; the later tests go through Start,
 * which opens the file and writes a banner. Those tests keep the log in an inner block, so it is
 * destroyed before Lines reads the file back. ExpectBanner then checks the banner from a given
 * line on, which lets one helper serve both fresh and appended logs.
 */
#include "zel_debugfile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A line end at the close of the file adds no empty last entry, so "a\n" gives one line. A file
// that cannot be opened gives an empty list.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The banner: an empty line, 45 asterisks, the start line, an empty line, and
// the header's lines with an empty line after them.
void ExpectBanner(const std::vector<std::string>& lines, size_t at, const std::string& suffix,
                  const std::vector<std::string>& header) {
    ASSERT_GE(lines.size(), at + 4 + header.size());
    EXPECT_EQ(lines[at], "");
    EXPECT_EQ(lines[at + 1], std::string(45, '*'));
    const std::string& started = lines[at + 2];
    const std::string prefix = "Log Started: ";
    // Strictly longer, so some text has to stand between prefix and suffix. With " Session No: 7"
    // that means more than 13 + 14 = 27 characters. It also keeps the subtraction below from
    // wrapping around.
    ASSERT_GT(started.size(), prefix.size() + suffix.size());
    EXPECT_EQ(started.substr(0, prefix.size()), prefix);
    EXPECT_EQ(started.substr(started.size() - suffix.size()), suffix);
    EXPECT_EQ(lines[at + 3], "");
    for (size_t i = 0; i < header.size(); ++i) EXPECT_EQ(lines[at + 4 + i], header[i]);
    if (!header.empty()) {
        EXPECT_EQ(lines[at + 4 + header.size()], "");
    }
}

TEST(DebugFile, SwallowsWritesUntilOpened) {
    DebugFile log;
    EXPECT_FALSE(log.Write("lost", true));
    EXPECT_FALSE(log.IsOpen());

    TempFolder folder;
    ASSERT_TRUE(log.Open((folder / "a.log").c_str(), false));
    // Null text is refused even while the file is open, and adds nothing to the line checked
    // below.
    EXPECT_FALSE(log.Write(static_cast<const char*>(nullptr), true));
    // The second argument ends the line, so these two writes share one.
    EXPECT_TRUE(log.Write("one ", false));
    EXPECT_TRUE(log.Write("line", true));
    // The log is still open here, so a write must have reached the file by the time it returns.
    EXPECT_EQ(Lines(folder / "a.log"), std::vector<std::string>{"one line"});

    // A failed Open leaves the log closed to writes, even though a.log was open before it.
    EXPECT_FALSE(log.Open((folder / "missing/b.log").c_str(), false));
    EXPECT_FALSE(log.Write("lost", true));
}

TEST(DebugFile, StartWritesTheBannerWithSessionAndHeader) {
    TempFolder folder;
    const std::string path = folder / "qordebugThis.log";
    {
        DebugFile log;
        log.Start(true, path.c_str(), false, 7, "first line\nsecond line");
        log.Write("an entry", true);
    }
    std::vector<std::string> lines = Lines(path);
    ExpectBanner(lines, 0, " Session No: 7", {"first line", "second line"});
    EXPECT_EQ(lines.back(), "an entry");
    // Four banner lines, two header lines, the empty line after them and the entry make 8.
    EXPECT_EQ(lines.size(), 8u);
}

TEST(DebugFile, SessionZeroAndNoHeaderLeaveThemOut) {
    TempFolder folder;
    const std::string path = folder / "plain.log";
    {
        DebugFile log;
        log.Start(false, path.c_str(), false, 0, nullptr);
    }
    std::vector<std::string> lines = Lines(path);
    // Without a header the empty line after it is left out too, so the banner is just its four
    // lines.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].find("Session"), std::string::npos);
    ExpectBanner(lines, 0, "", {});
}

TEST(DebugFile, DeleteFirstStartsEmptyOtherwiseAppends) {
    TempFolder folder;
    const std::string path = folder.WriteFile("all.log", "earlier\n");
    {
        DebugFile log;
        log.Start(false, path.c_str(), false, 3, DebugLogHeader.c_str());
    }
    std::vector<std::string> appended = Lines(path);
    EXPECT_EQ(appended[0], "earlier");
    // The banner starts at index 1, after the old line. The empty list means the header text that
    // follows is not compared here.
    ExpectBanner(appended, 1, " Session No: 3", {});

    {
        DebugFile log;
        // With true as the first argument the earlier line and the first banner are gone, leaving
        // four lines.
        log.Start(true, path.c_str(), false, 3, nullptr);
    }
    std::vector<std::string> fresh = Lines(path);
    EXPECT_EQ(fresh.size(), 4u);
    ExpectBanner(fresh, 0, " Session No: 3", {});
}

TEST(DebugFile, StartInWorkingDirectory) {
    TempFolder folder;
    // The working directory belongs to the whole process, so it is saved here and put back before
    // the log is checked.
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(folder.Path().c_str()), 0);
    {
        DebugFile log;
        log.Start(false, "here.log", true, 12, nullptr);
    }
    ASSERT_EQ(::chdir(previous), 0);
    ExpectBanner(Lines(folder / "here.log"), 0, " Session No: 12", {});
}

TEST(DebugFile, LogHeaderIsTwoLines) {
    const std::string header = DebugLogHeader.c_str();
    // One line break inside and none at the end make two lines. Start ends the last header line
    // itself, as the banner test with "second line" shows.
    EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 1);
    EXPECT_NE(header.back(), '\n');
}

}  // namespace
