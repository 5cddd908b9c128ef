// What the embedded browser needs before it starts. Its helper processes
// refuse to run as root inside their sandbox, and a missing helper program
// ends the whole help program without a word; both are settled here, before
// the first web view is made.
#pragma once

#include <string>

namespace qorhelp {

// As root, adds the browser's --no-sandbox switch to
// QTWEBENGINE_CHROMIUM_FLAGS (unless it is there) and says so on stderr.
// Must run before the application object is made. True when it added it.
bool AllowWebEngineAsRoot();

// Why the embedded browser cannot start (its helper program is missing),
// or "" when nothing is known to stand in its way.
std::string WebEngineStartProblem();

}  // namespace qorhelp
