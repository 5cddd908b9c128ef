/*
 * Checks one open file's reads, writes, seeks and text scans, then the table of open files and the
 * path operations beside it, all against real files on disk. Each test gets a new temporary folder
 * and a new object, so nothing carries over between tests. Inside a test the order of calls
 * matters, because the file position moves on from call to call. A refused call answers -1, null
 * or false.
 */
#include "SafeFiles.h"
#include "Zelfiles.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every byte value, several 1,024-byte blocks of them.
std::string AllBytes(size_t n) {
    std::string text(n, 0);
    // 7 and 256 share no factor, so every 256 bytes in a row hold each value once: byte 36 is 252
    // and byte 37 is 259 % 256 = 3.
    for (size_t i = 0; i < n; ++i) text[i] = char(i * 7 % 256);
    return text;
}

class kafileTest : public testing::Test {
protected:
    // Opens a file of the given text in the temporary folder.
    kafile& OpenWith(const std::string& text, int32_t mode = kafile::ModeRead) {
        const std::string path = folder.WriteFile("data.txt", text);
        // EXPECT, because ASSERT compiles only in a function that returns void. A failed open is
        // reported, but the caller goes on with a closed file.
        EXPECT_EQ(file.Open(path.c_str(), mode), 1);
        return file;
    }

    TempFolder folder;
    kafile file;
};

TEST_F(kafileTest, OpenModes) {
    const std::string missing = folder / "missing.txt";
    testing::internal::CaptureStderr();
    // Cleared first so that ENOENT can only come from this Open. It is checked before the captured
    // output is fetched, as that does file work of its own which may set errno.
    errno = 0;
    EXPECT_EQ(file.Open(missing.c_str(), kafile::ModeRead), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the caller reports, never the file";
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Open(missing.c_str(), 2), -1);
    EXPECT_EQ(file.Open(folder.Path().c_str(), kafile::ModeReadWrite), -1);
    EXPECT_EQ(file.Open(folder.Path().c_str(), kafile::ModeRead), -1);

    // Mode 1 creates the file and never truncates one that exists.
    ASSERT_EQ(file.Open(missing.c_str(), kafile::ModeReadWrite), 1);
    EXPECT_STREQ(file.Name(), missing.c_str());
    EXPECT_EQ(file.Write("hello", 5), 5);
    ASSERT_EQ(file.Open(missing.c_str(), kafile::ModeReadWrite), 1);  // reopening closes first
    EXPECT_EQ(file.Tell(), 0);
    // Reopening put the position back to 0, so the J overwrites the h of hello and the other four
    // bytes stay: Jello, not helloJ.
    EXPECT_EQ(file.WriteChar('J'), 1);
    file.Close();
    EXPECT_EQ(ReadWhole(missing), "Jello");
    EXPECT_STREQ(file.Name(), "");
}

TEST_F(kafileTest, ClosedSlotRefusesEverything) {
    char buffer[8];
    EXPECT_EQ(file.Read(buffer, 4), -1);
    EXPECT_EQ(file.ReadChar(), -1);
    EXPECT_EQ(file.WriteChar('a'), -1);
    EXPECT_EQ(file.ReadLine(buffer, 4), -1);
    EXPECT_EQ(file.Write("a", 1), -1);
    EXPECT_EQ(file.SkipLine(), -1);
    EXPECT_EQ(file.LineStart(), -1);
    EXPECT_EQ(file.Seek(0, 0), -1);
    EXPECT_EQ(file.SeekRelative(0), -1);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.LineNumber(), -1);
    EXPECT_EQ(file.MoveLines(1), -1);
    EXPECT_EQ(file.Scan(0, true, ZELstring("a")), -1);
}

