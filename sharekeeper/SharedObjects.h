// What the keeper program qorshare holds: the block of shared memory, with
// its lock inside, that the program's instances share. Instances never make
// the block; it lives while a process has it open.
#pragma once

#include "SharedBlock.h"

#include <memory>
#include <string>

// The outcome of the keeper's start: the block it now holds, or nothing
// because another keeper (or a left-over block) has the name already, or a
// failure to show the operator.
struct KeeperStart {
    std::unique_ptr<platform::SharedBlock> block;
    // Empty unless the start failed; then the caption and the system's text.
    std::string errorCaption;
    std::string errorText;

    bool Holding() const { return block != nullptr; }
    bool Failed() const { return !errorCaption.empty(); }
};

// Makes the block under `name`. A name already taken ends the start quietly:
// the block that has it serves the instances.
KeeperStart CreateSharedObjects(const std::string& name);

// Gives the block up: the name goes, so the next keeper makes a fresh block;
// instances that have it open keep theirs until they close it.
void ReleaseSharedObjects(KeeperStart& start, const std::string& name);
