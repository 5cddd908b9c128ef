/*
 * Turns each of four folder kinds into a path through a constant table that pairs it with its
 * settings name and a locating function. Path looks at the test override first and calls the
 * table's function only when there is none; QorvanePath builds on its result. Paths are worked out
 * anew on each call, so a changed environment shows in the next one. The override root is the one
 * piece of mutable state, read and written under its mutex.
 */
#include "AppFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <mutex>

namespace platform {

namespace {

std::mutex overrideMutex;
std::string overrideRoot;

// A lone "/" survives, so the root never becomes an empty path: "/a//" gives "/a" and "//" gives
// "/".
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The value of an environment variable that names a folder. The XDG rules
// say a relative path there is invalid and must be ignored, as an empty one.
std::optional<std::string> AbsoluteFromEnvironment(const char* variable) {
    const char* value = std::getenv(variable);
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return WithoutTrailingSlash(value);
}

std::string HomeDirectory() {
    if (auto home = AbsoluteFromEnvironment("HOME")) return *home;
    // Reached when HOME is unset, empty or relative. The entry lies in storage the C library
    // reuses, so the folder is copied out at once.
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? WithoutTrailingSlash(entry->pw_dir) : "/";
}

std::string UnderHome(const char* relative) {
    const std::string home = HomeDirectory();
    return (home == "/" ? "" : home) + "/" + relative;
}

std::string ExecutableFolder() {
    std::error_code error;
    // With the error_code overload a failed read gives an empty path instead of an exception.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return WithoutTrailingSlash(exe.parent_path().string());
}

std::string UserConfigFolder() {
    return AbsoluteFromEnvironment("XDG_CONFIG_HOME").value_or(UnderHome(".config"));
}

std::string UserDataFolder() {
    return AbsoluteFromEnvironment("XDG_DATA_HOME").value_or(UnderHome(".local/share"));
}

std::string MachineConfigFolder() {
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    // Only the start of the list is tested: "/a:/b" gives "/a", but "x:/b" falls back to /etc/xdg.
    if (dirs != nullptr && dirs[0] == '/') {
        const char* colon = std::strchr(dirs, ':');
        return WithoutTrailingSlash(colon == nullptr ? std::string(dirs) : std::string(dirs, colon));
    }
    return "/etc/xdg";
}

struct FolderEntry {
    AppFolder folder;
    const char* name;
    std::string (*locate)();
};

constexpr FolderEntry kFolders[] = {
    {AppFolder::ProgramDirectory, "ProgramDirectory", ExecutableFolder},
    {AppFolder::UserRoamingDirectory, "UserRoamingDirectory", UserConfigFolder},
    {AppFolder::UserNonRoamingDirectory, "UserNonRoamingDirectory", UserDataFolder},
    {AppFolder::MachineDataDirectory, "MachineDataDirectory", MachineConfigFolder},
};

// The table is indexed by the enumeration.
constexpr bool TableFollowsEnumeration() {
    for (size_t i = 0; i < std::size(kFolders); ++i) {
        if (kFolders[i].folder != static_cast<AppFolder>(i)) return false;
    }
    return true;
}
// The loop sees only rows that exist, so a missing last row is caught by the count, which must
// grow with the enumeration.
static_assert(std::size(kFolders) == 4 && TableFollowsEnumeration());

const FolderEntry& EntryOf(AppFolder folder) {
    return kFolders[static_cast<size_t>(folder)];
}

}  // namespace

std::string AppFolders::Path(AppFolder folder) {
    const FolderEntry& entry = EntryOf(folder);
    {
        // The lock ends before locate runs, so environment and file system lookups do not hold it.
        std::lock_guard<std::mutex> guard(overrideMutex);
        if (!overrideRoot.empty()) return overrideRoot + "/" + entry.name;
    }
    return entry.locate();
}

std::string AppFolders::QorvanePath(AppFolder folder) {
    const std::string path = Path(folder);
    // An unknown folder stays empty; appending to it would name "/Qorvane" at the root.
    return path.empty() ? path : (path == "/" ? "" : path) + "/" + kSubfolder;
}

const char* AppFolders::Name(AppFolder folder) {
    return EntryOf(folder).name;
}

std::optional<AppFolder> AppFolders::FromName(const std::string& name) {
    for (const FolderEntry& entry : kFolders) {
        if (name == entry.name) return entry.folder;
    }
    return std::nullopt;
}

void AppFolders::OverrideRootForTests(const std::string& root) {
    std::lock_guard<std::mutex> guard(overrideMutex);
    overrideRoot = WithoutTrailingSlash(root);
}

std::string AppFolders::ProgramFile(const std::string& programFolder, const std::string& relative) {
    const std::filesystem::path beside = std::filesystem::path(programFolder) / relative;
    // The ".." is folded as text: "/opt/bin" and "a.txt" give "/opt/share/qorvane/a.txt".
    const std::filesystem::path installed =
        (std::filesystem::path(programFolder) / ".." / "share" / "qorvane" / relative).lexically_normal();
    std::error_code error;
    if (!std::filesystem::exists(beside, error) && std::filesystem::exists(installed, error)) return installed.string();
    return beside.string();
}

}  // namespace platform
