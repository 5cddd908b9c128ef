#include "SafeFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"

namespace {

enum class Kind { Device, Fifo, Folder };

struct NotRegularCase {
    const char* name;
    Kind kind;
    bool throughLink;
};

// Makes the node; false when this machine does not allow it (a device node
// needs root).
bool MakeNode(const std::string& path, Kind kind) {
    switch (kind) {
        case Kind::Device: return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        case Kind::Fifo: return ::mkfifo(path.c_str(), 0666) == 0;
        case Kind::Folder: return ::mkdir(path.c_str(), 0755) == 0;
    }
    return false;
}

mode_t TypeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class NotRegularTarget : public ::testing::TestWithParam<NotRegularCase> {};

// A device (as /dev/null would be for root), a FIFO or a folder is never
// replaced, named itself or through a link: the write is refused with a
// reason and the node, the link and the folder are as they were.
TEST_P(NotRegularTarget, IsRefusedAndLeftAlone) {
    const NotRegularCase& c = GetParam();
    TempFolder folder;
    const std::string node = folder / "node";
    if (!MakeNode(node, c.kind)) GTEST_SKIP() << "cannot make the node here: " << std::strerror(errno);
    const mode_t type = TypeOf(node);
    std::string name = node;
    if (c.throughLink) {
        name = folder / "cmdhist.txt";
        ASSERT_EQ(::symlink(node.c_str(), name.c_str()), 0);
    }

    errno = 0;
    EXPECT_FALSE(platform::WriteFileReplacing(name, "history\n"));
    const int error = errno;
    EXPECT_EQ(error, c.kind == Kind::Folder ? EISDIR : platform::kNotRegularFileError);
    EXPECT_EQ(TypeOf(node), type);
    if (c.throughLink) {
        EXPECT_EQ(TypeOf(name), mode_t(S_IFLNK));
    }
    EXPECT_FALSE(std::filesystem::exists(platform::TemporaryFileFor(node)));
    EXPECT_FALSE(std::filesystem::exists(platform::TemporaryFileFor(name)));
    EXPECT_EQ(platform::WriteErrorText(error), c.kind == Kind::Folder ? std::string(std::strerror(EISDIR)) : "Not a regular file");
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotRegularTarget,
                         ::testing::Values(NotRegularCase{"Device", Kind::Device, false},
                                           NotRegularCase{"DeviceThroughLink", Kind::Device, true},
                                           NotRegularCase{"Fifo", Kind::Fifo, false},
                                           NotRegularCase{"FifoThroughLink", Kind::Fifo, true},
                                           NotRegularCase{"Folder", Kind::Folder, false},
                                           NotRegularCase{"FolderThroughLink", Kind::Folder, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A link to a regular file in another folder is written through: the file it
// points to gets the bytes and keeps its permissions, the link stays a link,
// and no temporary file is left in either folder.
TEST(SafeFiles, LinkToRegularFileIsWrittenThrough) {
    TempFolder folder;
    const std::string target = folder.WriteFile("real/history.txt", "old\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const std::string link = folder / "cmdhist.txt";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);

    ASSERT_TRUE(platform::WriteFileReplacing(link, "new\n"));
    EXPECT_EQ(TypeOf(link), mode_t(S_IFLNK));
    EXPECT_EQ(ReadWholeFile(target), "new\n");
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_FALSE(std::filesystem::exists(platform::TemporaryFileFor(target)));
    EXPECT_FALSE(std::filesystem::exists(platform::TemporaryFileFor(link)));
}

// A new file gets the mode asked for less the umask: an owner-only file stays
// owner-only under a umask of 000, a document follows the umask.
TEST(SafeFiles, NewFileModeFollowsTheUmask) {
    TempFolder folder;
    const mode_t saved = ::umask(0);
    const bool ownerOnly = platform::WriteFileReplacing(folder / "owner.txt", "x");
    ::umask(022);
    const bool document = platform::WriteFileReplacing(folder / "script.cmd", "x", true, platform::kDocumentFile);
    ::umask(saved);
    ASSERT_TRUE(ownerOnly && document);
    EXPECT_EQ(ModeOf(folder / "owner.txt"), 0600u);
    EXPECT_EQ(ModeOf(folder / "script.cmd"), 0644u);
}

// A log opened for writing in place is created owner-only whatever the umask,
// and appends to what is there.
TEST(SafeFiles, OwnerOnlyLogUnderUmaskZero) {
    TempFolder folder;
    const std::string log = folder / "qordebugThis.log";
    const mode_t saved = ::umask(0);
    std::FILE* file = platform::OpenOwnerOnly(log, "a");
    ::umask(saved);
    ASSERT_NE(file, nullptr);
    std::fputs("one\n", file);
    std::fclose(file);
    file = platform::OpenOwnerOnly(log, "a");
    ASSERT_NE(file, nullptr);
    std::fputs("two\n", file);
    std::fclose(file);
    EXPECT_EQ(ModeOf(log), 0600u);
    EXPECT_EQ(ReadWholeFile(log), "one\ntwo\n");
}

// Threads that save one file at the same time each save whole: every save
// succeeds, and the file holds one of them complete.
TEST(SafeFiles, ThreadsSavingOneFileEachSaveWhole) {
    TempFolder folder;
    const std::string path = folder / "image.zlx";
    constexpr int kThreads = 8, kSaves = 40;
    std::atomic<int> failed{0};
    std::vector<std::thread> savers;
    for (int t = 0; t < kThreads; ++t) {
        savers.emplace_back([&, t] {
            const std::string bytes(65536, char('a' + t));
            for (int i = 0; i < kSaves; ++i)
                if (!platform::WriteFileReplacing(path, bytes)) ++failed;
        });
    }
    for (std::thread& saver : savers) saver.join();
    EXPECT_EQ(failed, 0);
    const std::string saved = ReadWholeFile(path);
    ASSERT_EQ(saved.size(), 65536u);
    EXPECT_EQ(saved, std::string(65536, saved[0]));
    EXPECT_FALSE(std::filesystem::exists(platform::TemporaryFileFor(path)));
}

// The temporary file a killed save left is removed; the file itself stays.
TEST(SafeFiles, LeftoverTemporaryIsRemoved) {
    TempFolder folder;
    const std::string events = folder.WriteFile("events.dat", "good");
    folder.WriteFile("events.dat.qorsave~", "half");
    platform::RemoveLeftoverTemporary(events);
    EXPECT_FALSE(std::filesystem::exists(platform::TemporaryFileFor(events)));
    EXPECT_EQ(ReadWholeFile(events), "good");
}

}  // namespace
