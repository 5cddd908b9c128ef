// The script dialogs: INPUT, INKEY and PROMPT (the script waits until the
// form answers), SELFILE, and the communications program's DIALOG box
// (answered with a COMM message of the reply type it names).
#include "app/TForm1.h"

#include "app/DialogPlacement.h"
#include "app/ScriptInputDialogs.h"
#include "app/TdlgDialogForm.h"
#include "app/UserScriptPort.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "Latin1.h"
#include "zel.h"

#include <QFileDialog>

#include <algorithm>
#include <filesystem>

void TForm1::CreateDialogs() {
    dlgInputForm = new TdlgInputForm(this);
    dlgInputForm->OnAnswer = [this](bool ok, const std::string& text) { InputDialogClosed(ok, text); };
    dlgInKey = new TdlgInKey(this);
    dlgInKey->OnAnswer = [this](char key) { KeyDialogClosed(key); };
    dlgPrompt = new TdlgPrompt(this);
    dlgPrompt->OnAnswer = [this](char answer) { PromptAnswered(answer); };
    dlgDialogForm = new TdlgDialogForm(this);
    dlgDialogForm->OnClosed = [this](const DialogAnswer& answer) { ScriptDialogClosed(answer); };
}

std::string TForm1::Caption() const { return platform::ToLatin1(windowTitle()); }

void TForm1::ShowInputDialog(ZELmessage& message) {
    using msg::GetInt;
    using msg::GetText;
    dlgInputForm->Request(GetText(message, 0), GetInt(message, 1) != 0, GetText(message, 2), GetInt(message, 3) != 0);
    dlgInputForm->setWindowTitle(platform::FromLatin1(Caption() + " - @INPUT"));
    ShowOnTop(dlgInputForm);
}

void TForm1::InputDialogClosed(bool ok, const std::string& text) {
    if (ok) {
        SetRegisterText(0, text);
        SetRegisterInt(1, 1);
    } else {
        RewindScriptLine();
        SetRegisterInt(1, 0);
    }
    AnswerScript(true);
}

void TForm1::ShowKeyDialog(ZELmessage& message) {
    dlgInKey->Request(msg::GetText(message, 0));
    dlgInKey->setWindowTitle(platform::FromLatin1(Caption() + " - Key input"));
    ShowOnTop(dlgInKey);
}

void TForm1::KeyDialogClosed(char key) {
    if (key == 0) {
        SetRegisterText(0, "");
        RewindScriptLine();
    } else {
        SetRegisterText(0, std::string(1, key));
    }
    AnswerScript(true);
}

void TForm1::ShowPromptDialog() {
    dlgPrompt->Request();
    dlgPrompt->setWindowTitle(platform::FromLatin1("@PROMPT - " + Caption()));
    ShowOnTop(dlgPrompt);
}

void TForm1::PromptAnswered(char answer) {
    SetRegisterText(0, std::string(1, answer));
    AnswerScript(true);
}

// The engine steps back to the start of the keyword's line and halts, so
// going on asks again.
void TForm1::RewindScriptLine() {
    if (script_ != nullptr) script_->RewindLine();
}

void TForm1::SelectFile(ZELmessage& message) {
    std::string name = msg::GetText(message, 0);
    std::replace(name.begin(), name.end(), '\\', '/');
    const size_t slash = name.rfind('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    std::error_code error;
    if (last.empty()) {
        name += "*.*";
    } else if (std::filesystem::is_directory(name, error)) {
        name += "/*.*";
    }
    const size_t folderEnd = name.rfind('/');
    const std::string folder = folderEnd == std::string::npos ? std::string() : name.substr(0, folderEnd);
    QFileDialog dialog(this, platform::FromLatin1(msg::GetText(message, 1)), platform::FromLatin1(folder));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.selectFile(platform::FromLatin1(name.substr(folderEnd == std::string::npos ? 0 : folderEnd + 1)));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        SetRegisterText(0, platform::ToLatin1(dialog.selectedFiles().first()));
    }
    AnswerScript(true);
}

void TForm1::ShowScriptDialog(ZELmessage& message) {
    using msg::GetText;
    const DialogRequest request = ParseDialogRequest(
        GetText(message, 0), {GetText(message, 1), GetText(message, 2), GetText(message, 3), GetText(message, 4)});
    dlgDialogForm->Request(request);
    dlgDialogForm->setWindowTitle(platform::FromLatin1(Caption() + " - " + request.title));
    dlgDialogForm->setWindowModality(request.modal ? Qt::ApplicationModal : Qt::NonModal);
    if (request.modal) {
        dlgDialogForm->show();
    } else {
        ShowOnTop(dlgDialogForm);
    }
}

void TForm1::ScriptDialogClosed(const DialogAnswer& answer) {
    ZELmessage* reply = bus_->GetMessage(answer.replyType);
    msg::SetText(*reply, 0, answer.word);
    for (int32_t i = 0; i < 4; ++i) msg::SetText(*reply, i + 1, answer.fields[size_t(i)]);
    if (!bus_->Post(msg::CommQueue, reply, true)) bus_->ReleaseMessage(reply);
}
