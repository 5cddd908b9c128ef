// Constants every component shares: the two font names the components are
// laid out with (platform/gui maps them onto an installed monospace font) and
// the file-dialog filter for script files.
#pragma once

namespace qorcomps {

inline constexpr const char* FontCourierNew = "Courier New";
inline constexpr const char* FontTerminal = "Terminal";
inline constexpr const char* ScriptFileFilter =
    "Command Files (*.cmd)|*.CMD|Qorix Files (*.zls)|*.ZLS|Lib Files (*.lib)|*.LIB|Text files (*.txt)|*.TXT|All files (*.*)|*.*";

}  // namespace qorcomps
