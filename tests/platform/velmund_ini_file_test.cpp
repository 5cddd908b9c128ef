#include "TVelmundIniFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "FifoGuard.h"
#include "TempFolder.h"

using platform::TVelmundIniFile;

namespace {

const char* const kSample =
    "; the user's settings\n"
    "[Application]\n"
    "DefaultEditor = vi\n"
    "bufferlines=5000\n"
    "empty=\n"
    "word=abc\n"
    "trailing=12x\n"
    "hex=$1F\n"
    "negative=-7\n"
    "huge=2147483648\n"
    "quoted=\"C:\\Program Files\\x.zls\"\n"
    "flag=1\n"
    "off=0\n"
    "\n"
    "# another comment\n"
    "[second]\n"
    "key=one\n"
    "KEY=shadowed\n";

TEST(TVelmundIniFile, ReadsByTheSettingsRules) {
    TempFolder folder;
    const TVelmundIniFile ini(folder.WriteFile("a.ini", kSample));
    struct TextCase {
        const char *section, *key, *expected;
    } texts[] = {
        {"APPLICATION", "defaulteditor", "vi"},                   // case-blind, blanks around = trimmed
        {"application", "EMPTY", "dflt"},                          // empty value = default
        {"application", "missing", "dflt"},                        // missing key = default
        {"nosection", "word", "dflt"},                             // missing section = default
        {"Application", "quoted", "\"C:\\Program Files\\x.zls\""},  // kept as written
        {"Second", "key", "one"},                                  // the first of two spellings wins
    };
    for (const auto& c : texts) {
        EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.expected) << c.section << "/" << c.key;
    }
    struct IntegerCase {
        const char* key;
        int32_t expected;
    } integers[] = {
        {"bufferlines", 5000}, {"empty", 42}, {"word", 42}, {"trailing", 42},
        {"hex", 31},           {"negative", -7}, {"huge", 42}, {"missing", 42},
    };
    for (const auto& c : integers) {
        EXPECT_EQ(ini.ReadInteger("Application", c.key, 42), c.expected) << c.key;
    }
    EXPECT_TRUE(ini.ReadBool("Application", "flag", false));
    EXPECT_FALSE(ini.ReadBool("Application", "off", true));
    EXPECT_TRUE(ini.ReadBool("Application", "empty", true));
    EXPECT_FALSE(ini.ReadBool("Application", "word", false));

    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Application", "second"}));
    EXPECT_EQ(ini.ReadSection("SECOND"), (std::vector<std::string>{"key", "KEY"}));
    EXPECT_TRUE(ini.SectionExists("APPLICATION"));
    EXPECT_TRUE(ini.ValueExists("application", "Empty"));
    EXPECT_FALSE(ini.ValueExists("application", "nothing"));
}

TEST(TVelmundIniFile, MissingFileReadsAsDefaultsAndIsNotCreated) {
    TempFolder folder;
    const std::string path = folder / "none.ini";
    TVelmundIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("a", "b", 9), 9);
    EXPECT_EQ(::access(path.c_str(), F_OK), -1);
}

