/*
 * Works out what to run at start-up and sends it on as messages. The auto-logon value and the
 * start-up request go to the communications queue first, then the run text goes to the user queue,
 * and nothing here waits for an answer. A message that its queue does not accept is released at
 * once by the code that posted it.
 */
#include "session/StartupScript.h"

#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"

namespace session {
namespace {

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

void PostToComm(MessageController& bus, ITmessage* message) {
    ZELmessage* posted = message;
    if (!bus.Post(msg::CommQueue, posted, true)) bus.ReleaseMessage(posted);
}

}  // namespace

std::string StartupRunText(const CommandLine& commandLine, const std::string& autorunFileName, bool& fromCommandLine) {
    std::vector<std::string> arguments = commandLine.arguments;
    const int32_t script = FindScriptArgument(arguments);
    // Index 0 is passed over along with a negative result, so only a later argument is looked for
    // in the start folder.
    if (script > 0) arguments[size_t(script)] = FromStartFolder(arguments[size_t(script)], commandLine.startFolder);
    const std::string scriptLine = BuildScriptCommandLine(arguments);
    fromCommandLine = !scriptLine.empty();
    if (fromCommandLine) return scriptLine.substr(0, 255);
    return Trim(autorunFileName);
}

bool RunStartupScript(MessageController& bus, const CommandLine& commandLine, const std::string& autorunFileName,
                      bool autoLogon, const std::function<void(const std::string& line)>& paneLine) {
    for (size_t i = 0; i < commandLine.arguments.size(); ++i) {
        if (paneLine) paneLine("Command line argument " + std::to_string(i) + ":" + commandLine.arguments[i]);
    }
    if (!commandLine.startedByCom) {
        ITmessage* logon = bus.GetMessage(msg::Comm::AutoLogon);
        msg::SetInt(*logon, 0, autoLogon ? -1 : 0);
        PostToComm(bus, logon);
        PostToComm(bus, bus.GetMessage(msg::Comm::Startup));
    }
    bool fromCommandLine = false;
    const std::string runText = StartupRunText(commandLine, autorunFileName, fromCommandLine);
    if (runText.empty()) return false;
    ITmessage* run = bus.GetMessage(msg::User::RunCommandLine);
    msg::SetText(*run, 0, runText);
    ZELmessage* posted = run;
    if (!bus.Post(msg::UserQueue, posted, true)) bus.ReleaseMessage(posted);
    // An autorun script that was posted still gives false: the result tells where the text came
    // from, not whether a script runs.
    return fromCommandLine;
}

}  // namespace session
