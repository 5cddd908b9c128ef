// The notices a stream's reader thread posts to its owner queue (COMM).
#pragma once

#include <cstdint>

namespace streams {

// Data arrived; at most one waits in the queue (posted without duplicates).
constexpr int32_t kDataArrivedNotice = 1000;
// The connection has gone; every one is queued.
constexpr int32_t kConnectionDroppedNotice = 1001;

}  // namespace streams
