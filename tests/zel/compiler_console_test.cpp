// The console program zel, started as a user starts it: its exit status, its
// reports on standard error and the images it writes.
#include "FifoGuard.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare this variable. It is handed on so that the child
// inherits the test's environment.
extern char** environ;

namespace {

struct Finished {
    // Stays -1 if the program could not be started or was ended by a signal; real exit statuses
    // run from 0 to 255, so the two cannot be confused.
    int status = -1;
    std::vector<std::string> errLines;
    std::string out;
};

// A file that cannot be opened reads as an empty string. Tests use this to show that no image was
// written, and must check for content where two missing files would otherwise compare equal.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ZelConsole : public ::testing::Test {
protected:
    // Runs the program in the test's folder with standard output and error
    // caught in files.
    Finished Run(std::vector<std::string> arguments) {
        // The program's path serves both as argv[0] and as the file to start. posix_spawn does not
        // search PATH.
        arguments.insert(arguments.begin(), ZEL_CONSOLE_PROGRAM);
        std::vector<char*> argv;
        // The pointers refer to the characters of the strings in arguments, so that vector must
        // not change from here until the program has been started. The list ends with a null
        // pointer, as exec requires.
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const std::string out = folder / "stdout.txt", err = folder / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // With an empty standard input, a program that tries to read gets end of file at once
        // instead of waiting for a terminal.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The change of folder applies to the child alone, which is why the tests can name sources
        // relative to the folder. It happens before the program is executed, so a relative program
        // path would also be looked up there.
        posix_spawn_file_actions_addchdir_np(&actions, folder.Path().c_str());
        pid_t pid = -1;
        Finished result;
        // The result is an error number, or 0 for success; errno is not the place to look.
        const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (started != 0) {
            ADD_FAILURE() << "could not start " << argv[0];
            return result;
        }
        // A generous limit, only so that a program that hangs fails the test.
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // With WNOHANG the call returns 0 while the child is still running and its pid once it has
        // ended, so the loop can watch the deadline between polls.
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            // After the kill a blocking wait collects the child, so no zombie remains. Its status
            // then tells of a signal, and the result becomes -1.
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                ADD_FAILURE() << argv[0] << " did not end";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = ReadFile(out);
        std::istringstream lines(ReadFile(err));
        for (std::string line; std::getline(lines, line);) result.errLines.push_back(line);
        return result;
    }

    TempFolder folder;
};

TEST_F(ZelConsole, CompilesASourceAndPrintsTheReports) {
    // SHOW A has no @ and is taken as a command for the host. By default that is a warning, so the
    // status stays 0 and an image is written, named after the source because no output name is
    // given.
    folder.WriteFile("prog.zls", "@integer a\nSHOW A\n@inc(a)\n");
    const Finished run = Run({"prog.zls"});
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> expected = {
        "Compiling file 1 : 'prog.zls'",
        "File 1 : Line 00002 : WARNING : Implicit host command",
        "File 1 : prog.zls : Syntax Check & Compile Finished : 0 Errors 1 Warnings",
    };
    EXPECT_EQ(run.errLines, expected);
    const std::string image = ReadFile(folder / "prog.zel");
    ASSERT_GE(image.size(), 40u);
    EXPECT_EQ(image.substr(0, 4), std::string(4, '\xff'));
}

TEST_F(ZelConsole, ExitsWithOneWhenTheSourceHasErrors) {
    folder.WriteFile("bad.zls", "@inc(missing)\n");
    const Finished run = Run({"-H", "error", "bad.zls", "out.zel"});
    EXPECT_EQ(run.status, 1);
    ASSERT_FALSE(run.errLines.empty());
    EXPECT_EQ(run.errLines.back(), "File 1 : bad.zls : Syntax Check & Compile Finished : 1 Errors 0 Warnings");
    EXPECT_TRUE(ReadFile(folder / "out.zel").empty()) << "no image is written";

    folder.WriteFile("host.zls", "SHOW A\n");
    // The same source under two policies: "error" turns the warning into a failure, while "accept"
    // drops it, leaving just the lines for the start and the finish.
    EXPECT_EQ(Run({"--host-commands=error", "host.zls"}).status, 1);
    EXPECT_EQ(Run({"--host-commands=accept", "host.zls"}).errLines.size(), 2u);
}

