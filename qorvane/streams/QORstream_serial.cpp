/*
 * Opens serial devices as raw byte streams and serves the program's requests for them. A new
 * stream takes the device's present line settings, lays the stored ones over them, applies the
 * result and starts a thread that tells the owner about arriving data and a lost line. At most one
 * stream is shared at a time; other requests work on a short-lived stream of their own. Requests,
 * construction, destruction and changes of settings run under one recursive lock, because they
 * call each other. Reading and writing do not take that lock and rely on poll with deadlines
 * instead.
 */
#include "streams/QORstream_serial.h"

#include "streams/SerialPorts.h"
#include "RecursiveLock.h"
#include "SteadyClock.h"
#include "TVelmundIniFile.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Program-wide state of the serial requests, under requestLock.
platform::RecursiveLock requestLock;
// Replaced as a whole by InstallSerialPortSetup. Its callbacks may be empty, so each use tests
// them first, and requests call them with requestLock held.
SerialPortSetup setup;
// The stream given out by an open request. This pointer does not own it: whoever received the
// stream deletes it, and the destructor then clears the pointer.
QORstream_serial* shared = nullptr;
// Atomic so that the count can be read without requestLock.
std::atomic<int32_t> alive{0};

struct BaudRate {
    int32_t bitsPerSecond;
    speed_t speed;
};
// termios takes speed codes rather than plain numbers, so both directions of the conversion go
// through this table. A rate that is not listed cannot be set or reported.
constexpr BaudRate kBaudRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// Leaves speed untouched when the rate is not in the table.
bool SpeedFor(int32_t bitsPerSecond, speed_t& speed) {
    for (const BaudRate& rate : kBaudRates)
        if (rate.bitsPerSecond == bitsPerSecond) {
            speed = rate.speed;
            return true;
        }
    return false;
}

// An unlisted speed gives 0, which SpeedFor then rejects, so applying such settings leaves the
// line's speed alone.
int32_t BitsPerSecond(speed_t speed) {
    for (const BaudRate& rate : kBaudRates)
        if (rate.speed == speed) return rate.bitsPerSecond;
    return 0;
}

// Indexed by the number of bits less 5, so 7 bits are at index 2.
constexpr tcflag_t kCharacterSizes[] = {CS5, CS6, CS7, CS8};

std::string Upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string SettingsFile() { return setup.settingsFile ? setup.settingsFile() : std::string(); }

bool IsDevicePath(const std::string& portName) { return !portName.empty() && portName[0] == '/'; }

// The name a port is known by, and its section in the settings: "COMn" in
// capitals; a device's path as written, since paths tell case apart.
std::string PortKey(const std::string& portName) { return IsDevicePath(portName) ? portName : Upper(portName); }

// The device of a port: a path names its device; a "COMn" its section's
// "device" key, else the n-th listed one.
std::string DeviceFor(const std::string& portName) {
    if (IsDevicePath(portName)) return portName;
    const std::string file = SettingsFile();
    if (!file.empty()) {
        const std::string device = platform::TVelmundIniFile(file).ReadString(portName, "device", "");
        if (!device.empty()) return device;
    }
    // Ports count from 1 and the list from 0, so n = 2 takes devices[1]. A number beyond the list
    // gives an empty name, which the constructor reports as no device.
    const int32_t n = SerialPortNumber(portName);
    const std::vector<std::string> devices = ListSerialDevices(setup.sysClassTty);
    return n >= 1 && size_t(n) <= devices.size() ? devices[size_t(n - 1)] : std::string();
}

constexpr const char* kOpenFailedCaption = "Cannot Connect or Read Serial Port";

void ShowPortInUse() {
    if (setup.showError) setup.showError("Port in Use", kOpenFailedCaption);
}

// Tells the operator why the stream's port could not be opened.
void ShowOpenFailure(const QORstream_serial& stream) {
    if (stream.OpenFailure() == SerialOpenFailure::InUse) {
        ShowPortInUse();
        return;
    }
    if (!setup.showError) return;
    std::string port = stream.PortName();
    // The device is added only when it says more than the port name, as in "COM2 (/dev/ttyS1)".
    if (!stream.Device().empty() && stream.Device() != port) port += " (" + stream.Device() + ")";
    std::string text;
    switch (stream.OpenFailure()) {
    case SerialOpenFailure::NoDevice: text = "Port Not Found: " + port; break;
    case SerialOpenFailure::NotATerminal: text = "Not a Serial Port: " + port; break;
    default: text = "Cannot Open Port: " + port + ": " + std::strerror(stream.SerialOpenError()); break;
    }
    setup.showError(text, kOpenFailedCaption);
}

