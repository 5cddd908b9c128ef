/*
 * Adds the job number to the base message as one extra attribute, stored in JobID, and passes
 * every other index on to ZELmessage.
 */
#include "bus/ITmessage.h"

#include "LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int32_t kJobBytes = 4;
}  // namespace

void ITmessage::Clear() {
    ZELmessage::Clear();
    server = nullptr;
    JobID = 0;
}

int32_t ITmessage::SetAttribute(int32_t index, const void* bytes, int32_t n) {
    if (index != kJobAttribute) return ZELmessage::SetAttribute(index, bytes, n);
    // A wrong length is refused with -1 and JobID keeps its value.
    if (bytes == nullptr || n != kJobBytes) return -1;
    JobID = platform::ReadInt32LE(bytes);
    return kJobBytes;
}

int32_t ITmessage::GetAttribute(int32_t index, void* buffer, int32_t max) {
    if (index != kJobAttribute) return ZELmessage::GetAttribute(index, buffer, max);
    if (buffer == nullptr) return 0;
    unsigned char job[kJobBytes];
    platform::WriteInt32LE(job, JobID);
    // A short buffer gets the low-order bytes first: max 2 copies two bytes, and a negative max
    // copies none.
    const int32_t n = std::clamp(max, 0, kJobBytes);
    std::memcpy(buffer, job, size_t(n));
    return n;
}

int32_t ITmessage::AttributeLength(int32_t index) {
    return index == kJobAttribute ? kJobBytes : ZELmessage::AttributeLength(index);
}
