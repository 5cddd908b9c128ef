// The name of the block of shared memory that the program's instances share
// (per user, see platform::SharedBlock). The keeper program qorshare creates
// it and holds it; the instances only open it.
#pragma once

inline constexpr const char* kSharedTableName = "qorvanesharedmemoryfile";
