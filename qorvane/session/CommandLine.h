// The command line of the main program: the session asked for, the
// scripting mode, the locking, a start by the automation system, and the
// start-up script with its arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace session {

// Scripting modes.
constexpr int32_t kModeAutomatic = 0;
constexpr int32_t kModeZelOnly = 1;
constexpr int32_t kModeKavane6 = 2;

struct CommandLine {
    std::vector<std::string> arguments;  // as given, the program name first
    int32_t sessionAsked = -1;           // -1 when none, 1 for 1000 and above
    int32_t scriptingMode = kModeAutomatic;
    bool noLock = false;                 // sessions are neither locked nor unlocked
    bool startedByCom = false;           // started for an automation client
    bool bothModes = false;              // both mode switches: the program must end
    // The working folder when the program started, before the session's
    // folder became the working folder: names given are relative to it.
    std::string startFolder;
};

// The box the program shows, before it ends, when both modes are asked for.
constexpr const char* kBothModesText = "Cannot specify both Qorvane & Kavane6 Compatibilty at startup";
constexpr const char* kBothModesCaption = "Application Terminating";

// Reads the switches (compared with case): "-session<n>" (the last one
// counts), "-kavane6", "-qorvane", "-nolock", "/Automation", "-Embedding".
// Anything else is left for the start-up script.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The index of the first argument after the program name that is not a
// switch, judged by its characters from the second on; -1 when none.
int32_t FindScriptArgument(const std::vector<std::string>& arguments);

// The start-up script and every argument after it, each in double quotes,
// joined by single blanks; empty when there is no script argument.
std::string BuildScriptCommandLine(const std::vector<std::string>& arguments);

// A relative file name that names a file under the start folder (in any
// letter case, with backslashes or slashes), as that file's path; any other
// name as given, for the script loader to look for in the working folder and
// its search paths.
std::string FromStartFolder(const std::string& name, const std::string& startFolder);

}  // namespace session
