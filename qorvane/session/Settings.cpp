/*
 * Moves two groups of settings between ini files and plain structs: the user's qorvane.ini into
 * QorvaneSettings, and a session's session.ini into SessionSettings. ProvideUserSettingsFile has
 * to run before the user's file is first read if a machine-wide copy is to count. Reading starts
 * from defaults and hands each one to the ini reader as the fallback. Tables pairing key names
 * with member pointers drive both reading and writing, so the two directions agree on the names.
 * SessionRootFor and CopyLocalFiles then use the values read to choose the session root and fill
 * the session folder.
 */
#include "session/Settings.h"

#include <filesystem>

#include "AppFolders.h"
#include "PathNames.h"
#include "SafeFiles.h"
#include "session/Qor_Session.h"

using platform::AppFolder;
using platform::AppFolders;
using platform::TVelmundIniFile;

namespace session {
namespace {

// The intranet web server the help addresses point to by default.
constexpr const char* kIntranet = "http://qorvane.intranet";
constexpr const char* kSupportContact = "Qorvane Support Desk, extension 4000";

constexpr const char* kApplication = "APPLICATION";
constexpr const char* kHelp = "HELP";
constexpr const char* kActions = "ACTIONS";
constexpr const char* kPaths = "PATHS";
constexpr const char* kLocalFiles = "Local Files";

// Text made only of blanks gives an empty string. Otherwise the second search is sure to find a
// character, so the length cannot wrap.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Removes every double quote, also those in the middle of the text, not just a surrounding pair.
std::string WithoutQuotes(std::string text) {
    std::erase(text, '"');
    return text;
}

// A name that is not known, including the "Terminal" that ReadQorvaneSettings passes as its
// default, gives kFontTerminal10. FontName is the reverse and must use the same spellings, or a
// saved font would be lost at the next read.
int32_t FontNumber(const std::string& name) {
    if (name == "Courier10") return kFontCourier10;
    if (name == "Terminal12") return kFontTerminal12;
    return kFontTerminal10;
}

const char* FontName(int32_t font) {
    if (font == kFontCourier10) return "Courier10";
    if (font == kFontTerminal12) return "Terminal12";
    return "Terminal10";
}

// Numbers are padded to two digits: 1 gives "path01" and 12 gives "path12". Sixteen bytes hold
// even the longest int32_t, which needs 4 letters, 11 characters and the final null.
std::string PathKey(int32_t number) {
    char key[16];
    std::snprintf(key, sizeof key, "path%02d", static_cast<int>(number));
    return key;
}

// A stored action that still names the folder by its name is an old default.
bool IsOldDefaultAction(const std::string& stored) { return stored.compare(0, 20, "MachineDataDirectory") == 0; }

// The old-default test comes before the quotes are removed: a value stored in quotes by
// StoredAction starts with a quote, so it does not match and is kept. The result is wrapped in one
// pair of quotes, for example a/b.cmd becomes "a/b.cmd", but an empty action stays empty rather
// than turning into a pair of quotes.
std::string ReadAction(const TVelmundIniFile& file, const char* key, const std::string& defaultValue) {
    std::string value = file.ReadString(kActions, key, defaultValue);
    if (IsOldDefaultAction(value)) value = defaultValue;
    value = WithoutQuotes(value);
    return value.empty() ? value : '"' + value + '"';
}

// An action is stored without its quotes, unless it would then read back as
// another one: an empty value reads as the default, and one that begins with
// "MachineDataDirectory" as the old default. Such a value keeps its quotes,
// which ReadAction removes again.
std::string StoredAction(const std::string& action) {
    const std::string bare = WithoutQuotes(action);
    return bare.empty() || IsOldDefaultAction(bare) ? '"' + bare + '"' : bare;
}

// One row ties an ini key to the member it fills. Actions have a table of their own because they
// pass through ReadAction and StoredAction, while the help texts are read and written as they are.
struct ActionKey {
    const char* key;
    std::string QorvaneSettings::*field;
};
const ActionKey kActionKeys[] = {
    {"kavane6altgfilename", &QorvaneSettings::kavane6AltgFileName},
    {"kavane6bnumfilename", &QorvaneSettings::kavane6BnumFileName},
    {"altgfilename", &QorvaneSettings::altgFileName},
    {"bnumfilename", &QorvaneSettings::bnumFileName},
};

struct TextKey {
    const char* key;
    std::string QorvaneSettings::*field;
};
const TextKey kHelpKeys[] = {
    {"usermanual_web", &QorvaneSettings::userManualWeb},
    {"usermanual_local", &QorvaneSettings::userManualLocal},
    {"languageguide_web", &QorvaneSettings::languageGuideWeb},
    {"languageguide_local", &QorvaneSettings::languageGuideLocal},
    {"qorvanehomepage", &QorvaneSettings::qorvaneHomePage},
    {"kavanehomepage", &QorvaneSettings::kavaneHomePage},
    {"supportcontact", &QorvaneSettings::supportContact},
};

// Unlike the two tables above, these rows name their section too, since the fields are spread over
// several sections of session.ini.
struct BoolKey {
    const char* section;
    const char* key;
    bool SessionSettings::*field;
};
const BoolKey kPreferenceKeys[] = {
    {"PREFERENCES", "autosavescriptfiles", &SessionSettings::autoSaveScriptFiles},
    {"PREFERENCES", "traceuserscriptlinesdefault", &SessionSettings::traceUserScriptLinesDefault},
    {"PREFERENCES", "showaltgetcscriptfiles", &SessionSettings::showAltGEtcScriptFiles},
    {"PREFERENCES", "autologonafterconnect", &SessionSettings::autoLogonAfterConnect},
    {"PREFERENCES", "disablebell", &SessionSettings::disableBell},
    {"PREFERENCES", "warnonimplicithostcmd", &SessionSettings::warnOnImplicitHostCmd},
    {"PREFERENCES", "erroronimplicithostcmd", &SessionSettings::errorOnImplicitHostCmd},
    {"APPLICATION", "hidemark", &SessionSettings::hideMark},
    {"WINDOW", "blackonwhite", &SessionSettings::blackOnWhite},
};

struct IntKey {
    const char* section;
    const char* key;
    int32_t SessionSettings::*field;
};
// ReadSessionSettings and WriteSessionSettings both walk this table, so a row added here is loaded
// and saved without further code. Renaming a key makes existing files fall back to the default.
const IntKey kSessionIntKeys[] = {
    {"APPLICATION", "width", &SessionSettings::width},
    {"APPLICATION", "height", &SessionSettings::height},
    {"APPLICATION", "top", &SessionSettings::top},
    {"APPLICATION", "left", &SessionSettings::left},
    {"APPLICATION", "windowstate", &SessionSettings::windowState},
    {"APPLICATION", "tabsheet", &SessionSettings::tabSheet},
    {"WINDOW", "scriptpanevisible", &SessionSettings::scriptPaneVisible},
    {"WINDOW", "scriptwinheight", &SessionSettings::scriptWinHeight},
    {"WINDOW", "terminalpanevisible", &SessionSettings::terminalPaneVisible},
    {"WINDOW", "tabpanevisible", &SessionSettings::tabPaneVisible},
    {"COMMANDHISTORY", "maxcommands", &SessionSettings::maxCommands},
};

// A page of the local help, in help/ of the program's files.
std::string LocalHelpPage(const std::string& program, const std::string& page) {
    return AppFolders::ProgramFile(program, "help/" + page);
}

}  // namespace

std::string QorvaneIniPath() { return AppFolders::QorvanePath(AppFolder::UserRoamingDirectory) + "/qorvane.ini"; }

// Gives a user without a qorvane.ini a private copy of the machine-wide one. A file the user
// already has is left alone, so later changes to the machine's file do not reach that user.
void ProvideUserSettingsFile() {
    const std::string user = QorvaneIniPath();
    const std::string machine = AppFolders::QorvanePath(AppFolder::MachineDataDirectory) + "/qorvane.ini";
    std::error_code error;
    if (std::filesystem::exists(user, error) || !std::filesystem::exists(machine, error)) return;
    // Written whole or not at all: an empty copy (a full disk) would read as
    // all defaults at every later start and never be copied again.
    platform::MakeFolders(std::filesystem::path(user).parent_path().string());
    platform::CopyFileSafely(machine, user, platform::kOwnerOnlyFile);
}

// Fills in the defaults that depend on where the program and its data folders are, or on the
// constants above; the other fields keep the struct's own initial values. The action file names
// have no quotes here: ReadAction adds them, and StoredAction takes them off again.
QorvaneSettings DefaultQorvaneSettings() {
    QorvaneSettings settings;
    const std::string program = ProgramFolder();
    settings.userManualWeb = std::string(kIntranet) + "/qorvane/help/qorvane/usermanual/index.html";
    settings.userManualLocal = LocalHelpPage(program, "qorvane/usermanual/index.html");
    settings.languageGuideWeb = std::string(kIntranet) + "/qorvane/help/language/index.html";
    settings.languageGuideLocal = LocalHelpPage(program, "language/index.html");
    settings.qorvaneHomePage = std::string(kIntranet) + "/qorvane/index.html";
    settings.kavaneHomePage = std::string(kIntranet) + "/kavane/index.htm";
    settings.supportContact = kSupportContact;
    const std::string machine = AppFolders::QorvanePath(AppFolder::MachineDataDirectory);
    settings.kavane6AltgFileName = machine + "/Kagenerl.utl";
    settings.kavane6BnumFileName = machine + "/Kabnum.utl";
    settings.altgFileName = machine + "/Kagenerl.cmd";
    settings.bnumFileName = machine + "/Kabnum.cmd";
    return settings;
}

// Each read passes the field's current value as the fallback, so a key absent from the file leaves
// the default in place. That is why the defaults have to be complete before the first read.
QorvaneSettings ReadQorvaneSettings(const TVelmundIniFile& file) {
    QorvaneSettings s = DefaultQorvaneSettings();
    s.defaultCheckState = file.ReadBool(kApplication, "defaultcheckstate", s.defaultCheckState);
    s.defaultEditor = file.ReadString(kApplication, "defaulteditor", s.defaultEditor);
    s.terminalFont = FontNumber(file.ReadString(kApplication, "terminalfont", "Terminal"));
    s.bufferLines = file.ReadInteger(kApplication, "bufferlines", s.bufferLines);
    s.sessionRoot = file.ReadString(kApplication, "sessionroot", s.sessionRoot);
    s.showHints = file.ReadBool(kApplication, "showhints", s.showHints);
    s.hintTimeout = file.ReadInteger(kApplication, "hintTimeout", s.hintTimeout);
    s.startQorshare = file.ReadBool(kApplication, "startQorshare", s.startQorshare);
    s.showNetHelpUnavail = file.ReadBool(kApplication, "showNetHelpUnavail", s.showNetHelpUnavail);
    s.enableAutoUpgrades = file.ReadBool(kApplication, "enableautoupgrades", s.enableAutoUpgrades);
    s.lastUpgradeCheck = file.ReadInteger(kApplication, "lastupgradecheck", s.lastUpgradeCheck);
    s.runSilent = file.ReadBool(kApplication, "runsilent", s.runSilent);
    s.exeOnDblClick = file.ReadBool(kApplication, "execondblclick", s.exeOnDblClick);
    s.databaseClient = file.ReadString(kApplication, "databaseclient", s.databaseClient);
    s.xmlSizeLimit = file.ReadInteger(kApplication, "xmlsizelimit", s.xmlSizeLimit);
    const int32_t maxScriptFileKb = file.ReadInteger(kApplication, "maxscriptfilekb", s.maxScriptFileKb);
    // Zero and negative limits are ignored and the default stays in force.
    if (maxScriptFileKb >= 1) s.maxScriptFileKb = maxScriptFileKb;

    for (const TextKey& help : kHelpKeys) s.*help.field = file.ReadString(kHelp, help.key, s.*help.field);
    for (const ActionKey& action : kActionKeys) s.*action.field = ReadAction(file, action.key, s.*action.field);

    for (int32_t n = 1; n <= kSearchPathCount; ++n) {
        std::string path = Trim(file.ReadString(kPaths, PathKey(n), ""));
        // A closing slash is added so that a file name can be appended directly: "/data/cmd"
        // becomes "/data/cmd/". An empty entry stays empty, because a slash added to it would name
        // the root folder.
        if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
        // Keys count from 1 and the array from 0, so path01 fills element 0.
        s.searchPaths[static_cast<size_t>(n - 1)] = path;
    }
    for (int32_t n = 1;; ++n) {
        const std::string local = file.ReadString(kLocalFiles, "f" + std::to_string(n), "");
        // The list has no stored length; the first missing or empty key ends it. With f1 and f3
        // present but no f2, only f1 is taken.
        if (local.empty()) break;
        s.localFiles.push_back(local);
    }
    return s;
}

// Changes file through the ini object but does not write every field that ReadQorvaneSettings
// reads: defaultcheckstate, databaseclient, xmlsizelimit, maxscriptfilekb and the local files have
// no write here. A change to one of those fields in the struct is therefore not saved by this
// function.
void WriteQorvaneSettings(TVelmundIniFile& file, const QorvaneSettings& s) {
    file.WriteString(kApplication, "defaulteditor", s.defaultEditor);
    file.WriteString(kApplication, "terminalfont", FontName(s.terminalFont));
    file.WriteInteger(kApplication, "bufferlines", s.bufferLines);
    file.WriteString(kApplication, "sessionroot", s.sessionRoot);
    file.WriteBool(kApplication, "showhints", s.showHints);
    file.WriteInteger(kApplication, "hintTimeout", s.hintTimeout);
    file.WriteBool(kApplication, "startQorshare", s.startQorshare);
    file.WriteBool(kApplication, "showNetHelpUnavail", s.showNetHelpUnavail);
    file.WriteBool(kApplication, "enableautoupgrades", s.enableAutoUpgrades);
    file.WriteInteger(kApplication, "lastupgradecheck", s.lastUpgradeCheck);
    file.WriteBool(kApplication, "runsilent", s.runSilent);
    file.WriteBool(kApplication, "execondblclick", s.exeOnDblClick);
    for (const TextKey& help : kHelpKeys) file.WriteString(kHelp, help.key, s.*help.field);
    for (const ActionKey& action : kActionKeys) file.WriteString(kActions, action.key, StoredAction(s.*action.field));
    for (int32_t n = 1; n <= kSearchPathCount; ++n) {
        // Empty paths are written as well, so clearing an entry in the struct replaces the old
        // value in the file.
        file.WriteString(kPaths, PathKey(n), WithoutQuotes(s.searchPaths[static_cast<size_t>(n - 1)]));
    }
}

// A configured root wins over the default, which is the user's non-roaming Qorvane folder. The
// answer is only a path: the Qor_Session constructor refuses it when the folder does not exist.
std::string SessionRootFor(const QorvaneSettings& settings) {
    if (!settings.sessionRoot.empty()) return platform::NormalizeSeparators(settings.sessionRoot);
    return AppFolders::QorvanePath(AppFolder::UserNonRoamingDirectory);
}

// The copy keeps the file's own name, so a value naming a file elsewhere
// still lands inside the session folder.
void CopyLocalFiles(const std::vector<std::string>& localFiles, const std::string& sessionFolder,
                    const std::function<void(const std::string& line)>& report) {
    for (const std::string& value : localFiles) {
        const std::string name = platform::NormalizeSeparators(value);
        const size_t slash = name.find_last_of('/');
        // A bare name is looked up in the user's roaming Qorvane folder, while a name with a slash
        // is resolved as a path in its own right. Separators are normalized first so that one
        // search for '/' covers both styles.
        const std::string source = slash == std::string::npos
                                       ? AppFolders::QorvanePath(AppFolder::UserRoamingDirectory) + "/" + name
                                       : platform::ResolvePath(name);
        const std::string target = sessionFolder + "/" + (slash == std::string::npos ? name : name.substr(slash + 1));
        std::error_code error;
        if (!std::filesystem::is_regular_file(source, error)) {
            // Whatever the reason the source is not a regular file, the report gives the same
            // number, that of a missing file. This also replaces any code left by the test itself.
            error = std::make_error_code(std::errc::no_such_file_or_directory);
        } else {
            // An existing copy in the session folder is replaced, so the source wins over changes
            // made there. Using the error_code form means a failed copy does not throw and the
            // remaining files are still tried.
            std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, error);
        }
        if (error && report) report("Local file copy failed - error " + std::to_string(error.value()));
    }
}

