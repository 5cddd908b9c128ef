// The File menu and its tool buttons: script files in the editor (new,
// open, reopen, favourites, save, close), a second instance of the program,
// and the terminal's capture log. Loading a script always goes through
// LoadScript, which also puts it at the front of the reopen list. Scripts
// (LOG, CLOSE) and automation clients open and close the capture log
// through the same two handlers as the menu.
#include "app/TForm1.h"

#include "app/MenuCommands.h"

#include "AppFolders.h"
#include "bus/ITmessage.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "CFView/TTabbedCMDFileView.h"
#include "FileFilters.h"
#include "hosts/EditorCommand.h"
#include "hosts/qorscriptzel.h"
#include "Latin1.h"
#include "PathNames.h"
#include "Process.h"
#include "StatusCoolBar/TStatusCoolBar.h"
#include "Terminal/TKelm.h"
#include "app/TdlgCustomMsg.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace {

// Zel sources and Kavane command files are offered together first.
const char* const kScriptFileFilter =
    "Script Files (*.zls, *.cmd)|*.ZLS;*.CMD|Command Files (*.cmd)|*.CMD|Qorix Files (*.zls)|*.ZLS|Lib Files (*.lib)|*.LIB|Text files (*.txt)|*.TXT|"
    "All files (*.*)|*.*";
const char* const kFavouriteFileFilter = "Script files (.cmd)|*.cmd|Utilities (.utl)|*.utl|All files|*.*";
const char* const kLogFileFilter = "Log files (*.log)|*.LOG|All files (*.*)|*.*";

// A caption shown as it stands: '&' would otherwise mark an accelerator.
QString MenuText(const std::string& caption) { return platform::FromLatin1(caption).replace('&', "&&"); }

// The number at the end of an item's object name ("Favourites12" gives 12);
// -1 when it has none.
int32_t TrailingNumber(const QObject* item) {
    const QString name = item->objectName();
    qsizetype start = name.size();
    while (start > 0 && name[start - 1].isDigit()) --start;
    if (start == name.size()) return -1;
    return name.mid(start).toInt();
}

// The name a file dialog starts from: a file of its own folder.
std::string FolderOf(const std::string& name) { return name.substr(0, name.find_last_of('/') + 1); }

}  // namespace

// ---------------------------------------------------------------- the menu

void TForm1::BuildFileMenu() {
    File1 = menuBar()->addMenu("&File");
    New1 = AddMenuItem(File1, "New1", "&New Script File");
    // Alt+S opens the Script menu; Alt+N is B Number Analysis.
    New1->setShortcut(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_N));
    NewQorvane1 = AddMenuItem(File1, "NewQorvane1", "New &Qorvane");
    File1->addSeparator();
    Open1 = AddMenuItem(File1, "Open1", "&Open Script File");
    Reopen1 = File1->addMenu("&Reopen Script File");
    Reopen1->menuAction()->setObjectName("Reopen1");
    for (int32_t i = 0; i < session::RecentList::kSize; ++i) {
        QAction* item = Reopen1->addAction(QString());
        item->setObjectName(QString("UScript%1").arg(i + 1));
        item->setShortcut(QKeySequence(Qt::CTRL | (Qt::Key_0 + (i + 1) % 10)));
        connect(item, &QAction::triggered, this, [this, item] { UScriptClick(item); });
        UScriptItems[size_t(i)] = item;
    }
    FavouriteScriptFiles1 = File1->addMenu("&Favourite Script Files");
    FavouriteScriptFiles1->menuAction()->setObjectName("FavouriteScriptFiles1");
    for (int32_t i = 0; i < session::FavouritesList::kSize; ++i) {
        QAction* item = FavouriteScriptFiles1->addAction(QString());
        item->setObjectName(QString("Favourites%1").arg(i + 1));
        connect(item, &QAction::triggered, this, [this, item] { FavouritesClick(item); });
        FavouriteItems[size_t(i)] = item;
    }
    AddtoFavourites1 = AddMenuItem(File1, "AddtoFavourites1", "Add to Favourites");
    File1->addSeparator();
    Save1 = AddMenuItem(File1, "Save1", "&Save Script File");
    SaveAs1 = AddMenuItem(File1, "SaveAs1", "Save Script File &As");
    SaveAll1 = AddMenuItem(File1, "SaveAll1", "Save All Script Files");
    File1->addSeparator();
    Close1 = AddMenuItem(File1, "Close1", "&Close Script File");
    CloseAll1 = AddMenuItem(File1, "CloseAll1", "Close All Script Files");
    File1->addSeparator();
    EnableLogging1 = AddMenuItem(File1, "EnableLogging1", "Enable &Logging");
    ViewLogFile1 = AddMenuItem(File1, "ViewLogFile1", "&View Log File");
    ViewLogFile1->setEnabled(false);
    DisableLogging1 = AddMenuItem(File1, "DisableLogging1", "&Disable Logging");
    File1->addSeparator();
    Exit1 = AddMenuItem(File1, "Exit1", "E&xit");
    Exit1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    Exit1->setToolTip("Exit Qorvane");

    QToolBar* files = addToolBar("File");
    files->setObjectName("FileToolBar");
    BNew1 = AddToolButton(files, "BNew1", "New", "New Script File");
    BOpen1 = AddToolButton(files, "BOpen1", "Open", "Open Script File");
    BSave1 = AddToolButton(files, "BSave1", "Save", "Save Script File");
    BSaveAll1 = AddToolButton(files, "BSaveAll1", "Save All", "Save All Scripts");
    BClose1 = AddToolButton(files, "BClose1", "Close", "Close Script");

    const std::pair<std::vector<QAction*>, void (TForm1::*)()> commands[] = {
        {{New1, BNew1}, &TForm1::New1Click},
        {{NewQorvane1}, &TForm1::NewQorvane1Click},
        {{Open1, BOpen1}, &TForm1::Open1Click},
        {{AddtoFavourites1}, &TForm1::AddtoFavourites1Click},
        {{Save1, BSave1}, &TForm1::Save1Click},
        {{SaveAs1}, &TForm1::SaveAs1Click},
        {{SaveAll1, BSaveAll1}, &TForm1::SaveAll1Click},
        {{Close1, BClose1}, &TForm1::Close1Click},
        {{CloseAll1}, &TForm1::CloseAll1Click},
        {{EnableLogging1}, &TForm1::EnableLogging1Click},
        {{ViewLogFile1}, &TForm1::ViewLogFile1Click},
        {{DisableLogging1}, &TForm1::DisableLogging1Click},
        {{Exit1}, &TForm1::Exit1Click},
    };
    for (const auto& [actions, handler] : commands) {
        for (QAction* action : actions) connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    }
    ApplyFileCommands();
    RefreshReopenItems();
    RefreshFavouriteItems();
}

