/*
 * Checks that making an application folder also copies in the files that the installation's ini
 * lists for it, and that a folder which cannot be made is reported through a callback. The fixture
 * points the application folders at a temporary root and lays out a small installation there, so
 * the tests work on real files below that root. An ini section is named after its destination
 * folder, and its entries are paths relative to the ini's own directory.
 */
#include "session/InstallFiles.h"

#include "AppFolders.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class InstallFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::AppFolders::OverrideRootForTests(root.Path());
        // The first entry lies in a subfolder, yet the test expects plain cmdhist.txt at the
        // destination: the copy drops the source's directory part.
        root.WriteFile("ProgramDirectory/Qorvane/qorvane.ini",
                       "[UserRoamingDirectory]\r\nf1=defaults\\cmdhist.txt\r\nf2=fkeys.ini\r\n"
                       "[MachineDataDirectory]\r\nf1=umodule.ini\r\n");
        root.WriteFile("ProgramDirectory/Qorvane/defaults/cmdhist.txt", "installed history");
        root.WriteFile("ProgramDirectory/Qorvane/fkeys.ini", "installed keys");
        root.WriteFile("ProgramDirectory/Qorvane/umodule.ini", "installed umodule");
    }
    void TearDown() override { platform::AppFolders::OverrideRootForTests(""); }
    TempFolder root;
};

TEST_F(InstallFilesTest, ANewFolderGetsItsInstallFilesAndExistingFilesAreKept) {
    std::vector<std::string> errors;
    const auto show = [&](const std::string& text, const std::string&) { errors.push_back(text); };
    ASSERT_TRUE(session::CreateAppFolder(platform::AppFolder::UserRoamingDirectory, show));
    EXPECT_EQ(Read(root / "UserRoamingDirectory/Qorvane/cmdhist.txt"), "installed history");
    EXPECT_EQ(Read(root / "UserRoamingDirectory/Qorvane/fkeys.ini"), "installed keys");
    // umodule.ini is listed under MachineDataDirectory, so making the roaming folder must not
    // bring it along.
    EXPECT_FALSE(std::filesystem::exists(root / "UserRoamingDirectory/Qorvane/umodule.ini"));

    root.WriteFile("UserRoamingDirectory/Qorvane/fkeys.ini", "the user's keys");
    // Both listed files are present by now, so this second copy must give 0 and leave the changed
    // text alone.
    EXPECT_EQ(session::CopyInstallFiles("UserRoamingDirectory", root / "UserRoamingDirectory/Qorvane"), 0);
    EXPECT_EQ(Read(root / "UserRoamingDirectory/Qorvane/fkeys.ini"), "the user's keys");
    EXPECT_TRUE(errors.empty());
}

TEST_F(InstallFilesTest, AFolderThatCannotBeMadeIsReportedWithItsPath) {
    // A plain file takes the parent directory's name, so the Qorvane folder below it cannot be
    // created.
    root.WriteFile("UserNonRoamingDirectory", "a file where the folder should be");
    std::string text, caption;
    EXPECT_FALSE(session::CreateAppFolder(platform::AppFolder::UserNonRoamingDirectory,
                                          [&](const std::string& t, const std::string& c) {
                                              text = t;
                                              caption = c;
                                          }));
    EXPECT_EQ(text, root / "UserNonRoamingDirectory/Qorvane");
    EXPECT_EQ(caption, "Unable to create directory");
}

}  // namespace
