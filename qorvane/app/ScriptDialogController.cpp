/*
 * Puts a running script's questions to the operator and turns the answers into register values
 * before letting the script go on. A request opens an identity in request_, binds it into the
 * window's callback and shows the window; the handler then checks that identity, so a late answer
 * changes no register. Menus and forms appear in a dialog or, under the Kavane engine, in the
 * drawing window, where drawWindowAsked_ and the Active count must be kept in step. The DIALOG box
 * stands apart: it has no identity and replies with a posted message. Create must come first,
 * since the other methods use the dialogs it makes.
 */
#include "app/ScriptDialogController.h"

#include "app/DialogPlacement.h"
#include "app/PanesController.h"
#include "app/ScriptInputDialogs.h"
#include "app/TForm1.h"
#include "app/TdlgDialogForm.h"
#include "app/TdlgForm.h"
#include "app/TdlgMenuFrm.h"
#include "app/UserScriptPort.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "DrawWindow/TDrawWindow.h"
#include "hosts/qorscriptzel.h"
#include "Latin1.h"
#include "PointerCell.h"
#include "StatusCoolBar/TStatusCoolBar.h"
#include "zel.h"

#include <QFileDialog>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace {

constexpr int32_t kMaxMenuRegisters = 200;
// Item i sits in register 3 + i, so a full menu of 200 items ends at register 202.
constexpr int32_t kFirstItemRegister = 3;

// The cells of one element of a form's table (six for FORM, eight for
// DIALOG).
enum FormCell { CellColumn, CellRow, CellWidth, CellKind, CellValue, CellLabel, CellMasked, CellRequired };
// The distance from one element to the next in the table: the label (cell 5) of element 2 is entry
// 2 * 6 + 5 = 17 in a FORM and 2 * 8 + 5 = 21 in a DIALOG.
constexpr int32_t kFormCells = 6;
constexpr int32_t kDialogCells = 8;

}  // namespace

ScriptDialogController::ScriptDialogController(TForm1& window) : window_(window) {}

void ScriptDialogController::Create() {
    TForm1& w = window_;
    // The script windows' answers are bound to each request as it comes.
    dlgInputForm_ = new TdlgInputForm(&w);
    dlgInKey_ = new TdlgInKey(&w);
    dlgPrompt_ = new TdlgPrompt(&w);
    dlgDialogForm_ = new TdlgDialogForm(&w);
    // Bound once, unlike the others: this answer names its own reply message and belongs to no
    // request identity.
    dlgDialogForm_->OnClosed = [this](const DialogAnswer& answer) { ScriptDialogClosed(answer); };
    dlgMenuFrm_ = new TdlgMenuFrm(&w);
    dlgForm_ = new TdlgForm(&w);
    dlgSelectFile_ = new QFileDialog(&w);
    dlgSelectFile_->setOption(QFileDialog::DontUseNativeDialog);
    // Limits the choice to a single file that exists, which is why SelectFile reads just the first
    // selected name.
    dlgSelectFile_->setFileMode(QFileDialog::ExistingFile);
    // Must follow the creation of all seven windows, as ScriptWindows hands out the pointers as
    // they are now.
    for (QWidget* dialog : ScriptWindows()) ReturnKeyboardOnClose(dialog, &w);
}

// A script window still open must not answer a later request once its
// script no longer waits for it.
void ScriptDialogController::WithdrawScriptWindows() {
    // Comes before the windows are closed, so an answer set off by closing one finds its request
    // no longer pending and is dropped. The DIALOG box is not closed here, as it holds no request.
    request_.Withdraw();
    dlgInputForm_->Withdraw();
    dlgInKey_->Withdraw();
    dlgPrompt_->Withdraw();
    dlgMenuFrm_->Withdraw();
    dlgForm_->Withdraw();
    dlgSelectFile_->hide();
    // The flag is cleared as it is read, so a second withdrawal, such as Stop followed by
    // RunEnded, does not lower Active twice for one request.
    if (std::exchange(drawWindowAsked_, false)) {
        TDrawWindow& drawWindow = *window_.DrawWindow1;
        drawWindow.MenuClear();
        drawWindow.DestroyFormElements();
        if (drawWindow.Active > 0) --drawWindow.Active;
    }
}

