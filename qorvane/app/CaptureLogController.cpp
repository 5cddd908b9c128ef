#include "app/CaptureLogController.h"

#include "app/ActionRegistry.h"
#include "app/TdlgCustomMsg.h"
#include "FileFilters.h"
#include "hosts/EditorCommand.h"
#include "session/Settings.h"
#include "Terminal/TKelm.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMenu>

#include <utility>

namespace {

const char* const kLogFileFilter = "Log files (*.log)|*.LOG|All files (*.*)|*.*";

// The name a file dialog starts from: a file of its own folder.
std::string FolderOf(const std::string& name) { return name.substr(0, name.find_last_of('/') + 1); }

}  // namespace

CaptureLogController::CaptureLogController(QWidget* window, ActionRegistry& actions, TKelm& terminal,
                                           const session::QorvaneSettings& settings, WindowPort port)
    : QObject(window), window_(window), actions_(actions), terminal_(terminal), settings_(settings),
      port_(std::move(port)) {}

void CaptureLogController::AddMenuItems(QMenu* menu) {
    connect(actions_.AddItem(menu, {"EnableLogging1", "Enable &Logging"}), &QAction::triggered, this,
            [this] { AskAndOpen(); });
    QAction* view = actions_.AddItem(menu, {"ViewLogFile1", "&View Log File"});
    view->setEnabled(false);
    connect(view, &QAction::triggered, this, [this] { View(); });
    connect(actions_.AddItem(menu, {"DisableLogging1", "&Disable Logging"}), &QAction::triggered, this,
            [this] { Close(); });
}

bool CaptureLogController::Open(const std::string& name) {
    terminal_.SetLogFile(name);
    const std::string& open = terminal_.GetLogFile();
    if (!open.empty()) name_ = open;
    const bool ok = name.empty() ? name_.empty() : (!open.empty() && open == name_);
    ShowState();
    return ok;
}

bool CaptureLogController::CloseIfOwn(const std::string& name) {
    if (!name.empty() && name != terminal_.GetLogFile()) return false;
    terminal_.SetLogFile("");
    ShowState();
    return true;
}

void CaptureLogController::Restore(const std::string& name, bool open) {
    name_ = name;
    if (open) Open(name_);
}

// What reached the file stays there, and the operator hears of it at once
// rather than find a short log later.
void CaptureLogController::Stopped(const std::string& reason) {
    stopUntold_ = true;
    port_.showMessage(reason);
    port_.showStatus(reason);
    ShowState();
}

bool CaptureLogController::TakeStop() { return std::exchange(stopUntold_, false); }

void CaptureLogController::AskAndOpen() {
    // The log may be a new file: any name is taken, and it is appended to.
    QFileDialog dialog(window_, "Enable Logging");
    platform::ApplyFileFilter(dialog, kLogFileFilter, "log");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!name_.empty()) {
        const std::string folder = FolderOf(name_);
        if (!folder.empty()) dialog.setDirectory(QFile::decodeName(folder.c_str()));
        dialog.selectFile(QFile::decodeName(name_.substr(folder.size()).c_str()));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    stopUntold_ = false;
    Open(QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString());
}

void CaptureLogController::Close() { Open(std::string()); }

// The log opens in the editor of the settings or the user's own, started
// without a shell.
void CaptureLogController::View() {
    if (name_.empty()) return;
    for (const std::vector<std::string>& editor : hosts::EditorCandidates(settings_.defaultEditor, name_))
        if (port_.startProgram(editor)) return;
    port_.messageBox(hosts::NoEditorText(name_), hosts::kNoEditorCaption, msgbox::kOk);
}

bool CaptureLogController::IsOpen() const {
    return !terminal_.GetLogFile().empty() && terminal_.GetLogFile() == name_;
}

// The log's name in the status bar; View Log File while one is open.
void CaptureLogController::ShowState() {
    port_.showLogName(terminal_.GetLogFile());
    actions_.Get("ViewLogFile1").setEnabled(!terminal_.GetLogFile().empty());
}
