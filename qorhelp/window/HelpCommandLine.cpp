#include "HelpCommandLine.h"

#include <cstdio>
#include <filesystem>

#include "AppFolders.h"
#include "QorHelpBusNames.h"
#include "SafeFiles.h"
#include "StringList.h"

namespace qorhelp {

HelpCommandLine HelpCommandLine::Parse(const std::vector<std::string>& arguments) {
    HelpCommandLine line;
    line.arguments = arguments;
    for (const std::string& argument : arguments) {
        if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '/')) continue;
        const std::string name = argument.substr(1);
        if (SameText(name, "REGSERVER")) line.regServer = true;
        if (SameText(name, "UNREGSERVER")) line.unregServer = true;
        if (SameText(name, "Automation")) line.automation = true;
        if (SameText(name, "Embedding")) line.embedding = true;
    }
    return line;
}

std::string HelpProgramFolder(const std::string& programFile) {
    const std::filesystem::path file(programFile);
    if (file.filename() != "qorhelp") return {};
    return file.parent_path().string();
}

std::string ServiceFilePath() {
    return platform::AppFolders::Path(platform::AppFolder::UserNonRoamingDirectory) + "/dbus-1/services/" +
           bus::kService + ".service";
}

namespace {

// The bus splits the start command like a shell: a path with blanks or
// quotes is given in single quotes.
std::string QuotedForExec(const std::string& path) {
    if (path.find_first_of(" \t'\"\\") == std::string::npos) return path;
    std::string quoted = "'";
    for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

// The file names the program the bus runs: it and its folder are made
// writable by the user only, and it is written whole or not at all.
bool RegisterServer(const std::string& programFile) {
    const std::string file = ServiceFilePath();
    const std::string text = std::string("# Access to web based UModule help for NE commands\n") +
                             "[D-BUS Service]\n" + "Name=" + bus::kService + "\n" +
                             "Exec=" + QuotedForExec(std::filesystem::absolute(programFile).string()) + " " +
                             bus::kAutomationSwitch + "\n";
    return platform::MakeFolders(std::filesystem::path(file).parent_path().string()) &&
           platform::WriteFileReplacing(file, text);
}

bool UnregisterServer() {
    std::error_code error;
    std::filesystem::remove(ServiceFilePath(), error);
    return !error;
}

}  // namespace qorhelp
