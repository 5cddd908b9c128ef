// The windows a script asks the operator through: INPUT, INKEY, PROMPT and
// SELFILE, the @MENU dialog and a Kavane menu in the drawing window, FORM
// and DIALOG (the form dialog, or the drawing window for a Kavane command
// file), and the communications program's DIALOG box. The script waits
// until the window answers; the answer goes to the script host's registers
// and releases the script thread. Every window opens without blocking, for
// a request with an identity of its own, and its answer carries that
// identity: a window whose script no longer waits is withdrawn, and an
// answer for a request no longer pending is dropped.
#pragma once

#include "app/WindowRequest.h"

#include <QMetaObject>

#include <array>
#include <cstdint>
#include <string>

class QFileDialog;
class QWidget;
class TForm1;
class TdlgDialogForm;
class TdlgForm;
class TdlgInKey;
class TdlgInputForm;
class TdlgMenuFrm;
class TdlgPrompt;
class ZELmessage;
struct DialogAnswer;
struct TDWFormResultData;

class ScriptDialogController {
public:
    explicit ScriptDialogController(TForm1& window);
    ScriptDialogController(const ScriptDialogController&) = delete;
    ScriptDialogController& operator=(const ScriptDialogController&) = delete;

    // Makes the dialogs, owned by the window; the drawing window must exist.
    void Create();

    // --- the script's requests
    void ShowInputDialog(ZELmessage& message);  // INPUT
    void ShowKeyDialog(ZELmessage& message);    // INKEY
    void ShowPromptDialog();                    // PROMPT
    void SelectFile(ZELmessage& message);       // SELFILE
    // MAIN 253: the @MENU dialog filled from the script host's registers.
    void ShowAtMenu();
    // MAIN 400: a Kavane menu in the drawing window.
    void ShowAtMenuInWindow();
    // MAIN 258 (FORM) and 284 (DIALOG); answered when the form is finished.
    void ShowAtForm(ZELmessage& message, bool dialog);
    // The communications program's DIALOG box, answered with a COMM
    // message of the reply type it names.
    void ShowScriptDialog(ZELmessage& message);

    // Closes the script windows (INPUT, INKEY, PROMPT, SELFILE, @MENU, the
    // form, a Kavane menu or form in the drawing window) without answering:
    // their script no longer waits.
    void WithdrawScriptWindows();
    // The windows a held close never dismisses: the shutdown closes them.
    std::array<QWidget*, 7> ScriptWindows() const;

    TdlgInputForm& InputDialog() const { return *dlgInputForm_; }
    TdlgInKey& KeyDialog() const { return *dlgInKey_; }
    TdlgPrompt& PromptDialog() const { return *dlgPrompt_; }
    TdlgDialogForm& DialogBox() const { return *dlgDialogForm_; }
    TdlgMenuFrm& MenuDialog() const { return *dlgMenuFrm_; }
    TdlgForm& FormDialog() const { return *dlgForm_; }

private:
    using Identity = WindowRequest::Identity;

    // The answers of the windows, each for the request it was opened for.
    void InputDialogClosed(Identity request, bool ok, const std::string& text);
    void KeyDialogClosed(Identity request, char key);
    void PromptAnswered(Identity request, char answer);
    void FileSelected(Identity request, bool picked, const std::string& file);
    void ScriptDialogClosed(const DialogAnswer& answer);
    void AtMenuDone(Identity request, int32_t selection);
    void KavaneMenuResult(Identity request, int32_t selection);
    void DrawWindow1FormResult(Identity request, const TDWFormResultData& result);
    void CancelAtForm(Identity request);
    // True when the answer is the pending request's; otherwise the answer is
    // dropped, and the log says so.
    bool TakeAnswer(Identity request, const char* window);
    // Binds the form's results (the form dialog's and the drawing window's)
    // to the request.
    void BindFormResults(Identity request);
    // The engine steps back to the start of the keyword's line and halts,
    // so going on asks again.
    void RewindScriptLine();

    TForm1& window_;
    TdlgInputForm* dlgInputForm_ = nullptr;
    TdlgInKey* dlgInKey_ = nullptr;
    TdlgPrompt* dlgPrompt_ = nullptr;
    TdlgDialogForm* dlgDialogForm_ = nullptr;
    // Made once, refilled per menu.
    TdlgMenuFrm* dlgMenuFrm_ = nullptr;
    TdlgForm* dlgForm_ = nullptr;
    QFileDialog* dlgSelectFile_ = nullptr;
    QMetaObject::Connection fileSelected_;  // its answer, bound to the request
    WindowRequest request_;
    // The pending request is a Kavane menu or form in the drawing window.
    bool drawWindowAsked_ = false;
};
