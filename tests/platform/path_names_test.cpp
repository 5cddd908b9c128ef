/*
 * Checks how paths written with backslashes and in loose letter case are matched to real files.
 * ResolvePath turns the separators, then corrects the spelling of each part that exists on disk.
 * PathExists, in contrast, takes the name exactly as given.
 */
#include "PathNames.h"

#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"

using platform::ResolvePath;

// Doubled separators are kept: two backslashes become two slashes.
TEST(PathNames, NormalizeSeparatorsTurnsEveryBackslash) {
    EXPECT_EQ(platform::NormalizeSeparators("C:\\dir\\\\file.zls"), "C:/dir//file.zls");
    EXPECT_EQ(platform::NormalizeSeparators("plain/name"), "plain/name");
}

// Needs a file system that tells letter case apart, as exact.zls and EXACT.zls lie side by side.
// The parts "." and ".." stay in the result instead of being folded away.
TEST(PathNames, ResolvePathFindsNamesWrittenForACaseBlindSystem) {
    TempFolder folder;
    folder.WriteFile("Scripts/Lib/Common.LIB");
    folder.WriteFile("Scripts/exact.zls");
    folder.WriteFile("Scripts/EXACT.zls");
    const std::string base = folder.Path();
    const struct {
        std::string name;
        std::string expected;
    } cases[] = {
        {base + "\\Scripts\\Lib\\Common.LIB", base + "/Scripts/Lib/Common.LIB"},
        {base + "\\scripts\\LIB\\common.lib", base + "/Scripts/Lib/Common.LIB"},
        {base + "/SCRIPTS/lib/./COMMON.lib", base + "/Scripts/Lib/./Common.LIB"},
        {base + "/scripts/Lib/../lib/common.lib", base + "/Scripts/Lib/../Lib/Common.LIB"},
        {base + "/Scripts/EXACT.zls", base + "/Scripts/EXACT.zls"},  // an exact match wins
        {base + "/Scripts/exact.zls", base + "/Scripts/exact.zls"},
        {base + "/scripts/lib", base + "/Scripts/Lib"},
    };
    for (const auto& test : cases) EXPECT_EQ(ResolvePath(test.name), test.expected) << test.name;
}

// Once a folder is missing, the rest is kept as written, so "nowhere\old.zls" does not pick up the
// old.zls in Scripts. A slash at the end is kept too.
TEST(PathNames, MissingPartsKeepTheirSpellingBehindTheFoldersFound) {
    TempFolder folder;
    folder.WriteFile("Scripts/old.zls");
    const std::string base = folder.Path();
    EXPECT_EQ(ResolvePath(base + "\\Scripts\\new.zls"), base + "/Scripts/new.zls");
    EXPECT_EQ(ResolvePath(base + "\\scripts\\New.zls"), base + "/Scripts/New.zls");
    EXPECT_EQ(ResolvePath(base + "\\nowhere\\old.zls"), base + "/nowhere/old.zls");
    EXPECT_EQ(ResolvePath(base + "/SCRIPTS/sub/"), base + "/Scripts/sub/");
    EXPECT_EQ(ResolvePath(""), "");
}

TEST(PathNames, PathExists) {
    TempFolder folder;
    const std::string file = folder.WriteFile("a.txt");
    EXPECT_TRUE(platform::PathExists(file));
    EXPECT_TRUE(platform::PathExists(folder.Path()));
    EXPECT_FALSE(platform::PathExists(folder / "A.TXT"));
    EXPECT_FALSE(platform::PathExists(""));
}
