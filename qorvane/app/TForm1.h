// The main window. Its work is split by concern into the units named
// TForm1_<concern>.cpp: start-up and shutdown, the MAIN-queue dispatcher,
// the requests the window answers itself, the requests it forwards to the
// communications program, the script dialogs, and the window services
// (message boxes, caption, clipboard, error log).
#pragma once

#include <QMainWindow>

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <chrono>
#include <string>
#include <vector>

#include "RecursiveLock.h"
#include "app/AutomationController.h"
#include "app/RunController.h"
#include "app/ScriptDialogController.h"
#include "app/WaitingEvents.h"
#include "hosts/SharedTableName.h"
#include "hosts/ShutdownTarget.h"
#include "session/CommandLine.h"
#include "session/Settings.h"

class ActionRegistry;
class AutomationServer;
class CaptureLogController;
class CommandHistory;
class FileMenuController;
class HelpController;
struct FileCommandStates;
class ConnectionController;
class PanesController;
class MessageController;
class QAction;
class MessageQueue;
class TTabbedCMDFileView;
class qorscriptzel;
class QScrollArea;
class ScriptHostPort;
class ThreadShell;
class QTabWidget;
class TDebugMessages;
class TDrawWindow;
class TKelm;
class QKeyEvent;
class QTimer;
class TFunctionKeys;
class TStatusCoolBar;
class TTextEvent;
class TTextEventGrid;
class TTimeEvent;
class TTimeEventGrid;
class TVariableWatch;
class TdlgAboutBox;
class TdlgComSettingsForm;
class TdlgCustomMsg;
class TdlgKeyTimeout;
class TdlgSwitchRuntimeMode;
namespace msg {
struct Request;
}
class TfrmSplash;
class UserScriptPort;
class WatchController;
class ZEL;
class ZELmessage;
namespace session {
class Qor_Session;
}


