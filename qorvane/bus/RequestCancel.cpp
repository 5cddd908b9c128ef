/*
 * Withdraws a queued request, or else posts a cancel message carrying its identity.
 */
#include "bus/RequestCancel.h"

#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"

namespace msg {

void CancelCommsRequest(MessageController& bus, int32_t identity) {
    if (identity == 0 || bus.Queue(CommQueue)->Withdraw(identity)) return;
    ZELmessage* cancel = bus.GetMessage(Comm::CancelRequest);
    SetInt(*cancel, 0, identity);
    // A failed post leaves the message here, so it returns to the pool.
    if (!bus.Post(CommQueue, cancel, true)) bus.ReleaseMessage(cancel);
}

}  // namespace msg
