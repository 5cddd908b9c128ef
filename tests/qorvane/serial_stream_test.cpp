/*
 * Drives the port listing and the serial stream through real descriptors: a made-up tty class
 * folder stands in for the system's ports, and pseudo-terminals for the lines. SerialStreamRequest
 * takes its settings path, main queue and error display from the setup installed in SetUp, so that
 * setup has to be there before a request and to outlast the stream. Notices collect in comm,
 * reports in mainQueue and error texts in errors. Received bytes go from the master descriptor to
 * stream->read, with the data-arrived notice serving as a wake-up.
 */
#include "streams/QORstream_serial.h"
#include "streams/SerialPorts.h"
#include "bus/MessageCatalogue.h"

#include "Event.h"

#include "NoticeQueue.h"
#include "SliceRounds.h"
#include "TVelmundIniFile.h"
#include "TempFolder.h"
#include "LittleEndian.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

constexpr int32_t kDataArrivedNotice = msg::Comm::DataArrived;
constexpr int32_t kConnectionDroppedNotice = msg::Comm::ConnectionDropped;

namespace {

constexpr int kWaitMs = 60000;  // only against a hang

// ---------------------------------------------------------------- port listing

struct Collected {
    std::vector<SerialPortRecord> records;
    // Higher than the number of entries the made-up folder holds, so a listing runs to its end
    // unless a test lowers it.
    size_t stopAfter = 100;
};

// Returning false ends the listing. The record is stored before the comparison, so the one that
// stops it is kept: with stopAfter 2 the first record gives 1 < 2 and goes on, the second gives 2
// < 2 and stops.
bool Collect(void* user, const SerialPortRecord& record) {
    auto* c = static_cast<Collected*>(user);
    c->records.push_back(record);
    return c->records.size() < c->stopAfter;
}

// A made-up tty class folder: entries with or without a device, UART types.
std::string MakeTtyClass(const TempFolder& folder) {
    const std::string root = folder / "class/tty";
    std::filesystem::create_directories(folder / "devices/port");
    // The device links all lead to one folder, so entries differ only in their name, in having the
    // link and in the type text. A null type leaves the type file out altogether, which is not the
    // same as a type of 0.
    auto entry = [&](const std::string& name, bool device, const char* type) {
        std::filesystem::create_directories(root + "/" + name);
        if (device) std::filesystem::create_directory_symlink(folder / "devices/port", root + "/" + name + "/device");
        if (type != nullptr) folder.WriteFile("class/tty/" + name + "/type", type);
    };
    entry("ttyS0", true, "4\n");
    entry("ttyS1", true, "0\n");   // no UART behind it
    entry("ttyS2", false, "4\n");  // no device
    entry("ttyS10", true, "4\n");
    entry("ttyUSB1", true, nullptr);
    entry("ttyUSB0", true, nullptr);
    entry("ttyACM0", true, nullptr);
    // This entry and the next have a device but are missing from the expected list, so a device
    // link alone does not make a port; the name counts too.
    entry("tty0", true, nullptr);
    entry("ttyprintk", true, nullptr);
    return root;
}

}  // namespace