// A source that is a FIFO no one writes is refused at once, as is a device.
TEST_F(ZelConsole, RefusesASourceThatIsNoRegularFileWithoutWaiting) {
    // Opening a FIFO for reading normally blocks until someone writes, and /dev/zero never ends,
    // so the kind of file has to be checked before its content is read.
    const FifoGuard fifo(folder / "fifo.zls");
    for (const std::string& source : {fifo.Path(), std::string("/dev/zero")}) {
        const Finished run = Run({source, folder / "out.zel"});
        EXPECT_EQ(run.status, 1) << source;
        ASSERT_FALSE(run.errLines.empty()) << source;
        EXPECT_EQ(run.errLines[0], "File 0 : Line 00000 : ERROR   : File could not be loaded or was empty - '" + source +
                                       "' (is not a regular file)");
    }
    EXPECT_EQ(Run({"--run", fifo.Path()}).status, 1);
}

TEST_F(ZelConsole, TwoCompilationsWriteTheSameBytes) {
    folder.WriteFile("prog.zls", "@string s defaultvalue = \"x\"\n@integer a[3]\n@s = \"text\"\n@label here\n");
    // The two runs differ in the output name alone. Equal bytes therefore mean that neither that
    // name nor the time of compilation gets into the image.
    ASSERT_EQ(Run({"prog.zls", "one.zel"}).status, 0);
    ASSERT_EQ(Run({"prog.zls", "two.zel"}).status, 0);
    const std::string one = ReadFile(folder / "one.zel");
    EXPECT_FALSE(one.empty());
    EXPECT_EQ(one, ReadFile(folder / "two.zel"));
}

// FNV-1a, 64 bits: a fingerprint of an image's bytes.
uint64_t Fingerprint(const std::string& bytes) {
    uint64_t hash = 14695981039346656037ull;
    // The bytes are taken as unsigned char, since a signed char of 0x80 or more would be
    // sign-extended and flip the upper bits of the hash. The product is meant to wrap at 64 bits.
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

// The bytes of a few images are pinned: a change in how the compiler works
// inside must not change one byte of what it writes (the tables, the code,
// the data, the CRC) nor one report. A deliberate change of the image
// format updates the fingerprints here.
TEST_F(ZelConsole, ImagesKeepTheirBytes) {
    folder.WriteFile("lib/tools.lib",
                     "@library tools\n"
                     "@function string tag(integer n) @begin @tag = \"#\" + str(n) @end\n");
    folder.WriteFile("prog.zls",
                     "! every kind of statement, once\n"
                     "@uselibraryfile(\"lib/tools.lib\")\n"
                     "@integer a, b[3], c[0..2, 1..2]\n"
                     "@string s defaultvalue = `tab\\there`, t\n"
                     "@boolean fine\n"
                     "@constant integer limit = 4 * 3 + 1\n"
                     "@procedure bump(byref integer x; integer by) @begin @x = x + by @end\n"
                     "@for a = 1 to limit @begin\n"
                     "   @b[a % 3] = a * 2 - (a / 2)\n"
                     "   @if a > 3 and not fine then @inc(c[1, 2]) @else @dec(c[0, 1])\n"
                     "@end\n"
                     "@while a > 0 do @bump(a, -3)\n"
                     "@repeat @inc(a) @until a >= 2\n"
                     "@s = s + tag(a) + $41 + #66\n"
                     "@subroutine show @begin @display(s, \" \", length(t)) @return @end\n"
                     "@gosub show\n"
                     "SHOW {s} NOW,\n"
                     "   CONTINUED\n"
                     "@goto done\n"
                     "@label done\n"
                     "@quit(0)\n");
    struct Pinned {
        std::vector<std::string> arguments;
        const char* image;
        uint64_t fingerprint;
        size_t size;
    };
    // The -n image is 876 bytes smaller because it carries no debug information. The size is
    // checked beside the fingerprint, so a failure also shows whether the length changed.
    const Pinned pinned[] = {
        {{"prog.zls", "debug.zel"}, "debug.zel", 7590437086303879483ull, 3986},
        {{"-n", "prog.zls", "plain.zel"}, "plain.zel", 9440183588164940853ull, 3110},
    };
    for (const Pinned& p : pinned) {
        const Finished run = Run(p.arguments);
        ASSERT_EQ(run.status, 0) << ::testing::PrintToString(run.errLines);
        const std::string image = ReadFile(folder / p.image);
        EXPECT_EQ(image.size(), p.size) << p.image;
        EXPECT_EQ(Fingerprint(image), p.fingerprint) << p.image;
    }
    const Finished reports = Run({"prog.zls", "debug.zel"});
    const std::vector<std::string> expected = {
        "Compiling file 1 : 'prog.zls'",
        "Compiling file 2 : 'lib/tools.lib'",
        "Compiling file 1 : 'prog.zls'",
        "File 1 : Line 00017 : WARNING : Implicit host command",
        "File 1 : prog.zls : Syntax Check & Compile Finished : 0 Errors 1 Warnings",
    };
    EXPECT_EQ(reports.errLines, expected);
}

TEST_F(ZelConsole, FindsLibrariesInItsSearchFoldersAndLeavesOutDebugInformation) {
    folder.WriteFile("lib/tools.lib", "@library tools\n@integer counter\n");
    folder.WriteFile("src/prog.zls", "@uselibraryfile(\"tools.lib\")\n@inc(counter)\n");
    // The library lies neither in the working folder nor beside the source, so it can be found
    // through -I alone. The four report lines leave no room for a warning.
    const Finished run = Run({"-n", "-I", folder / "lib/", "src/prog.zls"});
    EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.errLines);
    ASSERT_EQ(run.errLines.size(), 4u);
    // The division binds tighter than the plus signs, so the closing quote is simply the end of
    // the joined path.
    EXPECT_EQ(run.errLines[1], "Compiling file 2 : '" + folder / "lib/tools.lib'");
    EXPECT_EQ(run.errLines[2], "Compiling file 1 : 'src/prog.zls'");
    // The default image name keeps the source's folder, so the image lands in src and not in the
    // working folder.
    EXPECT_FALSE(ReadFile(folder / "src/prog.zel").empty());
}

