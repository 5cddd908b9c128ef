// The start-up script: run once the communications program reports that it
// is ready. The script named on the command line wins over the session's
// autorunfilename setting.
#pragma once

#include <functional>
#include <string>

#include "session/CommandLine.h"

class MessageController;

namespace session {

// The run text of USER 37 at start-up: the command-line script (taken from
// the start folder when it is there) with its arguments (cut to 255 bytes),
// else the trimmed autorun setting, else empty. fromCommandLine tells which.
std::string StartupRunText(const CommandLine& commandLine, const std::string& autorunFileName, bool& fromCommandLine);

// Adds a messages-pane line for every argument, tells the communications
// program the auto-logon setting and posts the start-up request (unless
// started for an automation client), then posts the start-up script, if any,
// to the script thread. True when a command-line script was started.
bool RunStartupScript(MessageController& bus, const CommandLine& commandLine, const std::string& autorunFileName,
                      bool autoLogon, const std::function<void(const std::string& line)>& paneLine);

}  // namespace session
