// How the automation server is found on the session bus: a D-Bus service
// file in the user's data folder names the bus name and the program that
// serves it, so the bus starts a qorvane process of its own for a client.
// The start switches REGSERVER and UNREGSERVER install or remove that file
// and end the program; AUTOMATION and EMBEDDING mark a start by the bus.
#pragma once

#include <string>

namespace automation {

// The bus name, object path and interface of the server.
inline constexpr const char* kServiceName = "qorvane.QorvaneServer";
inline constexpr const char* kObjectPath = "/QorvaneServer";
inline constexpr const char* kInterface = "qorvane.IQorvaneServer";

enum class StartSwitch { None, RegServer, UnregServer, ByBus };

// Looks through the arguments after the program name for REGSERVER,
// UNREGSERVER, AUTOMATION or EMBEDDING, each with a leading "-" or "/" and
// in any case. REGSERVER and UNREGSERVER win over the other two.
StartSwitch FindStartSwitch(int argc, const char* const* argv);

// <user data folder>/dbus-1/services/qorvane.QorvaneServer.service
std::string ServiceFilePath();

// The file's text: the bus name and the program started with -Embedding.
// The program path is quoted so that no character in it changes the
// command the bus runs.
std::string ServiceFileText(const std::string& programPath);

// Writes the service file for the program (its folder is made as needed);
// false with the reason in `error` when it cannot be written.
bool RegisterServer(const std::string& programPath, std::string& error);
// Removes the service file; a file that is not there is no failure.
bool UnregisterServer(std::string& error);

}  // namespace automation
