/*
 * Turns argv into a CommandLine record and picks the start-up script out of the same arguments.
 * ParseCommandLine copies the arguments, reads the switches from the copy and notes the working
 * folder; it has to run before a Qor_Session is built, since that constructor changes the working
 * folder. The script functions then work on the stored arguments, and FromStartFolder resolves
 * names against the stored folder.
 */
#include "session/CommandLine.h"

#include "PathNames.h"

#include <cstring>
#include <filesystem>

namespace session {
namespace {

constexpr const char kSessionSwitch[] = "-session";

// The decimal number at the start of text, saturated at 1000 (every number
// from there on asks for session 1); 0 when there is none.
int32_t LeadingNumber(const char* text) {
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Cutting inside the loop keeps value small however many digits follow: from 1000 the next
        // step gives at most 10009, which becomes 1000 again.
        if (value > 1000) value = 1000;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    for (int i = 0; i < argc; ++i) line.arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    bool kavane6 = false;
    bool zelOnly = false;
    // -1 stands for no switch. A bare "-session" gives 0 instead, which Qor_Session refuses as
    // below its minimum.
    int32_t sessionGiven = -1;
    for (size_t i = 1; i < line.arguments.size(); ++i) {
        const std::string& argument = line.arguments[i];
        if (argument.rfind(kSessionSwitch, 0) == 0) {
            sessionGiven = LeadingNumber(argument.c_str() + std::strlen(kSessionSwitch));
        } else if (argument == "-kavane6") {
            kavane6 = true;
        } else if (argument == "-qorvane") {
            zelOnly = true;
        } else if (argument == "-nolock") {
            line.noLock = true;
        } else if (argument == "/Automation" || argument == "-Embedding") {
            line.startedByCom = true;
        }
    }
    line.bothModes = kavane6 && zelOnly;
    line.scriptingMode = zelOnly ? kModeZelOnly : kavane6 ? kModeKavane6 : kModeAutomatic;
    line.sessionAsked = sessionGiven >= 1000 ? 1 : sessionGiven;
    std::error_code error;
    line.startFolder = std::filesystem::current_path(error).string();
    return line;
}

int32_t FindScriptArgument(const std::vector<std::string>& arguments) {
    static const char* const kSwitchWords[] = {"session", "Automation", "Embedding", "kavane6", "qorvane", "nolock"};
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        bool isSwitch = false;
        for (const char* word : kSwitchWords) {
            // Only the start of the word is compared, so "-session12" matches "session". The empty
            // test comes first because compare throws when its position is past the end; an empty
            // argument thus counts as the script.
            isSwitch = isSwitch || (!argument.empty() && argument.compare(1, std::strlen(word), word) == 0);
        }
        if (!isSwitch) return static_cast<int32_t>(i);
    }
    return -1;
}

std::string BuildScriptCommandLine(const std::vector<std::string>& arguments) {
    const int32_t first = FindScriptArgument(arguments);
    if (first < 0) return {};
    std::string line;
    for (size_t i = static_cast<size_t>(first); i < arguments.size(); ++i) {
        if (!line.empty()) line += ' ';
        line += '"' + arguments[i] + '"';
    }
    return line;
}

std::string FromStartFolder(const std::string& name, const std::string& startFolder) {
    const std::string given = platform::NormalizeSeparators(name);
    // startFolder is empty when the working folder could not be read at start; there is then
    // nothing to resolve against.
    if (given.empty() || given.front() == '/' || startFolder.empty()) return name;
    const std::string path = platform::ResolvePath(startFolder + "/" + given);
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) ? path : name;
}

}  // namespace session