// The failure an error number of open or tcgetattr stands for.
SerialOpenFailure FailureOf(int error) {
    switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV: return SerialOpenFailure::NoDevice;
    // EWOULDBLOCK comes from the lock held by another instance, EBUSY from a terminal that another
    // program holds in exclusive mode.
    case EBUSY:
    case EWOULDBLOCK: return SerialOpenFailure::InUse;
    // tcgetattr gives ENOTTY for a file that is no terminal, and opening a folder for writing
    // gives EISDIR.
    case ENOTTY:
    case EISDIR: return SerialOpenFailure::NotATerminal;
    default: return SerialOpenFailure::Other;
    }
}

}  // namespace

void InstallSerialPortSetup(SerialPortSetup newSetup) {
    std::lock_guard<platform::RecursiveLock> guard(requestLock);
    setup = std::move(newSetup);
}

int32_t SerialStreamsAlive() { return alive.load(); }

// ---------------------------------------------------------------- the stream

QORstream_serial::QORstream_serial(MessageQueue* owner, const std::string& portName)
    : owner_(owner), portName_(PortKey(portName)) {
    std::lock_guard<platform::RecursiveLock> guard(requestLock);
    // Counted before the early returns, because the destructor counts down for a stream that
    // failed to open as well.
    ++alive;
    setstatus(0);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    device_ = DeviceFor(portName_);
    if (device_.empty()) {
        failure_ = SerialOpenFailure::NoDevice;
        return;
    }
    // A failed open still leaves a complete object. The caller finds out through IsOpen and reads
    // the reason from it.
    if (!OpenDevice()) return;

    // The port's stored settings, each defaulting to what the device has now.
    const std::string file = SettingsFile();
    if (!file.empty()) {
        const platform::TVelmundIniFile ini(file);
        settings_.baud = ini.ReadInteger(portName_, "baud", settings_.baud);
        settings_.byteSize = ini.ReadInteger(portName_, "bytesize", settings_.byteSize);
        settings_.parity = ini.ReadInteger(portName_, "parity", settings_.parity);
    }
    ApplySettings();

    // Started last, so the thread sees the open descriptor and the finished settings. If it cannot
    // start, the stream stays open but gives no notices.
    events_ = std::make_unique<thread_serialevent>(*this);
    if (!events_->Start()) events_.reset();
}

bool QORstream_serial::OpenDevice() {
    // O_NOCTTY keeps the device from becoming the controlling terminal, and O_NONBLOCK keeps the
    // open from waiting for a carrier signal.
    const int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        openErrno_ = errno;
        failure_ = FailureOf(openErrno_);
        return false;
    }
    termios attributes;
    // One owner per device: a lock that every instance of the program
    // takes, and the terminal's own exclusive mode against other programs.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::tcgetattr(fd, &attributes) != 0) {
        // Saved before close, which may change errno.
        openErrno_ = errno;
        failure_ = FailureOf(openErrno_);
        ::close(fd);
        return false;
    }
    ::ioctl(fd, TIOCEXCL);
    // Set only after the lock and the terminal test have succeeded, so a device that failed either
    // is never kept.
    fd_ = fd;
    ReadBack();
    return true;
}

