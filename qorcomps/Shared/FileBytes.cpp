/*
 * Reads and writes whole files through C stdio, returning false with the system's reason in the
 * caller's string. Writing goes to a temporary file first, and the target changes only in the
 * final rename.
 */
#include "Shared/FileBytes.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    bytes.clear();
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    // fread returns 0 both at the end and on an error, so ferror decides. errno is copied before
    // fclose can change it; bytes read before the error stay in the buffer.
    if (failed) error = std::strerror(errno);
    std::fclose(file);
    return !failed;
}

bool WriteFileBytes(const std::string& name, const std::string& bytes, std::string& error) {
    // A link is written through: the file it points to is replaced.
    std::string path = name;
    if (char* real = ::realpath(name.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    // Being in the target's own folder keeps the rename within one file system.
    const std::string temporary = path + ".qorsave~";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Flushing here brings out buffered write errors while errno still holds their reason.
    ok = std::fflush(file) == 0 && ok;
    if (!ok) error = std::strerror(errno);
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    // Keep the permissions of a file that is replaced.
    struct stat existing {};
    if (ok && ::stat(path.c_str(), &existing) == 0) ::chmod(temporary.c_str(), existing.st_mode & 07777);
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = std::strerror(errno);
    }
    if (!ok) std::remove(temporary.c_str());
    return ok;
}
