/*
 * Sorts a script file name into an engine kind by comparing its last four characters with three
 * known endings.
 */
#include "hosts/ScriptKind.h"

#include <cctype>
#include <cstdint>

namespace {

// Only the text is lowered, so the ending must be given in lower case.
bool EndsWithNoCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    const std::string_view tail = text.substr(text.size() - ending.size());
    for (size_t i = 0; i < ending.size(); ++i)
        if (std::tolower(uint8_t(tail[i])) != ending[i]) return false;
    return true;
}

}  // namespace

ScriptKind ScriptKindOf(std::string_view fileName) {
    if (EndsWithNoCase(fileName, ".zls") || EndsWithNoCase(fileName, ".zel")) return ScriptKind::Zel;
    if (EndsWithNoCase(fileName, ".cmd")) return ScriptKind::Kavane;
    return ScriptKind::Either;
}