class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // How long shutdown waits for each worker thread.
    static constexpr int32_t kThreadJoinMs = 5000;

    // Builds the window and its dialogs on the shell (bus, hosts and
    // threads), which outlives the window; the program's start-up runs in
    // StartUp. Without a shell the window makes one of its own.
    explicit TForm1(ThreadShell& shell, QWidget* owner = nullptr);
    explicit TForm1(QWidget* owner = nullptr);
    ~TForm1() override;

    // --- start-up and shutdown (TForm1_Startup.cpp) ---
    // Brings the program up as the command line asks; returns 0, or the exit
    // status of a start that cannot go on (the box has been shown then).
    int32_t StartUp(const session::CommandLine& commandLine);
    // The orderly end: threads asked to end and joined (each wait bounded,
    // what it gave up on logged), settings written, capture log closed,
    // session released. Runs once; later calls do nothing.
    void Shutdown();
    // Ends the program after an orderly shutdown with that exit status.
    void RequestExit(int32_t status);
    int32_t ExitStatus() const { return exitStatus_; }
    // A thread to end at shutdown, in the order added.
    void AddShutdownTarget(ShutdownTarget target);
    // While one lives, a close of the window waits: a message handler, a
    // box or a dialog that runs an event loop of its own holds it, so the
    // shutdown never runs under code that goes on using what it releases.
    // A close that arrives meanwhile dismisses the boxes and dialogs open
    // (never the script windows) and is carried out once the last hold ends.
    class CloseHold {
    public:
        explicit CloseHold(TForm1& form);
        ~CloseHold();
        CloseHold(const CloseHold&) = delete;
        CloseHold& operator=(const CloseHold&) = delete;

    private:
        TForm1& form_;
    };
    // A close is waiting for the holds to end.
    bool CloseWanted() const { return closeWanted_; }
    // Lines of the session logs (and the standard error when none is open).
    void LogLine(const std::string& line);

    // --- the MAIN queue (TForm1_Dispatch.cpp) ---
    MessageController& Bus() { return *bus_; }
    // Takes every MAIN message waiting, in order, for at most
    // kDispatchBudget, and handles each; what is left waits for the next
    // wake-up. A handler whose box runs an event loop lets later messages be
    // handled meanwhile.
    void ProcessMainQueue();
    // Until the window is ready, wake-ups are counted and kept; once it is,
    // one wake-up per kept post is queued again.
    void SetFormReady(bool ready);
    bool FormReady() const { return formReady_; }
    void SetScriptPort(UserScriptPort* port) { script_ = port; }

    // --- window services (TForm1_Services.cpp) ---
    // The program's box; while an automation job is pending no box is shown
    // and the messages pane gets the text (the answer is 0 then).
    int32_t AppMessageBox(const std::string& text, const std::string& caption, int32_t type);
    // The box captioned "Qorvane must exit", then the end with that status.
    void FatalExit(const std::string& text, int32_t status);
    void UpdateCaption(bool connected);
    void SetUserScriptFile(const std::string& name);
    // Appends the error to session.err in the session folder and shows it.
    void AppException(std::exception_ptr error);
    // A line of the messages pane with its source ("MAIN : %s").
    void ShowMainMessage(const std::string& text);
    void ShowUserMessage(const std::string& text);
    void ShowCommMessage(const std::string& text);
    std::string SessionFolder() const;
    const std::string& BaseCaption() const { return baseCaption_; }
    void SetBaseCaption(const std::string& caption);

    // Components and dialogs (owned by the window).
    QWidget* EditorPane;
    TKelm* Kelm;
    QScrollArea* KelmScrollBox;
    QTabWidget* TabPane;
    TDebugMessages* DebugMessages;
    TStatusCoolBar* StatusBar;
    TdlgCustomMsg* dlgCustomMsg;
    TdlgAboutBox* dlgAboutBox;
    TdlgKeyTimeout* dlgKeyTimeout;
    TfrmSplash* frmSplash;
    TdlgComSettingsForm* dlgComSettingsForm;

    // Fields the handlers share.
    int32_t lastKey = -1;
    std::string headerText, exchangeVendor, exchangeSubset, helpCommand, helpPrintout, backEndVersion;
    std::string destination, via;
    bool connected = false;
    std::string userScriptFile;
    int32_t serialPortCount = 0;

    // MAIN 128: the communications program is ready (start-up sets it).
    std::function<void()> OnCommsReady;
    // The window has closed after its shutdown (the program's loop ends).
    std::function<void()> OnClosed;
    // Pauses the user script at shutdown; releases the automation thread
    // once the communications program is ready.
    std::function<void()> PauseScriptAtShutdown;
    std::function<void()> OnAutomationStart;

    // The current session's number (0 before there is one).
    int32_t SessionNumber() const;

    // --- script menus (TForm1_Dialogs.cpp) ---
    // MAIN 253: the @MENU dialog; MAIN 400: a Kavane menu in the drawing window.
    void ShowAtMenu();
    void ShowAtMenuInWindow();

    // --- the window's actions and its controllers ---
    // The menu items and tool buttons by id.
    ActionRegistry& Actions() const { return *actions_; }
    // The connection and its modes: the Actions and Mode menus.
    ConnectionController& Connection() const { return *connection_; }

    // The Actions and Mode menus' handlers (TForm1_Connection.cpp).
    bool ConnectCmd();
    // MAIN 212 and 302: forwarded with the automatic log-on off for it.
    void ForwardUnattendedConnect(ZELmessage*& message);
    bool DisconnectCmd();
    bool LogonCmd();
    bool LogoffCmd();
    bool SendBreakCmd();
    void ReconnectClick(QAction* item);
    void GeneralUtilities1Click();
    void BNumberAnalysis1Click();
    void ResetQorvane1Click();
    void ModeSubItemClick(QAction* item);

    int32_t scriptingMode = 0;                   // 0 Auto, 1 Zel only, 2 Kavane compatibility
    bool showActionScript = false;               // a utility script shows its file in the editor
    bool actionScriptStarted = false;

    // --- terminal access and terminal events (TForm1_Terminal.cpp) ---
    // The scroll-back length of qorvane.ini on the terminal; a value out of
    // the terminal's range is brought into it, with a line in the session
    // log, and written back as the terminal keeps it.
    void ApplyScrollback();

    // The panes, their layout and the Window menu (PanesController,
    // TForm1_Panes.cpp).
    PanesController& Panes() const { return *panes_; }
    void ArrangePanes(int change);
    void UpperSplitterMoved();
    void LowerSplitterMoved();
    // The terminal's colours as the Window menu's Black On White says.
    void SetTerminalColours(bool blackOnWhite);
    // The terminal's size the default window is made for: a host's screen
    // of 80 by 24 and the spare line the view keeps below the buffer's last
    // row (with the cursor on that row the view scrolls to its very bottom,
    // so without room for the spare line the screen's top row is cut).
    static constexpr int kFitColumns = 80, kFitRows = 24 + 1;
    // The terminal pane's height for kFitRows lines.
    int TerminalPaneNeed() const;
    // Set while the session keeps no window size: the first show sizes the
    // window to the terminal (FitTerminal).
    bool fitTerminalOnShow_ = false;
    void FitTerminal();
    TDrawWindow* DrawWindow1;
    QScrollArea* DrawWindowScrollBox;

    // --- drawing-window requests and script forms (TForm1_DrawWindow.cpp) ---
    // MAIN 255.
    void DrawInAtWindow(ZELmessage& message);
    // MAIN 256 (open, with register 0's layout) and 257 (close).
    void ShowAtWindow(bool open, int32_t layout);
    // MAIN 258 (FORM) and 284 (DIALOG); answered when the form is finished.
    void ShowAtForm(ZELmessage& message, bool dialog);
    void ScrollToDrawCursor();
    // The @WINDOW tab's text stands out while the drawing window is in use.
    void HighlightWindowTab(bool on);
    // Typed keys to the communications program, in pieces of at most 255 bytes.
    void TermKeyData(const std::string& data);
    void TermEnter();
    void TermExit();
    void TermOvertypeStatus();

    // --- the File menu (TForm1_FileMenu.cpp) ---
    // The menu, its states and lists (FileMenuController) and the capture
    // log (CaptureLogController).
    FileMenuController& FileMenu() const { return *fileMenu_; }
    CaptureLogController& CaptureLog() const { return *captureLog_; }
    void BuildFileMenu();
    void New1Click();
    void NewQorvane1Click();
    void Open1Click();
    // The reopen list's and the favourites' entries, 0 the first.
    void UScriptClick(int32_t index);
    void FavouritesClick(int32_t index);
    void AddtoFavourites1Click();
    void FavouritesFileMenuClick(int32_t slotIndex);
    void ChooseFavourite(int32_t slotIndex);
    void Save1Click();
    void SaveAs1Click();
    void SaveAll1Click();
    void Close1Click();
    void CloseAll1Click();
    void EnableLogging1Click();
    void ViewLogFile1Click();
    void DisableLogging1Click();
    void Exit1Click();
    // Opens the capture log (an empty name closes it). The menu passes the
    // name and no message; a script (MAIN 218) or an automation client
    // (MAIN 308) passes its request, whose a0 is the name, and is answered.
    void SetLogFile(ZELmessage* request, const std::string& name, bool fromScript, bool fromAutomation);
    // MAIN 221 and 309: closes the capture log when a0 is empty or names
    // it; any other name goes to the communications program (COMM 30).
    void CloseLogFile(ZELmessage*& request, bool fromScript, bool fromAutomation);
    // Answers the script's LOG or CLOSE; a capture log stopped since fails it once.
    void AnswerScriptTellingLogStop(bool ok);
    // Asks to stop a running script; false when the operator says No.
    bool StopRunningScriptFirst();
    // The favourite slots 1..15 (full paths, empty when free).
    const session::FavouritesList& Favourites() const { return sessionSettings_.favourites; }

    // --- script run control (TForm1_RunControl.cpp) ---
    // The Script menu and the run tool bar, with the Preferences menu after it.
    void BuildRunControlMenus();
    void EnableRunCommands(bool reload, bool run, bool step, bool pause);
    // The File menu's four command states (new, open, save, close); the
    // open command follows its state (TForm1_FileMenu.cpp).
    void EnableFileCommands(bool newFile, bool open, bool save, bool close);
    const FileCommandStates& FileCommands() const;
    void LoadScript(const std::string& fileName);
    void ReloadScript();
    void CheckSyntax1Click();
    void RunScript(bool step);
    void StepScript();
    void PauseScript();
    // An automation client's stop: the script ends where it stands and a
    // request it waits for fails.
    void StopUserScript();
    // The menu toggle (fromScript false) or TRACE from a script (MAIN 273).
    void SetTrace(bool fromScript, const std::string& argument = {});
    TTabbedCMDFileView* Editor() const;
    // The user-script host (null without the worker threads).
    qorscriptzel* ScriptHost() const;
    // Whether the user-script host runs the Kavane interpreter.
    bool KavaneEngineRuns() const;
    // The run control of the user script and the request it waits for.
    RunController& Run() { return run_; }
    const RunController& Run() const { return run_; }
    // The windows a script asks the operator through.
    ScriptDialogController& Dialogs() { return dialogs_; }
    // The automation server and the automation job in progress.
    AutomationController& Automation() { return automation_; }

    // Compile results in the messages pane (TForm1_CompileResults.cpp).
    void BindCompileResults();
    void ShowCompilerError(ZELmessage& message);
    void ShowCompilerWarning(ZELmessage& message);
    void ShowCompileSummary(ZELmessage& message);
    void ScriptFileLoaded(ZELmessage& message);
    void DebugMessagesMessageDblClkd(int32_t file, int32_t line);

    // The command history and the variable watch (TForm1_HistoryWatch.cpp).
    CommandHistory* CommandHistory1;
    TVariableWatch* VariableWatch1;
    std::string lastHistoryCommand;
    void BuildHistoryAndWatch();
    void BindTabPaneFocus();
    void PageControl1Enter();
    void AddHistoryCommand(ZELmessage& message);
    void LoadSaveHistory(ZELmessage& message);
    std::string CommandHistoryPath() const;
    void LoadCommandHistory();
    void SaveCommandHistory();
    // False while the history file the start found could not be taken and
    // still lies where the history would be saved: it is not written over.
    bool historyFileSavable_ = true;
    void CommandHistory1CommandExecute(const std::string& command);
    // The variable watch's rows and their watch objects.
    WatchController& Watches() const;
    void RemoveFileWatches(int32_t file);
    void ClearWatchList();

    // The key preview and the function keys (TForm1_Keys.cpp).
    TFunctionKeys* FunctionKeys1;
    void BuildFunctionKeysPane();
    bool FormKeyDown(QKeyEvent& event);
    void RunFunctionKey(const std::string& type, const std::string& action);
    void SetFunctionKey(ZELmessage& message);
    // The KEYPRESS code of a virtual-key code, -1 when it has none.
    static int32_t KeyCode(int virtualKey);

    // Text and time events (TForm1_Events.cpp).
    TTextEventGrid* TextEventGrid1;
    TTimeEventGrid* TimeEventGrid1;
    bool eventScriptRunning = false;
    void BuildEventPanes();
    void UpdateTextEventGrid(ZELmessage& message);
    void UpdateTimeEventGrid(ZELmessage& message);
    // A new event, or (replacedIndex not 0) the pane's edit of that event;
    // `taken` runs once the communications program has taken it.
    void PostTextEvent(const TTextEvent& event, int32_t replacedIndex, std::function<void()> taken);
    void PostTimeEvent(const TTimeEvent& event, int32_t replacedIndex, std::function<void()> taken);
    // Sends an event set and keeps what to do once it is taken, by identity.
    void PostPaneEventSet(ZELmessage* set, std::function<void()> taken);
    // The completion of a pane's event set: true when it was one (its
    // `taken` runs when the set was taken).
    bool PaneEventSetDone(int32_t identity, bool taken);
    std::map<int32_t, std::function<void()>> paneEventSets_;
    void PostEventRemoval(const std::string& fileName, const std::string& label, int32_t index);
    void EventTriggered(ZELmessage*& message);
    // An event script may start: no event or user script runs, steps, is
    // held at a line, paused or being loaded.
    bool ScriptEngineFreeForEvents() const;
    // Starts the script of the event that waited longest, when the engine is free.
    void StartWaitingEvent();
    void StartEventScript(const WaitingEvent& event);
    // An event script has ended: the next waiting one starts, or the
    // editor and the engine are given back as the operator had them.
    void EventScriptEnded();
    // The tabs of the event panes tell how many events wait, and which.
    void ShowWaitingEvents();
    // EVSETPRI puts the script's waiting events first, as in the program's table.
    void PrioritiseWaitingEvents(const std::string& script, const std::string& label);
    // While an event script runs over the operator's files, the editor
    // shows nothing of it.
    bool EditorShowsScript() const { return !(eventScriptRunning && eventKeepsEditor_); }
    WaitingEvents waitingEvents_;
    QTimer* waitingEventsTimer_ = nullptr;
    // Kept from the start of the first of a series of event scripts to the
    // end of the last: whether the editor held files then, and the user
    // script the engine had loaded (empty: none).
    bool eventSeries_ = false;
    bool eventKeepsEditor_ = false;
    std::string operatorScriptFile_;
    bool operatorScriptLoaded_ = false;

    // The script editor's events (TForm1_EditorEvents.cpp).
    void BindEditorEvents();
    void TabbedCMDFileView1AttrChange(int32_t fileIndex, int line, int attr, bool value, bool& confirm);
    void TabbedCMDFileView1Enter();
    void TabbedCMDFileView1KeywordHint(const std::string& key, int32_t& count, std::vector<std::string>& texts);
    void TabbedCMDFileView1KeywordList(const std::string& key, int32_t& count, std::vector<std::string>& texts);
    void LoadScriptView(ZELmessage& message);
    void ScriptFileUnloaded(ZELmessage& message);
    void ShowFileMessage(const std::string& text);
    void TabbedCMDFileView1TabChange();
    void TabbedCMDFileView1FileChange();
    void TabbedCMDFileView1NewFile();
    void TabbedCMDFileView1NoFiles();

    // --- the Help menu (HelpController, TForm1_Help.cpp) ---
    // The help program's client, the manuals and the home pages.
    HelpController& Help() const { return *help_; }
    void BuildHelpMenu();
    // Looks the last command (or printout) up in the help program.
    void ShowCommandHelp(bool command);
    // An HTTP GET of the address answers 200; otherwise the operator is told
    // (unless told not to) that the local copy will be used.
    bool WebHelpReachable(const std::string& address);
    void QorvaneUserManual1Click();
    void LanguageGuide1Click();
    void QorvaneHomePage1Click();
    void KavaneHomePage1Click();
    void AboutQorvane1Click();
    // The settings of qorvane.ini the menus read and change.
    session::QorvaneSettings& ProgramSettings() { return settings_; }

    // --- preferences and the scripting mode (TForm1_Preferences.cpp) ---
    void SetWarnOnImplicitHostcmd(bool on);
    void SetErrorOnImplicitHostcmd(bool on);
    // COMM 10: whether the communications program logs on after a connect.
    void SetAutoLogon(bool on);
    // COMM 10 alone: the setting the communications program applies.
    void PostAutoLogon(bool on);
    void SetPanelHints(bool on);
    // MAIN 139: asks for a new KEYTIMEOUT; COMM 12 when it changed.
    void AskKeyTimeout(int32_t current);
    void ComPortSettings1Click();
    // Refused while a script runs; else the dialog, then the engine switch.
    void ScriptingMode1Click();
    // A fresh engine of the user-script host for `scriptingMode`.
    void SwitchEngine();
    // An edit attempt in the Auto mode (and New there): offers the switch.
    void TabbedCMDFileView1AutoEdit();
    // The search paths 1..10 of the user-script host from the settings.
    void ReadPaths();
    // MAIN 272 (GETALLMODES) and 223 (GETMODE).
    void ListOperatingModes();
    void GetOperatingMode();
    TdlgSwitchRuntimeMode* dlgSwitchRuntimeMode;