std::array<QWidget*, 7> ScriptDialogController::ScriptWindows() const {
    return {dlgInputForm_, dlgInKey_, dlgPrompt_, dlgDialogForm_, dlgMenuFrm_, dlgForm_, dlgSelectFile_};
}

// The handlers release the script only after a true result here. On true the drawing window no
// longer counts as asked, so a later withdrawal leaves its menu, form and Active count alone; the
// drawing window's own handlers lower Active themselves.
bool ScriptDialogController::TakeAnswer(Identity request, const char* window) {
    if (request_.Take(request)) {
        drawWindowAsked_ = false;
        return true;
    }
    window_.LogLine(std::string("The answer of ") + window + " to request " + std::to_string(request) +
                    " was dropped: that request is no longer pending");
    return false;
}

// ---------------------------------------------------------------- INPUT, INKEY, PROMPT, SELFILE

void ScriptDialogController::ShowInputDialog(ZELmessage& message) {
    using msg::GetInt;
    using msg::GetText;
    const Identity request = request_.Open();
    // The identity is captured by value, so an answer is judged by the request it was asked for
    // and not by the one pending when it arrives.
    dlgInputForm_->OnAnswer = [this, request](bool ok, const std::string& text) {
        InputDialogClosed(request, ok, text);
    };
    dlgInputForm_->Request(GetText(message, 0), GetInt(message, 1) != 0, GetText(message, 2), GetInt(message, 3) != 0);
    dlgInputForm_->setWindowTitle(platform::FromLatin1(window_.Caption() + " - @INPUT"));
    ShowOnTop(dlgInputForm_);
}

// Register 1 tells the script how it went: 1 with the text in register 0, or 0 after a cancel,
// when register 0 keeps what it held.
void ScriptDialogController::InputDialogClosed(Identity request, bool ok, const std::string& text) {
    if (!TakeAnswer(request, "@INPUT")) return;
    if (ok) {
        window_.SetRegisterText(0, text);
        window_.SetRegisterInt(1, 1);
    } else {
        // Has to happen before AnswerScript, which lets the script thread go on from wherever the
        // engine then stands.
        RewindScriptLine();
        window_.SetRegisterInt(1, 0);
    }
    window_.AnswerScript(true);
}

void ScriptDialogController::ShowKeyDialog(ZELmessage& message) {
    const Identity request = request_.Open();
    dlgInKey_->OnAnswer = [this, request](char key) { KeyDialogClosed(request, key); };
    dlgInKey_->Request(msg::GetText(message, 0));
    dlgInKey_->setWindowTitle(platform::FromLatin1(window_.Caption() + " - Key input"));
    ShowOnTop(dlgInKey_);
}

void ScriptDialogController::KeyDialogClosed(Identity request, char key) {
    if (!TakeAnswer(request, "@INKEY")) return;
    // Character 0 means that no key was given: register 0 becomes empty and the line is rewound.
    // Any other key, say Y, is stored as the one-character text "Y".
    if (key == 0) {
        window_.SetRegisterText(0, "");
        RewindScriptLine();
    } else {
        window_.SetRegisterText(0, std::string(1, key));
    }
    window_.AnswerScript(true);
}

void ScriptDialogController::ShowPromptDialog() {
    const Identity request = request_.Open();
    dlgPrompt_->OnAnswer = [this, request](char answer) { PromptAnswered(request, answer); };
    dlgPrompt_->Request();
    dlgPrompt_->setWindowTitle(platform::FromLatin1("@PROMPT - " + window_.Caption()));
    ShowOnTop(dlgPrompt_);
}

// There is no cancel case: whatever character arrives is stored as a text of length 1, and the
// line is not rewound.
void ScriptDialogController::PromptAnswered(Identity request, char answer) {
    if (!TakeAnswer(request, "@PROMPT")) return;
    window_.SetRegisterText(0, std::string(1, answer));
    window_.AnswerScript(true);
}

