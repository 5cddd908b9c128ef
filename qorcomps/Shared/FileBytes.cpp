#include "Shared/FileBytes.h"

#include <cerrno>

bool WriteFileBytes(const std::string& path, const std::string& bytes, std::string& error, mode_t newMode) {
    if (platform::WriteFileReplacing(path, bytes, true, newMode)) return true;
    error = platform::WriteErrorText(errno);
    return false;
}
