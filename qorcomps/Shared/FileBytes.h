// Whole-file writes of bytes, with the reason of a failure. (Files are
// read with platform::ReadRegularFile.)
#pragma once

#include <cstddef>
#include <string>

// Writes the bytes through a temporary file beside the target that then
// replaces it, so a failed write never leaves a half-written file. True on
// success; false with the reason in `error`, the old file unchanged.
bool WriteFileBytes(const std::string& path, const std::string& bytes, std::string& error);