void TForm1::EnableFileCommands(bool newFile, bool open, bool save, bool close) {
    fileCommands_ = {newFile, open, save, close};
    ApplyFileCommands();
}

void TForm1::ApplyFileCommands() {
    if (Open1 == nullptr) return;  // the menu is not built yet
    New1->setEnabled(fileCommands_.newFile);
    BNew1->setEnabled(fileCommands_.newFile);
    Open1->setEnabled(fileCommands_.open);
    BOpen1->setEnabled(fileCommands_.open);
    Reopen1->setEnabled(fileCommands_.open);
    if (fileCommands_.save) {
        EnableSaveFromChanges();
    } else {
        for (QAction* save : {Save1, BSave1, SaveAll1, BSaveAll1}) save->setEnabled(false);
    }
    SaveAs1->setEnabled(fileCommands_.save);
    for (QAction* close : {Close1, BClose1, CloseAll1}) close->setEnabled(fileCommands_.close);
}

void TForm1::EnableSaveFromChanges() {
    bool activeModified = false, otherModified = false;
    Editor()->Changes(activeModified, otherModified);
    Save1->setEnabled(activeModified);
    BSave1->setEnabled(activeModified);
    SaveAll1->setEnabled(activeModified || otherModified);
    BSaveAll1->setEnabled(activeModified || otherModified);
}

// The reopen items show their files in full; an empty entry is hidden.
void TForm1::RefreshReopenItems() {
    for (int32_t i = 0; i < session::RecentList::kSize; ++i) {
        const std::string name = sessionSettings_.reopen.Get(i);
        UScriptItems[size_t(i)]->setText(MenuText(name));
        UScriptItems[size_t(i)]->setVisible(!name.empty());
    }
}

// A favourite shows its file's name without the folder; a free slot is hidden.
void TForm1::RefreshFavouriteItems() {
    for (int32_t i = 0; i < session::FavouritesList::kSize; ++i) {
        const std::string path = sessionSettings_.favourites.Get(i);
        FavouriteItems[size_t(i)]->setText(MenuText(sessionSettings_.favourites.DisplayName(i + 1)));
        FavouriteItems[size_t(i)]->setVisible(!path.empty());
    }
}

// While a script runs, opening another first asks to stop it; No leaves the
// running script alone.
bool TForm1::StopRunningScriptFirst() {
    if (!run_.Running()) return true;
    if (AppMessageBox("Do you wish to stop execution?", "Script Running", msgbox::kYesNo) != msgbox::kResultYes) {
        if (isEnabled() && isVisible()) EditorPane->setFocus();
        return false;
    }
    PauseScript();
    return true;
}

