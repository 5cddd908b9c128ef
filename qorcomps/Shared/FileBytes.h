// Whole-file reads and writes of bytes, with the reason of a failure.
#pragma once

#include "SafeFiles.h"

#include <cstddef>
#include <string>

// True with the file's bytes in `bytes`; false with the reason in `error`.
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error);

// Why ReadRegularFileBytes gave no bytes.
enum class FileRefusal { None, CannotOpen, NotRegular, TooLarge };

// Reads a regular file of at most `maxBytes` bytes. Anything else (a folder,
// a device such as /dev/zero, a FIFO) or a larger file is refused before its
// bytes are read, so no file can fill the memory or hold up the caller;
// opening never waits for a FIFO's writer. None with the bytes, or the
// refusal (CannotOpen with the reason in `error`).
FileRefusal ReadRegularFileBytes(const std::string& path, size_t maxBytes, std::string& bytes, std::string& error);

// Writes the bytes through the one writer of whole files
// (platform::WriteFileReplacing): a failed write never leaves a half-written
// file, and a link is written through only to a regular file; a device, FIFO
// or folder is refused. A new file gets `newMode` less the umask. True on
// success; false with the reason in `error`, the old file unchanged.
bool WriteFileBytes(const std::string& path, const std::string& bytes, std::string& error,
                    mode_t newMode = platform::kOwnerOnlyFile);