signals:
    // A held close asks the event loops below it to end (the help probe
    // gives up its request).
    void NestedLoopsEnding();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Run control's MAIN handlers (TForm1_RunControl.cpp).
    void ScriptLoaded(ZELmessage& message);
    void ResumeExecuting();
    void TraceLine(ZELmessage& message);
    void ShowRuntimeError(ZELmessage& message);
    void RefreshWatches();
    void ClearWatches();
    void VariableWatch1ArrayDimRequest(const void* reference, long* lower, long* upper);
    void VariableWatch1ArrayWatchRequest(const void* reference, const int* indices, std::string& name,
                                         const void*& cell, std::string& value, bool& valid);
    bool tabPaneFocused_ = false;
    void ReleaseScriptThread();

    // Dispatch (TForm1_Dispatch.cpp).
    void PostWakeUp();
    bool MessagesPaneShown() const;
    // Save and Save All from the editor's unsaved changes.
    void EnableSaveFromChanges();
    void RefreshReopenItems();
    // Clears the script host's kept image and tells the communications program.
    void DropKeptImage();
    // Loads the active editor file as the user script (after a save).
    void LoadActiveFile();
    // Starts a program the window does not wait for; those that have ended
    // since are reaped first. False when it could not be started.
    bool StartUnwaited(const std::vector<std::string>& arguments);
    std::vector<int> startedPrograms_;  // process ids
    bool BusQuiet();
    void HandleMainMessage(ZELmessage*& message);
    void CompleteRequest(ZELmessage& message);
    void ScriptFinished(ZELmessage*& message);
    void RefuseRequest(ZELmessage& message, const msg::Request& request);
    // A MAIN message that is neither a notice nor a request of the table.
    void RefuseUnknown(ZELmessage& message);
    // The script's answer: requestOk and Signal(USER).
    void AnswerScript(bool ok);
    void SetRegisterText(int32_t index, const std::string& text);
    void SetRegisterInt(int32_t index, int32_t value);

    // Terminal requests (TForm1_Terminal.cpp); those of a script answer it.
    void BindTerminalEvents();
    // Host output (MAIN 101) joins the pending run, which FlushTermText
    // writes to the terminal.
    void PutTermText(ZELmessage& message);
    void FlushTermText();
    void SetLeadSpaceStripping(int32_t count);
    void SetTermMark(int32_t rows, bool answer);
    void GetTermRow(int32_t row);
    void LinesSinceMark();
    void ScanTerm(ZELmessage& message);
    void TermRequest(ZELmessage& message);
    void PutUnlogged(const char* text);
    void ClearScreen(int32_t forceTerminal);
    bool TerminalPaneHas(QWidget* widget) const;
    bool terminalFocused_ = false;

    // Forwarded requests (TForm1_Forwarding.cpp).
    bool HandleForwarded(ZELmessage*& message, const msg::Request& route);
    void ForwardToComm(ZELmessage*& message, int32_t commCode);
    // Gives a forwarded request a new identity, which its completion
    // carries back; the identity.
    int32_t StampRequestIdentity(ZELmessage& message);

    // Requests the window answers (TForm1_Requests.cpp).
    bool HandleWindowRequest(ZELmessage*& message);
    // A script's request (answered) or the window's own use (answer false).
    void ShowHidePane(bool show, int32_t pane, bool answer = true);
    void SaveRestoreFocus(bool save);
    void KelmScrollBoxResize();
    void ClipboardChanged();
    void Bell(int32_t tone);
    bool Execute(const std::string& command);

    // The window's caption as bytes (TForm1_Dialogs.cpp).
    std::string Caption() const;

    // The script hosts and worker threads (TForm1_Workers.cpp).
    void StartWorkers(SharedKeeper keeper);
    void SetHostStrings(ZEL& host);
    void ReleaseWorkers();
    // A box for a worker thread: shown later by the GUI thread, never waited for.
    std::function<void(const std::string& text, const std::string& caption)> QueuedBox();

    // Automation requests the window carries out (TForm1_Automation.cpp).
    void AutoReset(ZELmessage& message);
    void AutoResize(ZELmessage& message);
    void AutoChangeSession(ZELmessage& message);

    // The window's actions and its controllers (TForm1_Connection.cpp).
    void BuildConnectionMenus();
    // A utility script (the Actions menu's) run as a command line.
    void RunActionScript(const std::string& path);
    void BuildPanes();
    void BuildWindowMenu();
    ActionRegistry* actions_ = nullptr;
    ConnectionController* connection_ = nullptr;
    PanesController* panes_ = nullptr;
    FileMenuController* fileMenu_ = nullptr;
    CaptureLogController* captureLog_ = nullptr;
    HelpController* help_ = nullptr;
    WatchController* watches_ = nullptr;

    // The drawing window (TForm1_DrawWindow.cpp).
    void ShowWindowPage();
    void OpenDrawWindowForKavane();

    // Preferences (TForm1_Preferences.cpp).
    void BuildPreferencesMenu();
    void ApplyPreferences();
    // Whether a hint event of the control waits for the panel help.
    bool HintHeldBack(const QObject* watched) const;
    bool panelHintsShown_ = false;

    // Start-up steps (TForm1_Startup.cpp).
    void BuildWindow();
    void OpenSessionLogs();
    SharedKeeper StartSharedMemoryKeeper();
    static std::string SharedKeeperPath();
    void ServeSerialPorts();
    void ReapWhenEnded(int pid);
    void RunUpgrade();
    void CommsReady();
    // session.ini of the current session into the window's fields and menus.
    void ReadSessionSettings();
    void WriteSettings();

    std::unique_ptr<ThreadShell> ownShell_;
    ThreadShell* shell_;
    MessageController* bus_;
    MessageQueue* mainQueue_ = nullptr;
    UserScriptPort* script_ = nullptr;

    bool formReady_ = false;
    // How long lines queued for the messages pane wait while the bus is busy.
    static constexpr int kMessagesRepaintMs = 100;
    bool messagesRepaintDue_ = false;
    // How long one wake-up goes on taking MAIN messages.
    static constexpr std::chrono::milliseconds kDispatchBudget{10};
    // A wake-up that finds fewer messages than this, host output among
    // them, waits kGatherTime for more.
    static constexpr int32_t kGatherBelowCount = 64;
    static constexpr std::chrono::milliseconds kGatherTime{1};
    bool GatherHostOutput();
    bool gatheringOutput_ = false;
    bool wakeUpKept_ = false;  // a wake-up came before the window was ready
    // Host output taken from MAIN and not yet written to the terminal.
    std::string pendingTermText_;
    uint32_t lastRequestId_ = 0;  // the last identity handed out
    QWidget* savedFocusControl_ = nullptr;
    int savedPageIndex_ = -1;

    session::CommandLine commandLine_;
    std::unique_ptr<session::Qor_Session> session_;
    // Publishes what the worker threads read of session_ (at each change).
    void PublishSession();
    session::QorvaneSettings settings_;
    session::SessionSettings sessionSettings_;
    std::string baseCaption_ = "Qorvane";
    std::unique_ptr<ScriptHostPort> scriptPort_;
    // Dismisses the boxes and dialogs that run event loops of their own.
    void EndNestedLoops();
    int32_t closeHolds_ = 0;
    bool closeWanted_ = false;
    bool shutDown_ = false;
    bool sessionLogsOpen_ = false;
    int32_t exitStatus_ = 0;

    // The controllers the window is made of. Each keeps its own state and
    // reaches the window's widgets and services through the window.
    friend class RunController;
    friend class ScriptDialogController;
    friend class AutomationController;
    RunController run_{*this};
    ScriptDialogController dialogs_{*this};
    AutomationController automation_{*this};
};
