/*
 * Scans a tty class folder of sysfs for entries whose name is a known prefix followed by a number,
 * sorts them by family and number, and hands them out as device paths. Listing, counting and
 * enumerating share ReadDevices, so they agree on the order. A COM number is just a place in that
 * sorted list and is stored nowhere, so adding or removing a device can shift the numbers after
 * it. SerialPortNumber only parses text and does not look whether such a port exists.
 */
#include "streams/SerialPorts.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>

namespace {

// The families of serial devices, in the order their ports are numbered.
struct DeviceFamily {
    const char* prefix;
    bool needsUart;  // ttyS entries exist for every possible port; only those with a UART are real
};
// The index in this table is the first sort key, so a new family put anywhere but at the end
// renumbers the ports after it.
constexpr DeviceFamily kFamilies[] = {{"ttyS", true}, {"ttyUSB", false}, {"ttyACM", false}};

struct Found {
    size_t family;
    long number;
    std::string name;
};

// The number after the prefix, or -1 when the rest is not all digits.
long NumberAfter(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
    const std::string digits = name.substr(prefix.size());
    // Six digits at most keep the value well inside the range of long and int32_t.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) || digits.size() > 6)
        return -1;
    return std::strtol(digits.c_str(), nullptr, 10);
}

// A ttyS entry stands for a real port when it has a device and its UART
// type is known (type 0 is "no UART").
bool HasUart(const std::string& entry) {
    struct stat info;
    if (::stat((entry + "/device").c_str(), &info) != 0) return false;
    std::ifstream typeFile(entry + "/type");
    int type = 0;
    // A type file that is missing or holds no number counts as no UART.
    return static_cast<bool>(typeFile >> type) && type != 0;
}

// Appends the sorted devices. On false, errno is still the one opendir set; a missing folder is a
// success with nothing added.
bool ReadDevices(const std::string& sysClassTty, std::vector<std::string>& devices) {
    DIR* folder = ::opendir(sysClassTty.c_str());
    if (folder == nullptr) return errno == ENOENT;
    std::vector<Found> found;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        for (size_t f = 0; f < std::size(kFamilies); ++f) {
            const long number = NumberAfter(name, kFamilies[f].prefix);
            if (number < 0) continue;
            if (kFamilies[f].needsUart && !HasUart(sysClassTty + "/" + name)) continue;
            found.push_back({f, number, name});
        }
    }
    ::closedir(folder);
    // Numbers are compared as numbers: ttyUSB2 comes before ttyUSB10, which a text sort would turn
    // round.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.family != b.family ? a.family < b.family : a.number < b.number; });
    for (const Found& f : found) devices.push_back("/dev/" + f.name);
    return true;
}

}  // namespace

std::vector<std::string> ListSerialDevices(const std::string& sysClassTty) {
    std::vector<std::string> devices;
    ReadDevices(sysClassTty, devices);
    return devices;
}

bool EnumerateSerialPorts(SerialPortCallback callback, void* user, const std::string& sysClassTty) {
    if (callback == nullptr) {
        errno = EINVAL;
        return false;
    }
    std::vector<std::string> devices;
    if (!ReadDevices(sysClassTty, devices)) return false;
    for (size_t i = 0; i < devices.size(); ++i) {
        // Gaps in the device numbers vanish: ttyS0, ttyS4 and ttyUSB0 become COM1, COM2 and COM3.
        const SerialPortRecord record{"COM" + std::to_string(i + 1), devices[i]};
        if (!callback(user, record)) break;
    }
    return true;
}

int32_t CountSerialPorts(const std::string& sysClassTty) {
    return std::min<int32_t>(int32_t(ListSerialDevices(sysClassTty).size()), serialports::kMaxPortCount);
}

int32_t SerialPortNumber(const std::string& portName) {
    if (portName.size() < 4 || portName.size() > 6) return 0;
    std::string upper = portName.substr(0, 3);
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (upper != "COM") return 0;
    // The prefix is put back in capitals so that NumberAfter can check the digits: "com12" gives
    // 12, "COM1x" and "COM0" give 0.
    const long n = NumberAfter("COM" + portName.substr(3), "COM");
    return n > 0 ? int32_t(n) : 0;
}
