// Where a service beneath the engines (the value stack, for one) reports what
// it had to cut short or give up: the script host's debug lines.
#pragma once

#include "Zelcomon_string.h"

#include <cstdint>

class ZELdebugsink {
public:
    virtual void Debug(int32_t level, const ZELstring& text, bool lineEnd) = 0;

protected:
    ~ZELdebugsink() = default;
};
