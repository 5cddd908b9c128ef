// Bringing the program up and taking it down: the window and its dialogs,
// the folders and settings, the session and its logs, the worker threads;
// at the end the threads are asked to end and joined (each wait bounded),
// the settings written and the session released.
#include "app/TForm1.h"

#include "app/ActionRegistry.h"
#include "app/CaptureLogController.h"
#include "app/ComPortRequests.h"
#include "app/ConnectionController.h"
#include "app/DialogPlacement.h"
#include "app/FileMenuController.h"
#include "app/PanesController.h"
#include "app/ProgramIdentity.h"
#include "app/TdlgAboutBox.h"
#include "app/TdlgComSettingsForm.h"
#include "app/TdlgCustomMsg.h"
#include "app/TdlgKeyTimeout.h"
#include "app/TdlgSwitchRuntimeMode.h"
#include "app/TfrmSplash.h"
#include "app/ShellWorkers.h"
#include "hosts/ThreadShell.h"
#include "AppFolders.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageController.h"
#include "CFView/TTabbedCMDFileView.h"
#include "DebugMessages/TDebugMessages.h"
#include "DrawWindow/TDrawWindow.h"
#include "Latin1.h"
#include "Process.h"
#include "session/ExitStatus.h"
#include "session/InstallFiles.h"
#include "session/Qor_Session.h"
#include "session/StartupScript.h"
#include "session/UpgradeCheck.h"
#include "StatusCoolBar/TStatusCoolBar.h"
#include "streams/QORstream_serial.h"
#include "streams/SerialPorts.h"
#include "Terminal/TKelm.h"
#include "zel_debugfile.h"

#include "FunctionKeys/TFunctionKeys.h"
#include "Zelwatch.h"
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QShowEvent>
#include <QSocketNotifier>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

TForm1::TForm1(QWidget* owner) : TForm1(*new ThreadShell(msg::kQueueCount, msg::kPoolSize), owner) {
    ownShell_.reset(shell_);
}

TForm1::TForm1(ThreadShell& shell, QWidget* owner) : QMainWindow(owner), shell_(&shell), bus_(&shell.Bus()) {
    // The GUI thread hands most messages back to the pool: it never waits
    // for one.
    bus_->SetNonWaitingThread(std::this_thread::get_id());
    mainQueue_ = bus_->Queue(msg::MainQueue);
    for (int32_t i = 0; i < msg::kQueueCount; ++i) bus_->Queue(i)->Name = msg::kQueueNames[i];
    actions_ = new ActionRegistry(this);
    BuildWindow();
    // A wake-up event for a post that finds none pending, whatever thread
    // posts (ProcessMainQueue takes every message waiting).
    mainQueue_->SetNotifier([this] { PostWakeUp(); });
}

void TForm1::BuildWindow() {
    setWindowTitle(identity::kTitle);
    BuildPanes();
    QSplitter* split = panes_->Splitter();
    QWidget* scriptPane = panes_->PaneWidget(Pane::Script);
    auto* editor = new TTabbedCMDFileView(scriptPane);
    scriptPane->layout()->addWidget(editor);
    editor->Loaded();
    EditorPane = editor;
    QWidget* terminalPane = panes_->PaneWidget(Pane::Terminal);
    KelmScrollBox = new QScrollArea(terminalPane);
    KelmScrollBox->setWidgetResizable(false);
    static_cast<QHBoxLayout*>(terminalPane->layout())->addWidget(KelmScrollBox, 1);
    Kelm = new TKelm;
    Kelm->Loaded();
    Kelm->SetScrollBoxContainer(KelmScrollBox);
    QWidget* tabPane = panes_->PaneWidget(Pane::Tab);
    TabPane = new QTabWidget(tabPane);
    tabPane->layout()->addWidget(TabPane);
    DebugMessages = new TDebugMessages(TabPane, "Messages.log");
    TabPane->addTab(DebugMessages, "Messages");
    // Showing the Messages tab brings its queued lines in.
    connect(TabPane, &QTabWidget::currentChanged, this, [this] {
        if (TabPane->currentWidget() == DebugMessages) DebugMessages->PaintWin();
    });
    DrawWindowScrollBox = new QScrollArea(TabPane);
    DrawWindow1 = new TDrawWindow;
    DrawWindowScrollBox->setWidget(DrawWindow1);
    TabPane->insertTab(TabPane->indexOf(DebugMessages), DrawWindowScrollBox, "@WINDOW");
    BuildHistoryAndWatch();
    BuildEventPanes();
    BuildFunctionKeysPane();
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    split->setStretchFactor(2, 1);
    split->setSizes({140, 380, 180});

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(split, 1);
    StatusBar = new TStatusCoolBar(central);
    layout->addWidget(StatusBar);
    setCentralWidget(central);
    resize(590, 730);
    // Menus in the order the operator works: files, the connection and its
    // mode, then the script's run and preferences.
    BuildFileMenu();
    BuildConnectionMenus();
    BuildRunControlMenus();
    BuildWindowMenu();
    BuildHelpMenu();

    dlgCustomMsg = new TdlgCustomMsg(this);
    dlgAboutBox = new TdlgAboutBox(this);
    dlgKeyTimeout = new TdlgKeyTimeout(this);
    frmSplash = new TfrmSplash(this);
    dlgComSettingsForm = new TdlgComSettingsForm(this);
    dlgComSettingsForm->SetBus(mainQueue_);
    dlgSwitchRuntimeMode = new TdlgSwitchRuntimeMode(this, scriptingMode);
    dialogs_.Create();
    BindTerminalEvents();
    BindEditorEvents();
    BindTabPaneFocus();
    BindCompileResults();
    qApp->installEventFilter(this);
    // The editor's paste command follows the clipboard.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ClipboardChanged(); });
    ClipboardChanged();
}

