// Requests that the communications program carries out: the window notes
// the completion to wait for (or answers at once) and hands the message on
// to COMM under the COMM code, its cells unchanged.
#include "app/TForm1.h"

#include "app/UserScriptPort.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "Terminal/TKelm.h"

namespace {

bool FromAutomation(int32_t number) { return number >= msg::Main::AutoRun && number <= msg::Main::AutoChangeSession; }

}  // namespace

void TForm1::ForwardToComm(ZELmessage*& message, int32_t commCode) {
    message->Type = commCode;
    if (!bus_->Post(msg::CommQueue, message, true)) bus_->ReleaseMessage(message);
    message = nullptr;
}

bool TForm1::HandleForwarded(ZELmessage*& message) {
    using namespace msg;
    const RequestRoute* route = FindRoute(message->Type);
    if (route == nullptr) return false;
    const int32_t number = message->Type;
    const bool automation = FromAutomation(number);
    auto& request = static_cast<ITmessage&>(*message);

    switch (route->handling) {
    case Handling::ArmCompletion:
        pendingScriptReply_ = route->completion;
        return true;
    case Handling::ForwardWithCompletion:
        if (automation) {
            pendingAutoReply_ = route->completion;
            autoJobId = request.JobID;
            autoServer = request.server;
        } else {
            pendingScriptReply_ = route->completion;
        }
        if (route->expectsReply) {
            Kelm->ScrollToEnd();
            helpCommand = GetText(request, 0);
            SetInt(request, 1, -1);
        }
        ForwardToComm(message, route->commCode);
        return true;
    case Handling::ForwardAnswered:
        if (automation) {
            autoJobId = request.JobID;
            autoServer = request.server;
            ForwardToComm(message, route->commCode);
            CompleteAutoJob(-1, 0);
        } else {
            ForwardToComm(message, route->commCode);
            AnswerScript(true);
        }
        return true;
    case Handling::Window:
        if (number != Main::AutoRun) return false;
        // A run for an automation client: the script thread runs it as a
        // command line and the job completes with the run's end.
        pendingAutoReply_ = Main::CommandLineRunEnded;
        autoJobId = request.JobID;
        autoServer = request.server;
        message->Type = User::RunCommandLine;
        if (!bus_->Post(UserQueue, message, true)) bus_->ReleaseMessage(message);
        message = nullptr;
        return true;
    }
    return false;
}
