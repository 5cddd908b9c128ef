// The machine's serial ports, as the port-settings dialog and the serial
// stream name them: "COM1", "COM2" ... in the order of the devices listed
// from the tty class of sysfs (ttyS ports with a real UART, then USB serial
// adapters ttyUSB, then modems and adapters of the ACM class ttyACM, each by
// number).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SerialPortRecord {
    std::string portName;     // "COM1"
    std::string displayName;  // the device, "/dev/ttyUSB0"
};

using SerialPortCallback = bool (*)(void* user, const SerialPortRecord& record);

namespace serialports {
constexpr const char* kSysClassTty = "/sys/class/tty";
// The dialog offers at most this many ports.
constexpr int32_t kMaxPortCount = 99;
}  // namespace serialports

// The devices ("/dev/ttyS0" ...) in port order, from the tty class folder
// given (tests point it at a made-up tree). A missing folder lists none.
std::vector<std::string> ListSerialDevices(const std::string& sysClassTty = serialports::kSysClassTty);

// Calls callback(user, record) for each port until it answers false. True
// when the walk ended normally (also when the callback stopped it); false with
// errno set when no callback was given (EINVAL) or the folder could not be
// read.
bool EnumerateSerialPorts(SerialPortCallback callback, void* user,
                          const std::string& sysClassTty = serialports::kSysClassTty);

// The number of ports, cut to kMaxPortCount.
int32_t CountSerialPorts(const std::string& sysClassTty = serialports::kSysClassTty);

// The number n of a port name "COMn" (any case), 0 for any other name.
int32_t SerialPortNumber(const std::string& portName);
