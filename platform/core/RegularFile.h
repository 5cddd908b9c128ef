// Reading a file whose name came from outside: a script, a command line, a
// settings file, the operator. Such a name may be a FIFO that no one writes
// (an ordinary open would wait for a writer for ever), a device that never
// ends (/dev/zero), a folder, or a file far larger than the reader could
// hold. Every reader of such a file opens it here.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <limits>
#include <string>

namespace platform {

// Why a file was not opened or read.
enum class FileRefusal { None, CannotOpen, NotRegular, TooLarge };

// No size limit: for readers that take a file piece by piece.
constexpr uint64_t kAnyFileSize = std::numeric_limits<uint64_t>::max();

// Opens `path` with `flags` (and `createMode` for a file O_CREAT makes)
// without ever waiting: a FIFO that no one writes (or, opened for writing,
// reads) fails at once, ENXIO for the latter, instead of holding the caller
// up. Whatever it is, a device or a FIFO with its other end open included,
// is taken; the descriptor reads and writes blocking as usual and is closed
// on exec. -1 with errno set.
int OpenWithoutWaiting(const std::string& path, int flags, mode_t createMode = 0666);

// Opens `path` with `flags` (O_RDONLY, or O_RDWR with O_CREAT and `createMode`
// to make a missing file) without ever waiting, and keeps it only when it is
// a regular file of at most `maxBytes` bytes. The descriptor that is handed
// back reads and writes blocking as usual and is closed on exec. -1 when
// refused, with the refusal in `refusal` (CannotOpen with errno set).
int OpenRegularFile(const std::string& path, int flags, uint64_t maxBytes, FileRefusal& refusal,
                    mode_t createMode = 0666);

// The whole of a regular file of at most `maxBytes` bytes into `bytes`. A
// file that grows past the limit while it is read is refused as too large.
// None with the bytes, or the refusal (CannotOpen with the reason in `error`)
// and `bytes` empty.
FileRefusal ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes, std::string& error);

// Appends the bytes to a regular file, made (owner only) when missing. A
// FIFO (with or without a reader), a device or a folder is refused without
// waiting. None when written; else the refusal, CannotOpen with the reason
// in `error`.
FileRefusal AppendToRegularFile(const std::string& path, const std::string& bytes, std::string& error);

// Why a file was refused, to follow a file name in a message: "is not a
// regular file", "is larger than the limit of 4096 KB", or "could not be
// opened" (the caller adds the system's reason where it has one).
std::string RefusalText(FileRefusal refusal, uint64_t maxBytes);

}  // namespace platform