void TForm1::LogLine(const std::string& line) {
    if (sessionLogsOpen_) {
        DebugThisLog.Write(line.c_str(), true);
        DebugAllLog.Write(line.c_str(), true);
    } else {
        std::fprintf(stderr, "qorvane: %s\n", line.c_str());
    }
}

void TForm1::OpenSessionLogs() {
    const std::string folder = session_->GetSessionFolder();
    DebugThisLog.Start(true, (folder + "/qordebugThis.log").c_str(), false, session_->GetNumber(),
                       DebugLogHeader.c_str());
    DebugAllLog.Start(false, (folder + "/qordebugAll.log").c_str(), false, session_->GetNumber(),
                      DebugLogHeader.c_str());
    sessionLogsOpen_ = true;
}

int32_t TForm1::StartUp(const session::CommandLine& commandLine) {
    using platform::AppFolder;
    commandLine_ = commandLine;
    scriptingMode = commandLine.scriptingMode;
    const auto plainBox = [this](const std::string& text, const std::string& caption) {
        ShowMessageBox(this, false, text, caption, msgbox::kOk);
    };
    if (commandLine.bothModes) {
        plainBox(session::kBothModesText, session::kBothModesCaption);
        return session::kExitBothModes;
    }

    serialPortCount = std::min(CountSerialPorts(), serialports::kMaxPortCount);
    dlgComSettingsForm->SetSerialPortCount(serialPortCount);

    // The program's own folder is only read (an installed program's bin/ is
    // not the user's to write in).
    for (AppFolder folder :
         {AppFolder::UserRoamingDirectory, AppFolder::UserNonRoamingDirectory, AppFolder::MachineDataDirectory}) {
        session::CreateAppFolder(folder, plainBox);
    }

    session::ProvideUserSettingsFile();
    settings_ = session::ReadQorvaneSettings(platform::TVelmundIniFile(session::QorvaneIniPath()));
    const std::string sessionRoot = session::SessionRootFor(settings_);

    const SharedKeeper keeper = settings_.startQorshare ? StartSharedMemoryKeeper() : SharedKeeper::SettingOff;

    try {
        session::SessionPrompts prompts;
        prompts.showError = plainBox;
        prompts.askUseFirstAvailable = [this](const std::string& text, const std::string& caption) {
            return ShowMessageBox(this, false, text, caption, msgbox::kYesNo) == msgbox::kResultYes;
        };
        session_ = std::make_unique<session::Qor_Session>(
            sessionRoot, platform::AppFolders::Path(AppFolder::UserRoamingDirectory), commandLine.sessionAsked, true,
            commandLine, prompts);
    } catch (const session::SessionError& error) {
        ShowMessageBox(this, false, error.GetText(), "Qorvane must exit", msgbox::kOk);
        return session::ExitStatusForSessionError(error.GetCode());
    }

    PublishSession();
    const bool upgradeDue = session::UpgradeCheckDue(session_->GetNumber(), settings_.enableAutoUpgrades,
                                                     settings_.lastUpgradeCheck) &&
                            session::UpgradeNeeded();
    OpenSessionLogs();
    ApplyScrollback();
    session::CopyLocalFiles(settings_.localFiles, session_->GetSessionFolder(),
                            [this](const std::string& line) { ShowMainMessage(line); });

    ReadSessionSettings();
    session_->RemoveInterruptedSaves(sessionSettings_.historyFileName);
    SetBaseCaption(session_->GetCaption());
    SetUserScriptFile("");

    SetFormReady(true);

    if (upgradeDue) RunUpgrade();
    settings_.lastUpgradeCheck = session::UpgradeToday();

    OnCommsReady = [this] { CommsReady(); };
    ServeSerialPorts();
    StartWorkers(keeper);
    actions_->Get("TraceLines1").setChecked(sessionSettings_.traceUserScriptLinesDefault);
    SetTrace(false);
    ApplyPreferences();
    return session::kExitOk;
}

