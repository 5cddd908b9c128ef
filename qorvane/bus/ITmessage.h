// The message that travels on the bus: a number and five attributes, plus
// the job it belongs to, if any.
#pragma once

#include <cstdint>

#include "zel_message.h"

class ITmessage : public ZELmessage {
public:
    static constexpr int32_t kAttributeCount = 5;
    // The job number as the communications program's message keywords reach
    // it: one more attribute, after the five, that holds an integer only.
    // A request carries its identity there and its completion returns it.
    static constexpr int32_t kJobAttribute = kAttributeCount;

    explicit ITmessage(int32_t type = 0) : ZELmessage(type, kAttributeCount) {}

    // Empties every attribute, sets the type to 0 and forgets the job.
    void Clear() override;
    // The job attribute takes exactly four bytes (an integer) and always
    // has four; the others are the base's.
    int32_t SetAttribute(int32_t index, const void* bytes, int32_t n) override;
    int32_t GetAttribute(int32_t index, void* buffer, int32_t max) override;
    int32_t AttributeLength(int32_t index) override;

    // The automation object whose job the message carries; the bus never
    // looks at it. Null for every other message.
    void* server = nullptr;
    // An automation request's job number from its client; on a request the
    // window forwards to the communications program, the window's identity
    // of that request, which its completion carries back. 0 when none.
    int32_t JobID = 0;
};
