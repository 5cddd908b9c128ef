// The application folders' Qorvane subfolders and the default files a newly
// made one receives from the installation.
#pragma once

#include <functional>
#include <string>

#include "AppFolders.h"

namespace session {

// Copies the install files listed in section `section` of the installed
// ProgramDirectory/Qorvane/qorvane.ini: the text after the first "=" of each
// line names a file under ProgramDirectory/Qorvane, copied into `target`
// under its own name, never over an existing file. Returns the number copied.
int CopyInstallFiles(const std::string& section, const std::string& target);

// Makes the folder's Qorvane subfolder when it is missing. A new subfolder
// of an application-data folder gets its install files (the section named
// as the folder). On failure showError gets the path and "Unable to create
// directory" and the answer is false.
bool CreateAppFolder(platform::AppFolder folder,
                     const std::function<void(const std::string& text, const std::string& caption)>& showError);

}  // namespace session