TEST(SerialPorts, RealPortsInFamilyAndNumberOrderNamedCom) {
    TempFolder folder;
    const std::string root = MakeTtyClass(folder);
    // ttyACM0 comes last although it is first by alphabet, so the families have an order of their
    // own. The COM numbers then count through the list: ttyACM0 in fifth place is COM5, whatever
    // digits its own name has.
    EXPECT_EQ(ListSerialDevices(root),
              (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyS10", "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0"}));
    Collected all;
    ASSERT_TRUE(EnumerateSerialPorts(&Collect, &all, root));
    ASSERT_EQ(all.records.size(), 5u);
    EXPECT_EQ(all.records[0].portName, "COM1");
    EXPECT_EQ(all.records[4].portName, "COM5");
    EXPECT_EQ(all.records[4].displayName, "/dev/ttyACM0");
    EXPECT_EQ(CountSerialPorts(root), 5);

    Collected two;
    two.stopAfter = 2;
    // A listing cut short by its callback still succeeds; false is for a missing callback.
    EXPECT_TRUE(EnumerateSerialPorts(&Collect, &two, root));
    EXPECT_EQ(two.records.size(), 2u);

    // Cleared first so that a value left by an earlier call cannot pass for the EINVAL expected
    // below.
    errno = 0;
    EXPECT_FALSE(EnumerateSerialPorts(nullptr, nullptr, root));
    EXPECT_EQ(errno, EINVAL);
    Collected none;
    // A class folder that does not exist counts as a machine without ports, not as a failure.
    EXPECT_TRUE(EnumerateSerialPorts(&Collect, &none, folder / "missing"));
    EXPECT_TRUE(none.records.empty());
}

TEST(SerialPorts, PortNumbers) {
    // Zero means that the name gives no usable number. It comes back for missing digits, a letter,
    // another prefix and also COM0, so a caller cannot tell these apart. The prefix matches in
    // either case.
    EXPECT_EQ(SerialPortNumber("COM1"), 1);
    EXPECT_EQ(SerialPortNumber("com12"), 12);
    EXPECT_EQ(SerialPortNumber("COM0"), 0);
    EXPECT_EQ(SerialPortNumber("COM"), 0);
    EXPECT_EQ(SerialPortNumber("COMX"), 0);
    EXPECT_EQ(SerialPortNumber("LPT1"), 0);
}

// ---------------------------------------------------------------- the stream over a pseudo-terminal

namespace {

// A pseudo-terminal pair standing in for a serial line: the stream opens the
// terminal side; the test is the equipment on the master side.
class PtyPair {
public:
    // Only the master and the terminal's path are kept. The slave descriptor is closed again
    // because the stream is to open the terminal itself, by its path.
    PtyPair() {
        int slave = -1;
        char name[128] = {};
        if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
        device_ = name;
        ::close(slave);
        ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    }
    ~PtyPair() { CloseMaster(); }
    const std::string& Device() const { return device_; }
    int Master() const { return master_; }
    // Setting -1 makes a second call do nothing. Tests close the master early to make the line go
    // away, and the destructor then calls this again; closing the old number twice could hit a
    // descriptor opened in between.
    void CloseMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }
    bool Write(const std::string& bytes) { return ::write(master_, bytes.data(), bytes.size()) == ssize_t(bytes.size()); }
    // What the master side receives, until it holds n bytes or the time is up.
    std::string Read(size_t n) {
        std::string out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (out.size() < n && std::chrono::steady_clock::now() < end) {
            // Waits in slices of 100 ms so that the loop looks at its deadline even when nothing
            // arrives.
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[4096];
            // Never asks for more than is still missing, so later bytes stay in the line for the
            // next call: with n = 7 and 4 bytes held, at most 3 are read.
            const ssize_t got = ::read(master_, buffer, std::min(sizeof buffer, n - out.size()));
            if (got > 0) out.append(buffer, size_t(got));
        }
        return out;
    }
    // On Linux, tcgetattr on the master gives the settings of the terminal side, so a test sees
    // what the stream set without opening the device itself.
    termios Attributes() const {
        termios t{};
        ::tcgetattr(master_, &t);
        return t;
    }

private:
    int master_ = -1;
    std::string device_;
};

// COM1 has stored line settings and COM2 only a device, which lets the tests tell stored settings
// from those the device already had. The installed setup is shared by the whole program, so each
// test puts its own in and takes it out again.
class SerialStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        settingsFile = folder / "session.ini";
        // COM1 is the pseudo-terminal, stored at 19200 baud, 7 bits, odd.
        folder.WriteFile("session.ini", "[COM1]\ndevice=" + pty.Device() + "\nbaud=19200\nbytesize=7\nparity=1\n"
                                        "[COM2]\ndevice=" + second.Device() + "\n");
        SerialPortSetup setup;
        setup.settingsFile = [this] { return settingsFile; };
        setup.bus = &mainQueue;
        setup.showError = [this](const std::string& text, const std::string& caption) {
            errors.push_back(text + " / " + caption);
        };
        // This folder does not exist, so the ports of the machine running the tests stay out; COM
        // names find their device through the settings file.
        setup.sysClassTty = folder / "no-tty-class";
        InstallSerialPortSetup(setup);
    }
    void TearDown() override {
        // The stream goes first because its end still writes to the settings file and posts to
        // comm. The empty setup then drops the lambdas that hold this fixture's address, and the
        // count shows that no stream was left behind.
        stream.reset();
        InstallSerialPortSetup({});
        EXPECT_EQ(SerialStreamsAlive(), 0);
    }

    // Opens COM1 as the communications host does.
    void Open(const char* name = "com1") {
        // The three -1 values give no line settings, so the stored ones apply. The request runs
        // before reset() gives up the old stream, so a test that still holds one must reset it
        // first or the request is refused as a second open.
        stream.reset(SerialStreamRequest(&comm, name, kSerialOpen, -1, -1, -1));
        ASSERT_NE(stream, nullptr);
    }

    std::string ReadFromStream(size_t n) {
        std::string text;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (text.size() < n && std::chrono::steady_clock::now() < end) {
            // The result is ignored on purpose: the notice only shortens the wait. Reading after
            // each wait also picks up bytes whose notice was taken earlier.
            comm.WaitAndTake(kDataArrivedNotice, 50);
            char buffer[700];
            // Reads until nothing is left, so the text returned can be longer than n.
            for (int32_t got; (got = stream->read(buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(got));
        }
        return text;
    }

    TempFolder folder;
    std::string settingsFile;
    PtyPair pty;
    PtyPair second;
    NoticeQueue comm;
    NoticeQueue mainQueue;
    std::vector<std::string> errors;
    std::unique_ptr<QORstream_serial> stream;
};

// Numbers in a message are four bytes, lowest first, and are put together byte by byte so the
// machine's own order does not matter: 19200 is 0x4B00, stored as 00 4B 00 00.
int32_t Cell(ZELmessage& m, int32_t i) {
    unsigned char cell[4] = {};
    m.GetAttribute(i, cell, 4);
    return platform::ReadInt32LE(cell);
}

}  // namespace

TEST_F(SerialStreamTest, OpensWithTheStoredSettingsAndCarriesBytesBothWays) {
    Open();
    EXPECT_EQ(stream->getstatus(), 0);
    EXPECT_EQ(stream->PortName(), "COM1");
    EXPECT_EQ(stream->Settings().baud, 19200);
    EXPECT_EQ(stream->Settings().byteSize, 7);
    EXPECT_EQ(stream->Settings().parity, 1);
    // A pseudo-terminal takes the speed and the line mode (it keeps 8 bits
    // without parity whatever it is told).
    const termios t = pty.Attributes();
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B19200));
    EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(t.c_lflag & ICANON, 0u);

    EXPECT_EQ(stream->write("CACLP;\r", 7), 7);
    EXPECT_EQ(pty.Read(7), "CACLP;\r");
    // Twelve bytes chosen to suffer if the line mode were wrong: by default a terminal turns CR
    // into LF, takes 0x03 as an interrupt and holds input back until a line ends.
    ASSERT_TRUE(pty.Write("CALENDAR\r\n\xC8\x03"));
    EXPECT_EQ(ReadFromStream(12), "CALENDAR\r\n\xC8\x03");
    int32_t byte = 7;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(stream->getch(&byte), 0);  // nothing waits: back after the read time (20 ms), not waiting for a byte
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ASSERT_TRUE(pty.Write("\xFE"));
    ASSERT_TRUE(comm.WaitAndTake(kDataArrivedNotice, kWaitMs));
    EXPECT_EQ(stream->getch(&byte), 1);
    // A byte above 127 has to come out as 254, not as -2, so getch widens it without a sign. Its
    // return value is the count of bytes, separate from the byte itself.
    EXPECT_EQ(byte, 254);
}