// A settings name that is a FIFO no one writes, a device or a file over the
// limit is read as empty at once (told on stderr) and a save leaves it as it
// was.
TEST(TVelmundIniFile, AFileThatIsNoSettingsFileIsNeitherReadNorReplaced) {
    TempFolder folder;
    const FifoGuard fifo(folder / "fifo.ini");
    const std::string large = folder.WriteFile("large.ini", "[a]\nk=1\n");
    std::filesystem::resize_file(large, TVelmundIniFile::kMaxFileBytes + 1);
    struct Case {
        std::string path;
        const char* reason;
    };
    std::vector<Case> cases{{fifo.Path(), "is not a regular file"}, {large, "is larger than the limit of 16384 KB"}};
    // A device that never ends, made where a failed refusal cannot harm the
    // system's own (only a privileged user may make one).
    const std::string device = folder / "zero.ini";
    if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0) cases.push_back({device, "is not a regular file"});
    for (const Case& row : cases) {
        SCOPED_TRACE(row.path);
        testing::internal::CaptureStderr();
        TVelmundIniFile ini(row.path);
        EXPECT_EQ(ini.ReadInteger("a", "k", 9), 9);
        EXPECT_TRUE(ini.WriteString("a", "k", "2"));
        EXPECT_FALSE(ini.UpdateFile());
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(row.path + " " + row.reason + ": not read"), std::string::npos) << log;
    }
    struct stat info {};
    ASSERT_EQ(::stat(fifo.Path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(std::filesystem::file_size(large), TVelmundIniFile::kMaxFileBytes + 1);
}

TEST(TVelmundIniFile, SavingKeepsCommentsOrderAndUntouchedLines) {
    TempFolder folder;
    const std::string path = folder.WriteFile("a.ini", kSample);
    TVelmundIniFile ini(path);
    ini.WriteInteger("APPLICATION", "BUFFERLINES", 100);  // changed in place, key keeps its spelling
    ini.WriteString("second", "new", "x");                // added at the end of its section
    ini.WriteBool("Third", "flag", true);                 // a new section at the end
    ini.DeleteKey("application", "word");
    ASSERT_TRUE(ini.UpdateFile());

    std::string expected = kSample;
    expected.replace(expected.find("bufferlines=5000"), 16, "bufferlines=100");
    expected.erase(expected.find("word=abc\n"), 9);
    expected += "new=x\n\n[Third]\nflag=1\n";
    EXPECT_EQ(ReadWholeFile(path), expected);

    TVelmundIniFile again(path);
    EXPECT_EQ(again.ReadInteger("application", "bufferlines", 0), 100);
    EXPECT_TRUE(again.ReadBool("third", "FLAG", false));
}

TEST(TVelmundIniFile, NewKeyGoesBeforeTheBlankLinesThatEndItsSection) {
    TempFolder folder;
    const std::string path = folder.WriteFile("a.ini", "[a]\nx=1\n\n[b]\ny=2\n");
    TVelmundIniFile ini(path);
    ini.WriteString("A", "z", "3");
    ini.EraseSection("B");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadWholeFile(path), "[a]\nx=1\nz=3\n\n");
}

TEST(TVelmundIniFile, KeepsWindowsLineEndsAndPermissions) {
    TempFolder folder;
    const std::string path = folder.WriteFile("a.ini", "[a]\r\nx=1\r\n");
    ::chmod(path.c_str(), 0600);
    TVelmundIniFile ini(path);
    EXPECT_EQ(ini.ReadString("a", "x", ""), "1");
    ini.WriteString("a", "y", "2");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadWholeFile(path), "[a]\r\nx=1\r\ny=2\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(TVelmundIniFile, ValueWithLineBreakStaysOneLine) {
    TempFolder folder;
    const std::string path = folder / "a.ini";
    TVelmundIniFile ini(path);
    ini.WriteString("a", "x", "one\n[evil]\nkey=2");
    ASSERT_TRUE(ini.UpdateFile());
    TVelmundIniFile again(path);
    EXPECT_FALSE(again.SectionExists("evil"));
    EXPECT_EQ(again.ReadString("a", "x", ""), "one [evil] key=2");
}

TEST(TVelmundIniFile, FailedSaveKeepsTheChangesForAnotherTry) {
    TempFolder folder;
    const std::string path = folder / "later/a.ini";
    TVelmundIniFile ini(path);
    ini.WriteString("a", "x", "1");
    EXPECT_FALSE(ini.UpdateFile());  // the folder does not exist yet
    ::mkdir((folder / "later").c_str(), 0700);
    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_EQ(TVelmundIniFile(path).ReadString("a", "x", ""), "1");
}

