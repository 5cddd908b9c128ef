// The communications host on its own: its host calls, its output and debug
// lines, and the shared table, private or in a block another process holds.
#include "DirectoryServer.h"
#include "MainStandIn.h"
#include "TempFolder.h"

#include "bus/MessageCatalogue.h"
#include "bus/MessageController.h"
#include "hosts/qorcommszel.h"
#include "zel_codes.h"
#include "LittleEndian.h"
#include "SharedBlock.h"
#include "TVelmundIniFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace {

namespace R = ZELrequest;

// A block name no other test uses.
std::string UniqueBlockName() {
    static std::atomic<int> counter{0};
    return "qorvanetest-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// The keeper's block for one test, removed afterwards.
struct Keeper {
    Keeper() {
        std::string error;
        block = platform::SharedBlock::Create(name, error);
        if (block == nullptr) throw std::runtime_error(error);
    }
    ~Keeper() { platform::SharedBlock::Unlink(name); }
    const std::string name = UniqueBlockName();
    std::unique_ptr<platform::SharedBlock> block;
};

struct HostRig {
    explicit HostRig(const std::string& blockName = UniqueBlockName()) {
        qorcommszel::Setup setup;
        setup.qorvaneIni = folder / "qorvane.ini";
        setup.umoduleIni = folder / "umodule.ini";
        auto current = std::make_shared<session::CurrentSession>();
        current->Publish(std::make_shared<const session::SessionSnapshot>(
            session::SessionSnapshot{1, folder / "session.ini"}));
        setup.session = current;
        setup.showBox = [this](const std::string&, const std::string& caption) { boxes.push_back(caption); };
        setup.sharedOpening.tries = 2;
        setup.sharedOpening.retryMs = 1;
        setup.sharedBlockName = blockName;
        host = std::make_unique<qorcommszel>(bus.Queue(msg::CommQueue), "qorvane.zel", setup);
    }

    // A host call with registers 0.. set from the values; true when it returned true.
    bool Call(const char* name, std::vector<std::string> values, int32_t kind = ZELgroup::DoCommand) {
        for (size_t i = 0; i < values.size(); ++i) host->Registers[i].SetBytes(values[i].data(), int32_t(values[i].size()));
        return host->HostRequest(kind, ZELstring(name), int32_t(values.size()));
    }
    std::string R(int32_t n) { return std::string(host->Registers[size_t(n)].Data(), size_t(host->Registers[size_t(n)].Length())); }

    TempFolder folder;
    MessageController bus{msg::kQueueCount, 20};
    std::vector<std::string> boxes;
    std::unique_ptr<qorcommszel> host;
};

}  // namespace

TEST(CommsHost, SettingsCallsReadAndWriteTheThreeFiles) {
    HostRig rig;
    rig.folder.WriteFile("qorvane.ini", "[Modes]\nCurrent=MML\nStar=*kept\n");
    rig.folder.WriteFile("umodule.ini", "[AXE]\nserver=docs\n");

    EXPECT_TRUE(rig.Call(R::GetQorvaneIniInfo, {"Modes", "current"}));
    EXPECT_EQ(rig.R(0), ZELanswer::Ok);
    EXPECT_EQ(rig.R(1), "MML");
    // A value that begins with an asterisk reads as no value, but is given.
    EXPECT_TRUE(rig.Call(R::GetQorvaneIniInfo, {"Modes", "Star"}));
    EXPECT_EQ(rig.R(0), ZELanswer::BadKey);
    EXPECT_EQ(rig.R(1), "*kept");
    EXPECT_TRUE(rig.Call(R::GetQorvaneIniInfo, {"Modes", "Missing"}));
    EXPECT_EQ(rig.R(0), ZELanswer::BadKey);

    EXPECT_TRUE(rig.Call(R::SetSessionIniInfo, {"Last", "Destination", "10.0.0.7:23"}));
    EXPECT_TRUE(rig.Call(R::GetSessionIniInfo, {"Last", "Destination"}));
    EXPECT_EQ(rig.R(0), ZELanswer::Ok);
    EXPECT_EQ(rig.R(1), "10.0.0.7:23");
    EXPECT_TRUE(rig.Call(R::SetQorvaneIniInfo, {"Modes", "Current", "UNIX"}));
    EXPECT_NE(platform::TVelmundIniFile(rig.folder / "qorvane.ini").ReadString("Modes", "Star", ""), "");
    EXPECT_TRUE(rig.Call(R::GetUmodIniInfo, {"AXE", "server"}));
    EXPECT_EQ(rig.R(1), "docs");

    // A key the file cannot hold is refused, not reported as kept.
    EXPECT_FALSE(rig.Call(R::SetSessionIniInfo, {"Last", "A=B", "x"}));
    EXPECT_EQ(rig.R(0), ZELanswer::Failed);
    EXPECT_FALSE(rig.Call(R::SetQorvaneIniInfo, {"Modes\nInjected", "Current", "x"}));
    EXPECT_EQ(platform::TVelmundIniFile(rig.folder / "qorvane.ini").ReadString("Modes", "Current", ""), "UNIX");

    // Names compare exactly; other kinds are refused.
    EXPECT_FALSE(rig.Call("getqorvaneiniinfo", {"Modes", "Current"}));
    EXPECT_EQ(rig.R(0), ZELanswer::Failed);
    EXPECT_FALSE(rig.Call(R::GetQorvaneIniInfo, {"Modes", "Current"}, ZELgroup::HostConnection));
    EXPECT_EQ(rig.R(0), ZELanswer::Failed);
    EXPECT_TRUE(rig.Call(R::SetAllOk, {}));
    EXPECT_TRUE(rig.host->allOk.Wait(0));
}