// The event thread looks at its closing flag once a second at the latest; an
// end that did not wake it would last until then, which the rounds tell apart
// from an end at once.
TEST_F(SerialStreamTest, EndWritesTheSettingsUnderTheUpperCaseNameAndPostsTheDroppedNotice) {
    SliceRounds rounds;
    SerialLineSettings before;
    for (int round = 0; round < SliceRounds::kRounds; ++round) {
        SCOPED_TRACE(round);
        Open("com2");  // no stored settings at first: the device's own are kept
        if (round == 0) before = stream->Settings();
        // From the second round on these come from what the previous end wrote, so equal values
        // show that writing and reading back lose nothing.
        EXPECT_EQ(stream->Settings().baud, before.baud);
        rounds.Time([&] { stream.reset(); });
        // Nothing takes these notices out of comm, so they add up: one after round 0, two after
        // round 1.
        EXPECT_EQ(comm.QueuedOfType(kConnectionDroppedNotice), round + 1);
    }
    EXPECT_TRUE(rounds.WithinBound()) << rounds.Seconds() << " s for " << SliceRounds::kRounds << " ends";
    EXPECT_GT(before.baud, 0);
    const platform::TVelmundIniFile ini(settingsFile);
    EXPECT_EQ(ini.ReadInteger("COM2", "baud", -1), before.baud);
    EXPECT_EQ(ini.ReadInteger("COM2", "bytesize", -1), before.byteSize);
    EXPECT_EQ(ini.ReadInteger("COM2", "parity", -1), before.parity);
    EXPECT_NE(ini.Text().find("[COM2]"), std::string::npos);
}