// Every write either reads back exactly as written or is refused and
// changes nothing, so no key moves to another section or vanishes.
TEST(TVelmundIniFile, NamesThatWouldReadBackDifferentlyAreRefused) {
    struct Case {
        const char *section, *key, *value;
        bool accepted;
    } cases[] = {
        {"", "[", "]", false},          // "[=]" would read as a section header
        {"a", "[x", "y]", false},       // so would "[x=y]"
        {"a", "x=y", "1", false},       // would read back as key "x"
        {"a", ";x", "1", false},        // a comment
        {"a", "#x", "1", false},        // a comment
        {"a", "", "1", false},          // no key
        {"a", "k\nj", "1", false},     // two lines
        {"a\n[b]", "k", "1", false},   // two lines
        {"a", "[", "x", true},          // "[=x" is a key line
        {"a", "k", "]", true},
        {"a", "k2", "x=y;#[z]", true},
        {"[b]", "k", "1", true},        // header "[[b]]" names section "[b]"
        {"", "k", "top", true},
    };
    TempFolder folder;
    const std::string path = folder.WriteFile("a.ini", "[a]\nfirst=1\n\n[z]\nlast=2\n");
    TVelmundIniFile ini(path);
    for (const Case& c : cases) {
        EXPECT_EQ(ini.WriteString(c.section, c.key, c.value), c.accepted) << c.section << "/" << c.key;
    }
    ASSERT_TRUE(ini.UpdateFile());
    const TVelmundIniFile again(path);
    for (const Case& c : cases) {
        if (c.accepted) {
            EXPECT_EQ(again.ReadString(c.section, c.key, "?"), c.value) << c.section << "/" << c.key;
        }
    }
    EXPECT_EQ(again.ReadSections(), (std::vector<std::string>{"a", "z", "[b]", ""}));
    EXPECT_EQ(again.ReadSection("a"), (std::vector<std::string>{"first", "[", "k", "k2"}));
    EXPECT_EQ(again.ReadInteger("z", "last", 0), 2);
}

// A line longer than any setting (a 50 MB line made every start take a
// minute) is left out on reading, whether it ends or not, and the lines
// around it still count.
TEST(TVelmundIniFile, OverLongLinesAreSkippedWhenRead) {
    const std::string longLine(TVelmundIniFile::kMaxLineBytes + 1, 'x');
    const std::string longest = "k=" + std::string(TVelmundIniFile::kMaxLineBytes - 2, 'v');
    TempFolder folder;
    const std::string path = folder.WriteFile(
        "a.ini", "[a]\nbefore=1\nbig=" + longLine + "\n" + longest + "\n[" + longLine + "]\nafter=2\ntail=" + longLine);
    testing::internal::CaptureStderr();
    TVelmundIniFile ini(path);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ini.ReadString("a", "big", "none"), "none");
    EXPECT_EQ(ini.ReadString("a", "k", "").size(), TVelmundIniFile::kMaxLineBytes - 2);
    EXPECT_EQ(ini.ReadInteger("a", "before", 0), 1);
    EXPECT_EQ(ini.ReadInteger("a", "after", 0), 2);  // still in [a]: the long header is gone too
    EXPECT_FALSE(ini.ValueExists("a", "tail"));
    EXPECT_NE(log.find(path + " line 3 is longer than"), std::string::npos) << log;
    EXPECT_NE(log.find(path + " line 5 is longer than"), std::string::npos) << log;
    EXPECT_NE(log.find(path + " line 7 is longer than"), std::string::npos) << log;
}

