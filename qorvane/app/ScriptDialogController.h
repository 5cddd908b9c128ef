// The windows a script asks the operator through: INPUT, INKEY, PROMPT and
// SELFILE, the @MENU dialog and a Kavane menu in the drawing window, FORM
// and DIALOG (the form dialog, or the drawing window for a Kavane command
// file), and the communications program's DIALOG box. The script waits
// until the window answers; the answer goes to the script host's registers
// and releases the script thread. A window whose script no longer waits is
// withdrawn without answering.
#pragma once

#include <array>
#include <cstdint>
#include <string>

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

    // Closes the script windows (INPUT, INKEY, PROMPT, @MENU, the form)
    // without answering: their script no longer waits.
    void WithdrawScriptWindows();
    // The windows a held close never dismisses: the shutdown closes them.
    std::array<QWidget*, 6> ScriptWindows() const;

    TdlgInputForm& InputDialog() const { return *dlgInputForm_; }
    TdlgInKey& KeyDialog() const { return *dlgInKey_; }
    TdlgPrompt& PromptDialog() const { return *dlgPrompt_; }
    TdlgDialogForm& DialogBox() const { return *dlgDialogForm_; }
    TdlgMenuFrm& MenuDialog() const { return *dlgMenuFrm_; }
    TdlgForm& FormDialog() const { return *dlgForm_; }

private:
    // The answers of the windows.
    void InputDialogClosed(bool ok, const std::string& text);
    void KeyDialogClosed(char key);
    void PromptAnswered(char answer);
    void ScriptDialogClosed(const DialogAnswer& answer);
    void AtMenuDone(int32_t selection);
    void KavaneMenuResult(int32_t selection);
    void DrawWindow1FormResult(const TDWFormResultData& result);
    void CancelAtForm();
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
};
