// The names under which the help program serves its automation interface on
// the session bus; the main program's help client uses the same ones.
//
// A client asks the class factory for a server object of its own
// (CreateObject gives its path) and calls IQorHelpServer on it; an object
// answers only the client that created it, and goes when that client calls
// Release or leaves the bus.
#pragma once

namespace qorhelp::bus {

inline constexpr const char* kService = "org.qorvane.QorHelp";
inline constexpr const char* kFactoryPath = "/QorHelpServer";
inline constexpr const char* kFactoryInterface = "org.qorvane.QorHelpServer";
inline constexpr const char* kServerInterface = "org.qorvane.IQorHelpServer";
// The path of each server object is kFactoryPath + "/" + a number.

// The argument with which the bus starts the program for a client.
inline constexpr const char* kAutomationSwitch = "/Automation";

}  // namespace qorhelp::bus