// What the reader would leave out is refused by the writer, so a value is
// never saved only to be lost at the next start: the answer is false and the
// file is as it was. The longest line that is taken reads back, also in a
// file with CR LF line ends.
TEST(TVelmundIniFile, LinesTheReaderWouldSkipAreNotWritten) {
    TempFolder folder;
    const std::string path = folder.WriteFile("a.ini", "[a]\r\nx=1\r\n");
    const size_t longestValue = TVelmundIniFile::kMaxLineBytes - 3;  // "k=", the value and CR
    const std::string longest(longestValue, 'v');
    struct Case {
        const char* what;
        std::string section, key, value;
    };
    const Case refused[] = {
        {"value one byte too long", "a", "k", longest + "v"},
        {"key too long", "a", std::string(TVelmundIniFile::kMaxLineBytes, 'k'), "1"},
        {"section too long", std::string(TVelmundIniFile::kMaxLineBytes, 's'), "k", "1"},
    };
    TVelmundIniFile ini(path);
    for (const Case& c : refused) {
        errno = 0;
        EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value)) << c.what;
        EXPECT_EQ(errno, EOVERFLOW) << c.what;
    }
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadWholeFile(path), "[a]\r\nx=1\r\n");

    ASSERT_TRUE(ini.WriteString("a", "k", longest));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(TVelmundIniFile(path).ReadString("a", "k", ""), longest);
}

// Many keys and sections, written, overwritten, deleted and saved, read back
// in file order with the rules of a small file: each key once where it was
// first put, a new key after the last filled line of its section's first
// block, a repeated key read from its first line.
TEST(TVelmundIniFile, ManyKeysKeepTheirOrderAndPlaces) {
    TempFolder folder;
    const std::string path =
        folder.WriteFile("a.ini", "[s0]\nk0=first\nK0=shadowed\n\n[s1]\nk1=x\n[S0]\nlater=block\n");
    TVelmundIniFile ini(path);
    constexpr int kKeys = 3000;
    for (int n = 0; n < kKeys; ++n) ASSERT_TRUE(ini.WriteInteger("s" + std::to_string(n % 3), "k" + std::to_string(n), n));
    for (int n = 0; n < kKeys; n += 2) ASSERT_TRUE(ini.WriteInteger("S" + std::to_string(n % 3), "K" + std::to_string(n), -n));
    for (int n = 1; n < kKeys; n += 10) ini.DeleteKey("s" + std::to_string(n % 3), "k" + std::to_string(n));
    ASSERT_TRUE(ini.WriteString("s1", "afterDelete", "y"));
    ASSERT_TRUE(ini.UpdateFile());

    const TVelmundIniFile again(path);
    EXPECT_EQ(again.ReadSections(), (std::vector<std::string>{"s0", "s1", "s2"}));
    EXPECT_EQ(again.ReadString("s0", "k0", ""), "0") << "the first of a repeated key is the one written";
    EXPECT_EQ(again.ReadString("s0", "later", ""), "block");
    for (int n = 0; n < kKeys; ++n) {
        const int32_t expected = n % 10 == 1 ? -1 : n % 2 == 0 ? -n : n;
        ASSERT_EQ(again.ReadInteger("s" + std::to_string(n % 3), "k" + std::to_string(n), -1), expected) << n;
    }
    const std::vector<std::string> s1 = again.ReadSection("s1");
    ASSERT_FALSE(s1.empty());
    EXPECT_EQ(s1.front(), "k4") << "k1 was deleted";
    EXPECT_EQ(s1.back(), "afterDelete");
    const std::string text = ReadWholeFile(path);
    EXPECT_LT(text.find("k2997="), text.find("\n[s1]\n")) << "new keys of s0 stay in its first block";
    EXPECT_LT(text.find("[S0]\nlater=block\n"), text.find("[s2]"));
}

// A writer killed between writing and renaming left its temporary file; the
// next save takes it over, and no save leaves one behind.
TEST(TVelmundIniFile, SavingLeavesNoTemporaryFile) {
    TempFolder folder;
    const std::string path = folder.WriteFile("a.ini", "[a]\nx=1\n");
    folder.WriteFile("a.ini.qorsave~", "[a]\nx=half");
    TVelmundIniFile ini(path);
    ini.WriteString("a", "y", "2");
    ASSERT_TRUE(ini.UpdateFile());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"a.ini"});
    EXPECT_EQ(ReadWholeFile(path), "[a]\nx=1\ny=2\n");
}

