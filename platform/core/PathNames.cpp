/*
 * Turns a file name written with backslashes or in another letter case into the spelling the disk
 * uses. ResolvePath first tries the name with its separators changed, and only when stat fails
 * does it walk the parts from left to right. Each part that is missing as spelled is searched for
 * in the folder resolved so far, so the result grows from names already found.
 */
#include "PathNames.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace platform {

std::string NormalizeSeparators(const std::string& name) {
    std::string result = name;
    for (char& c : result) {
        if (c == '\\') c = '/';
    }
    return result;
}

bool PathExists(const std::string& path) {
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

namespace {

// The entry of folder whose name equals part without regard to case, or "".
std::string FindEntryIgnoringCase(const std::string& folder, const std::string& part) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return {};
    std::string found;
    while (dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, part.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

std::string ResolvePath(const std::string& name) {
    const std::string normalized = NormalizeSeparators(name);
    // An exact match wins, so folders are read only for names that fail as given.
    if (normalized.empty() || PathExists(normalized)) return normalized;

    std::string resolved;
    size_t pos = 0;
    if (normalized[0] == '/') {
        resolved = "/";
        pos = 1;
    }
    while (pos <= normalized.size()) {
        size_t slash = normalized.find('/', pos);
        if (slash == std::string::npos) slash = normalized.size();
        std::string part = normalized.substr(pos, slash - pos);
        // After the last part this is size + 1, which ends the loop.
        pos = slash + 1;
        if (part.empty()) continue;
        std::string folder = resolved;
        std::string candidate = folder.empty() || folder.back() == '/' ? folder + part : folder + "/" + part;
        if (part != "." && part != ".." && !PathExists(candidate)) {
            std::string match = FindEntryIgnoringCase(folder, part);
            // What does not exist yet keeps its spelling, behind the folders
            // found so far, so a new file lands in the existing folder.
            if (match.empty()) return pos <= normalized.size() ? candidate + normalized.substr(pos - 1) : candidate;
            candidate = folder.empty() || folder.back() == '/' ? folder + match : folder + "/" + match;
        }
        resolved = candidate;
    }
    return resolved;
}

}  // namespace platform
