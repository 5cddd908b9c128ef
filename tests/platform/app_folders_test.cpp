/*
 * Checks how AppFolders picks the user, machine and program folders from HOME, the XDG variables
 * and a root set by tests. The fixture gives each of its tests a fresh home folder and an
 * environment without XDG settings, then restores what was there. Both the environment and the
 * test root are shared by the whole process, so a test that changes either must leave it as it was
 * found.
 */
#include "AppFolders.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "PathNames.h"
#include "TempFolder.h"

using platform::AppFolder;
using platform::AppFolders;

namespace {

// Lists the folders for the loops below; a new AppFolder value is covered by them only once it is
// added here.
constexpr AppFolder kAllFolders[] = {AppFolder::ProgramDirectory, AppFolder::UserRoamingDirectory,
                                     AppFolder::UserNonRoamingDirectory, AppFolder::MachineDataDirectory};

// Points HOME at a temporary folder, clears the XDG variables, and puts the
// environment back afterwards.
class AppFoldersEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS"}) {
            // The text is copied before unsetenv, after which the pointer from getenv can no
            // longer be relied on.
            const char* value = std::getenv(name);
            // nullopt records a variable that was not set, which differs from one set to an empty
            // text.
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
            ::unsetenv(name);
        }
        ::setenv("HOME", home_.Path().c_str(), 1);
    }
    // A variable that was not set before is removed again, not left behind as an empty one.
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

    // Created before SetUp and removed after TearDown, so the folder exists as long as HOME points
    // to it.
    TempFolder home_;

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace

TEST_F(AppFoldersEnvironment, DefaultsFollowHomeAndEtcXdg) {
    EXPECT_EQ(AppFolders::Path(AppFolder::UserRoamingDirectory), home_ / ".config");
    EXPECT_EQ(AppFolders::Path(AppFolder::UserNonRoamingDirectory), home_ / ".local/share");
    EXPECT_EQ(AppFolders::Path(AppFolder::MachineDataDirectory), "/etc/xdg");
    EXPECT_EQ(AppFolders::QorvanePath(AppFolder::UserRoamingDirectory), home_ / ".config/Qorvane");
}

TEST_F(AppFoldersEnvironment, XdgVariablesChooseTheFolders) {
    ::setenv("XDG_CONFIG_HOME", (home_ / "cfg/").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (home_ / "machine/:/etc/xdg").c_str(), 1);
    // The slash at the end of "cfg/" is dropped.
    EXPECT_EQ(AppFolders::Path(AppFolder::UserRoamingDirectory), home_ / "cfg");
    EXPECT_EQ(AppFolders::Path(AppFolder::UserNonRoamingDirectory), home_ / "data");
    // XDG_CONFIG_DIRS is a list separated by colons, and its first entry is the one used, also
    // without its closing slash.
    EXPECT_EQ(AppFolders::Path(AppFolder::MachineDataDirectory), home_ / "machine");
    EXPECT_EQ(AppFolders::QorvanePath(AppFolder::MachineDataDirectory), home_ / "machine/Qorvane");
}

TEST_F(AppFoldersEnvironment, EmptyOrRelativeXdgValuesAreIgnored) {
    ::setenv("XDG_CONFIG_HOME", "", 1);
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    ::setenv("XDG_CONFIG_DIRS", ":/opt/xdg", 1);
    EXPECT_EQ(AppFolders::Path(AppFolder::UserRoamingDirectory), home_ / ".config");
    EXPECT_EQ(AppFolders::Path(AppFolder::UserNonRoamingDirectory), home_ / ".local/share");
    // The list starts with an empty entry. The result is the default, not the /opt/xdg that
    // follows, so later entries are not tried.
    EXPECT_EQ(AppFolders::Path(AppFolder::MachineDataDirectory), "/etc/xdg");
}

TEST_F(AppFoldersEnvironment, TestRootReplacesEveryFolderUntilCleared) {
    TempFolder root;
    // The added slash must not show up doubled in the paths below.
    AppFolders::OverrideRootForTests(root.Path() + "/");
    for (AppFolder folder : kAllFolders) {
        const std::string expected = root / AppFolders::Name(folder);
        EXPECT_EQ(AppFolders::Path(folder), expected);
        EXPECT_EQ(AppFolders::QorvanePath(folder), expected + "/Qorvane");
    }
    // The override outlasts the test unless cleared, and would then hide the environment from the
    // tests after it.
    AppFolders::OverrideRootForTests("");
    EXPECT_EQ(AppFolders::Path(AppFolder::UserRoamingDirectory), home_ / ".config");
}

TEST(AppFolders, ProgramDirectoryHoldsTheRunningExecutable) {
    const std::string folder = AppFolders::Path(AppFolder::ProgramDirectory);
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    // glibc's program_invocation_short_name is the name of this test program without its folder.
    EXPECT_TRUE(platform::PathExists(folder + "/" + program_invocation_short_name));
}

TEST(AppFolders, NamesAsSettingsFilesWriteThem) {
    // Writing a name and reading it back must give the same folder for each entry.
    for (AppFolder folder : kAllFolders) EXPECT_EQ(AppFolders::FromName(AppFolders::Name(folder)), folder);
    EXPECT_STREQ(AppFolders::Name(AppFolder::MachineDataDirectory), "MachineDataDirectory");
    EXPECT_EQ(AppFolders::FromName("userroamingdirectory"), std::nullopt);  // case counts
    EXPECT_EQ(AppFolders::FromName(""), std::nullopt);
}