TEST(CommsHost, OutputIsColouredTerminalTextAndDebugLinesGoToTheWindow) {
    HostRig rig;
    MainStandIn main(rig.bus);
    rig.host->Output("hello", true, 0);
    rig.host->Output(std::string(250, 'x').c_str(), false, 0);
    rig.host->Debug(3, "a debug line", true);
    // One line from opening the shared table (two quiet tries, no keeper),
    // then ours.
    ASSERT_TRUE(main.WaitForCount(msg::Main::DebugLine, 2, 5000));
    std::vector<std::string> output, debug;
    for (const MainStandIn::Seen& seen : main.Messages())
        (seen.type == msg::Main::TerminalOutput ? output : debug).push_back(seen.cells[0]);
    ASSERT_EQ(output.size(), 2u);
    EXPECT_EQ(output[0], "\033[36;40mhello\033[37;40m\r\n");
    // A cell holds 255 bytes: the reset sequence is cut.
    EXPECT_EQ(output[1], "\033[36;40m" + std::string(247, 'x'));
    ASSERT_EQ(debug.size(), 2u);
    EXPECT_EQ(debug[0].rfind("Qorvane Shared Memory - Mutex Error - ", 0), 0u);
    EXPECT_EQ(debug[1], "a debug line");
}

// The private table (no keeper): items fill from the front, a key reuses
// its item, a freed place before an existing key is taken first, and a
// full table refuses new keys.
TEST(CommsHost, PrivateSharedTableWhenNoKeeperRuns) {
    HostRig rig;
    EXPECT_FALSE(rig.host->SharedTable().IsShared());
    ASSERT_EQ(rig.boxes.size(), 1u);  // told once, after the last try
    EXPECT_TRUE(rig.Call(R::GetShared, {"NOKEY"}));
    EXPECT_EQ(rig.R(1), ZELanswer::BadKey);
    EXPECT_EQ(rig.R(0), "NOKEY");

    for (int i = 0; i < sharedmem::kItemCount; ++i) {
        ASSERT_TRUE(rig.Call(R::SetShared, {"K" + std::to_string(i), "v" + std::to_string(i), "w"}));
        ASSERT_EQ(rig.R(0), ZELanswer::Ok);
    }
    EXPECT_TRUE(rig.Call(R::SetShared, {"K5", "five", "again"}));
    EXPECT_EQ(rig.R(0), ZELanswer::Ok);
    EXPECT_TRUE(rig.Call(R::SetShared, {"NEW", "x", "y"}));
    EXPECT_EQ(rig.R(1), ZELanswer::Failed);
    EXPECT_EQ(rig.R(0), "NEW");

    EXPECT_TRUE(rig.Call(R::GetShared, {"K5"}));
    EXPECT_EQ(rig.R(0), ZELanswer::Ok);
    EXPECT_EQ(rig.R(1), "five");
    EXPECT_EQ(rig.R(2), "again");
}

TEST(CommsHost, TwoInstancesShareTheKeepersBlock) {
    Keeper keeper;
    HostRig first(keeper.name), second(keeper.name);
    ASSERT_TRUE(first.host->SharedTable().IsShared());
    EXPECT_TRUE(first.boxes.empty());
    ASSERT_TRUE(first.Call(R::SetShared, {"A", "1", "one"}));
    ASSERT_TRUE(first.Call(R::SetShared, {"B", "2", "two"}));
    EXPECT_TRUE(second.Call(R::GetShared, {"B"}));
    EXPECT_EQ(second.R(1), "2");
    EXPECT_EQ(second.R(2), "two");

    // The layout other programs rely on: item n at n x 780, three stored strings.
    const unsigned char* item1 = keeper.block->Data() + 780;
    EXPECT_EQ(platform::ReadInt32LE(item1), 1);
    EXPECT_EQ(item1[4], 'B');
    EXPECT_EQ(item1[5], 0);
    EXPECT_EQ(platform::ReadInt32LE(item1 + 520), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(item1 + 524)), "two");

    // Item 0 freed by someone else: a new key goes there, before B.
    std::memset(keeper.block->Data(), 0, 780);
    ASSERT_TRUE(second.Call(R::SetShared, {"B", "new", ""}));
    EXPECT_EQ(platform::ReadInt32LE(keeper.block->Data()), 1);
    EXPECT_TRUE(first.Call(R::GetShared, {"B"}));
    EXPECT_EQ(first.R(1), "new");
}

