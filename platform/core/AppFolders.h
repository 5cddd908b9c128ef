// The four folders in which the programs keep their files, each with a
// Qorvane subfolder. Settings files refer to the folders by name, so the
// names are part of the provider.
#pragma once

#include <optional>
#include <string>

namespace platform {

enum class AppFolder {
    ProgramDirectory,         // the folder of the running executable
    UserRoamingDirectory,     // $XDG_CONFIG_HOME, else ~/.config
    UserNonRoamingDirectory,  // $XDG_DATA_HOME, else ~/.local/share
    MachineDataDirectory      // first entry of $XDG_CONFIG_DIRS, else /etc/xdg
};

class AppFolders {
public:
    // The name of the subfolder that belongs to the system in each folder.
    static constexpr const char* kSubfolder = "Qorvane";

    // The folder's path without a trailing '/'; "" only when the system
    // cannot say where the running executable lies.
    static std::string Path(AppFolder folder);

    // Path(folder) + "/Qorvane".
    static std::string QorvanePath(AppFolder folder);

    // The name by which settings files refer to the folder
    // ("UserRoamingDirectory").
    static const char* Name(AppFolder folder);

    // The folder of that exact name (case counts), if any.
    static std::optional<AppFolder> FromName(const std::string& name);

    // A file the programs come with, named relative to the program folder:
    // beside the program (as the build places it), else where an installed
    // program finds it (the program in PREFIX/bin, the file under
    // PREFIX/share/qorvane). Beside the program when neither holds it, so a
    // missing file names the place it belongs.
    static std::string ProgramFile(const std::string& programFolder, const std::string& relative);

    // For tests: every folder becomes root/<Name> (root/ProgramDirectory
    // and so on), so no test reads or writes the real home or /etc. An
    // empty root ends the override. The folders are not created.
    static void OverrideRootForTests(const std::string& root);
};

}  // namespace platform