// A save that cannot write (a full disk: here a file-size limit of 0 in a
// child process) keeps the old file as it was, creates no empty one where
// there was none, and leaves no temporary file.
TEST(TVelmundIniFile, FailedWriteKeepsTheOldFileAndMakesNoEmptyOne) {
    TempFolder folder;
    const std::string good = folder.WriteFile("good.ini", "[a]\nx=1\n");
    const std::string fresh = folder / "fresh.ini";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit none {0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
        TVelmundIniFile existing(good), missing(fresh);
        existing.WriteString("a", "x", "changed");
        missing.WriteString("a", "x", "new");
        ::_exit(!existing.UpdateFile() && !missing.UpdateFile() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadWholeFile(good), "[a]\nx=1\n");
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_FALSE(std::filesystem::exists(good + ".qorsave~"));
    EXPECT_FALSE(std::filesystem::exists(fresh + ".qorsave~"));
}

// Under a umask of 000 a new settings file is still its owner's only: it
// may name a library the program loads.
TEST(TVelmundIniFile, NewFileIsOwnerOnlyWhateverTheUmask) {
    TempFolder folder;
    const std::string path = folder / "new.ini";
    const mode_t saved = ::umask(0);
    TVelmundIniFile ini(path);
    ini.WriteString("a", "x", "1");
    const bool saved_ok = ini.UpdateFile();
    ::umask(saved);
    ASSERT_TRUE(saved_ok);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Two objects read the same file, each changes its own key, both save: the
// second save must not put back the first one's old value.
TEST(TVelmundIniFile, TwoWritersOfOneFileKeepBothUpdates) {
    TempFolder folder;
    const std::string path = folder.WriteFile("session.ini", "[COM1]\nbaud=9600\n[WINDOW]\nwidth=10\n");
    TVelmundIniFile portDialog(path);
    TVelmundIniFile shutdown(path);
    portDialog.WriteInteger("COM1", "baud", 19200);
    ASSERT_TRUE(portDialog.UpdateFile());
    shutdown.WriteInteger("WINDOW", "width", 20);
    ASSERT_TRUE(shutdown.UpdateFile());

    TVelmundIniFile result(path);
    EXPECT_EQ(result.ReadInteger("COM1", "baud", 0), 19200);
    EXPECT_EQ(result.ReadInteger("WINDOW", "width", 0), 20);
}

// Counters raised by threads of this process and by other processes at once:
// every increment must survive.
TEST(TVelmundIniFile, ConcurrentReadModifyWriteLosesNoUpdate) {
    TempFolder folder;
    const std::string path = folder / "count.ini";
    constexpr int kRounds = 40;
    auto bump = [&](const std::string& key) {
        for (int i = 0; i < kRounds; ++i) {
            ASSERT_TRUE(TVelmundIniFile::Update(path, [&](TVelmundIniFile& ini) {
                ini.WriteInteger("count", key, ini.ReadInteger("count", key, 0) + 1);
                ini.WriteInteger("count", "total", ini.ReadInteger("count", "total", 0) + 1);
            }));
        }
    };
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < kRounds; ++i) {
                const bool ok = TVelmundIniFile::Update(path, [&](TVelmundIniFile& ini) {
                    ini.WriteInteger("count", "total", ini.ReadInteger("count", "total", 0) + 1);
                });
                if (!ok) ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    std::thread a(bump, "a"), b(bump, "b");
    a.join();
    b.join();
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TVelmundIniFile result(path);
    EXPECT_EQ(result.ReadInteger("count", "a", 0), kRounds);
    EXPECT_EQ(result.ReadInteger("count", "b", 0), kRounds);
    EXPECT_EQ(result.ReadInteger("count", "total", 0), 4 * kRounds);
}

}  // namespace
