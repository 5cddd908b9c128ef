/*
 * Gives up a waiting request and cancels it at the communications program.
 */
#include "app/PendingRequest.h"

#include "bus/RequestCancel.h"

bool PendingRequest::GiveUp(MessageController& bus) {
    const bool waiting = Waiting();
    const int32_t identity = identity_;
    Clear();
    msg::CancelCommsRequest(bus, identity);
    return waiting;
}
