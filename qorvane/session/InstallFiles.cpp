/*
 * Makes missing application folders and fills new ones with default files listed in the installed
 * qorvane.ini. CreateAppFolder calls CopyInstallFiles only after it has made the folder itself, so
 * a folder that already exists is not filled again. Files that fail to copy lower the count but do
 * not make CreateAppFolder fail.
 */
#include "session/InstallFiles.h"

#include "PathNames.h"
#include "SafeFiles.h"
#include "TVelmundIniFile.h"

#include <filesystem>

namespace session {

int CopyInstallFiles(const std::string& section, const std::string& target) {
    const std::string installed = platform::AppFolders::QorvanePath(platform::AppFolder::ProgramDirectory);
    const platform::TVelmundIniFile settings(installed + "/qorvane.ini");
    int copied = 0;
    for (const std::string& key : settings.ReadSection(section)) {
        const std::string listed = platform::NormalizeSeparators(settings.ReadString(section, key, ""));
        if (listed.empty()) continue;
        const size_t slash = listed.rfind('/');
        // Only the last part of the listed path is kept: "defaults/a.cmd" lands as target +
        // "/a.cmd".
        const std::string destination = target + "/" + (slash == std::string::npos ? listed : listed.substr(slash + 1));
        if (platform::CopyFileSafely(installed + "/" + listed, destination)) ++copied;
    }
    return copied;
}

bool CreateAppFolder(platform::AppFolder folder,
                     const std::function<void(const std::string& text, const std::string& caption)>& showError) {
    const std::string path = platform::AppFolders::QorvanePath(folder);
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return true;
    if (!platform::MakeFolders(path)) {
        if (showError) showError(path, "Unable to create directory");
        return false;
    }
    // ProgramDirectory is left out because it is the source of the install files.
    if (folder != platform::AppFolder::ProgramDirectory) CopyInstallFiles(platform::AppFolders::Name(folder), path);
    return true;
}

}  // namespace session
