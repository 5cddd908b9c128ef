// Identities of requests the window hands out: to the communications
// program's jobs and to the script's questions it answers itself.
#pragma once

#include <cstdint>

// Request identities count up modulo 2^32 and skip 0, which means "no
// request"; they are only ever compared for equality, so the count may wrap.
constexpr uint32_t NextRequestIdentity(uint32_t last) { return last + 1 == 0 ? 1 : last + 1; }
