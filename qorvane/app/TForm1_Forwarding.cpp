// Requests that the communications program carries out: the window notes
// the completion to wait for (or answers at once) and hands the message on
// to COMM under the COMM code, its cells unchanged.
#include "app/TForm1.h"

#include "app/UserScriptPort.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "bus/RequestTable.h"
#include "Terminal/TKelm.h"
#include "zel.h"

int32_t TForm1::StampRequestIdentity(ZELmessage& message) {
    lastRequestId_ = NextRequestIdentity(lastRequestId_);
    // The job cell holds the identity's 32 bits.
    const auto identity = static_cast<int32_t>(lastRequestId_);
    static_cast<ITmessage&>(message).JobID = identity;
    return identity;
}

void TForm1::ForwardToComm(ZELmessage*& message, int32_t commCode) {
    message->Type = commCode;
    if (!bus_->Post(msg::CommQueue, message, true)) bus_->ReleaseMessage(message);
    message = nullptr;
}

bool TForm1::HandleForwarded(ZELmessage*& message, const msg::Request& route) {
    using namespace msg;
    const bool automation = route.FromAutomationOnly();
    auto& request = static_cast<ITmessage&>(*message);

    switch (route.handling) {
    case Handling::ArmCompletion:
        // WAITREPLY: the reply to the last SEND, which may have come already.
        if (const auto report = run_.SendReply().Take()) {
            if (script_ != nullptr) script_->Host().LastError = report->error;
            AnswerScript(report->result != 0);
        } else {
            run_.ScriptRequest().Await(route.completion, run_.SendReply().Identity());
        }
        return true;
    case Handling::ForwardWithCompletion:
        if (automation) {
            automation_.TakeJob(request);
            automation_.Request().Await(route.completion, StampRequestIdentity(request));
        } else {
            run_.ScriptRequest().Await(route.completion, StampRequestIdentity(request));
            if (route.commCode == Comm::Send) run_.SendReply().Sent(run_.ScriptRequest().Identity());
        }
        if (route.hostCommand) {
            Kelm->ScrollToEnd();
            helpCommand = GetText(request, 0);
            SetInt(request, 1, -1);
        }
        ForwardToComm(message, route.commCode);
        return true;
    case Handling::ForwardAnswered:
        if (route.commCode == Comm::EvSetPri) PrioritiseWaitingEvents(GetText(request, 0), GetText(request, 1));
        if (automation) {
            automation_.TakeJob(request);
            StampRequestIdentity(request);
            ForwardToComm(message, route.commCode);
            automation_.CompleteJob(-1, 0);
        } else {
            StampRequestIdentity(request);
            ForwardToComm(message, route.commCode);
            AnswerScript(true);
        }
        return true;
    case Handling::ScriptRun:
        // A run for an automation client: the script thread runs it as a
        // command line and the job completes with the run's end.
        automation_.TakeJob(request);
        automation_.Request().Await(route.completion, 0);
        message->Type = User::RunCommandLine;
        if (!bus_->Post(UserQueue, message, true)) bus_->ReleaseMessage(message);
        message = nullptr;
        return true;
    case Handling::Window:
    case Handling::ScriptHost:
        return false;
    }
    return false;
}