void TForm1::DropKeptImage() {
    qorscriptzel* host = ScriptHost();
    if (host == nullptr || !host->ScriptLoaded) return;
    host->ScriptLoaded = false;
    bus_->Queue(msg::CommQueue)->PostNew(msg::Comm::NoUserScript, true);
    // An event script whose image goes is over.
    eventScriptRunning = false;
}

// ---------------------------------------------------------------- script files

void TForm1::New1Click() {
    if (scriptingMode == 0) {
        // Scripts are written in a mode of their own; New goes on only
        // once the operator has left the Auto mode.
        TabbedCMDFileView1AutoEdit();
        if (scriptingMode == 0) return;
    }
    if (run_.Running()) {
        if (!StopRunningScriptFirst()) return;
        SetUserScriptFile("");
    }
    DropKeptImage();
    Editor()->NewFile();
    EditorPane->setFocus();
}

// A second program beside this one, in the same scripting mode; it chooses
// its own session. Started without a shell, and not waited for.
void TForm1::NewQorvane1Click() {
    std::vector<std::string> arguments{platform::AppFolders::Path(platform::AppFolder::ProgramDirectory) + "/qorvane"};
    if (scriptingMode == 1) arguments.emplace_back("-qorvane");
    if (scriptingMode == 2) arguments.emplace_back("-kavane6");
    StartUnwaited(arguments);
}

bool TForm1::StartUnwaited(const std::vector<std::string>& arguments) {
    std::erase_if(startedPrograms_, [](int pid) {
        return platform::WaitForProcess(pid, 0).state != platform::ProcessState::Running;
    });
    const platform::StartedProcess started = platform::StartProcess(arguments);
    if (started.Started()) startedPrograms_.push_back(started.pid);
    return started.Started();
}

void TForm1::Open1Click() {
    if (!StopRunningScriptFirst()) return;
    const std::string name =
        platform::AskOpenFileName(this, "Open Script File", kScriptFileFilter, "cmd", userScriptFile);
    if (name.empty()) return;
    LoadScript(name);
    EditorPane->setFocus();
}

void TForm1::UScriptClick(QAction* item) {
    const int32_t number = TrailingNumber(item);
    const std::string name = sessionSettings_.reopen.Get(number - 1);
    if (name.empty() || !StopRunningScriptFirst()) return;
    LoadScript(name);
}

void TForm1::FavouritesClick(QAction* item) {
    const int32_t number = TrailingNumber(item);
    const std::string path = sessionSettings_.favourites.Get(number - 1);
    if (path.empty() || !StopRunningScriptFirst()) return;
    LoadScript(path);
}

void TForm1::AddtoFavourites1Click() {
    for (int32_t i = 0; i < session::FavouritesList::kSize; ++i) {
        if (sessionSettings_.favourites.Get(i).empty()) {
            ChooseFavourite(i);
            return;
        }
    }
    ShowMessageBox(this, formReady_,
                   "The Favourites list is full.\nYou need to remove a file\nbefore you can add any more.\n",
                   "Favourites is full", msgbox::kOk);
    // A pop-up to choose the favourite the new file replaces.
    delete FavouritesRemoveMenu;
    FavouritesRemoveMenu = new QMenu(this);
    QMenu* scripts = FavouritesRemoveMenu->addMenu("Scripts");
    scripts->setObjectName("scripts");
    for (int32_t j = 0; j < session::FavouritesList::kSize; ++j) {
        QAction* item = scripts->addAction(MenuText("Remove " + sessionSettings_.favourites.DisplayName(j + 1)));
        item->setObjectName(QString("Script%1").arg(j));
        connect(item, &QAction::triggered, this, [this, item] { FavouritesFileMenuClick(item); });
    }
    FavouritesRemoveMenu->addAction("Cancel");  // closes the pop-up, nothing more
    FavouritesRemoveMenu->popup(mapToGlobal(QPoint(width() / 2 - 50, height() / 2 - 50)));
}

void TForm1::FavouritesFileMenuClick(QAction* item) {
    const int32_t slot = TrailingNumber(item);
    if (slot >= 0) ChooseFavourite(slot);
}

void TForm1::ChooseFavourite(int32_t slotIndex) {
    const std::string path = platform::AskOpenFileName(this, "Select script file", kFavouriteFileFilter, "cmd");
    if (path.empty()) return;
    // The slot is written in place: the others keep their places.
    if (sessionSettings_.favourites.Set(slotIndex, path)) RefreshFavouriteItems();
}

// Saving loads the active file again as the user script, so that what runs
// is what was saved.
void TForm1::Save1Click() {
    Editor()->SaveActive(false);
    LoadActiveFile();
}

