// File names that come from scripts, settings files and command lines were
// written for a case-blind file system with backslashes. These helpers turn
// such a name into one this system can open.
#pragma once

#include <string>

namespace platform {

// Every backslash becomes '/'.
std::string NormalizeSeparators(const std::string& name);

// The name with backslashes turned into '/'; when that does not exist as
// given, each folder and the final name are looked up without regard to case,
// folder by folder. The parts from the first one without a match on keep
// their spelling, so a new file named in an existing folder of another letter
// case lands in that folder.
std::string ResolvePath(const std::string& name);

// True when the path names an existing file or folder.
bool PathExists(const std::string& path);

}  // namespace platform