// The engine steps back to the start of the keyword's line and halts, so
// going on asks again.
void ScriptDialogController::RewindScriptLine() {
    if (window_.script_ != nullptr) window_.script_->RewindLine();
}

void ScriptDialogController::SelectFile(ZELmessage& message) {
    std::string name = msg::GetText(message, 0);
    std::replace(name.begin(), name.end(), '\\', '/');
    const size_t slash = name.rfind('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    std::error_code error;
    if (last.empty()) {
        // Reached for an empty path and for one that ends in a slash.
        name += "*.*";
    } else if (std::filesystem::is_directory(name, error)) {
        name += "/*.*";
    }
    const size_t folderEnd = name.rfind('/');
    const std::string folder = folderEnd == std::string::npos ? std::string() : name.substr(0, folderEnd);
    // Shown without blocking, as the other script windows are: the window
    // goes on handling its messages in order, and Pause or Stop withdraw it.
    const Identity request = request_.Open();
    QFileDialog& dialog = *dlgSelectFile_;
    // The dialog is reused, so without this each request would leave one more connection behind,
    // and one closing would also answer for the earlier requests. On first use there is no
    // connection yet and the call does nothing.
    QObject::disconnect(fileSelected_);
    dialog.hide();
    dialog.setWindowTitle(platform::FromLatin1(msg::GetText(message, 1)));
    dialog.setDirectory(platform::FromLatin1(folder));
    dialog.selectFile(platform::FromLatin1(name.substr(folderEnd == std::string::npos ? 0 : folderEnd + 1)));
    // The finished signal comes for acceptance and for cancelling alike, so the script is answered
    // either way. The check for an empty selection protects the call of first().
    fileSelected_ = QObject::connect(&dialog, &QFileDialog::finished, &dialog, [this, request, &dialog](int result) {
        const bool picked = result == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
        FileSelected(request, picked, picked ? platform::ToLatin1(dialog.selectedFiles().first()) : std::string());
    });
    ShowOnTop(&dialog);
}

// The script goes on whether a file was picked or not.
void ScriptDialogController::FileSelected(Identity request, bool picked, const std::string& file) {
    if (!TakeAnswer(request, "@SELFILE")) return;
    // Without a pick register 0 keeps its former content.
    if (picked) window_.SetRegisterText(0, file);
    window_.AnswerScript(true);
}

// ---------------------------------------------------------------- the DIALOG box

void ScriptDialogController::ShowScriptDialog(ZELmessage& message) {
    using msg::GetText;
    const DialogRequest request = ParseDialogRequest(
        GetText(message, 0), {GetText(message, 1), GetText(message, 2), GetText(message, 3), GetText(message, 4)});
    dlgDialogForm_->Request(request);
    dlgDialogForm_->setWindowTitle(platform::FromLatin1(window_.Caption() + " - " + request.title));
    // Set before the box is shown, because Qt does not apply a change of modality to a window that
    // is already visible.
    dlgDialogForm_->setWindowModality(request.modal ? Qt::ApplicationModal : Qt::NonModal);
    if (request.modal) {
        // Even for a modal box show() returns at once; the answer comes later through OnClosed.
        dlgDialogForm_->show();
    } else {
        ShowOnTop(dlgDialogForm_);
    }
}

// The reply goes out as the message type the answer carries: cell 0 holds the word, cells 1 to 4
// the four fields.
void ScriptDialogController::ScriptDialogClosed(const DialogAnswer& answer) {
    ZELmessage* reply = window_.Bus().GetMessage(answer.replyType);
    msg::SetText(*reply, 0, answer.word);
    for (int32_t i = 0; i < 4; ++i) msg::SetText(*reply, i + 1, answer.fields[size_t(i)]);
    // A message the bus did not accept still belongs to the caller and must be handed back.
    if (!window_.Bus().Post(msg::CommQueue, reply, true)) window_.Bus().ReleaseMessage(reply);
}

// ---------------------------------------------------------------- menus

// MAIN 253: register 0 the time limit in seconds, 1 the title, 2 the item
// count (at most 200 are read), the items from register 3 on.
void ScriptDialogController::ShowAtMenu() {
    std::vector<std::string> items;
    std::string title;
    int32_t limit = 0;
    // Without a script port the menu is still presented, with no items, an empty title and a limit
    // of 0.
    if (window_.script_ != nullptr) {
        const std::vector<ZELstring>& registers = window_.script_->Host().Registers;
        const auto text = [&registers](size_t i) {
            // A register that does not exist reads as empty text. The length is passed along, so a
            // zero character inside the text does not cut it short.
            return i < registers.size() ? std::string(registers[i].c_str(), size_t(registers[i].Length())) : std::string();
        };
        limit = registers.size() > 0 ? registers[0].IntegerBytes() : 0;
        title = text(1);
        // A count of 250 is cut to 200; a negative one passes but makes the loop below run zero
        // times.
        const int32_t count = std::min(registers.size() > 2 ? registers[2].IntegerBytes() : 0, kMaxMenuRegisters);
        // The number of registers is a second bound: with a count of 10 but only 8 registers,
        // registers 3 to 7 give five items.
        for (int32_t i = 0; i < count && size_t(kFirstItemRegister + i) < registers.size(); ++i) {
            items.push_back(text(size_t(kFirstItemRegister + i)));
        }
    }
    dlgMenuFrm_->SetTimeLimit(limit);
    dlgMenuFrm_->setWindowTitle(platform::FromLatin1(window_.Caption() + " - @MENU (" + title + ")"));
    dlgMenuFrm_->SetTitle(title);
    dlgMenuFrm_->Clear();
    dlgMenuFrm_->Fill(items);  // what does not fit is not offered
    window_.StatusBar->SetScriptStatus("Select @MENU item");
    const Identity request = request_.Open();
    // Bound before Present, so that an answer cannot meet the previous request's callback. The
    // result kind is ignored; the script learns just the selection.
    dlgMenuFrm_->OnDone = [this, request](TdlgMenuFrm::Result, int32_t selection) { AtMenuDone(request, selection); };
    dlgMenuFrm_->Present();
}

// Also serves ShowAtMenuInWindow, which calls it with 0 when the Kavane engine does not run.
void ScriptDialogController::AtMenuDone(Identity request, int32_t selection) {
    if (!TakeAnswer(request, "@MENU")) return;
    window_.StatusBar->SetScriptStatus("Executing");
    window_.SetRegisterInt(0, selection);
    window_.AnswerScript(true);
}

// MAIN 400: register 0 the left column's item count, 1 the right one's
// (decimal texts), 2 the hotkeys, 3 the upper-case input flag. Only the
// Kavane interpreter draws menus in the drawing window.
void ScriptDialogController::ShowAtMenuInWindow() {
    // Opened before the engine is checked, because even the immediate answer of 0 has to pass
    // TakeAnswer.
    const Identity request = request_.Open();
    if (!window_.KavaneEngineRuns()) {
        AtMenuDone(request, 0);
        return;
    }
    drawWindowAsked_ = true;
    window_.DrawWindow1->OnMenuResult = [this, request](TDrawWindow*, long selection) {
        KavaneMenuResult(request, int32_t(selection));
    };
    const std::vector<ZELstring>& registers = window_.ScriptHost()->Registers;
    window_.DrawWindow1->UppercaseInput = registers[3].IntegerBytes() != 0;
    const int windowTab = window_.TabPane->indexOf(window_.DrawWindowScrollBox);
    window_.TabPane->tabBar()->setTabTextColor(windowTab, QColor(Qt::red));
    window_.TabPane->setCurrentIndex(windowTab);
    // Raised before MenuEnable is tried, since KavaneMenuResult lowers it again when that fails: 0
    // goes to 1 and back to 0.
    ++window_.DrawWindow1->Active;
    window_.StatusBar->SetScriptStatus("Select @MENU item");
    // A register that does not begin with a number counts as 0 items.
    const long left = std::atol(registers[0].c_str());
    const long right = std::atol(registers[1].c_str());
    if (!window_.DrawWindow1->MenuEnable(left, right, registers[2].c_str())) {
        // No menu could be drawn from those counts: nothing would ever
        // answer, so the script gets no choice at once.
        KavaneMenuResult(request, 0);
    }
}

void ScriptDialogController::KavaneMenuResult(Identity request, int32_t selection) {
    // Checked before Active is touched: a withdrawal has already lowered the count for its
    // request, and a late result must not lower it again.
    if (!TakeAnswer(request, "the Kavane menu")) return;
    if (window_.DrawWindow1->Active > 0) --window_.DrawWindow1->Active;
    window_.StatusBar->SetScriptStatus("Executing");
    window_.SetRegisterInt(0, selection);
    window_.lastKey = -1;
    window_.AnswerScript(true);
}

// ---------------------------------------------------------------- FORM and DIALOG

// MAIN 258 (FORM) and 284 (DIALOG): a0 upper-case input, a1 the number of
// elements, a2 the address of their table in the waiting script thread's
// memory, read now while the script waits.
void ScriptDialogController::ShowAtForm(ZELmessage& message, bool dialog) {
    // Emptied up front, so an earlier value is not mistaken for this form's outcome; CancelAtForm
    // later puts 1 here.
    window_.SetRegisterText(0, std::string());
    const bool upperCase = msg::GetInt(message, 0) != 0;
    // A negative count is treated as an empty form.
    const int32_t count = std::max(0, msg::GetInt(message, 1));
    const std::string address = msg::GetText(message, 2);
    // The cell is read as a pointer only if it has exactly the size of one; any other length
    // counts as no table.
    const auto* table = address.size() == platform::kPointerCellSize
                            ? static_cast<const ZELstring*>(platform::ReadPointerCell(address.data()))
                            : nullptr;
    const int32_t cells = dialog ? kDialogCells : kFormCells;
    // Refused before an identity is opened, so no request is left pending. A form of no elements
    // needs no table and goes on.
    if (table == nullptr && count > 0) {
        window_.AnswerScript(false);
        return;
    }
    BindFormResults(request_.Open());
    auto cell = [table, cells](int32_t element, FormCell which) -> const ZELstring& {
        return table[element * cells + which];
    };
    auto text = [](const ZELstring& value) { return std::string(value.c_str(), size_t(value.Length())); };
    // A text value shows in capitals while the upper-case input is on.
    auto shownText = [&](int32_t element) {
        const ZELstring& value = cell(element, CellValue);
        return text(upperCase ? value.Upper() : value);
    };

    if (window_.KavaneEngineRuns()) {
        drawWindowAsked_ = true;
        window_.DrawWindow1->AddBElement(0, 0, 1, false, "");
        window_.DrawWindow1->UppercaseInput = upperCase;
        for (int32_t i = 0; i < count; ++i) {
            // The drawing window gets the row one lower than the script's, so row 5 is passed as
            // 4, while the dialog below gets it unchanged.
            window_.DrawWindow1->AddSElement(cell(i, CellColumn).IntegerBytes(), cell(i, CellRow).IntegerBytes() - 1,
                                     cell(i, CellWidth).IntegerBytes(), shownText(i), text(cell(i, CellLabel)));
        }
        window_.panes_->ShowTabPaneForForm();
        window_.HighlightWindowTab(true);
        // Undone by the form's last result or by WithdrawScriptWindows.
        ++window_.DrawWindow1->Active;
        window_.ShowWindowPage();
        window_.StatusBar->SetScriptStatus("Please complete @FORM details in the @WINDOW tabsheet");
        window_.DrawWindow1->EnableForm();
    } else {
        dlgForm_->setWindowTitle(platform::FromLatin1(window_.Caption() + (dialog ? " - @DIALOG" : " - @FORM")));
        dlgForm_->UpperCaseInput = upperCase;
        // The dialog is reused, so the previous form's elements have to go first.
        dlgForm_->ClearElements();
        dlgForm_->Arm();
        for (int32_t i = 0; i < count; ++i) {
            const int column = cell(i, CellColumn).IntegerBytes(), row = cell(i, CellRow).IntegerBytes();
            const int width = cell(i, CellWidth).IntegerBytes();
            const std::string label = text(cell(i, CellLabel));
            // A FORM has no cells 6 and 7: for element 0 those entries are the column and row of
            // element 1, and for the last element they lie beyond the table. Testing dialog first
            // keeps them from being read.
            const bool masked = dialog && cell(i, CellMasked).IntegerBytes() != 0;
            const bool required = dialog && cell(i, CellRequired).IntegerBytes() != 0;
            switch (cell(i, CellKind).IntegerBytes()) {
            case TDWFormResultData::IntegerField:
                dlgForm_->AddNumberField(column, row, width, cell(i, CellValue).IntegerBytes(), label, masked,
                                        required);
                break;
            case TDWFormResultData::CheckBox:
                // Any nonzero value ticks the box, including the -1 that a ticked box gives back
                // as its result.
                dlgForm_->AddCheckBox(column, row, width, cell(i, CellValue).IntegerBytes() != 0, label);
                break;
            default:
                // A masked field's text (a password) is kept as the script gave it.
                dlgForm_->AddTextField(column, row, width, masked ? text(cell(i, CellValue)) : shownText(i), label,
                                      masked, required);
                break;
            }
        }
        window_.StatusBar->SetScriptStatus("Please complete @FORM details in the dialog box displayed");
        ShowOnTop(dlgForm_);
    }
    window_.ScrollToDrawCursor();
}

// Binds both the drawing window and the dialog, whichever will show the form, so neither keeps the
// callback of an earlier request. Cancelling is bound for the dialog alone.
void ScriptDialogController::BindFormResults(Identity request) {
    window_.DrawWindow1->OnFormResult = [this, request](TDrawWindow*, const TDWFormResultData& result) {
        DrawWindow1FormResult(request, result);
    };
    dlgForm_->OnResult = [this, request](const TDWFormResultData& result) { DrawWindow1FormResult(request, result); };
    dlgForm_->OnCancel = [this, request] { CancelAtForm(request); };
}

// One element's result: register `index` takes its value; the last result
// releases the script. The results of a form whose request is no longer
// pending are dropped, each of them.
void ScriptDialogController::DrawWindow1FormResult(Identity request, const TDWFormResultData& result) {
    // Only looks at the identity without using it up, because one form delivers several results
    // under the same request.
    if (!request_.IsPending(request)) {
        // Limited to the last result, so a dropped form of five elements is logged once and not
        // five times.
        if (result.last) TakeAnswer(request, "@FORM");  // logs the drop
        return;
    }
    // An element without a value leaves its register alone, yet as the last one it still releases
    // the script.
    if (!result.noValue) {
        switch (result.kind) {
        case TDWFormResultData::IntegerField: window_.SetRegisterInt(result.index, result.intValue); break;
        case TDWFormResultData::CheckBox: window_.SetRegisterInt(result.index, result.boolValue ? -1 : 0); break;
        default: window_.SetRegisterText(result.index, result.text); break;
        }
    }
    window_.StatusBar->SetScriptStatus("Executing");
    window_.lastKey = -1;
    // The order of the test matters: TakeAnswer ends the request, so it may run for the last
    // result only. Of three results the first two store their values and return here; the third
    // takes the request and goes on.
    if (!result.last || !TakeAnswer(request, "@FORM")) return;
    if (window_.DrawWindow1->Active > 0) --window_.DrawWindow1->Active;
    window_.AnswerScript(true);
}

// The operator cancelled the form dialog: the keyword sees 1 in register 0
// and runs again when the script goes on.
void ScriptDialogController::CancelAtForm(Identity request) {
    // Results and cancelling share one identity, so a cancel after the last result has been taken
    // neither sets register 0 nor rewinds the line.
    if (!TakeAnswer(request, "@FORM")) return;
    window_.SetRegisterInt(0, 1);
    RewindScriptLine();
    window_.AnswerScript(true);
}