void TForm1::SaveAs1Click() {
    Editor()->SaveActive(true);
    LoadActiveFile();
}

void TForm1::SaveAll1Click() {
    Editor()->SaveAll();
    LoadActiveFile();
}

void TForm1::LoadActiveFile() {
    int32_t index = 0;
    std::string name;
    if (Editor()->GetActive(index, name) && !name.empty()) LoadScript(name);
}

void TForm1::Close1Click() {
    int32_t index = 0;
    std::string closing;
    Editor()->GetActive(index, closing);
    // A close refused (its save cancelled) leaves the file and the script as they are.
    if (!Editor()->CloseActive(sessionSettings_.autoSaveScriptFiles)) return;
    if (!closing.empty() && closing == userScriptFile) {
        DropKeptImage();
        bus_->Queue(msg::UserQueue)->PostNew(msg::User::Reset, true);
    }
    std::string active;
    if (!Editor()->GetActive(index, active)) active.clear();
    SetUserScriptFile(active);
}

void TForm1::CloseAll1Click() {
    if (!Editor()->CloseAll(sessionSettings_.autoSaveScriptFiles)) return;
    DropKeptImage();
    bus_->Queue(msg::UserQueue)->PostNew(msg::User::Reset, true);
    SetUserScriptFile("");
}

void TForm1::Exit1Click() { close(); }

// ---------------------------------------------------------------- the capture log

void TForm1::EnableLogging1Click() {
    // The log may be a new file: any name is taken, and it is appended to.
    QFileDialog dialog(this, "Enable Logging");
    platform::ApplyFileFilter(dialog, kLogFileFilter, "log");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!captureLogName.empty()) {
        const std::string folder = FolderOf(captureLogName);
        if (!folder.empty()) dialog.setDirectory(QFile::decodeName(folder.c_str()));
        dialog.selectFile(QFile::decodeName(captureLogName.substr(folder.size()).c_str()));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    SetLogFile(nullptr, QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString(), false, false);
}

void TForm1::DisableLogging1Click() { SetLogFile(nullptr, std::string(), false, false); }

// The log opens in the editor of the settings or the user's own, started
// without a shell.
void TForm1::ViewLogFile1Click() {
    if (captureLogName.empty()) return;
    for (const std::vector<std::string>& editor : hosts::EditorCandidates(settings_.defaultEditor, captureLogName))
        if (StartUnwaited(editor)) return;
    AppMessageBox(hosts::NoEditorText(captureLogName), hosts::kNoEditorCaption, msgbox::kOk);
}

void TForm1::SetLogFile(ZELmessage* request, const std::string& name, bool fromScript, bool fromAutomation) {
    // A script's or client's name may be written with backslashes or in
    // another letter case than the folders on disk.
    const std::string wanted = request != nullptr ? platform::ResolvePath(msg::GetText(*request, 0)) : name;
    Kelm->SetLogFile(wanted);
    const std::string& open = Kelm->GetLogFile();
    if (!open.empty()) captureLogName = open;
    // A name given must have opened; an empty one closes the log and
    // succeeds only while no log name is kept.
    const bool ok = wanted.empty() ? captureLogName.empty() : (!open.empty() && open == captureLogName);
    if (fromScript) AnswerScript(ok);
    if (fromAutomation && request != nullptr) {
        const auto& job = static_cast<const ITmessage&>(*request);
        automation_.TakeJob(job.server, job.JobID);
        automation_.CompleteJob(ok ? -1 : 0, 0);
    }
    ShowLogState();
}

void TForm1::CloseLogFile(ZELmessage*& request, bool fromScript, bool fromAutomation) {
    const std::string name = platform::ResolvePath(msg::GetText(*request, 0));
    const auto& job = static_cast<const ITmessage&>(*request);
    void* const server = job.server;
    const int32_t jobId = job.JobID;
    if (name.empty() || name == Kelm->GetLogFile()) {
        Kelm->SetLogFile("");
    } else {
        // A file the script opened itself: the communications program closes it.
        ForwardToComm(request, msg::Comm::CloseLog);
    }
    if (fromScript) AnswerScript(true);
    if (fromAutomation) {
        automation_.TakeJob(server, jobId);
        automation_.CompleteJob(-1, 0);
    }
    ShowLogState();
}

// The terminal closed the log because a write failed (a full disk, say):
// what reached the file stays there, and the operator hears of it at once
// rather than find a short log later.
void TForm1::CaptureLogStopped(const std::string& reason) {
    ShowMainMessage(reason);
    StatusBar->SetStatus(reason);
    ShowLogState();
}

void TForm1::ShowLogState() {
    StatusBar->SetLogFile(Kelm->GetLogFile());
    ViewLogFile1->setEnabled(!Kelm->GetLogFile().empty());
}
