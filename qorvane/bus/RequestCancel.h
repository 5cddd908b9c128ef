// Giving up a request that was handed to the communications program: a
// request still queued in COMM is taken back unread, so nothing of it
// reaches the network element; one being served is cancelled there (COMM
// 50), which ends its wait at once. Its late completion, if any, carries
// its identity, which nobody waits for any more.
#pragma once

#include <cstdint>

class MessageController;

namespace msg {

// Identity 0 names no request: nothing happens.
void CancelCommsRequest(MessageController& bus, int32_t identity);

}  // namespace msg