TEST_F(kafileTest, BytesReadAndWritten) {
    kafile& f = OpenWith(std::string("A\xff", 2));
    EXPECT_EQ(f.ReadChar(), 'A');
    // The byte comes back unsigned. As a signed char, 0xff would be -1 and look just like the end
    // of the file on the next line.
    EXPECT_EQ(f.ReadChar(), 255);
    EXPECT_EQ(f.ReadChar(), -1);
    char buffer[4];
    EXPECT_EQ(f.Read(buffer, 4), 0);
    // A file opened for reading takes no writes.
    EXPECT_EQ(f.WriteChar('x'), -1);
    EXPECT_EQ(f.Write("x", 1), -1);

    // The argument is the slot's own name, and reopening closes first, which empties Name(). Open
    // must therefore have finished with the text, or kept its own, before it closes.
    ASSERT_EQ(f.Open(f.Name(), kafile::ModeReadWrite), 1);
    EXPECT_EQ(f.WriteChar(256), -1);
    EXPECT_EQ(f.WriteChar(-1), -1);
    EXPECT_EQ(f.Seek(0, 1), 2);
    EXPECT_EQ(f.WriteChar(0), 1);
    EXPECT_EQ(f.Write("yz", 2), 2);
    EXPECT_EQ(f.Seek(0, 0), 0);
    char all[8] = {};
    EXPECT_EQ(f.Read(all, 8), 5);
    EXPECT_EQ(std::string(all, 5), std::string("A\xff\0yz", 5));
}

TEST_F(kafileTest, ReadLineDropsCarriageReturnsAndCutsLongLines) {
    kafile& f = OpenWith("one\r\ntwo\n\nlong line\nvt\vff\f\rlast");
    struct Expected {
        int32_t result;
        const char* text;
    };
    // With a limit of 4, "long line" gives "long" and its rest is dropped, not handed out as the
    // next line. A carriage return does not use up the limit: "\rlast" still gives all of "last".
    // A vertical tab or form feed ends a line as a newline does. An empty line answers 0, the end
    // of the file -1.
    const Expected lines[] = {{3, "one"}, {3, "two"}, {0, ""},  {4, "long"},
                              {2, "vt"},  {2, "ff"},  {4, "last"}, {-1, ""}};
    for (const Expected& line : lines) {
        char buffer[5] = "????";
        EXPECT_EQ(f.ReadLine(buffer, 4), line.result) << line.text;
        EXPECT_STREQ(buffer, line.text);
    }
}

TEST_F(kafileTest, LinePositioning) {
    // Lines start at 0, 2, 5 and 9 ("a", "bb", "ccc", "dd").
    kafile& f = OpenWith("a\nbb\vccc\fdd");
    EXPECT_EQ(f.LineNumber(), 1);
    EXPECT_EQ(f.MoveLines(-1), -1);
    EXPECT_EQ(f.Tell(), 0);
    EXPECT_EQ(f.MoveLines(2), 3);
    EXPECT_EQ(f.Tell(), 5);
    EXPECT_EQ(f.Seek(7, 0), 7);
    EXPECT_EQ(f.LineNumber(), 3);
    EXPECT_EQ(f.Tell(), 7);  // counting lines does not move
    EXPECT_EQ(f.LineStart(), 5);
    EXPECT_EQ(f.Seek(7, 0), 7);
    EXPECT_EQ(f.MoveLines(-2), 1);
    EXPECT_EQ(f.Tell(), 0);
    EXPECT_EQ(f.MoveLines(3), 4);
    EXPECT_EQ(f.Tell(), 9);
    EXPECT_EQ(f.MoveLines(1), -1);  // the last line has no terminator
    // The failed move still ran to the end of the text, 2 + 3 + 4 + 2 = 11. SkipLine there answers
    // that same position, not -1.
    EXPECT_EQ(f.Tell(), 11);
    EXPECT_EQ(f.SkipLine(), 11);
    EXPECT_EQ(f.Seek(2, 0), 2);
    EXPECT_EQ(f.LineStart(), 2);  // already at a line start
}

TEST_F(kafileTest, LineStartAcrossBlocks) {
    kafile& f = OpenWith("x\n" + std::string(3000, 'y'));
    EXPECT_EQ(f.Seek(2900, 0), 2900);
    EXPECT_EQ(f.LineStart(), 2);
    EXPECT_EQ(f.Seek(0, 1), 3002);
    EXPECT_EQ(f.LineNumber(), 2);
}

