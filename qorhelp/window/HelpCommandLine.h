// The help program's command line: its first argument, whatever it is, is
// the help settings path; the switches REGSERVER, UNREGSERVER, Automation
// and Embedding count anywhere, with "-" or "/" in front, in any case.
#pragma once

#include <string>
#include <vector>

namespace qorhelp {

struct HelpCommandLine {
    std::vector<std::string> arguments;  // without the program name
    bool regServer = false;
    bool unregServer = false;
    bool automation = false;  // started by the bus for a client
    bool embedding = false;

    bool StartedByClient() const { return automation || embedding; }
    // The first argument, or "" without one.
    std::string FirstArgument() const { return arguments.empty() ? std::string() : arguments.front(); }

    static HelpCommandLine Parse(const std::vector<std::string>& arguments);
};

// The folder of the program file when it is the help program ("qorhelp"),
// else "" (the working directory then stays as it is).
std::string HelpProgramFolder(const std::string& programFile);

// The registration with the session bus: the service file that lets the bus
// start the program for a client, in the user's data folder
// (dbus-1/services). False when it could not be written or removed.
std::string ServiceFilePath();
bool RegisterServer(const std::string& programFile);
bool UnregisterServer();

}  // namespace qorhelp