QORstream_serial::~QORstream_serial() {
    std::lock_guard<platform::RecursiveLock> guard(requestLock);
    // Must come before the descriptors are closed, since only an open port's settings are stored.
    if (IsOpen()) WriteBackSettings();
    // Set before the wake-up below, so that the event thread finds it when its wait ends.
    closing_.store(true);
    if (wakeFd_ >= 0) {
        // An eventfd takes an eight-byte count. Nothing reads it back, so wakeFd_ stays readable
        // and each later WaitForDevice ends at once with -1.
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
    }
    // Frees the event thread if it is waiting for a read rather than in poll.
    readDone_.Set();
    // The join happens with requestLock held, so nothing the event thread runs may take that lock,
    // or both would wait for ever.
    events_.reset();  // joins the event thread before the descriptors go
    if (fd_ >= 0) ::close(fd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    if (shared == this) shared = nullptr;
    --alive;
}

void QORstream_serial::WriteBackSettings() {
    const std::string file = SettingsFile();
    if (file.empty()) return;
    // These are the values asked for, not what the device accepted, under the same keys the
    // constructor reads.
    const SerialLineSettings s = settings_;
    platform::TVelmundIniFile::Update(file, [&](platform::TVelmundIniFile& ini) {
        ini.WriteInteger(portName_, "baud", s.baud);
        ini.WriteInteger(portName_, "bytesize", s.byteSize);
        ini.WriteInteger(portName_, "parity", s.parity);
    });
}

void QORstream_serial::ApplySettings() {
    std::lock_guard<platform::RecursiveLock> guard(requestLock);
    if (!IsOpen()) return;
    termios t;
    // Starting from the present attributes means that any value skipped below keeps what the
    // device has.
    if (::tcgetattr(fd_, &t) != 0) return;
    // A byte stream: no line editing, no translation, no software flow
    // control, no echo; reads never wait in the driver.
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // CLOCAL ignores the modem's carrier line and CREAD turns the receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~tcflag_t(CSTOPB);  // one stop bit
    // With both at 0 the driver returns at once, so waiting is left to WaitForDevice and its
    // deadlines.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    speed_t speed;
    if (SpeedFor(settings_.baud, speed)) {
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
    }
    if (settings_.byteSize >= 5 && settings_.byteSize <= 8) {
        // The size is a field of several bits, so it is cleared before the new code is put in;
        // adding CS7 to an old CS8 would leave 8 bits.
        t.c_cflag &= ~tcflag_t(CSIZE);
        t.c_cflag |= kCharacterSizes[settings_.byteSize - 5];
    }
    // 0 is no parity, 1 odd and 2 even. PARENB turns parity on and PARODD makes it odd, so both
    // are cleared first; other values change nothing.
    if (settings_.parity >= 0 && settings_.parity <= 2) {
        t.c_cflag &= ~tcflag_t(PARENB | PARODD);
        if (settings_.parity == 1) t.c_cflag |= PARENB | PARODD;
        if (settings_.parity == 2) t.c_cflag |= PARENB;
    }
    ::tcsetattr(fd_, TCSANOW, &t);
    // DTR and RTS on (a pseudo-terminal has neither).
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd_, TIOCMBIS, &lines);
    // The settings stay as asked: they are what is reported and stored, also
    // where a device cannot take them all (a pseudo-terminal keeps 8 bits
    // without parity).
}

// The reverse of ApplySettings, used on opening to give the stored settings their defaults.
void QORstream_serial::ReadBack() {
    termios t;
    if (::tcgetattr(fd_, &t) != 0) return;
    settings_.baud = BitsPerSecond(::cfgetospeed(&t));
    const tcflag_t size = t.c_cflag & CSIZE;
    for (int32_t i = 0; i < 4; ++i)
        if (kCharacterSizes[i] == size) settings_.byteSize = i + 5;
    // PARODD counts only while PARENB is set, so it is looked at second.
    settings_.parity = (t.c_cflag & PARENB) == 0 ? 0 : (t.c_cflag & PARODD) != 0 ? 1 : 2;
}

int32_t QORstream_serial::SetParameter(const char* name, int32_t value) {
    struct Parameter {
        const char* name;
        int32_t SerialLineSettings::*field;
    };
    static constexpr Parameter kParameters[] = {{"BAUD", &SerialLineSettings::baud},
                                                {"BYTESIZE", &SerialLineSettings::byteSize},
                                                {"PARITY", &SerialLineSettings::parity}};
    std::lock_guard<platform::RecursiveLock> guard(requestLock);
    const std::string wanted = Upper(name != nullptr ? name : "");
    int32_t result = -1;
    // The first match wins, so the order of the table matters: "B" means BAUD, and BYTESIZE needs
    // at least "BY". A longer name such as "BAUDRATE" matches nothing.
    for (const Parameter& parameter : kParameters) {
        // The name may be any leading part of the parameter's.
        if (std::string_view(parameter.name).substr(0, wanted.size()) != wanted) continue;
        // Taken without a range check. ApplySettings skips a value it cannot use, but the value is
        // still reported and stored.
        settings_.*parameter.field = value;
        result = 1;
        break;
    }
    ApplySettings();
    return result;
}

int32_t QORstream_serial::setparam(const char* name, const char* value) {
    // strtol stops at the first character that is not a digit, so "9600x" gives 9600. Text without
    // a leading number gives 0, as does null.
    return SetParameter(name, value != nullptr ? int32_t(std::strtol(value, nullptr, 10)) : 0);
}