TEST_F(kafileTest, SeekClampsAtBothEnds) {
    kafile& f = OpenWith("0123456789");
    struct Step {
        int32_t position;
        int32_t whence;
        int32_t result;
        int32_t after;
    };
    // Whence 0 counts from the start, 1 from the end, 2 from the current position. Each step
    // begins where the last one stopped, so their order matters: {-2, 2} starts at 5 and lands on
    // 3, then {-9, 2} would land on -6, so it answers -1 and stops at 0. An unknown whence, 7,
    // moves nothing and answers the present position.
    const Step steps[] = {
        {4, 0, 4, 4},     {-5, 0, -1, 0},  {3, 1, -1, 10},   {-3, 1, 7, 7},  {-20, 1, -1, 0},
        {15, 0, 15, 15},  // past the end is allowed from the start
        {3, 0, 3, 3},     {2, 2, 5, 5},    {-2, 2, 3, 3},    {-9, 2, -1, 0}, {12, 2, -1, 10},
        {-10, 2, 0, 0},   {4, 0, 4, 4},    {99, 7, 4, 4},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(f.Seek(s.position, s.whence), s.result) << s.position << " " << s.whence;
        EXPECT_EQ(f.Tell(), s.after) << s.position << " " << s.whence;
    }
    EXPECT_EQ(f.SeekRelative(6), 10);
    EXPECT_EQ(f.SeekRelative(1), -1);
    EXPECT_EQ(f.Tell(), 10);
}

TEST_F(kafileTest, ScanFindsMatchesAcrossBlocks) {
    // The match straddles the first 1,024-byte block.
    kafile& f = OpenWith(std::string(1020, '-') + ">needle--->" + std::string(2000, '.') + "Tail");
    // Scan answers the 0-based position of the match and leaves the file there, so the next scan
    // starts at 1021. From the start of the file it would find "-->" at 1018 already, formed by
    // two of the leading dashes and the > at 1020.
    EXPECT_EQ(f.Scan(0, true, ZELstring("needle")), 1021);
    EXPECT_EQ(f.Tell(), 1021);
    // A partial match that overlaps the real one does not hide it.
    EXPECT_EQ(f.Scan(0, true, ZELstring("-->")), 1028);
    EXPECT_EQ(f.Scan(1, false, ZELstring("t?il")), 3031);
    // An empty or bad text leaves the position; no match ends at the end.
    EXPECT_EQ(f.Scan(0, true, ZELstring("")), -1);
    EXPECT_EQ(f.Scan(1, true, ZELstring("*x")), -1);
    EXPECT_EQ(f.Tell(), 3031);
    EXPECT_EQ(f.Scan(0, true, ZELstring("Tail!")), -1);
    EXPECT_EQ(f.Tell(), 3035);
}

class ZELfilesTest : public testing::Test {
protected:
    TempFolder folder;
    ZELfiles files;
};

TEST_F(ZELfilesTest, ModeTexts) {
    const std::string path = folder.WriteFile("m.txt", "x");
    struct ModeCase {
        const char* text;
        int32_t mode;  // -1: refused
    };
    const ModeCase modes[] = {{"R", 0},   {"r", 0},   {"RW", 1},  {"rw", 1},  {"RWX", 1},
                              {"W", -1},  {"A", -1},  {"RX", -1}, {"", -1},   {"R ", -1}};
    for (const ModeCase& m : modes) {
        kafile* slot = files.Open(path.c_str(), m.text);
        if (m.mode < 0) {
            EXPECT_EQ(slot, nullptr) << m.text;
            continue;
        }
        ASSERT_NE(slot, nullptr) << m.text;
        EXPECT_EQ(slot->Mode(), m.mode) << m.text;
        files.Close(path.c_str());
    }
}

TEST_F(ZELfilesTest, TwentyFilesByExactName) {
    std::vector<std::string> names;
    for (int i = 0; i < ZELfiles::Capacity; ++i) {
        names.push_back(folder / ("f" + std::to_string(i) + ".txt"));
        kafile* slot = files.Open(names.back().c_str(), "RW");
        ASSERT_NE(slot, nullptr) << i;
        // Each file holds its own path, so the line read back further down proves that Find gave
        // the slot of that very file.
        EXPECT_EQ(slot->Write(names.back().c_str(), int32_t(names.back().size())), int32_t(names.back().size()));
    }
    const std::string extra = folder / "extra.txt";
    EXPECT_EQ(files.Open(extra.c_str(), "RW"), nullptr);

    // A name that is open is refused again, whatever the mode.
    files.Close(names[3].c_str());
    ASSERT_NE(files.Open(names[3].c_str(), "R"), nullptr);
    EXPECT_EQ(files.Open(names[3].c_str(), "RW"), nullptr);
    EXPECT_EQ(files.Open(names[4].c_str(), "R"), nullptr);

    kafile* found = nullptr;
    ASSERT_TRUE(files.Find(names[7].c_str(), found));
    EXPECT_STREQ(found->Name(), names[7].c_str());
    EXPECT_EQ(found->Seek(0, 0), 0);
    char text[300] = {};
    EXPECT_EQ(found->ReadLine(text, 299), int32_t(names[7].size()));
    EXPECT_EQ(text, names[7]);

    files.CloseAll();
    EXPECT_FALSE(files.Find(names[7].c_str(), found));
    EXPECT_NE(files.Open(extra.c_str(), "RW"), nullptr);
}