SessionSettings ReadSessionSettings(const TVelmundIniFile& file, int32_t mainPanelHeight) {
    SessionSettings s;
    // Both pane defaults are half of the panel height after 4 is taken off: a height of 604 gives
    // 300 each. They must be set before the table is read, because the loop uses the fields'
    // current values as fallbacks.
    s.terminalPaneVisible = (mainPanelHeight - 4) / 2;
    s.tabPaneVisible = (mainPanelHeight - 4) / 2;
    for (const IntKey& key : kSessionIntKeys) s.*key.field = file.ReadInteger(key.section, key.key, s.*key.field);
    for (const BoolKey& key : kPreferenceKeys) s.*key.field = file.ReadBool(key.section, key.key, s.*key.field);
    // Values at or above kMaxHistoryCommands all end up as exactly that number; smaller ones are
    // kept as read.
    if (s.maxCommands > kMaxHistoryCommands - 1) s.maxCommands = kMaxHistoryCommands;
    s.autorunFileName = file.ReadString("FILE", "autorunfilename", "");
    s.logFileName = file.ReadString("FILE", "logfilename", "");
    s.logFileOpen = file.ReadBool("FILE", "logfileopen", false);
    // Each list reads numbered keys, such as reopen1 to reopen10, and a missing key leaves its
    // slot empty.
    s.reopen.Read(file, "FILE", "reopen");
    s.reconnect.Read(file, "ACTIONS", "reconnect");
    s.favourites.Read(file, "Favourites", "Favourites");
    s.historyFileName = file.ReadString("COMMANDHISTORY", "filename", s.historyFileName);
    return s;
}

// Saves the session's state under the keys ReadSessionSettings uses, plus the mode, which that
// function does not read. The log file name and its open flag are the exceptions to a plain round
// trip: fixed values go out whatever the struct holds.
void WriteSessionSettings(TVelmundIniFile& file, const SessionSettings& s) {
    for (const IntKey& key : kSessionIntKeys) file.WriteInteger(key.section, key.key, s.*key.field);
    for (const BoolKey& key : kPreferenceKeys) file.WriteBool(key.section, key.key, s.*key.field);
    file.WriteString("APPLICATION", "mode", s.mode);
    file.WriteString("FILE", "autorunfilename", s.autorunFileName);
    // The capture log starts closed in the next run.
    file.WriteString("FILE", "logfilename", "");
    file.WriteBool("FILE", "logfileopen", false);
    s.reopen.Write(file, "FILE", "reopen");
    s.reconnect.Write(file, "ACTIONS", "reconnect");
    s.favourites.Write(file, "Favourites", "Favourites");
    file.WriteString("COMMANDHISTORY", "filename", s.historyFileName);
}

}  // namespace session
