/*
 * Makes the keeper's block and sorts a failure into a quiet end or a caption and text for the
 * operator.
 */
#include "SharedObjects.h"

KeeperStart CreateSharedObjects(const std::string& name) {
    KeeperStart start;
    std::string error;
    platform::SharedBlock::CreateFailure failure{};
    start.block = platform::SharedBlock::Create(name, error, &failure);
    if (start.Holding()) return start;
    switch (failure) {
    // Both texts stay empty, so Failed() is false too and the keeper ends silently.
    case platform::SharedBlock::CreateFailure::Exists:
        break;
    case platform::SharedBlock::CreateFailure::Name:
        start.errorCaption = "Qorvane Shared Memory Service - Mutex Error";
        start.errorText = error;
        break;
    case platform::SharedBlock::CreateFailure::Block:
        start.errorCaption = "Qorvane Shared Memory Service - Share Error";
        start.errorText = error;
        break;
    }
    return start;
}

void ReleaseSharedObjects(KeeperStart& start, const std::string& name) {
    // A keeper that found the name taken also gets here; without this check it would unlink the
    // other's block.
    if (!start.Holding()) return;
    start.block.reset();
    platform::SharedBlock::Unlink(name);
}
