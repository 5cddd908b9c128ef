#include "TVelmundIniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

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
