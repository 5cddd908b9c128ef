// The name of the block of shared memory that the program's instances share
// (per user, see platform::SharedBlock). The keeper program qorshare creates
// it and holds it; the instances only open it.
#pragma once

inline constexpr const char* kSharedTableName = "qorvanesharedmemoryfile";

// The keeper program, beside the main program.
inline constexpr const char* kSharedKeeperProgram = "qorshare";

// What the main program knows of the keeper when it opens the table.
enum class SharedKeeper {
    Started,       // started at this program's start
    SettingOff,    // startQorshare is off: someone else may run it
    NotInstalled,  // no keeper program beside the main program
    StartFailed,   // its start failed, and the operator was told why
};
