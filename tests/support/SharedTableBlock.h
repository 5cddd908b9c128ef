// The shared table's block, made as its keeper makes it, so a started
// program neither waits for a keeper nor asks about one. When the block
// exists already the one there is used. The name is never removed: other
// test programs running beside this one may be opening it.
#pragma once

#include "RuntimeFolderFor.h"
#include "SharedBlock.h"
#include "hosts/sharedmem.h"

#include <memory>
#include <string>

inline std::unique_ptr<platform::SharedBlock> MakeSharedTableBlock() {
    std::string error;
    return platform::SharedBlock::Create(sharedmem::kBlockName, error);
}

// The block in another runtime folder: the one a started program is given
// as its XDG_RUNTIME_DIR.
inline std::unique_ptr<platform::SharedBlock> MakeSharedTableBlockIn(const std::string& runtimeFolder) {
    const RuntimeFolderFor scoped(runtimeFolder);
    return MakeSharedTableBlock();
}
