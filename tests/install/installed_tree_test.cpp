// The installed tree: `cmake --install` into a temporary prefix gives
// programs that run from there. The console program runs a script with the
// embedded database client and the XML reader of lib/qorvane; the main
// program starts with the communications program of share/qorvane and runs
// the script its command line names.
#include "Process.h"
#include "SharedTableBlock.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr int kWaitMs = 60000;

// The exit status of the program run with the arguments, -1 when it did
// not end in time (it is then stopped).
int ExitStatusOf(const std::vector<std::string>& arguments) {
    const platform::StartedProcess started = platform::StartProcess(arguments);
    if (!started.Started()) return -1;
    const platform::ProcessStatus status = platform::WaitForProcess(started.pid, kWaitMs);
    if (status.state == platform::ProcessState::Running) {
        ::kill(started.pid, SIGKILL);
        platform::WaitForProcess(started.pid, kWaitMs);
        return -1;
    }
    return status.state == platform::ProcessState::Exited ? status.code : 128 + status.code;
}

std::string Output(const std::string& commandLine) {
    std::string output;
    if (FILE* pipe = ::popen(commandLine.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class InstalledTree : public ::testing::Test {
protected:
    // One installation for the whole suite.
    static void SetUpTestSuite() {
        prefix_ = new TempFolder;
        installStatus_ = ExitStatusOf({CMAKE_COMMAND, "--install", QORVANE_BUILD_DIR, "--prefix", prefix_->Path()});
    }
    static void TearDownTestSuite() {
        delete prefix_;
        prefix_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(installStatus_, 0); }

    static std::string Installed(const std::string& relative) { return *prefix_ / relative; }

    static TempFolder* prefix_;
    static int installStatus_;
};

TempFolder* InstalledTree::prefix_ = nullptr;
int InstalledTree::installStatus_ = -1;

TEST_F(InstalledTree, HoldsTheProgramsAndTheFilesTheyNeed) {
    for (const char* file : {"bin/qorvane", "bin/qorshare", "bin/KASYNTAX", "bin/qorhelp", "bin/zel",
                             "share/qorvane/qorvane.zel", "share/qorvane/help/qorvane/usermanual/index.html",
                             "lib/qorvane/libzelsqlite.so", "lib/qorvane/libzelxml.so"})
        EXPECT_TRUE(std::filesystem::exists(Installed(file))) << file;
    // The programs look for their libraries in the tree they were installed
    // in, never in the build tree.
    for (const char* program : {"bin/qorvane", "bin/zel"}) {
        const std::string dynamic = Output("readelf -d '" + Installed(program) + "'");
        EXPECT_NE(dynamic.find("[$ORIGIN/../lib/qorvane]"), std::string::npos) << program << "\n" << dynamic;
        EXPECT_EQ(dynamic.find(QORVANE_BUILD_DIR), std::string::npos) << program << "\n" << dynamic;
    }
}

TEST_F(InstalledTree, TheConsoleProgramLoadsTheEnginesLibraries) {
    TempFolder work;
    const std::string script = work.WriteFile("libraries.zls",
                                              "@integer h\n"
                                              "@boolean r\n"
                                              "@string doc[2]\n"
                                              "@r = sqllogin(h, \"\", \"\", \"" + work / "test.db" + "\")\n"
                                              "@if not r then @quit(3)\n"
                                              "@doc[1] = \"<a><b>x</b></a>\"\n"
                                              "@r = loadxml(\"X\", doc)\n"
                                              "@if not r then @quit(4)\n"
                                              "@quit(9)\n");
    EXPECT_EQ(ExitStatusOf({Installed("bin/zel"), "--run", script}), 9);
    EXPECT_TRUE(std::filesystem::exists(work / "test.db"));
}

// Started headless with a fresh home, the main program runs the script
// once its communications program is ready, and ends with its status.
TEST_F(InstalledTree, TheMainProgramStartsAndRunsAScript) {
    TempFolder home;
    std::filesystem::create_directories(home / "run");
    ::chmod((home / "run").c_str(), 0700);
    // The shared block is there, and no keeper is started: one would
    // outlive the quick run and its home.
    const auto block = MakeSharedTableBlockIn(home / "run");
    home.WriteFile("config/Qorvane/qorvane.ini", "[APPLICATION]\nstartQorshare=0\n");
    const std::string script = home.WriteFile("quit.zls", "@quit(7)\n");
    EXPECT_EQ(ExitStatusOf({"/usr/bin/env", "HOME=" + home.Path(), "XDG_CONFIG_HOME=" + home / "config",
                   "XDG_DATA_HOME=" + home / "data", "XDG_CONFIG_DIRS=" + home / "machine",
                   "XDG_RUNTIME_DIR=" + home / "run", "QT_QPA_PLATFORM=offscreen", Installed("bin/qorvane"), script}),
              7);
    const std::string log = ReadFile(home / "data/Qorvane/001/qordebugThis.log");
    EXPECT_NE(log.find("Communications program ready"), std::string::npos) << log;
    // It writes nothing into the folder it was installed in.
    EXPECT_FALSE(std::filesystem::exists(Installed("bin/Qorvane")));
}

}  // namespace