void TForm1::ReadSessionSettings() {
    sessionSettings_ = session::ReadSessionSettings(platform::TVelmundIniFile(session_->GetIniFileName()), 400);
    captureLog_->Restore(sessionSettings_.logFileName, sessionSettings_.logFileOpen);
    fileMenu_->RefreshReopenItems();
    fileMenu_->RefreshFavouriteItems();
    connection_->RefreshReconnectItems();
    Kelm->SetHideMark(sessionSettings_.hideMark);
    fitTerminalOnShow_ = sessionSettings_.width <= 0 || sessionSettings_.height <= 0;
    if (!fitTerminalOnShow_) resize(FitToScreens(QSize(sessionSettings_.width, sessionSettings_.height)));
    panes_->ApplySettings(sessionSettings_);
    FunctionKeys1->ReadFromINIFile(platform::TVelmundIniFile(session_->GetIniFileName()));
    FunctionKeys1->SelectAction(scriptingMode == 2);
    LoadCommandHistory();
}

// The serial ports keep their devices and line settings in the session's
// settings; a port that cannot be opened is told in a box and in the
// messages pane. Installed before the communications program can open one.
void TForm1::ServeSerialPorts() {
    SerialPortSetup serial;
    serial.settingsFile = [this] { return session_ ? session_->GetIniFileName() : std::string(); };
    serial.bus = mainQueue_;
    serial.showError = SerialErrorBox(this, [this](const std::string& line) { ShowMainMessage(line); });
    InstallSerialPortSetup(std::move(serial));
}

std::string TForm1::SharedKeeperPath() {
    return platform::AppFolders::Path(platform::AppFolder::ProgramDirectory) + "/" + kSharedKeeperProgram;
}

// The keeper of the shared table runs beside the program when it is
// installed; without it the communications host keeps a private table and
// says so once it has looked for the keeper's block.
SharedKeeper TForm1::StartSharedMemoryKeeper() {
    const std::string keeper = SharedKeeperPath();
    std::error_code error;
    if (!std::filesystem::exists(keeper, error)) return SharedKeeper::NotInstalled;
    const platform::StartedProcess started = platform::StartProcess({keeper});
    if (!started.Started()) {
        ShowMessageBox(this, formReady_, std::strerror(started.error), "qorshare.exe could not be loaded", msgbox::kOk);
        return SharedKeeper::StartFailed;
    }
    ReapWhenEnded(started.pid);
    return SharedKeeper::Started;
}

// The keeper leaves on its own (another one already keeps the table, or
// its work is done): it is reaped as soon as it has ended, so it never
// stays behind as a zombie. Without a process descriptor it is reaped with
// the programs the window starts later.
void TForm1::ReapWhenEnded(int pid) {
    const int descriptor = int(::syscall(SYS_pidfd_open, pid, 0));
    if (descriptor < 0) {
        startedPrograms_.push_back(pid);
        return;
    }
    auto* ended = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(ended, &QSocketNotifier::activated, this, [ended, descriptor, pid] {
        platform::WaitForProcess(pid, 0);
        ended->setEnabled(false);
        ended->deleteLater();
        ::close(descriptor);
    });
}

void TForm1::RunUpgrade() {
    frmSplash->setWindowTitle("Upgrading Qorvane files");
    frmSplash->SetColour(Qt::yellow);
    frmSplash->SetMessage("One or more Qorvane files\nis now out of date\nand is being upgraded.");
    frmSplash->show();
    QApplication::processEvents();
    session::UpgradeRunner runner;
    runner.log = [this](const std::string& line) { LogLine(line); };
    runner.Run();
    frmSplash->hide();
}