TEST_F(ZelConsole, RunsAnImageWithItsArguments) {
    // Argument 1 is the script, so "x" is 2 and "abcd" is 3, and a count of 3 becomes the exit
    // status. A status of 99 would mean that the argument had arrived changed or in another place.
    folder.WriteFile("prog.zls", "@if argvalue(3) = \"abcd\" then @quit(argcount()) @else @quit(99)\n");
    ASSERT_EQ(Run({"prog.zls"}).status, 0);
    EXPECT_EQ(Run({"--run", "prog.zel", "x", "abcd"}).status, 3) << "the script and its two arguments";
    EXPECT_EQ(Run({"--run", "missing.zel"}).status, 1);
}

TEST_F(ZelConsole, ExitStatusTellsSuccessFromARunTimeError) {
    folder.WriteFile("ok.zls", "@integer a\n@a = 7 / 2\n");
    folder.WriteFile("fails.zls", "@integer a, b\n@b = 5 / a\n@quit(3)\n");
    EXPECT_EQ(Run({"--run", "ok.zls"}).status, 0);
    const Finished failed = Run({"--run", "fails.zls"});
    EXPECT_EQ(failed.status, 1);
    ASSERT_FALSE(failed.errLines.empty());
    EXPECT_EQ(failed.errLines.back(),
              "Runtime error 507 'ZEL: Divide by zero' occurred on line 00002 in file fails.zls");
}

TEST_F(ZelConsole, ExplainsItsCommandLine) {
    const Finished help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(help.out.rfind("Usage: zel", 0), 0u);
    const Finished none = Run({});
    EXPECT_EQ(none.status, 2);
    ASSERT_FALSE(none.errLines.empty());
    EXPECT_EQ(none.errLines.back(), "Try 'zel --help' for more information.");
    // Mistakes in the command line give 2, apart from the 1 of a failed compilation or run. No
    // x.zls exists here, so the 2 also shows that the bad option is reported ahead of the missing
    // source.
    EXPECT_EQ(Run({"--keyword-groups=0", "x.zls"}).status, 2);
    EXPECT_EQ(Run({"a.zls", "b.zel", "c"}).status, 2);
}

}  // namespace
