// The keeper's block: made fresh and zeroed, left alone by a second keeper,
// and given up so that the instances keep theirs.
#include "SharedObjects.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>

#include "RuntimeFolderFor.h"
#include "TempFolder.h"

namespace {

using platform::SharedBlock;

// A name of this test alone, so test programs running side by side never
// meet (and never meet the real program's block).
std::string TestName(const char* test) { return std::string("qorshare-test-") + test + "-" + std::to_string(::getpid()); }

TEST(SharedObjects, AKeeperHoldsAFreshBlockThatOutlivesItInTheInstances) {
    const std::string name = TestName("hold");
    KeeperStart keeper = CreateSharedObjects(name);
    ASSERT_TRUE(keeper.Holding()) << keeper.errorText;
    EXPECT_FALSE(keeper.Failed());

    std::string error;
    const auto instance = SharedBlock::Open(name, error);
    ASSERT_TRUE(instance) << error;
    unsigned char* data = instance->Data();
    EXPECT_TRUE(std::all_of(data, data + SharedBlock::kUsableSize, [](unsigned char b) { return b == 0; }));
    data[0] = 0x5A;

    KeeperStart second = CreateSharedObjects(name);
    EXPECT_FALSE(second.Holding());
    EXPECT_FALSE(second.Failed()) << "a second keeper ends without a word";
    EXPECT_EQ(keeper.block->Data()[0], 0x5A) << "and leaves the first one's block as it was";

    ReleaseSharedObjects(keeper, name);
    EXPECT_FALSE(keeper.Holding());
    ASSERT_TRUE(instance->Lock(1000)) << "an instance keeps its block and its lock after the keeper has gone";
    EXPECT_EQ(data[0], 0x5A);
    instance->Unlock();

    KeeperStart next = CreateSharedObjects(name);
    ASSERT_TRUE(next.Holding()) << next.errorText;
    EXPECT_EQ(next.block->Data()[0], 0) << "the next keeper makes a fresh block";
    ReleaseSharedObjects(next, name);
}

// The block lives in the user's runtime folder, where no other local user
// can make its name first (a name in the common /dev/shm could be taken by
// anyone, and then every start waited and the keeper ended without a word);
// a runtime folder that others may write in is not used.
TEST(SharedObjects, TheBlockLivesInTheUsersOwnRuntimeFolder) {
    TempFolder runtime;
    const RuntimeFolderFor scoped(runtime.Path());
    const std::string name = TestName("runtime");
    const std::string path = runtime / name;
    EXPECT_EQ(SharedBlock::NameFor(name), path);
    if (::getuid() == 0) {
        const pid_t other = ::fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            if (::setuid(65534) != 0) ::_exit(2);
            ::_exit(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666) < 0 ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(other, &status, 0), other);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another user made the name";
    }

    KeeperStart keeper = CreateSharedObjects(name);
    ASSERT_TRUE(keeper.Holding()) << keeper.errorText;
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string error;
    EXPECT_TRUE(SharedBlock::Open(name, error)) << error;
    ReleaseSharedObjects(keeper, name);
    EXPECT_FALSE(std::filesystem::exists(path));

    ASSERT_EQ(::chmod(runtime.Path().c_str(), 0777), 0);
    KeeperStart refused = CreateSharedObjects(name);
    EXPECT_FALSE(refused.Holding());
    EXPECT_NE(refused.errorText.find("is not the user's own"), std::string::npos) << refused.errorText;
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(SharedObjects, FailuresNameTheirStageAndLeaveNoNameBehind) {
    KeeperStart refused = CreateSharedObjects("no/such/folder");
    EXPECT_FALSE(refused.Holding());
    EXPECT_EQ(refused.errorCaption, "Qorvane Shared Memory Service - Mutex Error");
    EXPECT_FALSE(refused.errorText.empty());

    // A block that cannot be given its size: files may not grow this large.
    const std::string name = TestName("size");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    KeeperStart unsized = CreateSharedObjects(name);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(unsized.Holding());
    EXPECT_EQ(unsized.errorCaption, "Qorvane Shared Memory Service - Share Error");
    EXPECT_NE(unsized.errorText.find("size"), std::string::npos) << unsized.errorText;
    std::string error;
    EXPECT_FALSE(SharedBlock::Open(name, error)) << "no block of that name is left behind";
}

}  // namespace
