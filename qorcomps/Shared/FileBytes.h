// Whole-file reads and writes of bytes, with the reason of a failure.
#pragma once

#include "RegularFile.h"

#include <cstddef>
#include <string>

// True with the file's bytes in `bytes`; false with the reason in `error`.
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error);

// Reading a regular file with a size cap lives with the platform's files.
using platform::FileRefusal;
using platform::ReadRegularFileBytes;

// Writes the bytes through a temporary file beside the target that then
// replaces it, so a failed write never leaves a half-written file. True on
// success; false with the reason in `error`, the old file unchanged.
bool WriteFileBytes(const std::string& path, const std::string& bytes, std::string& error);