TEST_F(SerialStreamTest, TheLineGoingAwayGivesOneDroppedNotice) {
    Open();
    pty.CloseMaster();
    EXPECT_TRUE(comm.WaitForQueued(kConnectionDroppedNotice, 1, kWaitMs));
    // An end posts the dropped notice by itself, as the test above shows; here the lost line has
    // already posted it, so the count must stay at 1.
    stream.reset();
    EXPECT_EQ(comm.QueuedOfType(kConnectionDroppedNotice), 1);
}

TEST_F(SerialStreamTest, ArrivingBytesAndTheLineGoingAwayWakeAWaitingScript) {
    Open();
    // With automatic reset a successful wait clears the event, so the wait after the line is
    // closed needs a new Set.
    platform::Event woken(platform::EventReset::Auto);
    stream->setdatawaker([&woken] { woken.Set(); });
    EXPECT_TRUE(stream->tellsarrivals());
    ASSERT_TRUE(pty.Write("<"));
    EXPECT_TRUE(woken.Wait(kWaitMs));
    char byte;
    EXPECT_EQ(stream->read(&byte, 1), 1);
    pty.CloseMaster();
    EXPECT_TRUE(woken.Wait(kWaitMs));
    // The waker refers to the local event, while the stream lives on until TearDown. Without this,
    // ending the stream could call into an event that is gone.
    stream->setdatawaker({});
}

TEST_F(SerialStreamTest, SetParamByLeadingPartOfTheName) {
    Open();
    // The first name that begins with the given text wins, in either case, with baud tried first.
    // So "b" sets the baud, "bytes" is long enough to mean the byte size, and the empty name,
    // which begins every name, replaces 9600 with 4800. A name that fits nothing gives -1.
    struct Case {
        const char* name;
        const char* value;
        int32_t result;
    } cases[] = {{"b", "9600", 1}, {"PAR", "2", 1}, {"bytes", "8", 1}, {"", "4800", 1}, {"STOP", "1", -1}};
    for (const Case& c : cases) EXPECT_EQ(stream->setparam(c.name, c.value), c.result) << c.name;
    const SerialLineSettings s = stream->Settings();
    EXPECT_EQ(s.baud, 4800);
    EXPECT_EQ(s.byteSize, 8);
    EXPECT_EQ(s.parity, 2);
    // Looks at the terminal itself, because the new speed must reach the open device and not just
    // the stored values.
    const termios t = pty.Attributes();
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B4800));
}