TEST_F(ZELfilesTest, NamesFromScriptsAreResolved) {
    folder.WriteFile("Sub/Report.TXT", "found");
    // Backslashes and another letter case reach the same file, but the table
    // keeps the names apart as the script wrote them.
    const std::string asWritten = folder.Path() + "\\sub\\report.txt";
    const std::string otherCase = folder.Path() + "/SUB/REPORT.txt";
    kafile* first = files.Open(asWritten.c_str(), "R");
    ASSERT_NE(first, nullptr);
    kafile* second = files.Open(otherCase.c_str(), "R");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    char text[16];
    EXPECT_EQ(second->ReadLine(text, 15), 5);
    EXPECT_STREQ(text, "found");
    EXPECT_EQ(ZELfiles::Size(otherCase.c_str()), 5);
}

TEST_F(ZELfilesTest, CopyIsByteExact) {
    const std::string source = folder.WriteFile("source.bin", AllBytes(3000));
    // Longer than the source, so a copy that only overwrote the start would leave 2,000 bytes of x
    // behind.
    const std::string target = folder.WriteFile("target.bin", std::string(5000, 'x'));
    EXPECT_TRUE(ZELfiles::Copy(source.c_str(), target.c_str()));
    EXPECT_EQ(ReadWhole(target), AllBytes(3000));

    const std::string fresh = folder / "fresh.bin";
    ::chmod(source.c_str(), 0444);
    EXPECT_TRUE(ZELfiles::Copy(source.c_str(), fresh.c_str()));
    EXPECT_EQ(ReadWhole(fresh), AllBytes(3000));
    struct stat info;
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0600, 0600u);  // a new copy is writable
}

TEST_F(ZELfilesTest, CopyRefusals) {
    const std::string source = folder.WriteFile("source.txt", "keep me");
    // Onto itself, also under another spelling: nothing may be truncated.
    EXPECT_FALSE(ZELfiles::Copy(source.c_str(), source.c_str()));
    const std::string otherSpelling = folder.Path() + "\\SOURCE.TXT";
    EXPECT_FALSE(ZELfiles::Copy(source.c_str(), otherSpelling.c_str()));
    ::link(source.c_str(), (folder / "hard.txt").c_str());
    // A hard link has another name but is the same file, so comparing paths, even resolved ones,
    // would not notice. The identity of the file has to be compared.
    EXPECT_FALSE(ZELfiles::Copy(source.c_str(), (folder / "hard.txt").c_str()));
    EXPECT_EQ(ReadWhole(source), "keep me");

    // A read-only target stays as it is.
    const std::string readOnly = folder.WriteFile("ro.txt", "old");
    ::chmod(readOnly.c_str(), 0444);
    // Renaming a finished temporary file over a read-only target would succeed on POSIX, which
    // asks for write permission on the folder and not on the file. The target's own permission
    // must be looked at separately.
    EXPECT_FALSE(ZELfiles::Copy(source.c_str(), readOnly.c_str()));
    EXPECT_EQ(ReadWhole(readOnly), "old");

    // A missing or folder source creates nothing.
    const std::string target = folder / "never.txt";
    EXPECT_FALSE(ZELfiles::Copy((folder / "missing.txt").c_str(), target.c_str()));
    EXPECT_FALSE(ZELfiles::Copy(folder.Path().c_str(), target.c_str()));
    EXPECT_EQ(ZELfiles::Size(target.c_str()), -1);
}

