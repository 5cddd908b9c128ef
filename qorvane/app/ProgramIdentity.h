// The names and version the program gives itself (its host strings, the
// about box, the application title).
#pragma once

namespace identity {
constexpr const char* kTitle = "Qorvane";
constexpr const char* kProgramFileName = "qorvane.exe";
constexpr const char* kVersion = "1.11.0003";
}  // namespace identity