TEST_F(SerialStreamTest, ApplyToTheOpenPortWithoutAByteSizeChangesTheBaudOnly) {
    Open();
    // Without a name the request goes to the open stream. A byte size of -1 makes it a change of
    // baud only, so the parity of 2 is dropped and 7 bits with parity 1 stay; the next request
    // gives a byte size and all three values are taken.
    EXPECT_EQ(SerialStreamRequest(nullptr, nullptr, kSerialApplyOpen, 2400, -1, 2), stream.get());
    EXPECT_EQ(stream->Settings().baud, 2400);
    EXPECT_EQ(stream->Settings().byteSize, 7);
    EXPECT_EQ(stream->Settings().parity, 1);
    EXPECT_EQ(SerialStreamRequest(nullptr, nullptr, kSerialApplyOpen, 9600, 8, 0), stream.get());
    EXPECT_EQ(stream->Settings().byteSize, 8);
    EXPECT_EQ(stream->Settings().parity, 0);
    stream.reset();
    EXPECT_EQ(SerialStreamRequest(nullptr, nullptr, kSerialApplyOpen, 9600, 8, 0), nullptr);
}

TEST_F(SerialStreamTest, ReportAndStoreForAPortThatIsNotOpen) {
    bool opened = false;
    // A temporary stream reads the settings and is gone before the call returns. The result is
    // therefore null on success as well as on failure, and only the opened flag tells them apart.
    EXPECT_EQ(SerialStreamRequest(nullptr, "COM1", kSerialReport, -1, -1, -1, &opened), nullptr);
    EXPECT_TRUE(opened);
    ZELmessage* report = nullptr;
    ASSERT_TRUE(mainQueue.Pop(report));
    EXPECT_EQ(report->Type, 502);
    char name[8] = {};
    // Seven of the eight bytes are filled at most, so the last zero always ends the text.
    report->GetAttribute(0, name, 7);
    EXPECT_STREQ(name, "COM1");
    EXPECT_EQ(Cell(*report, 1), 19200);
    EXPECT_EQ(Cell(*report, 2), 7);
    EXPECT_EQ(Cell(*report, 3), 1);
    mainQueue.ReleaseMessage(report);

    EXPECT_EQ(SerialStreamRequest(nullptr, "COM1", kSerialApplyStore, 38400, 8, 2, &opened), nullptr);
    const platform::TVelmundIniFile ini(settingsFile);
    EXPECT_EQ(ini.ReadInteger("COM1", "baud", -1), 38400);
    EXPECT_EQ(ini.ReadInteger("COM1", "bytesize", -1), 8);
    EXPECT_EQ(ini.ReadInteger("COM1", "parity", -1), 2);
    // Storing replaces the three line values only; losing the device entry would leave COM1
    // without a line to open.
    EXPECT_EQ(ini.ReadString("COM1", "device", ""), pty.Device());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(comm.QueuedOfType(kConnectionDroppedNotice), 0);  // temporary streams post nothing
}

TEST_F(SerialStreamTest, ReportForAnotherPortWhileOneIsOpenLeavesTheOpenOne) {
    Open();
    // The result is the stream that is open, not one for the port reported on, so a caller must
    // not take it for COM2.
    EXPECT_EQ(SerialStreamRequest(nullptr, "COM2", kSerialReport, -1, -1, -1), stream.get());
    ZELmessage* report = nullptr;
    ASSERT_TRUE(mainQueue.Pop(report));
    char name[8] = {};
    report->GetAttribute(0, name, 7);
    EXPECT_STREQ(name, "COM2");
    mainQueue.ReleaseMessage(report);
    EXPECT_EQ(SerialStreamsAlive(), 1);
}