void QORstream_serial::ReportSettings() {
    MessageQueue* bus = setup.bus;
    if (bus == nullptr) return;
    ZELmessage* message = bus->NewMessage(msg::Main::PortSettingsShow);
    if (message == nullptr) return;
    msg::SetText(*message, 0, portName_);
    msg::SetInt(*message, 1, settings_.baud);
    msg::SetInt(*message, 2, settings_.byteSize);
    msg::SetInt(*message, 3, settings_.parity);
    // A message that was not posted still belongs to this method and has to be released.
    if (bus->Post(message, msg::MainQueue) < 0) bus->ReleaseMessage(message);
}

// ---------------------------------------------------------------- reading and writing

int QORstream_serial::WaitForDevice(short events, int32_t ms) {
    // Gives -1 when the stream is closing or poll fails, 0 when time runs out, else the device's
    // event bits. Those can include POLLERR, POLLHUP or POLLNVAL, which poll reports unasked.
    pollfd fds[2] = {{fd_, events, 0}, {wakeFd_, POLLIN, 0}};
    // One deadline for all rounds, so a signal that interrupts poll does not lengthen the wait.
    const platform::Deadline deadline(ms);
    for (;;) {
        const int ready = ::poll(fds, 2, deadline.RemainingMs());
        if (ready < 0 && errno == EINTR) continue;
        // The wake-up is tested before the device, so closing wins even when data is ready.
        if (ready < 0 || fds[1].revents != 0) return -1;
        return ready == 0 ? 0 : fds[0].revents;
    }
}

int32_t QORstream_serial::getch(int32_t* out) {
    unsigned char byte;
    // A time-out and a failure both give 0 here and leave out untouched.
    if (read(&byte, 1) != 1) return 0;
    if (out != nullptr) *out = byte;
    return 1;
}

int32_t QORstream_serial::read(void* buffer, int32_t max) {
    if (!IsOpen() || buffer == nullptr || max < 0) return -1;
    auto* bytes = static_cast<unsigned char*>(buffer);
    int32_t got = 0;
    bool failed = false;
    const platform::Deadline total(kReadTotalMs);
    while (got < max) {
        // The first byte may take the whole total time. After it, a pause of kReadIntervalMs ends
        // the read, and the total still limits everything.
        const int32_t wait = got == 0 ? total.RemainingMs() : std::min(kReadIntervalMs, total.RemainingMs());
        const int events = WaitForDevice(POLLIN, wait);
        if (events <= 0) break;
        const ssize_t n = ::read(fd_, bytes + got, size_t(max - got));
        if (n > 0) {
            got += int32_t(n);
            continue;
        }
        // Nothing was there after all; the loop waits again under the same total deadline.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        failed = true;  // the device has gone (or reports an error)
        break;
    }
    // Lets the event thread send its next notice, also when this read got nothing.
    readDone_.Set();
    // Bytes received before a failure are still handed over; -1 means that none came. A plain
    // time-out without data gives 0.
    return got == 0 && failed ? -1 : got;
}

