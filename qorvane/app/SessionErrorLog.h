// session.err: one entry per unhandled error of the GUI thread, appended in
// the session folder: the local date and time, the memory status and
// "ERROR: " with the error's text (no line end, so the next entry's date
// follows on the same line).
#pragma once

#include <string>

// False when the file cannot be opened (nothing is written then).
bool AppendSessionError(const std::string& sessionFolder, const std::string& text);
