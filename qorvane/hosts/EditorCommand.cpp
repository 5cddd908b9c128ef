/*
 * Turns the editor setting, or failing that the environment, into a list of argument vectors and
 * starts the first that will run. The file name is added as a word of its own after the splitting,
 * so blanks in it do not break it up. Programs from $VISUAL and $EDITOR are looked up in the
 * desktop entries, and one that no entry runs in its own window is wrapped in a terminal emulator.
 */
#include "hosts/EditorCommand.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "hosts/CommandWords.h"

namespace hosts {
namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string BaseName(const std::string& program) {
    return std::filesystem::path(program).filename().string();
}

// The folders that hold desktop entries, the user's first.
std::vector<std::string> ApplicationFolders() {
    std::string home = Environment("XDG_DATA_HOME");
    if (home.empty() && !Environment("HOME").empty()) home = Environment("HOME") + "/.local/share";
    std::string shared = Environment("XDG_DATA_DIRS");
    if (shared.empty()) shared = "/usr/local/share:/usr/share";
    std::vector<std::string> folders;
    if (!home.empty()) folders.push_back(home + "/applications");
    size_t from = 0;
    while (from <= shared.size()) {
        // The last part has no colon, so the end of the text closes it. An empty part is skipped:
        // /a::/b gives /a/applications and /b/applications.
        const size_t colon = std::min(shared.find(':', from), shared.size());
        if (colon > from) folders.push_back(shared.substr(from, colon - from) + "/applications");
        from = colon + 1;
    }
    return folders;
}

// The program an entry's Exec line runs and whether it asks for a terminal;
// false when the file is no desktop entry with an Exec line.
bool ReadDesktopEntry(const std::filesystem::path& file, std::string& program, bool& terminal) {
    std::ifstream in(file);
    std::string line;
    bool inEntry = false;
    program.clear();
    terminal = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') {
            // Another group, such as [Desktop Action new], switches this off, so its Exec line
            // does not count.
            inEntry = line.rfind("[Desktop Entry]", 0) == 0;
        } else if (inEntry && line.rfind("Exec=", 0) == 0) {
            const std::vector<std::string> words = SplitCommandWords(line.substr(5));
            // Folder and arguments are dropped because NeedsTerminal compares bare names:
            // /usr/bin/edit %F gives edit.
            if (!words.empty()) program = BaseName(words.front());
        } else if (inEntry && line.rfind("Terminal=", 0) == 0) {
            terminal = line.substr(9) == "true";
        }
    }
    return !program.empty();
}

// The words of an environment variable's command, run in a terminal emulator
// when the program needs one.
void AddUserEditor(std::vector<std::vector<std::string>>& candidates, const char* variable, const std::string& file) {
    std::vector<std::string> words = SplitCommandWords(Environment(variable));
    if (words.empty()) return;
    // With EDITOR set to vi -R and the file /tmp/a, this leads to x-terminal-emulator -e vi -R
    // /tmp/a when vi needs a terminal.
    if (NeedsTerminal(words.front())) words.insert(words.begin(), {"x-terminal-emulator", "-e"});
    words.push_back(file);
    candidates.push_back(std::move(words));
}

}  // namespace

bool NeedsTerminal(const std::string& program) {
    const std::string wanted = BaseName(program);
    for (const std::string& folder : ApplicationFolders()) {
        std::error_code error;
        // With the error code, a folder that is missing or cannot be read ends its own walk
        // without an exception, and the next folder is tried.
        for (std::filesystem::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            if (entry->path().extension() != ".desktop") continue;
            std::string runs;
            bool terminal = false;
            // An entry that asks for a terminal does not settle the question, as a later one may
            // run the same program in a window.
            if (ReadDesktopEntry(entry->path(), runs, terminal) && runs == wanted && !terminal) return false;
        }
    }
    return true;
}

std::vector<std::vector<std::string>> EditorCandidates(const std::string& setting, const std::string& file) {
    std::vector<std::vector<std::string>> candidates;
    std::vector<std::string> configured = SplitCommandWords(setting);
    // A configured editor is taken as written: no terminal is added, and nothing else is tried if
    // it fails to start.
    if (!configured.empty()) {
        configured.push_back(file);
        candidates.push_back(std::move(configured));
        return candidates;
    }
    AddUserEditor(candidates, "VISUAL", file);
    AddUserEditor(candidates, "EDITOR", file);
    candidates.push_back({"xdg-open", file});
    return candidates;
}

// When no candidate starts, the caller gets the result of the last attempt; the list holds at
// least one.
platform::StartedProcess StartEditor(const std::string& setting, const std::string& file) {
    platform::StartedProcess started;
    for (const std::vector<std::string>& candidate : EditorCandidates(setting, file)) {
        started = platform::StartProcess(candidate);
        if (started.Started()) break;
    }
    return started;
}

std::string NoEditorText(const std::string& file) {
    return "No editor could be started to open " + file +
           ".\nName one as defaulteditor in the [APPLICATION] section\nof qorvane.ini, or in the VISUAL or EDITOR "
           "environment variable.";
}

}  // namespace hosts
