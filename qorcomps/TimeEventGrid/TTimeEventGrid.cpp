/*
 * Connects the operator's menu actions and edit dialog to the list of time events and to the
 * owner's callbacks. Adding or modifying runs the dialog, builds a record from its fields and
 * hands that to the owner without touching the list; the rows follow when the owner calls
 * AddTimeEvent or ModifyTimeEvent. Removal works the other way round: the row is deleted first and
 * the owner told afterwards. Start times are compact in the records given to the callbacks and in
 * display form in the list, so the handlers convert between the two.
 */
#include "TimeEventGrid/TTimeEventGrid.h"

#include "TextTimeEventPane/EventDialogs.h"
#include "TimeEventGrid/TTimeEventDlg.h"

#include "StringGrid.h"

#include <QCheckBox>
#include <QLineEdit>
#include <new>

namespace {

// One fraction for each title of TimeEventList::Titles(), in the same order. The numerators add up
// to 26, so a changed width has to be balanced by another.
const std::vector<double> TimeColumnFractions = {2 / 26.0, 2 / 26.0, 2 / 26.0, 2 / 26.0,
                                                 6 / 26.0, 6 / 26.0, 5 / 26.0, 1 / 26.0};

const char* TimeHint =
    "      Time Event Management Window\n"
    "      -----------------------------------------------------\n"
    "  - Right-click to invoke modification menu\n"
    "  - Black Text denotes view mode.\n"
    "  - Grey Text denotes edit mode.";

}  // namespace

TTimeEventGrid::TTimeEventGrid(QWidget* owner)
    : EventPane(owner, TimeEventList::Titles(), TimeColumnFractions, TimeHint, "Time Event") {
    // The list's own reports pass through the virtual TimeEventMessage, so an override sees them
    // together with the pane's messages.
    list_.OnMessage = [this](const std::string& message) { TimeEventMessage(message); };
}

void TTimeEventGrid::TimeEventMessage(const std::string& message) {
    if (OnTimeEventMessage) OnTimeEventMessage(this, message);
}

bool TTimeEventGrid::AddTimeEvent(TTimeEvent* event) {
    if (event == nullptr) return false;
    // The list rewrites the start time in the caller's record to the display form when this
    // succeeds. A caller that needs the compact form afterwards must keep its own copy.
    const bool added = list_.AddTimeEvent(*event);
    ShowRows();
    return added;
}

bool TTimeEventGrid::ModifyTimeEvent(int index, TTimeEvent* event) {
    if (event == nullptr) return false;
    const bool modified = list_.ModifyTimeEvent(index, *event);
    ShowRows();
    return modified;
}

bool TTimeEventGrid::RemoveTimeEvent(int index) {
    const bool removed = list_.RemoveTimeEvent(index);
    ShowRows();
    return removed;
}

void TTimeEventGrid::Clear() {
    list_.Clear();
    ShowRows();
}

