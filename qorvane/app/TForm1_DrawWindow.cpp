// The drawing window's requests (DRAW, WINDOW, WINDEND) and script forms:
// a Zel script's FORM and DIALOG in the form dialog, a Kavane command file's
// form in the drawing window. A form keeps the script waiting until the
// operator submits or cancels it.
#include "app/TForm1.h"

#include "app/DialogPlacement.h"
#include "app/PanesController.h"
#include "app/TdlgForm.h"
#include "app/UserScriptPort.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "DrawWindow/TDrawWindow.h"
#include "hosts/qorscriptzel.h"
#include "Latin1.h"
#include "PointerCell.h"
#include "StatusCoolBar/TStatusCoolBar.h"
#include "zel.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace {

// The cells of one element of a form's table (six for FORM, eight for
// DIALOG).
enum FormCell { CellColumn, CellRow, CellWidth, CellKind, CellValue, CellLabel, CellMasked, CellRequired };
constexpr int32_t kFormCells = 6;
constexpr int32_t kDialogCells = 8;

// The colour pairs (foreground, background) of DRAW's colour words.
struct ColourWord {
    const char* word;
    int foreground, background;
};
constexpr ColourWord kColourWords[] = {{"HIGH", 3, 4}, {"LOW", 6, 4}, {"INV", 7, 1}};

constexpr int kDrawRows = 25;
constexpr int kTabPaneExtra = 55;
constexpr int kWindowExtra = 10;

}  // namespace

void TForm1::BindDrawWindow() {
    DrawWindow1->OnFormResult = [this](TDrawWindow*, const TDWFormResultData& result) {
        DrawWindow1FormResult(result);
    };
    dlgForm = new TdlgForm(this);
    dlgForm->OnResult = [this](const TDWFormResultData& result) { DrawWindow1FormResult(result); };
    dlgForm->OnCancel = [this] { CancelAtForm(); };
}

void TForm1::HighlightWindowTab(bool on) {
    const int index = TabPane->indexOf(DrawWindowScrollBox);
    TabPane->tabBar()->setTabTextColor(index, on ? QColor(Qt::red) : QColor());
}

// Keeps the cell the cursor stands in within the scroll box's view.
void TForm1::ScrollToDrawCursor() {
    const QPoint cursor = DrawWindow1->GetCursorPos();
    DrawWindowScrollBox->ensureVisible(cursor.x(), cursor.y(), DrawWindow1->CharWidth(), DrawWindow1->LineHeight());
}

void TForm1::ShowWindowPage() {
    TabPane->setCurrentWidget(DrawWindowScrollBox);
    if (isEnabled() && isVisible()) DrawWindow1->setFocus();
}

// ---------------------------------------------------------------- DRAW

// MAIN 255: a0 the word, a1..a4 its numbers.
void TForm1::DrawInAtWindow(ZELmessage& message) {
    using msg::GetInt;
    if (KavaneEngineRuns() && DrawWindow1->Active <= 0) OpenDrawWindowForKavane();
    const std::string word = msg::GetText(message, 0);
    bool drawn = false;
    const auto colours = std::find_if(std::begin(kColourWords), std::end(kColourWords),
                                      [&word](const ColourWord& c) { return word == c.word; });
    if (colours != std::end(kColourWords)) {
        drawn = DrawWindow1->SetColours(colours->foreground, colours->background);
    } else if (word == "BOX") {
        const int right = GetInt(message, 3), bottom = GetInt(message, 4);
        // The box is to be seen whole: the tab pane and the window grow.
        const int tabHeight = bottom * DrawWindow1->height() / kDrawRows + kTabPaneExtra;
        panes_->GrowTabPane(tabHeight);
        resize(std::max(width(), right * DrawWindow1->CharWidth() + kWindowExtra), height());
        drawn = DrawWindow1->DrawBox(GetInt(message, 1), GetInt(message, 2), right, bottom);
    } else if (word == "CUP") {
        drawn = DrawWindow1->MoveCursor(GetInt(message, 1), GetInt(message, 2));
    }
    ScrollToDrawCursor();
    AnswerScript(drawn);
}

// A Kavane command file draws without opening the window first: its first
// drawing request brings the window up on the panes as they stand.
void TForm1::OpenDrawWindowForKavane() {
    panes_->OpenDrawingPaneAsTheyStand([this] { ShowWindowPage(); });
    if (isActiveWindow()) ++DrawWindow1->Active;
    DrawWindow1->Clear();
    if (isActiveWindow()) HighlightWindowTab(true);
    ScrollToDrawCursor();
}

// ---------------------------------------------------------------- WINDOW and WINDEND

