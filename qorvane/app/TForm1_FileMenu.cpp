// The File menu's script-file commands (new, open, reopen, favourites,
// save, close), a second instance of the program, and the capture log's
// requests. The menu, its states and lists are the file menu controller's,
// the capture log the capture log controller's; the window binds its
// commands to their items. Loading a script always goes through LoadScript,
// which also puts it at the front of the reopen list. Scripts (LOG, CLOSE)
// and automation clients open and close the capture log through the same
// two handlers as the menu.
#include "app/TForm1.h"

#include "app/ActionRegistry.h"
#include "app/CaptureLogController.h"
#include "app/FileMenuController.h"
#include "app/UserScriptPort.h"

#include "AppFolders.h"
#include "bus/ITmessage.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "CFView/TTabbedCMDFileView.h"
#include "FileFilters.h"
#include "hosts/qorscriptzel.h"
#include "PathNames.h"
#include "Process.h"
#include "StatusCoolBar/TStatusCoolBar.h"
#include "Terminal/TKelm.h"
#include "zel.h"
#include "app/TdlgCustomMsg.h"

#include <QAction>

namespace {

// Zel sources and Kavane command files are offered together first.
const char* const kScriptFileFilter =
    "Script Files (*.zls, *.cmd)|*.ZLS;*.CMD|Command Files (*.cmd)|*.CMD|Qorix Files (*.zls)|*.ZLS|Lib Files (*.lib)|*.LIB|Text files (*.txt)|*.TXT|"
    "All files (*.*)|*.*";

}  // namespace

// ---------------------------------------------------------------- the menu

void TForm1::BuildFileMenu() {
    CaptureLogController::WindowPort logPort;
    logPort.showMessage = [this](const std::string& text) { ShowMainMessage(text); };
    logPort.showLogName = [this](const std::string& name) { StatusBar->SetLogFile(name); };
    logPort.showStatus = [this](const std::string& text) { StatusBar->SetStatus(text); };
    logPort.startProgram = [this](const std::vector<std::string>& arguments) { return StartUnwaited(arguments); };
    logPort.messageBox = [this](const std::string& text, const std::string& caption, int32_t type) {
        return AppMessageBox(text, caption, type);
    };
    captureLog_ = new CaptureLogController(this, *actions_, *Kelm, settings_, std::move(logPort));

    FileMenuController::WindowPort filePort;
    filePort.editorChanges = [this](bool& activeModified, bool& otherModified) {
        Editor()->Changes(activeModified, otherModified);
    };
    filePort.openScript = [this](const std::string& name) {
        if (StopRunningScriptFirst()) LoadScript(name);
    };
    filePort.noticeBox = [this](const std::string& text, const std::string& caption) {
        ShowMessageBox(this, formReady_, text, caption, msgbox::kOk);
    };
    fileMenu_ = new FileMenuController(this, *actions_, sessionSettings_, std::move(filePort));
    fileMenu_->BuildMenu(*captureLog_);

    const std::pair<std::vector<const char*>, void (TForm1::*)()> commands[] = {
        {{"New1", "BNew1"}, &TForm1::New1Click},
        {{"NewQorvane1"}, &TForm1::NewQorvane1Click},
        {{"Open1", "BOpen1"}, &TForm1::Open1Click},
        {{"Save1", "BSave1"}, &TForm1::Save1Click},
        {{"SaveAs1"}, &TForm1::SaveAs1Click},
        {{"SaveAll1", "BSaveAll1"}, &TForm1::SaveAll1Click},
        {{"Close1", "BClose1"}, &TForm1::Close1Click},
        {{"CloseAll1"}, &TForm1::CloseAll1Click},
        {{"Exit1"}, &TForm1::Exit1Click},
    };
    for (const auto& [ids, handler] : commands) {
        for (const char* id : ids)
            connect(&actions_->Get(id), &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    }
}

void TForm1::EnableFileCommands(bool newFile, bool open, bool save, bool close) {
    fileMenu_->EnableCommands({newFile, open, save, close});
}

const FileCommandStates& TForm1::FileCommands() const { return fileMenu_->Commands(); }

void TForm1::EnableSaveFromChanges() { fileMenu_->EnableSaveFromChanges(); }

void TForm1::RefreshReopenItems() { fileMenu_->RefreshReopenItems(); }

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

void TForm1::UScriptClick(int32_t index) { fileMenu_->OpenReopenEntry(index); }
void TForm1::FavouritesClick(int32_t index) { fileMenu_->OpenFavourite(index); }
void TForm1::AddtoFavourites1Click() { fileMenu_->AddToFavourites(); }
void TForm1::FavouritesFileMenuClick(int32_t slotIndex) { fileMenu_->ChooseFavourite(slotIndex); }
void TForm1::ChooseFavourite(int32_t slotIndex) { fileMenu_->ChooseFavourite(slotIndex); }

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

void TForm1::EnableLogging1Click() { captureLog_->AskAndOpen(); }
void TForm1::DisableLogging1Click() { captureLog_->Close(); }
void TForm1::ViewLogFile1Click() { captureLog_->View(); }

void TForm1::SetLogFile(ZELmessage* request, const std::string& name, bool fromScript, bool fromAutomation) {
    // A script's or client's name may be written with backslashes or in
    // another letter case than the folders on disk.
    const bool ok = captureLog_->Open(request != nullptr ? platform::ResolvePath(msg::GetText(*request, 0)) : name);
    if (fromScript) AnswerScriptTellingLogStop(ok);
    if (fromAutomation && request != nullptr) {
        const auto& job = static_cast<const ITmessage&>(*request);
        automation_.TakeJob(job.server, job.JobID);
        automation_.CompleteJob(ok ? -1 : 0, 0);
    }
}

// A capture log that stopped on a failed write (a full disk) fails the
// script's next LOG or CLOSE, whatever that did, so the script learns its
// log is short.
void TForm1::AnswerScriptTellingLogStop(bool ok) {
    if (captureLog_->TakeStop()) {
        if (script_ != nullptr) script_->Host().LastError = CaptureLogController::kStoppedError;
        ok = false;
    }
    AnswerScript(ok);
}

void TForm1::CloseLogFile(ZELmessage*& request, bool fromScript, bool fromAutomation) {
    const std::string name = platform::ResolvePath(msg::GetText(*request, 0));
    const auto& job = static_cast<const ITmessage&>(*request);
    void* const server = job.server;
    const int32_t jobId = job.JobID;
    // A file the script opened itself: the communications program closes it.
    if (!captureLog_->CloseIfOwn(name)) ForwardToComm(request, msg::Comm::CloseLog);
    if (fromScript) AnswerScriptTellingLogStop(true);
    if (fromAutomation) {
        automation_.TakeJob(server, jobId);
        automation_.CompleteJob(-1, 0);
    }
}