int32_t QORstream_serial::write(const void* data, int32_t n) {
    if (!IsOpen() || data == nullptr || n < 0) return -1;
    const auto* bytes = static_cast<const unsigned char*>(data);
    int32_t sent = 0;
    platform::Deadline stall(kWriteStallMs);
    while (sent < n) {
        const ssize_t w = ::write(fd_, bytes + sent, size_t(n - sent));
        if (w > 0) {
            sent += int32_t(w);
            // Renewed after each piece sent, so the limit applies to a stall and not to the length
            // of the whole write.
            stall = platform::Deadline(kWriteStallMs);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        // The driver's buffer is full, so wait for room. A time-out, an error or closing falls
        // through and ends the write.
        if (w < 0 && errno == EAGAIN && WaitForDevice(POLLOUT, stall.RemainingMs()) > 0) continue;
        break;
    }
    // A partial write returns the count that went out, so callers must compare it with n; -1 means
    // that nothing was sent.
    return sent > 0 || n == 0 ? sent : -1;
}

// ---------------------------------------------------------------- the event thread

thread_serialevent::thread_serialevent(QORstream_serial& stream)
    : StreamEventThread("serialevent",
                        [&stream](const std::atomic<bool>& terminate) { Execute(stream, terminate); }) {}

void thread_serialevent::Execute(QORstream_serial& s, const std::atomic<bool>& terminate) {
    while (!terminate.load() && !s.closing_.load()) {
        // The wait is cut into slices so that terminate is looked at regularly even on a silent
        // line.
        const int events = s.WaitForDevice(POLLIN, QORstream_serial::kEventSliceMs);
        if (events < 0 || (events & (POLLERR | POLLNVAL)) != 0) break;
        if (events & POLLIN) {
            s.dataarrived();
            DataArrived(s.owner_);
        }
        // Tested after POLLIN, so data that arrived just before the hang-up is still announced.
        if (events & POLLHUP) break;  // the line is gone
        // The next notice follows a read, or a second.
        if (events & POLLIN) s.readDone_.Wait(QORstream_serial::kReadDoneWaitMs);
    }
    s.dataarrived();  // a script waiting on the stream looks at it once more
    // Reached however the loop ends, so the owner is also told when the stream is closed from this
    // side.
    ConnectionDropped(s.owner_);
}

// ---------------------------------------------------------------- the requests

namespace {

// A byteSize or parity of -1 fails here, so a temporary stream needs all three values, unlike the
// shared one. Upper limits are left to ApplySettings.
bool ValidSettings(int32_t baud, int32_t byteSize, int32_t parity) { return baud > 0 && byteSize > 0 && parity >= 0; }

// Report or apply-and-store on a stream made for the request; deleted after.
void ServeTemporary(QORstream_serial& stream, int32_t action, int32_t baud, int32_t byteSize, int32_t parity) {
    if (action == kSerialReport) stream.ReportSettings();
    if (action == kSerialApplyStore && ValidSettings(baud, byteSize, parity)) {
        // The storing itself is done by the destructor, which writes these values back when the
        // temporary stream goes.
        stream.SetSettings({baud, byteSize, parity});
        stream.ApplySettings();
    }
}

}  // namespace

QORstream_serial* SerialStreamRequest(MessageQueue* owner, const char* portName, int32_t action, int32_t baud,
                                      int32_t byteSize, int32_t parity, bool* portOpened) {
    std::lock_guard<platform::RecursiveLock> guard(requestLock);
    const std::string name = PortKey(portName != nullptr ? portName : "");
    if (portOpened != nullptr) *portOpened = false;

    // An apply-open request goes to the shared stream whatever port it names; the others must name
    // the shared stream's port.
    if (shared != nullptr && (action == kSerialApplyOpen || name == shared->PortName())) {
        if (portOpened != nullptr) *portOpened = true;
        if (action == kSerialReport) shared->ReportSettings();
        if ((action == kSerialApplyStore || action == kSerialApplyOpen) && baud > 0) {
            SerialLineSettings s = shared->Settings();
            s.baud = baud;
            // -1 keeps the present value, and parity is looked at only when byteSize is given:
            // 9600, -1, 2 changes the speed alone.
            if (byteSize != -1) {
                s.byteSize = byteSize;
                if (parity != -1) s.parity = parity;
            }
            shared->SetSettings(s);
            shared->ApplySettings();
        }
        if (action == kSerialOpen) {
            // The stream has its owner already; a second one would delete
            // it under the first.
            ShowPortInUse();
            return nullptr;
        }
        return shared;
    }
    // The branch above has served this request if a stream is shared, so the result here is null.
    if (action == kSerialApplyOpen) return shared;
    if (shared != nullptr && action == kSerialOpen) {
        // One serial port is open at a time.
        ShowPortInUse();
        return nullptr;
    }

    // Only an open request passes its owner on; a stream made to serve one request has none.
    auto stream = std::make_unique<QORstream_serial>(action == kSerialOpen ? owner : nullptr, name);
    if (!stream->IsOpen()) {
        ShowOpenFailure(*stream);
        stream.reset();
        // The failed stream is gone by now. The result is the stream shared for another port, or
        // null.
        return shared;
    }
    if (portOpened != nullptr) *portOpened = true;
    if (action == kSerialOpen) {
        // Ownership passes to the caller here, and shared keeps a plain pointer.
        shared = stream.release();
        return shared;
    }
    // An action that neither reports nor stores does nothing here and only shows, through
    // portOpened, that the port can be opened. The stream closes on return, still under
    // requestLock.
    ServeTemporary(*stream, action, baud, byteSize, parity);
    return shared;
}