// MAIN 128: the communications program is up. Automation requests may flow
// and the start-up script runs.
void TForm1::CommsReady() {
    LogLine("Communications program ready");
    if (OnAutomationStart) OnAutomationStart();
    session::RunStartupScript(*bus_, commandLine_, sessionSettings_.autorunFileName,
                              sessionSettings_.autoLogonAfterConnect,
                              [this](const std::string& line) { ShowMainMessage(line); });
}

void TForm1::AddShutdownTarget(ShutdownTarget target) { shell_->AddShutdownTarget(std::move(target)); }

void TForm1::RequestExit(int32_t status) {
    exitStatus_ = status;
    QTimer::singleShot(0, this, [this] { close(); });
}

TForm1::CloseHold::CloseHold(TForm1& form) : form_(form) { ++form_.closeHolds_; }

TForm1::CloseHold::~CloseHold() {
    if (--form_.closeHolds_ > 0 || !form_.closeWanted_) return;
    // Closed from the window's own loop, after the code that held it has
    // returned.
    QTimer::singleShot(0, &form_, [form = &form_] { form->close(); });
}

void TForm1::EndNestedLoops() {
    emit NestedLoopsEnding();
    const auto scriptWindows = dialogs_.ScriptWindows();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog == nullptr || !dialog->isVisible() || !dialog->isModal()) continue;
        if (std::find(scriptWindows.begin(), scriptWindows.end(), window) != scriptWindows.end()) continue;
        dialog->reject();
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (closeHolds_ > 0) {
        event->ignore();
        if (!closeWanted_) {
            closeWanted_ = true;
            EndNestedLoops();
        }
        return;
    }
    closeWanted_ = false;
    Shutdown();
    event->accept();
    if (OnClosed) OnClosed();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!fitTerminalOnShow_) return;
    fitTerminalOnShow_ = false;
    // Measured once the shown window's layout has run.
    QTimer::singleShot(0, this, [this] { FitTerminal(); });
}

void TForm1::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    SetFormReady(false);
    // Script windows still open answer as closed, so no script waits on them.
    for (QWidget* dialog : dialogs_.ScriptWindows()) {
        if (dialog->isVisible()) dialog->close();
    }
    if (PauseScriptAtShutdown) PauseScriptAtShutdown();
    // No client request arrives from here on, and a reset not yet handled
    // lets the automation thread go.
    automation_.End();
    // Terminate flags first, so a thread blocked in a send-and-wait gets free
    // before it is asked to end.
    bus_->TerminateAll();
    bus_->Queue(msg::CommQueue)->PostNew(msg::Comm::Shutdown, true);
    bus_->Queue(msg::UserQueue)->PostNew(msg::User::Shutdown, true);
    shell_->EndThreads(kThreadJoinMs, [this](const std::string& line) { LogLine(line); });
    InstallSerialPortSetup({});  // nothing serial may call into the window from here on
    ReleaseWorkers();
    WriteSettings();
    Kelm->SetLogFile("");
    if (sessionLogsOpen_) LogLine("Qorvane ended");
    session_.reset();
    PublishSession();
}

void TForm1::PublishSession() {
    shell_->Session()->Publish(session_ ? std::make_shared<const session::SessionSnapshot>(session::SessionSnapshot{
                                            session_->GetNumber(), session_->GetIniFileName()})
                                      : nullptr);
}

void TForm1::WriteSettings() {
    if (!session_) return;
    const session::QorvaneSettings settings = settings_;
    if (!platform::TVelmundIniFile::Update(session::QorvaneIniPath(), [&settings](platform::TVelmundIniFile& file) {
            session::WriteQorvaneSettings(file, settings);
        })) {
        LogLine("Could not write " + session::QorvaneIniPath());
    }
    session::SessionSettings sessionSettings = sessionSettings_;
    sessionSettings.hideMark = Kelm->GetHideMark();
    sessionSettings.traceUserScriptLinesDefault = actions_->Get("TraceLines1").isChecked();
    const QSize size = FitToScreens(this->size());
    sessionSettings.width = size.width();
    sessionSettings.height = size.height();
    panes_->StoreSettings(sessionSettings);
    if (!platform::TVelmundIniFile::Update(session_->GetIniFileName(), [this, &sessionSettings](platform::TVelmundIniFile& file) {
            session::WriteSessionSettings(file, sessionSettings);
            FunctionKeys1->SaveToINIFile(file);
        })) {
        LogLine("Could not write " + session_->GetIniFileName());
    }
    SaveCommandHistory();
}
