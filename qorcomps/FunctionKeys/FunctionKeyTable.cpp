/*
 * Keeps the function key definitions in memory and moves them to and from the settings. Rows and
 * records are parallel arrays indexed by key minus one: the rows hold what is shown, the records
 * the action texts of both modes. Removing, cutting and pasting go through SetKey, so its checks
 * cover them too. Loading fills the rows with the Zel texts whatever the mode, so SelectAction has
 * to follow it.
 */
#include "FunctionKeys/FunctionKeyTable.h"

#include "TVelmundIniFile.h"

#include <cctype>
#include <filesystem>

namespace {

// Where the connect and disconnect scripts are looked for when the program's
// own folder has none: the usual installation folder.
constexpr const char* InstalledScripts = "/opt/qorvane/scripts";
constexpr const char* InstalledCmds = "/opt/qorvane/Cmds";

// std::toupper is undefined for negative values, which accented letters can be where char is
// signed, hence the cast.
std::string Upper(std::string text) {
    for (char& c : text) c = char(std::toupper((unsigned char)c));
    return text;
}

// The error_code overload turns a failed lookup into false instead of an exception.
bool IsFolder(const std::string& path) {
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_directory(path, ignored);
}

// Key 9 with "type" gives "ctrl-f9_type".
std::string IniKey(int key, const char* field) { return "ctrl-f" + std::to_string(key) + "_" + field; }

}  // namespace

std::optional<std::string> FunctionKeyTable::TypeWord(const std::string& type) {
    const std::string upper = Upper(type);
    if (upper == "A" || upper == "HOSTCMD") return "HOSTCMD";
    if (upper == "L" || upper == "KEYSTROKES") return "KEYSTROKES";
    if (upper == "T" || upper == "RUN") return "RUN";
    if (upper == "S" || upper == "SEND") return "SEND";
    return std::nullopt;
}

std::string FunctionKeyTable::KeyName(int key) { return "Ctrl-F" + std::to_string(key); }

// The type is tested first, so when both are empty the message is about the type and the focus is
// 0.
std::optional<FunctionKeyTable::MissingField> FunctionKeyTable::CheckMandatory(const std::string& type,
                                                                             const std::string& action) {
    const char* tail = " is a mandatory field. \nPlease enter a value.";
    if (type.empty()) return MissingField{std::string("Key Action") + tail, 0};
    if (action.empty()) return MissingField{std::string("Key Text") + tail, 1};
    return std::nullopt;
}

bool FunctionKeyTable::SetKey(int key, const std::string& type, const std::string& action,
                              const std::string& description) {
    if (!Valid(key)) return false;
    Row& row = rows_[size_t(key - 1)];
    if (type.empty()) {
        row = Row{};
        return true;
    }
    const std::optional<std::string> word = TypeWord(type);
    // Both refusals come before the first write, so row and record stay in step.
    if (!word || action.empty()) return false;
    TKeyDefData& record = records_[size_t(key - 1)];
    (kavane_ ? record.third : record.first) = action;
    row = Row{*word, action, description};
    return true;
}

bool FunctionKeyTable::GetKey(int key, std::string& type, std::string& action) const {
    if (!Valid(key)) return false;
    type = RowOf(key).type;
    action = RowOf(key).action;
    return !type.empty() && !action.empty();
}

void FunctionKeyTable::SelectAction(bool kavane) {
    kavane_ = kavane;
    // Rebuilds the shown texts from the records, so a text that SetKey put only into the row would
    // be lost here.
    for (int key = 1; key <= KeyCount; ++key)
        rows_[size_t(key - 1)].action = kavane ? Record(key).third : Record(key).first;
}

void FunctionKeyTable::Remove(int key) {
    if (!Valid(key)) return;
    // SetKey with an empty type resets just the row. The record texts are cleared separately, or
    // the next SelectAction would bring them back.
    SetKey(key, "", "", "");
    records_[size_t(key - 1)].first.clear();
    records_[size_t(key - 1)].third.clear();
}

void FunctionKeyTable::Copy(int key) {
    if (!Valid(key)) return;
    clipboard_ = TKeyDefData{RowOf(key).type, RowOf(key).action, "", RowOf(key).description};
}

void FunctionKeyTable::Cut(int key) {
    // Copy must run first, since Remove empties the row it reads.
    Copy(key);
    Remove(key);
}

bool FunctionKeyTable::Paste(int key) { return SetKey(key, clipboard_.first, clipboard_.second, clipboard_.fourth); }

void FunctionKeyTable::ReadFromINIFile(const platform::TVelmundIniFile& ini) {
    // An empty program folder stays empty here, otherwise "/scripts" at the file system root would
    // be tested.
    const std::string scriptsHere = exeHome_.empty() ? std::string() : exeHome_ + "/scripts";
    const std::string cmdsHere = exeHome_.empty() ? std::string() : exeHome_ + "/Cmds";
    const bool ownFolders = IsFolder(scriptsHere) && IsFolder(cmdsHere);
    const std::string scripts = IsFolder(scriptsHere) ? scriptsHere : InstalledScripts;
    const std::string cmds = IsFolder(cmdsHere) ? cmdsHere : InstalledCmds;

    struct Default {
        std::string type, action, kaAction, description;
    };
    for (int key = 1; key <= KeyCount; ++key) {
        Default fallback;
        if (key == 9) fallback = {"RUN", scripts + "/connect.cmd", cmds + "/connect.cmd", "Connect to host"};
        if (key == 10) fallback = {"RUN", scripts + "/disconnt.cmd", cmds + "/disconnt.cmd", "Disconnect from host"};
        // With both folders beside the program, keys 9 and 10 take their scripts from there and
        // ignore saved action texts, though type and description are still read. With one folder
        // or none, saved texts win.
        const bool ownScript = ownFolders && !fallback.type.empty();

        TKeyDefData& record = records_[size_t(key - 1)];
        record = TKeyDefData{};
        record.first = ownScript ? fallback.action : ini.ReadString(Section, IniKey(key, "action"), fallback.action);
        record.third = ownScript ? fallback.kaAction : ini.ReadString(Section, IniKey(key, "kaaction"), fallback.kaAction);
        Row& row = rows_[size_t(key - 1)];
        row.type = ini.ReadString(Section, IniKey(key, "type"), fallback.type);
        row.action = record.first;
        row.description = ini.ReadString(Section, IniKey(key, "description"), fallback.description);
    }
}

void FunctionKeyTable::SaveToINIFile(platform::TVelmundIniFile& ini) const {
    for (int key = 1; key <= KeyCount; ++key) {
        ini.WriteString(Section, IniKey(key, "type"), RowOf(key).type);
        // Both texts come from the record, so the result does not depend on the mode in force.
        ini.WriteString(Section, IniKey(key, "action"), Record(key).first);
        ini.WriteString(Section, IniKey(key, "kaaction"), Record(key).third);
        ini.WriteString(Section, IniKey(key, "description"), RowOf(key).description);
    }
}