bool TTimeEventGrid::NewTimeEvent(TTimeEventDlg* dialog) {
    try {
        dialog->setWindowTitle(FromBytes(ApplicationTitle() + " - Add New Time Event"));
        dialog->cb_Inhibited->setChecked(false);
        dialog->cb_Active->setChecked(true);
        dialog->cb_Reschedule->setChecked(false);
        for (QLineEdit* edit : {dialog->edt_Interval, dialog->edt_StartTime, dialog->edt_FileName, dialog->edt_Label})
            edit->clear();
        dialog->oldStartTime.clear();
        dialog->FocusControl(1);
        return dialog->exec() == QDialog::Accepted;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TTimeEventGrid::EditTimeEvent(TTimeEventDlg* dialog, bool inhibited, bool active, bool reschedule,
                                   const std::string& interval, const std::string& startTime,
                                   const std::string& fileName, const std::string& label, int focus) {
    try {
        dialog->setWindowTitle("Edit Time Event");
        dialog->cb_Inhibited->setChecked(inhibited);
        dialog->cb_Active->setChecked(active);
        dialog->cb_Reschedule->setChecked(reschedule);
        dialog->edt_Interval->setText(FromBytes(interval));
        dialog->edt_StartTime->setText(FromBytes(startTime));
        dialog->edt_FileName->setText(FromBytes(fileName));
        dialog->edt_Label->setText(FromBytes(label));
        // Kept in compact form because the row holds the display form; empty when the text cannot
        // be read as a start time.
        dialog->oldStartTime = StartTimeFromText(startTime).value_or("");
        dialog->FocusControl(focus);
        return dialog->exec() == QDialog::Accepted;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The event index is set to 0 here, so a record from the dialog does not identify an existing
// event. An unreadable start time becomes an empty one.
TTimeEvent TTimeEventGrid::RecordFromDialog(const TTimeEventDlg& dialog) {
    return TTimeEvent(dialog.cb_Inhibited->isChecked(), dialog.cb_Active->isChecked(),
                      dialog.cb_Reschedule->isChecked(), ToBytes(dialog.edt_Interval->text()),
                      StartTimeFromText(ToBytes(dialog.edt_StartTime->text())).value_or(""),
                      ToBytes(dialog.edt_FileName->text()), LabelAsKeyword(ToBytes(dialog.edt_Label->text())), 0);
}

void TTimeEventGrid::AddTimeEventHandler() {
    grid_->SetRow(list_.GetRowCount() - 1);
    TTimeEventDlg dialog(this);
    if (!NewTimeEvent(&dialog)) return;
    TTimeEvent record = RecordFromDialog(dialog);
    // The record is a local, so the owner must copy what it wants to keep after the callback
    // returns.
    if (OnTimeEventAdded) OnTimeEventAdded(this, &record);
}

void TTimeEventGrid::ReportAdded(const TTimeEvent& event) {
    TimeEventMessage("Time Event watching Start Time '" + event.StartTime() + "' successfully added.");
}

void TTimeEventGrid::ReportModified(const TTimeEvent& pre, const TTimeEvent& post) {
    if (pre.StartTime() == post.StartTime())
        TimeEventMessage("Time Event watching Start Time '" + pre.StartTime() + "' successfully modified.");
    else
        TimeEventMessage("Time Event watching Start Time '" + pre.StartTime() + "' successfully modified to watch Start Time '" +
                         post.StartTime() + "'.");
}

void TTimeEventGrid::ModifyTimeEventHandler() {
    std::optional<TTimeEvent> pre = list_.RowRecord(grid_->Row());
    // A row without a valid event index, such as a blank one, gives no record, and the command
    // does nothing.
    if (!pre) return;
    TTimeEventDlg dialog(this);
    if (!EditTimeEvent(&dialog, pre->Inhibited(), pre->Active(), pre->Reschedule(), pre->Interval(), pre->StartTime(),
                       pre->FileName(), pre->Label(), 1))
        return;
    // Both records must carry the compact form, since ReportModified compares their start times as
    // plain text. The old record also keeps the row's event index, while the new one has 0.
    pre->SetStartTime(dialog.oldStartTime);
    TTimeEvent post = RecordFromDialog(dialog);
    if (OnTimeEventModified) OnTimeEventModified(this, &*pre, &post);
}

void TTimeEventGrid::RemoveTimeEventHandler() {
    const int row = grid_->Row();
    std::optional<TTimeEvent> record = list_.RowRecord(row);
    if (!record) return;
    record->SetStartTime(StartTimeFromText(record->StartTime()).value_or(""));
    // The record is a copy, so it can still be handed on after its row is gone. DeleteRow makes no
    // report of its own, which leaves the message below as the single one.
    list_.DeleteRow(row);
    ShowRows();
    if (OnTimeEventRemoved) OnTimeEventRemoved(this, &*record);
    TimeEventMessage("Time Event watching Start Time '" + record->StartTime() + "' successfully removed.");
}