TEST_F(ZELfilesTest, CopyThatRunsOutOfRoomFails) {
    const std::string source = folder.WriteFile("big.bin", AllBytes(200000));
    const std::string target = folder.WriteFile("cut.bin", "the old target");
    // A child limited to 1,000-byte files: the copy's writes fall short there.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The exit code is turned round: 0 when Copy answered false, which is wanted here, and 1 when
    // it claimed success. The child leaves by _exit so that the test program's exit handlers and
    // buffered output do not run twice.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Set in a child because the limit holds for the whole process, and a hard limit cannot be
        // raised again without privilege. With SIGXFSZ ignored, a write past byte 1,000 fails with
        // an error instead of killing the child.
        const struct rlimit limit = {1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(ZELfiles::Copy(source.c_str(), target.c_str()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a cut-off copy answered true";
    // The target is as it was, not the copy's first 1,000 bytes.
    EXPECT_EQ(ReadWholeFile(target), "the old target");
    EXPECT_FALSE(std::filesystem::exists(platform::TemporaryFileFor(target)));
}

TEST_F(ZELfilesTest, RenameNeverReplaces) {
    const std::string from = folder.WriteFile("from.txt", "moving");
    const std::string existing = folder.WriteFile("existing.txt", "stays");
    // The plain POSIX rename silently replaces an existing target file, so this refusal takes more
    // than that call.
    EXPECT_FALSE(ZELfiles::Rename(from.c_str(), existing.c_str()));
    EXPECT_EQ(ReadWhole(from), "moving");
    EXPECT_EQ(ReadWhole(existing), "stays");

    folder.WriteFile("Other/keep.txt");
    const std::string moved = folder.Path() + "\\other\\moved.txt";
    EXPECT_TRUE(ZELfiles::Rename(from.c_str(), moved.c_str()));
    EXPECT_EQ(ReadWhole(folder / "Other/moved.txt"), "moving");
    EXPECT_EQ(ZELfiles::Size(from.c_str()), -1);
    EXPECT_FALSE(ZELfiles::Rename(from.c_str(), (folder / "again.txt").c_str()));
}

TEST_F(ZELfilesTest, EraseClosesAndDeletes) {
    const std::string path = folder.WriteFile("gone.txt", "x");
    ASSERT_NE(files.Open(path.c_str(), "RW"), nullptr);
    int error = 0;
    EXPECT_TRUE(files.Erase(path.c_str(), &error));
    kafile* slot;
    EXPECT_FALSE(files.Find(path.c_str(), slot));
    EXPECT_EQ(ZELfiles::Size(path.c_str()), -1);
    EXPECT_FALSE(files.Erase(path.c_str(), &error));
    EXPECT_EQ(error, ENOENT);
}

TEST_F(ZELfilesTest, FolderOperations) {
    // The working folder belongs to the whole process, so CreatePath must not change it, not even
    // on failure. It is compared again once good and bad paths have been tried.
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);

    folder.WriteFile("Data/placeholder");
    // Existing folders are taken in their own letter case, missing ones made.
    const std::string path = folder.Path() + "\\DATA\\logs\\2026";
    EXPECT_TRUE(ZELfiles::CreatePath(path.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Data/logs/2026"));
    EXPECT_TRUE(ZELfiles::CreatePath(path.c_str()));  // all there already

    // A file in the way is an error.
    folder.WriteFile("blocker");
    EXPECT_FALSE(ZELfiles::CreatePath((folder.Path() + "\\blocker\\below").c_str()));
    EXPECT_FALSE(ZELfiles::CreatePath(""));

    char after[4096];
    ASSERT_NE(::getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);

    EXPECT_FALSE(ZELfiles::RemoveDir((folder / "Data/logs").c_str()));  // not empty
    EXPECT_TRUE(ZELfiles::RemoveDir((folder.Path() + "\\data\\LOGS\\2026").c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder / "Data/logs/2026"));

    EXPECT_GT(ZELfiles::DiskFree(folder.Path().c_str()), 0);
    EXPECT_GT(ZELfiles::DiskFree(nullptr), 0);
    EXPECT_EQ(ZELfiles::DiskFree((folder / "no/such/place").c_str()), -1);
}

TEST_F(ZELfilesTest, CreatePathInParallel) {
    // Threads making overlapping paths at once all succeed.
    std::vector<std::thread> threads;
    // Int and not bool: vector<bool> packs its elements into shared bits, so threads writing
    // neighbours would race. Here each thread writes an object of its own, read only after the
    // joins.
    std::vector<int> results(8, 0);
    for (int i = 0; i < 8; ++i) {
        // The loop variable is captured by value, since it changes while the threads run. All
        // eight want a and a/b, and four each want c0 and c1, so a folder that another thread made
        // in the meantime has to count as success.
        threads.emplace_back([&, i] {
            const std::string path = folder / ("a/b/c" + std::to_string(i % 2));
            results[size_t(i)] = ZELfiles::CreatePath(path.c_str()) ? 1 : 0;
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(results, std::vector<int>(8, 1));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a/b/c1"));
}

}  // namespace
