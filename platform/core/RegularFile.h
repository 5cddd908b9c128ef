// Files named by operators and scripts (events, logs, histories) are used
// only when they are regular files: a FIFO, a device or a folder in their
// place must neither hold up the thread that opens it nor fill the memory.
// Every open here is non-blocking and checked before a byte moves.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Why a regular-file read or append was refused.
enum class FileRefusal { None, CannotOpen, NotRegular, TooLarge };

// Reads a regular file of at most `maxBytes` bytes. Anything else (a folder,
// a device such as /dev/zero, a FIFO) or a larger file is refused before its
// bytes are read, so no file can fill the memory or hold up the caller;
// opening never waits for a FIFO's writer. None with the bytes, or the
// refusal (CannotOpen with the reason in `error`).
FileRefusal ReadRegularFileBytes(const std::string& path, size_t maxBytes, std::string& bytes, std::string& error);

// Appends the bytes to a regular file, made (owner only) when missing.
// A FIFO, a device or a folder is refused without waiting for a reader.
// None when written; else the refusal, CannotOpen with the reason in `error`.
FileRefusal AppendToRegularFile(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace platform
