/*
 * Keeps the pane's list of text events and runs the dialogs through which the operator changes it.
 * AddTextEvent, ModifyTextEvent, RemoveTextEvent and Clear change list_ and redraw the rows. The
 * menu handlers work the other way round: adding and modifying only build a record from the dialog
 * and pass it to a callback, leaving list_ untouched, while removing deletes the row first and
 * then notifies. Status texts leave through TextEventMessage.
 */
#include "TextEventGrid/TTextEventGrid.h"

#include "TextEventGrid/TTextEventDlg.h"
#include "TextTimeEventPane/EventDialogs.h"

#include "MessageService.h"
#include "StringGrid.h"

#include <QCheckBox>
#include <QLineEdit>
#include <new>

namespace {

// Shares of the width for seven columns; the numerators 2, 2, 6, 6, 5, 6 and 1 add up to 28, so
// together they fill it exactly.
const std::vector<double> TextColumnFractions = {2 / 28.0, 2 / 28.0, 6 / 28.0, 6 / 28.0, 5 / 28.0, 6 / 28.0, 1 / 28.0};

const char* TextHint =
    "      Text Event Management Window\n"
    "      -----------------------------------------------------\n"
    "  - Right-click to invoke modification menu.";

}  // namespace

TTextEventGrid::TTextEventGrid(QWidget* owner)
    : EventPane(owner, TextEventList::Titles(), TextColumnFractions, TextHint, "Text Event") {
    // Goes through the virtual TextEventMessage, so an override in a derived class receives the
    // list's own messages too.
    list_.OnMessage = [this](const std::string& message) { TextEventMessage(message); };
}

void TTextEventGrid::TextEventMessage(const std::string& message) {
    if (OnTextEventMessage) OnTextEventMessage(this, message);
}

bool TTextEventGrid::AddTextEvent(TTextEvent* event) {
    if (event == nullptr) return false;
    const bool added = list_.AddTextEvent(*event);
    // Redraws whether or not the list took the event; only a null event returns before this.
    ShowRows();
    return added;
}

bool TTextEventGrid::ModifyTextEvent(int index, TTextEvent* event) {
    if (event == nullptr) return false;
    const bool modified = list_.ModifyTextEvent(index, *event);
    ShowRows();
    return modified;
}

bool TTextEventGrid::RemoveTextEvent(int index) {
    const bool removed = list_.RemoveTextEvent(index);
    ShowRows();
    return removed;
}

void TTextEventGrid::Clear() {
    list_.Clear();
    ShowRows();
}

// ---------------------------------------------------------------------------

bool TTextEventGrid::NewTextEvent(TTextEventDlg* dialog) {
    try {
        dialog->setWindowTitle(FromBytes(ApplicationTitle() + " - Add New Text Event"));
        dialog->CheckBox1->setChecked(false);
        // Active from the start, as in the time-event dialog: an event
        // added with the defaults fires.
        dialog->CheckBox2->setChecked(true);
        for (QLineEdit* edit : {dialog->Edit1, dialog->Edit2, dialog->Edit3, dialog->Edit4}) edit->clear();
        dialog->FocusControl(1);
        return dialog->exec() == QDialog::Accepted;
    } catch (const std::bad_alloc&) {
        // Running out of memory counts as a cancelled dialog, so the handlers then drop the
        // operation.
        return false;
    }
}

