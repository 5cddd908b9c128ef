// The keys of the two settings files: qorvane.ini, one per user, and
// session.ini, one per session. Reading gives every key its default when the
// file, the key or the value is missing, empty or (for numbers) not a number.
// Writing changes only the keys the program writes back; the caller saves
// with UpdateFile, which merges them into the file under its lock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TVelmundIniFile.h"
#include "session/RecentList.h"

namespace session {

// Terminal fonts as the settings name them.
constexpr int32_t kFontTerminal10 = 1;
constexpr int32_t kFontCourier10 = 2;
constexpr int32_t kFontTerminal12 = 3;

constexpr int32_t kSearchPathCount = 10;

struct QorvaneSettings {
    // [APPLICATION]
    bool defaultCheckState = true;  // read only, never written
    std::string defaultEditor;  // empty: the user's own editor ($VISUAL, $EDITOR, xdg-open)
    int32_t terminalFont = kFontTerminal10;
    int32_t bufferLines = 20000;  // the terminal's scroll-back in lines
    std::string sessionRoot;  // empty: UserNonRoamingDirectory/Qorvane
    bool showHints = false;
    int32_t hintTimeout = 15;  // seconds
    bool startQorshare = true;
    bool showNetHelpUnavail = true;
    bool enableAutoUpgrades = true;
    int32_t lastUpgradeCheck = 0;  // yyyymmdd
    bool runSilent = false;
    bool exeOnDblClick = false;
    // The database client library the SQL keywords load by name (a bare name
    // is looked for beside the program, then where the loader looks); the
    // embedded SQLite client serves when it does not load. Read only.
    std::string databaseClient = "libclntsh.so";
    // The most characters LOADXML lets a document come to, entities
    // expanded. Read only.
    int32_t xmlSizeLimit = 4 << 20;
    // The largest script file the editor loads, in KB; a value below 1 reads
    // as the default. Read only.
    int32_t maxScriptFileKb = 4096;

    // [HELP]
    std::string userManualWeb, userManualLocal, languageGuideWeb, languageGuideLocal;
    std::string qorvaneHomePage, kavaneHomePage, supportContact;

    // [ACTIONS]: script files of the Actions menu, each held in double
    // quotes once read (empty stays empty).
    std::string kavane6AltgFileName, kavane6BnumFileName, altgFileName, bnumFileName;

    // [PATHS] path01..path10, trimmed, each ending in a separator when not
    // empty: the user-script host's search paths 1 to 10.
    std::array<std::string, kSearchPathCount> searchPaths;

    // "Local Files" f1, f2 ... up to the first empty value; never written.
    std::vector<std::string> localFiles;
};

// Where qorvane.ini lives: UserRoamingDirectory/Qorvane/qorvane.ini.
std::string QorvaneIniPath();
// Copies MachineDataDirectory/Qorvane/qorvane.ini to the user's place when
// the user has none; an existing file is never overwritten.
void ProvideUserSettingsFile();

// The defaults that depend on where the program and the machine data lie.
QorvaneSettings DefaultQorvaneSettings();
QorvaneSettings ReadQorvaneSettings(const platform::TVelmundIniFile& file);
void WriteQorvaneSettings(platform::TVelmundIniFile& file, const QorvaneSettings& settings);

// The session root the settings give: the setting when not empty, else
// UserNonRoamingDirectory/Qorvane.
std::string SessionRootFor(const QorvaneSettings& settings);

// Copies each local file into the session folder under its own name. A
// value with no folder names a file in UserRoamingDirectory/Qorvane. Each
// failure gives the line "Local file copy failed - error %d" and the copy
// goes on with the next file.
void CopyLocalFiles(const std::vector<std::string>& localFiles, const std::string& sessionFolder,
                    const std::function<void(const std::string& line)>& report);

constexpr int32_t kMaxHistoryCommands = 64;

struct SessionSettings {
    // [APPLICATION]
    // 0: none kept; the window then fits an 80 by 24 terminal.
    int32_t width = 0;
    int32_t height = 0;
    int32_t top = 0;
    int32_t left = 0;
    int32_t windowState = 1;  // 0 minimised, 2 maximised, else normal
    bool hideMark = false;
    int32_t tabSheet = 0;
    std::string mode;  // written only: the operating mode's name

    // [FILE]
    std::string autorunFileName;
    std::string logFileName;  // written back empty
    bool logFileOpen = false; // written back false
    RecentList reopen;        // "reopen1".."reopen10"

    // [ACTIONS] "reconnect1".."reconnect10": destination " - " mode
    RecentList reconnect;
    // [Favourites] "Favourites1".."Favourites15"
    FavouritesList favourites;

    // [PREFERENCES]
    bool autoSaveScriptFiles = false;
    bool traceUserScriptLinesDefault = false;
    bool showAltGEtcScriptFiles = false;
    bool autoLogonAfterConnect = true;
    bool disableBell = false;
    bool warnOnImplicitHostCmd = true;
    bool errorOnImplicitHostCmd = false;

    // [WINDOW]
    int32_t scriptPaneVisible = 0;
    int32_t scriptWinHeight = 0;
    int32_t terminalPaneVisible = 0;  // pane height; default (main panel height - 4) div 2
    int32_t tabPaneVisible = 0;       // pane height; default (main panel height - 4) div 2
    bool blackOnWhite = false;

    // [COMMANDHISTORY]
    std::string historyFileName = "cmdhist.txt";
    int32_t maxCommands = kMaxHistoryCommands;  // above 63 counts as 64
};

// mainPanelHeight gives the default heights of the terminal and tab panes.
SessionSettings ReadSessionSettings(const platform::TVelmundIniFile& file, int32_t mainPanelHeight);
void WriteSessionSettings(platform::TVelmundIniFile& file, const SessionSettings& settings);

}  // namespace session
