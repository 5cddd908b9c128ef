// QORstream_serial: the serial-port stream of the communications program, and
// SerialStreamRequest, the one way to a serial port: it owns the single shared
// stream and serves the communications host (open), the port-settings dialog
// (report, apply and store settings) and the BAUD keyword (change the open
// port). One program-wide lock guards the request, its bookkeeping, every
// settings apply and every stream's destruction.
//
// Ports are named "COMn" (any case). The device behind a port is the "device"
// key of the port's section in the session's settings file, by default the
// n-th listed serial device; a port may also be named by its device's path
// ("/dev/ttyUSB0", kept as written). Each port's "baud", "bytesize" and
// "parity" live in the port's section: read when a stream for the port is
// made, written back when it ends. A port that is open elsewhere (by another
// program, or by this one) cannot be opened: the device is taken with an
// exclusive lock. A port that cannot be opened is reported through the
// setup's error box, saying why: missing, in use, or not a terminal.
#pragma once

#include "Event.h"
#include "streams/StreamEventThread.h"
#include "zel_stream.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class MessageQueue;
class QORstream_serial;

// What the serial side needs of the program, installed once at start-up.
struct SerialPortSetup {
    // The session's settings file (per-port sections).
    std::function<std::string()> settingsFile;
    // Posts to the main window's queue (index 0) go through this queue:
    // the settings reports (502).
    MessageQueue* bus = nullptr;
    // Shows an error box (text, caption); called with the request lock held,
    // so it must not wait for a thread that makes serial requests.
    std::function<void(const std::string& text, const std::string& caption)> showError;
    // Where the serial devices are listed.
    std::string sysClassTty = "/sys/class/tty";
};

void InstallSerialPortSetup(SerialPortSetup setup);

// Baud rate (bits per second), data bits and parity (0 none, 1 odd, 2 even).
struct SerialLineSettings {
    int32_t baud = 0;
    int32_t byteSize = 0;
    int32_t parity = 0;
};

enum SerialRequestAction : int32_t {
    kSerialOpen = 0,         // open and keep the shared stream (the communications host)
    kSerialReport = 1,       // report the port's settings as MAIN 502
    kSerialApplyStore = 2,   // apply the three numbers to the port and store them
    kSerialApplyOpen = 3     // apply the numbers to the port that is open
};

// The shared stream as it stands at the end: null when none is open, and for
// an open request that cannot be served (the port cannot be opened, or a
// serial stream is open already: it has one owner). *portOpened (when given)
// tells whether the port the request named could be opened.
QORstream_serial* SerialStreamRequest(MessageQueue* owner, const char* portName, int32_t action, int32_t baud,
                                      int32_t byteSize, int32_t parity, bool* portOpened = nullptr);

// Serial streams alive now (the shared one and temporary ones).
int32_t SerialStreamsAlive();

// The event thread of one serial stream: tells the owner queue when bytes
// wait in the port, and when the port has gone (or the stream ends).
class thread_serialevent : public StreamEventThread {
public:
    explicit thread_serialevent(QORstream_serial& stream);

private:
    static void Execute(QORstream_serial& s, const std::atomic<bool>& terminate);
};

// Why a port could not be opened.
enum class SerialOpenFailure {
    None,
    NoDevice,      // no device for the port name, or no such device
    InUse,         // open elsewhere
    NotATerminal,  // the device is no serial line (a file, a folder)
    Other          // any other refusal of the system (SerialOpenError)
};

class QORstream_serial : public ZELbasestream {
public:
    // A read ends when this long has passed without a byte, or in all.
    static constexpr int32_t kReadIntervalMs = 5;
    static constexpr int32_t kReadTotalMs = 20;
    // After a data notice the event thread waits this long for a read.
    static constexpr int32_t kReadDoneWaitMs = 1000;
    static constexpr int32_t kEventSliceMs = 1000;
    // A write that makes no progress for this long (flow control holding
    // it back for ever) fails.
    static constexpr int32_t kWriteStallMs = 30000;

    // Use SerialStreamRequest. Opens the port's device exclusively and sets
    // it up; IsOpen tells whether that worked. The status is 0 either way.
    QORstream_serial(MessageQueue* owner, const std::string& portName);
    ~QORstream_serial() override;
    QORstream_serial(const QORstream_serial&) = delete;
    QORstream_serial& operator=(const QORstream_serial&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    SerialOpenFailure OpenFailure() const { return failure_; }
    // The system's error number of an Other failure.
    int SerialOpenError() const { return openErrno_; }
    const std::string& PortName() const { return portName_; }
    const std::string& Device() const { return device_; }
    SerialLineSettings Settings() const { return settings_; }

    // 1 with a byte when one arrived within kReadTotalMs, else 0.
    int32_t getch(int32_t* out) override;
    // The bytes that arrived, up to max (see kReadIntervalMs); -1 when the
    // port failed before any byte came.
    int32_t read(void* buffer, int32_t max) override;
    // The count written; -1 when the port failed before any byte went.
    int32_t write(const void* bytes, int32_t n) override;
    // The event thread tells of every arrival (and of the line's end).
    bool tellsarrivals() const override { return true; }
    // BAUD, BYTESIZE or PARITY (any leading part, any case; the empty name
    // is BAUD) to the value's number; the settings are applied to the port
    // in every case. 1 when a parameter was set, else -1.
    int32_t setparam(const char* name, const char* value) override;

    // The parameter as setparam names it, with the number itself.
    int32_t SetParameter(const char* name, int32_t value);
    // Applies the settings to the device.
    void ApplySettings();
    void SetSettings(const SerialLineSettings& settings) { settings_ = settings; }
    // Posts MAIN 502: port name, baud, byte size, parity.
    void ReportSettings();

private:
    friend class thread_serialevent;

    bool OpenDevice();
    void ReadBack();
    void WriteBackSettings();
    // Waits for the device (or the wake descriptor): its revents, 0 at
    // time-out, -1 when woken or failed.
    int WaitForDevice(short events, int32_t ms);

    MessageQueue* const owner_;
    const std::string portName_;
    std::string device_;
    int fd_ = -1;
    int wakeFd_ = -1;
    SerialOpenFailure failure_ = SerialOpenFailure::None;
    int openErrno_ = 0;
    SerialLineSettings settings_;
    platform::Event readDone_{platform::EventReset::Auto};
    std::atomic<bool> closing_{false};
    std::unique_ptr<thread_serialevent> events_;
};
