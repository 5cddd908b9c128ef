// Whole-file writes of bytes, with the reason of a failure. (Files are
// read with platform::ReadRegularFile.)
#pragma once

#include "SafeFiles.h"

#include <cstddef>
#include <string>

// Writes the bytes through the one writer of whole files
// (platform::WriteFileReplacing): a failed write never leaves a half-written
// file, and a link is written through only to a regular file; a device, FIFO
// or folder is refused. A new file gets `newMode` less the umask. True on
// success; false with the reason in `error`, the old file unchanged.
bool WriteFileBytes(const std::string& path, const std::string& bytes, std::string& error,
                    mode_t newMode = platform::kOwnerOnlyFile);
