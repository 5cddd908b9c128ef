// The File menu's way into a script: open a script file, which loads it
// (load, compile and show it in the editor go through LoadScript).
#include "app/TForm1.h"

#include "Latin1.h"
#include "app/TdlgCustomMsg.h"

#include <QFileDialog>
#include <QMenuBar>
#include <QToolBar>

namespace {

// The script-file choices of the open dialog, commands first.
const char* const kScriptFileFilter =
    "Command Files (*.cmd *.CMD);;Qorix Files (*.zls *.ZLS);;Lib Files (*.lib *.LIB);;"
    "Text files (*.txt *.TXT);;All files (*)";

}  // namespace

void TForm1::BuildFileMenu() {
    File1 = menuBar()->addMenu("&File");
    Open1 = File1->addAction("&Open Script File", this, [this] { Open1Click(); });
    QToolBar* files = addToolBar("File");
    files->setObjectName("FileToolBar");
    BOpen1 = files->addAction("Open", this, [this] { Open1Click(); });
    BOpen1->setToolTip("Open Script File");
    ApplyFileCommands();
}

void TForm1::EnableFileCommands(bool newFile, bool open, bool save, bool close) {
    fileCommands_ = {newFile, open, save, close};
    ApplyFileCommands();
}

void TForm1::ApplyFileCommands() {
    if (Open1 == nullptr) return;  // the menu is not built yet
    Open1->setEnabled(fileCommands_.open);
    BOpen1->setEnabled(fileCommands_.open);
}

// While a script runs, opening another first asks to stop it; No leaves the
// running script alone.
bool TForm1::StopRunningScriptFirst() {
    if (!scriptRunning) return true;
    if (AppMessageBox("Do you wish to stop execution?", "Script Running", msgbox::kYesNo) != msgbox::kResultYes) {
        if (isEnabled() && isVisible()) EditorPane->setFocus();
        return false;
    }
    PauseScript();
    return true;
}

void TForm1::Open1Click() {
    if (!StopRunningScriptFirst()) return;
    const std::string folder = userScriptFile.substr(0, userScriptFile.find_last_of('/') + 1);
    QFileDialog dialog(this, "Open Script File", platform::FromLatin1(folder), kScriptFileFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix("cmd");
    if (!userScriptFile.empty()) dialog.selectFile(platform::FromLatin1(userScriptFile));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    LoadScript(platform::ToLatin1(dialog.selectedFiles().front()));
    EditorPane->setFocus();
}
