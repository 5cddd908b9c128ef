// System keywords: waiting. Every wait ends early when a pause is asked for,
// so a script in a long delay halts within one wait step.
#include "Zelrteng.h"

#include "Zelmagic_opcodes.h"

#include <algorithm>
#include <cstdint>

namespace {

const ZELrteng::HandlerRow kSystemHandlers[] = {
    {OP_SLEEP, &ZELrteng::mci_SLEEP},
    {OP_SLEEP5, &ZELrteng::mci_SLEEP5},
    {OP_SLEEP1000, &ZELrteng::mci_SLEEP1000},
    {OP_SLEEP60000, &ZELrteng::mci_SLEEP60000},
};

}  // namespace

std::span<const ZELrteng::HandlerRow> ZELrteng::SystemHandlers() { return kSystemHandlers; }

// The count of units on the stack times the unit in milliseconds, held to
// the 32-bit range rather than wrapped, so that a long delay never turns
// into none; a negative count waits not at all.
void ZELrteng::Sleep(int32_t unitMs) {
    const int64_t ms = int64_t(Pop()) * unitMs;
    Wait(int32_t(std::clamp<int64_t>(ms, 0, INT32_MAX)));
}

void ZELrteng::mci_SLEEP() { Sleep(1); }
void ZELrteng::mci_SLEEP5() { Sleep(5); }
void ZELrteng::mci_SLEEP1000() { Sleep(1000); }
void ZELrteng::mci_SLEEP60000() { Sleep(60000); }