// MAIN 256 (open; a0 -1 or 0 the panes as they were, 1 the tab pane over
// the whole window) and 257 (close).
void TForm1::ShowAtWindow(bool open, int32_t layout) {
    if (open) {
        panes_->OpenDrawingPane(layout);
        ShowWindowPage();
        ++DrawWindow1->Active;
    } else {
        DrawWindow1->Active = 0;
        panes_->CloseDrawingPane();
    }
    DrawWindow1->Clear();
    HighlightWindowTab(open);
    ScrollToDrawCursor();
    AnswerScript(true);
}

// ---------------------------------------------------------------- FORM and DIALOG

// MAIN 258 (FORM) and 284 (DIALOG): a0 upper-case input, a1 the number of
// elements, a2 the address of their table in the waiting script thread's
// memory, read now while the script waits.
void TForm1::ShowAtForm(ZELmessage& message, bool dialog) {
    SetRegisterText(0, std::string());
    const bool upperCase = msg::GetInt(message, 0) != 0;
    const int32_t count = std::max(0, msg::GetInt(message, 1));
    const std::string address = msg::GetText(message, 2);
    const auto* table = address.size() == platform::kPointerCellSize
                            ? static_cast<const ZELstring*>(platform::ReadPointerCell(address.data()))
                            : nullptr;
    const int32_t cells = dialog ? kDialogCells : kFormCells;
    if (table == nullptr && count > 0) {
        AnswerScript(false);
        return;
    }
    auto cell = [table, cells](int32_t element, FormCell which) -> const ZELstring& {
        return table[element * cells + which];
    };
    auto text = [](const ZELstring& value) { return std::string(value.c_str(), size_t(value.Length())); };
    // A text value shows in capitals while the upper-case input is on.
    auto shownText = [&](int32_t element) {
        const ZELstring& value = cell(element, CellValue);
        return text(upperCase ? value.Upper() : value);
    };

    if (KavaneEngineRuns()) {
        DrawWindow1->AddBElement(0, 0, 1, false, "");
        DrawWindow1->UppercaseInput = upperCase;
        for (int32_t i = 0; i < count; ++i) {
            DrawWindow1->AddSElement(cell(i, CellColumn).IntegerBytes(), cell(i, CellRow).IntegerBytes() - 1,
                                     cell(i, CellWidth).IntegerBytes(), shownText(i), text(cell(i, CellLabel)));
        }
        panes_->ShowTabPaneForForm();
        HighlightWindowTab(true);
        ++DrawWindow1->Active;
        ShowWindowPage();
        StatusBar->SetScriptStatus("Please complete @FORM details in the @WINDOW tabsheet");
        DrawWindow1->EnableForm();
    } else {
        dlgForm->setWindowTitle(platform::FromLatin1(Caption() + (dialog ? " - @DIALOG" : " - @FORM")));
        dlgForm->UpperCaseInput = upperCase;
        dlgForm->ClearElements();
        dlgForm->Arm();
        for (int32_t i = 0; i < count; ++i) {
            const int column = cell(i, CellColumn).IntegerBytes(), row = cell(i, CellRow).IntegerBytes();
            const int width = cell(i, CellWidth).IntegerBytes();
            const std::string label = text(cell(i, CellLabel));
            const bool masked = dialog && cell(i, CellMasked).IntegerBytes() != 0;
            const bool required = dialog && cell(i, CellRequired).IntegerBytes() != 0;
            switch (cell(i, CellKind).IntegerBytes()) {
            case TDWFormResultData::IntegerField:
                dlgForm->AddNumberField(column, row, width, cell(i, CellValue).IntegerBytes(), label, masked,
                                        required);
                break;
            case TDWFormResultData::CheckBox:
                dlgForm->AddCheckBox(column, row, width, cell(i, CellValue).IntegerBytes() != 0, label);
                break;
            default:
                // A masked field's text (a password) is kept as the script gave it.
                dlgForm->AddTextField(column, row, width, masked ? text(cell(i, CellValue)) : shownText(i), label,
                                      masked, required);
                break;
            }
        }
        StatusBar->SetScriptStatus("Please complete @FORM details in the dialog box displayed");
        ShowOnTop(dlgForm);
    }
    ScrollToDrawCursor();
}

// One element's result: register `index` takes its value; the last result
// releases the script.
void TForm1::DrawWindow1FormResult(const TDWFormResultData& result) {
    if (!result.noValue) {
        switch (result.kind) {
        case TDWFormResultData::IntegerField: SetRegisterInt(result.index, result.intValue); break;
        case TDWFormResultData::CheckBox: SetRegisterInt(result.index, result.boolValue ? -1 : 0); break;
        default: SetRegisterText(result.index, result.text); break;
        }
    }
    StatusBar->SetScriptStatus("Executing");
    lastKey = -1;
    if (!result.last) return;
    if (DrawWindow1->Active > 0) --DrawWindow1->Active;
    AnswerScript(true);
}

// The operator cancelled the form dialog: the keyword sees 1 in register 0
// and runs again when the script goes on.
void TForm1::CancelAtForm() {
    SetRegisterInt(0, 1);
    RewindScriptLine();
    AnswerScript(true);
}
