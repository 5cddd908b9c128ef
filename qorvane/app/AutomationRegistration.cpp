#include "app/AutomationRegistration.h"

#include "AppFolders.h"
#include "SafeFiles.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace automation {
namespace {

bool SameWord(const char* text, const char* word) {
    for (; *text != '\0' && *word != '\0'; ++text, ++word) {
        if (std::toupper(static_cast<unsigned char>(*text)) != *word) return false;
    }
    return *text == '\0' && *word == '\0';
}

// Quoted for the bus's reading of the Exec line: inside single quotes every
// character stands for itself; a single quote is closed, escaped, reopened.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace

StartSwitch FindStartSwitch(int argc, const char* const* argv) {
    StartSwitch found = StartSwitch::None;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument == nullptr || (argument[0] != '-' && argument[0] != '/')) continue;
        const char* word = argument + 1;
        if (SameWord(word, "REGSERVER")) return StartSwitch::RegServer;
        if (SameWord(word, "UNREGSERVER")) return StartSwitch::UnregServer;
        if (SameWord(word, "AUTOMATION") || SameWord(word, "EMBEDDING")) found = StartSwitch::ByBus;
    }
    return found;
}

std::string ServiceFilePath() {
    return platform::AppFolders::Path(platform::AppFolder::UserNonRoamingDirectory) + "/dbus-1/services/" +
           kServiceName + ".service";
}

std::string ServiceFileText(const std::string& programPath) {
    return std::string("[D-BUS Service]\nName=") + kServiceName + "\nExec=" + Quoted(programPath) + " -Embedding\n";
}

// The file names the program the bus runs, so it and its folder are made
// writable by the user only; it is written beside and renamed, so the bus
// never reads half a file.
bool RegisterServer(const std::string& programPath, std::string& error) {
    const std::string file = ServiceFilePath();
    if (!platform::MakeFolders(std::filesystem::path(file).parent_path().string()) ||
        !platform::WriteFileReplacing(file, ServiceFileText(programPath))) {
        error = "Cannot write " + file + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool UnregisterServer(std::string& error) {
    std::error_code code;
    std::filesystem::remove(ServiceFilePath(), code);
    if (code) {
        error = "Cannot remove " + ServiceFilePath() + ": " + code.message();
        return false;
    }
    return true;
}

}  // namespace automation