TEST_F(SerialStreamTest, APortInUseIsRefusedAndOneStreamNeverGetsASecondOwner) {
    Open();
    // The same port again, and another port while one is open.
    EXPECT_EQ(SerialStreamRequest(&comm, "COM1", kSerialOpen, -1, -1, -1), nullptr);
    EXPECT_EQ(SerialStreamRequest(&comm, "COM2", kSerialOpen, -1, -1, -1), nullptr);
    EXPECT_EQ(errors.size(), 2u);
    stream.reset();

    // A device another program holds.
    const int other = ::open(pty.Device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // A flock lock belongs to the open file, not to the process, so this second descriptor shuts
    // the stream out just as another program would.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    // Starts as true, so the false expected below must have been written by the request.
    bool opened = true;
    errors.clear();
    EXPECT_EQ(SerialStreamRequest(nullptr, "COM1", kSerialReport, -1, -1, -1, &opened), nullptr);
    EXPECT_FALSE(opened);
    EXPECT_EQ(SerialStreamRequest(&comm, "COM1", kSerialOpen, -1, -1, -1), nullptr);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Port in Use / Cannot Connect or Read Serial Port");
    EXPECT_TRUE(mainQueue.IsEmpty());
    ::close(other);
    // A port with no device at all.
    EXPECT_EQ(SerialStreamRequest(&comm, "COM7", kSerialOpen, -1, -1, -1), nullptr);
}

// A port that cannot be opened says why; a port named by its device's path
// opens that device, the path's case kept.
TEST_F(SerialStreamTest, APortThatCannotBeOpenedSaysWhyAndADevicePathKeepsItsCase) {
    const std::string plain = folder.WriteFile("plain.txt", "not a line");
    const struct {
        std::string port;
        std::string error;
    } cases[] = {
        {"com7", "Port Not Found: COM7"},
        {folder / "No-Such-Line", "Port Not Found: " + folder / "No-Such-Line"},
        {plain, "Not a Serial Port: " + plain},
        {folder.Path(), "Not a Serial Port: " + folder.Path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        errors.clear();
        EXPECT_EQ(SerialStreamRequest(&comm, c.port.c_str(), kSerialOpen, -1, -1, -1), nullptr);
        EXPECT_EQ(errors, std::vector<std::string>{c.error + " / Cannot Connect or Read Serial Port"});
    }
    const std::string path = folder / "Line-A";
    // The link's name has mixed case, so a path changed to upper case, as is done with COM names,
    // would find nothing.
    std::filesystem::create_symlink(pty.Device(), path);
    Open(path.c_str());
    EXPECT_EQ(stream->PortName(), path);
    EXPECT_EQ(stream->write("X", 1), 1);
    EXPECT_EQ(pty.Read(1), "X");
}

// Far more than the line holds, pushed by the equipment while the consumer
// stops now and then: every byte arrives, in order.
TEST_F(SerialStreamTest, ManyBytesToASlowConsumerArriveCompleteAndInOrder) {
    Open();
    constexpr size_t kTotal = 2 * 1024 * 1024;
    std::thread pusher([&] {
        std::string block;
        for (size_t at = 0; at < kTotal;) {
            block.clear();
            // The first term alone repeats every 256 bytes, so a lost run of that length would go
            // unseen. The second term changes every 512 bytes and breaks the repetition. Positions
            // 0, 1 and 2 give 0, 131 and 6, the last being 262 cut to one byte.
            for (size_t i = 0; i < 8192 && at < kTotal; ++i, ++at) block += char((at * 131u) ^ (at >> 9));
            // A write may take only part of the block; the rest is sent from where it stopped, or
            // bytes would be missing through the test's own doing.
            for (size_t done = 0; done < block.size();) {
                const ssize_t n = ::write(pty.Master(), block.data() + done, block.size() - done);
                if (n <= 0) return;
                done += size_t(n);
            }
        }
    });
    size_t received = 0;
    bool inOrder = true;
    std::vector<char> buffer(1500);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (received < kTotal && inOrder && std::chrono::steady_clock::now() < end) {
        // One read adds at most 1500 bytes, so no multiple of 65536 can be passed without landing
        // in this window: from 65000 a full read leads to 66500, which leaves 964.
        if (received % 65536 < 1500) {
            // A slow moment: let the line fill up (waiting on the notice).
            comm.WaitForQueued(kDataArrivedNotice, comm.QueuedOfType(kDataArrivedNotice) + 1, 100);
        }
        comm.WaitAndTake(kDataArrivedNotice, 100);
        const int32_t n = stream->read(buffer.data(), int32_t(buffer.size()));
        for (int32_t i = 0; i < n && inOrder; ++i)
            inOrder = buffer[size_t(i)] == char(((received + size_t(i)) * 131u) ^ ((received + size_t(i)) >> 9));
        if (n > 0) received += size_t(n);
    }
    EXPECT_TRUE(inOrder) << "at byte " << received;
    EXPECT_EQ(received, kTotal);
    // The checks above are EXPECTs, so a failed one still gets here; destroying a std::thread that
    // was not joined ends the whole program.
    pusher.join();
}
