// The message that travels on the bus: a number and five attributes, plus
// the automation job it belongs to, if any.
#pragma once

#include <cstdint>

#include "zel_message.h"

class ITmessage : public ZELmessage {
public:
    static constexpr int32_t kAttributeCount = 5;

    explicit ITmessage(int32_t type = 0) : ZELmessage(type, kAttributeCount) {}

    // Empties every attribute, sets the type to 0 and forgets the job.
    void Clear() override;

    // The automation object whose job the message carries; the bus never
    // looks at it. Null for every other message.
    void* server = nullptr;
    // The automation job number, 0 when none.
    int32_t JobID = 0;
};