// Another process may write anything into the block: lengths outside 0..255
// make an item unusable, never a read or write beyond it.
TEST(CommsHost, DamagedLengthsInTheBlockAreRefused) {
    Keeper keeper;
    HostRig rig(keeper.name);
    ASSERT_TRUE(rig.host->SharedTable().IsShared());
    ASSERT_TRUE(rig.Call(R::SetShared, {"A", "1", "one"}));
    ASSERT_TRUE(rig.Call(R::SetShared, {"B", "2", "two"}));
    unsigned char* table = keeper.block->Data();
    struct Damage {
        int32_t offset, length;
    } cases[] = {{0, 256}, {0, -1}, {260, 1000}, {520, INT32_MIN}};
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.offset);
        platform::WriteInt32LE(table + damage.offset, damage.length);
        EXPECT_TRUE(rig.Call(R::GetShared, {"A"}));
        EXPECT_EQ(rig.R(1), ZELanswer::BadKey);
        // B behind it is still found; the damaged item is not taken as free.
        EXPECT_TRUE(rig.Call(R::GetShared, {"B"}));
        EXPECT_EQ(rig.R(1), "2");
        EXPECT_TRUE(rig.Call(R::SetShared, {"C", "3", ""}));
        EXPECT_EQ(table[2 * 780 + 4], 'C');
        EXPECT_EQ(platform::ReadInt32LE(table + damage.offset), damage.length);
        platform::WriteInt32LE(table + damage.offset, damage.offset == 0 ? 1 : damage.offset == 260 ? 1 : 3);
        std::memset(table + 2 * 780, 0, 780);
    }
}

// The block is refused unless it is the user's own and closed to others.
TEST(CommsHost, ABlockOthersMayUseIsNotOpened) {
    Keeper keeper;
    const int fd = ::open(platform::SharedBlock::NameFor(keeper.name).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat info {};
    ::fstat(fd, &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::fchmod(fd, 0666), 0);
    ::close(fd);
    HostRig rig(keeper.name);
    EXPECT_FALSE(rig.host->SharedTable().IsShared());
    ASSERT_TRUE(rig.Call(R::SetShared, {"A", "1", ""}));
    EXPECT_EQ(platform::ReadInt32LE(keeper.block->Data()), 0);  // nothing went into the block
}

// LDAPSEARCH against a real directory server: the attribute's first value,
// bound anonymously or with the credentials given, and each failure's text.
TEST(CommsHost, DirectoryLookUpReadsOneAttributeOfOneEntry) {
    DirectoryServer directory(
        "dn: cn=exchange1,dc=qorvane,dc=test\nobjectClass: device\ncn: exchange1\n"
        "description: 10.1.2.3\ndescription: second value\n");
    const std::string entry = "cn=exchange1,dc=qorvane,dc=test";
    const std::string admin = std::string(DirectoryServer::kAdmin) + ":" + DirectoryServer::kAdminPassword;
    struct Case {
        std::vector<std::string> registers;
        bool found;
        std::string r0, r1;
    };
    const std::string server = directory.Address();
    const std::vector<Case> cases = {
        {{server, entry, "description"}, true, ZELanswer::Ok, "10.1.2.3"},
        {{server, entry, "description", admin}, true, ZELanswer::Ok, "10.1.2.3"},
        // A user or password of 0 binds anonymously.
        {{server, entry, "description", "0:whatever"}, true, ZELanswer::Ok, "10.1.2.3"},
        {{server, entry, "description", std::string(DirectoryServer::kAdmin) + ":wrong"}, false,
         "Binding to Server Failed(ldap_simple_bind_s): Invalid credentials", ""},
        {{server, entry, "seeAlso"}, false, "LDAP Error - Value not found", ""},
        {{server, "cn=missing,dc=qorvane,dc=test", "description"}, false,
         "Search Failed (ldap_search_ext_s): No such object", ""},
        {{"127.0.0.1:" + std::to_string(DirectoryServer::FreePort()), entry, "description"}, false,
         "Binding to Server Failed(ldap_simple_bind_s): Can't contact LDAP server", ""},
    };
    HostRig rig;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registers[0] + " " + c.registers[2] + (c.registers.size() > 3 ? " " + c.registers[3] : ""));
        rig.host->Registers[1] = "left over";
        EXPECT_EQ(rig.Call(R::LdapSearch, c.registers), c.found);
        EXPECT_EQ(rig.R(0), c.r0);
        EXPECT_EQ(rig.R(1), c.r1);
    }
}