bool TTextEventGrid::EditTextEvent(TTextEventDlg* dialog, bool inhibited, bool active, const std::string& slogan,
                                   const std::string& fileName, const std::string& label, const std::string& logFile,
                                   int focus) {
    try {
        dialog->setWindowTitle("Edit Text Event");
        dialog->CheckBox1->setChecked(inhibited);
        dialog->CheckBox2->setChecked(active);
        dialog->Edit1->setText(FromBytes(slogan));
        dialog->Edit2->setText(FromBytes(fileName));
        dialog->Edit3->setText(FromBytes(label));
        dialog->Edit4->setText(FromBytes(logFile));
        dialog->FocusControl(focus);
        return dialog->exec() == QDialog::Accepted;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TTextEventGrid::RequireSlogan(TTextEventDlg& dialog, bool accepted) {
    // Repeats until a slogan is entered or the dialog is cancelled. With OK and an empty slogan,
    // the message appears and the dialog reopens with focus 2, the slogan edit; Cancel there
    // returns false and ends the loop. Only an empty text is refused: a single space passes.
    while (accepted && dialog.Edit1->text().isEmpty()) {
        platform::MessageService::Show(this, ToBytes(dialog.windowTitle()),
                                       "Slogan is a mandatory field. \nPlease enter a value.",
                                       platform::MessageButtons::Ok, platform::MessageIcon::Error);
        const TTextEvent entered = RecordFromDialog(dialog);
        accepted = EditTextEvent(&dialog, entered.Inhibited(), entered.Active(), entered.Slogan(), entered.FileName(),
                                 entered.Label(), entered.LogFile(), 2);
    }
    return accepted;
}

TTextEvent TTextEventGrid::RecordFromDialog(const TTextEventDlg& dialog) {
    // The label goes through LabelAsKeyword, so a dialog shown again by RequireSlogan holds the
    // converted label, not necessarily the text as typed.
    return TTextEvent(dialog.CheckBox1->isChecked(), dialog.CheckBox2->isChecked(), ToBytes(dialog.Edit1->text()),
                      ToBytes(dialog.Edit2->text()), LabelAsKeyword(ToBytes(dialog.Edit3->text())),
                      ToBytes(dialog.Edit4->text()), 0);
}

void TTextEventGrid::AddTextEventHandler() {
    // Done before the dialog opens, so the grid's current row has moved even if the operator
    // cancels.
    grid_->SetRow(list_.GetRowCount() - 1);
    TTextEventDlg dialog(this);
    if (!RequireSlogan(dialog, NewTextEvent(&dialog))) return;
    TTextEvent record = RecordFromDialog(dialog);
    // The callback gets a pointer to a local record, valid only during the call; an owner that
    // keeps the event must copy it.
    if (OnTextEventAdded) OnTextEventAdded(this, &record);
}

void TTextEventGrid::ReportAdded(const TTextEvent& event) {
    TextEventMessage("Text Event watching slogan '" + event.Slogan() + "' successfully added.");
}

void TTextEventGrid::ReportModified(const TTextEvent& pre, const TTextEvent& post) {
    TextEventMessage(TextEventList::ModifiedMessage(pre.Slogan(), post.Slogan()));
}

void TTextEventGrid::ModifyTextEventHandler() {
    // Held by value, so the state before the edit is still there for the callback once the dialog
    // closes. A row without a record ends the handler.
    std::optional<TTextEvent> pre = list_.RowRecord(grid_->Row());
    if (!pre) return;
    TTextEventDlg dialog(this);
    const bool accepted = EditTextEvent(&dialog, pre->Inhibited(), pre->Active(), pre->Slogan(), pre->FileName(),
                                        pre->Label(), pre->LogFile(), 1);
    if (!RequireSlogan(dialog, accepted)) return;
    TTextEvent post = RecordFromDialog(dialog);
    if (OnTextEventModified) OnTextEventModified(this, &*pre, &post);
}

void TTextEventGrid::RemoveTextEventHandler() {
    const int row = grid_->Row();
    std::optional<TTextEvent> record = list_.RowRecord(row);
    if (!record) return;
    // The record was fetched before this, because the callback and the message still need it once
    // the row is gone. The callback therefore runs with the list already shortened.
    list_.DeleteRow(row);
    ShowRows();
    if (OnTextEventRemoved) OnTextEventRemoved(this, &*record);
    TextEventMessage("Text Event watching slogan '" + record->Slogan() + "' successfully removed.");
}
