#include "TimeEventGrid/TTimeEventGrid.h"

#include "TimeEventGrid/EventDialogs.h"
#include "TimeEventGrid/TTimeEventDlg.h"

#include "StringGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>
#include <new>

namespace {

const std::vector<double> TimeColumnFractions = {2 / 26.0, 2 / 26.0, 2 / 26.0, 2 / 26.0,
                                                 6 / 26.0, 6 / 26.0, 5 / 26.0, 1 / 26.0};

const char* TimeHint =
    "      Time Event Management Window\n"
    "      -----------------------------------------------------\n"
    "  - Right-click to invoke modification menu\n"
    "  - Black Text denotes view mode.\n"
    "  - Grey Text denotes edit mode.";

}  // namespace

TTimeEventGrid::TTimeEventGrid(QWidget* owner) : QWidget(owner), widths_(TimeColumnFractions) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grid_ = new platform::StringGrid(this);
    layout->addWidget(grid_);
    grid_->SetFixedRows(1);
    grid_->SetColCount(TTimeEvent::LineCount);
    grid_->SetRowCount(2);
    for (int col = 0; col < TTimeEvent::LineCount; ++col) grid_->SetCell(col, 0, FromBytes(TimeEventList::Titles()[size_t(col)]));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setShowGrid(true);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 4);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setToolTip(TimeHint);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The columns follow the client width, so they may become narrower than
    // a header section usually allows.
    grid_->horizontalHeader()->setMinimumSectionSize(4);
    grid_->viewport()->installEventFilter(this);

    popup_ = new QMenu(this);
    addAction_ = popup_->addAction("Add Time Event", this, &TTimeEventGrid::AddTimeEventHandler);
    modifyAction_ = popup_->addAction("Modify Time Event", this, &TTimeEventGrid::ModifyTimeEventHandler);
    removeAction_ = popup_->addAction("Remove Time Event", this, &TTimeEventGrid::RemoveTimeEventHandler);
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        ContextPopupHandler(position, false);
        popup_->popup(grid_->viewport()->mapToGlobal(position));
    });

    list_.OnMessage = [this](const std::string& message) { TimeEventMessage(message); };
    ResetColSizes();
}

void TTimeEventGrid::Loaded() { ResetColSizes(); }

void TTimeEventGrid::TimeEventMessage(const std::string& message) {
    if (OnTimeEventMessage) OnTimeEventMessage(this, message);
}

void TTimeEventGrid::ShowRows() {
    const EventRows& rows = list_.Rows();
    const int current = grid_->Row();
    grid_->SetRowCount(rows.RowCount());
    for (int row = 1; row < rows.RowCount(); ++row)
        for (int col = 0; col < rows.ColCount(); ++col) grid_->SetCell(col, row, FromBytes(rows.Cell(col, row)));
    if (current > 0) grid_->SetRow(std::min(current, rows.RowCount() - 1));
}

bool TTimeEventGrid::AddTimeEvent(TTimeEvent* event) {
    if (event == nullptr) return false;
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

std::string TTimeEventGrid::GetCell(int col, int row) const { return list_.GetCell(col, row); }

int TTimeEventGrid::GetRowCount() const { return list_.GetRowCount(); }

// ---------------------------------------------------------------------------

void TTimeEventGrid::ResetColSizes() {
    widths_.Reset(grid_->viewport()->width());
    for (int col = 0; col < widths_.Count(); ++col) grid_->SetColWidth(col, widths_.Pixels(col));
}

double TTimeEventGrid::GetRealColWidths(int index) {
    if (index < 0 || index >= widths_.Count()) return 0;
    return widths_.Get(index, grid_->ColWidth(index));
}

void TTimeEventGrid::SetRealColWidths(int index, double width) {
    if (index < 0 || index >= widths_.Count()) return;
    widths_.Set(index, width);
    grid_->SetColWidth(index, widths_.Pixels(index));
}

bool TTimeEventGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_->viewport() && event->type() == QEvent::Resize) {
        // A grid that had no width yet has no proportions to keep.
        if (!widths_.HasClientWidth()) {
            ResetColSizes();
        } else {
            const double ratio = widths_.NewClientWidth(grid_->viewport()->width());
            for (int col = 0; col < widths_.Count(); ++col) SetRealColWidths(col, GetRealColWidths(col) * ratio);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

void TTimeEventGrid::ContextPopupHandler(const QPoint& position, bool fromKeyboard) {
    if (fromKeyboard) {
        removeAction_->setEnabled(grid_->Row() != list_.GetRowCount() - 1);
        return;
    }
    const int row = grid_->RowAtPoint(position);
    const int col = grid_->ColAtPoint(position);
    const bool eventRow = list_.Rows().IsEventRow(row);
    modifyAction_->setEnabled(eventRow);
    removeAction_->setEnabled(eventRow);
    addAction_->setEnabled(true);
    if (row > 0) grid_->SetRow(row);
    if (col >= 0) grid_->SetCol(col);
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
        dialog->oldStartTime = StartTimeFromText(startTime).value_or("");
        dialog->FocusControl(focus);
        return dialog->exec() == QDialog::Accepted;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

TTimeEvent TTimeEventGrid::RecordFromDialog(const TTimeEventDlg& dialog) {
    return TTimeEvent(dialog.cb_Inhibited->isChecked(), dialog.cb_Active->isChecked(),
                      dialog.cb_Reschedule->isChecked(), ToBytes(dialog.edt_Interval->text()),
                      StartTimeFromText(ToBytes(dialog.edt_StartTime->text())).value_or(""),
                      ToBytes(dialog.edt_FileName->text()), ToBytes(dialog.edt_Label->text()), 0);
}

void TTimeEventGrid::AddTimeEventHandler() {
    grid_->SetRow(list_.GetRowCount() - 1);
    TTimeEventDlg dialog(this);
    if (!NewTimeEvent(&dialog)) return;
    TTimeEvent record = RecordFromDialog(dialog);
    if (OnTimeEventAdded) OnTimeEventAdded(this, &record);
    TimeEventMessage("Time Event watching Start Time '" + record.StartTime() + "' successfully added.");
}

void TTimeEventGrid::ModifyTimeEventHandler() {
    std::optional<TTimeEvent> pre = list_.RowRecord(grid_->Row());
    if (!pre) return;
    TTimeEventDlg dialog(this);
    if (!EditTimeEvent(&dialog, pre->Inhibited(), pre->Active(), pre->Reschedule(), pre->Interval(), pre->StartTime(),
                       pre->FileName(), pre->Label(), 1))
        return;
    pre->SetStartTime(dialog.oldStartTime);
    TTimeEvent post = RecordFromDialog(dialog);
    if (OnTimeEventModified) OnTimeEventModified(this, &*pre, &post);
    if (pre->StartTime() == post.StartTime())
        TimeEventMessage("Time Event watching Start Time '" + pre->StartTime() + "' successfully modified.");
    else
        TimeEventMessage("Time Event watching Start Time '" + pre->StartTime() + "' successfully modified to watch Start Time '" +
                         post.StartTime() + "'.");
}

void TTimeEventGrid::RemoveTimeEventHandler() {
    const int row = grid_->Row();
    std::optional<TTimeEvent> record = list_.RowRecord(row);
    if (!record) return;
    record->SetStartTime(StartTimeFromText(record->StartTime()).value_or(""));
    list_.DeleteRow(row);
    ShowRows();
    if (OnTimeEventRemoved) OnTimeEventRemoved(this, &*record);
    TimeEventMessage("Time Event watching Start Time '" + record->StartTime() + "' successfully removed.");
}
