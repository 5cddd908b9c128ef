/*
 * Shows program variables in a grid, one to a row below the captions, and lets the operator watch
 * them, stop watching them or change their values. The variables live in list_, whose row numbers
 * match the grid's, and the cells are a copy that has to be redrawn when rows move. Values, array
 * limits and references come from the owner through callbacks. Watching an array goes through the
 * index dialog first and then adds a separate row for the chosen cell.
 */
#include "VariableWatch/TVariableWatch.h"

#include "Fonts.h"
#include "Latin1.h"
#include "MessageService.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

const char* const TVariableWatch::COLUMN_NAMES[5] = {" ", "Variable Name", "File Name", "Line", "Value"};

namespace {

QString Text(const std::string& bytes) { return platform::FromLatin1(bytes); }

// The part of a path after its last folder separator; the whole name when it has none.
std::string BaseName(const std::string& path) {
    // Both kinds of slash count as separators, so "src/main.c" and "src\main.c" both give
    // "main.c".
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Builds a table with one row per array dimension: fixed names on the left, then the two limits,
// then the index to type. The dialog is reused, so SetLimits must run before each AskIndices.
TWatchArrayVarDialog::TWatchArrayVarDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Enter the indices of the array cell to be watched...");
    setModal(true);
    setFixedSize(400, 330);
    setFont(platform::MakeFixedFont("Courier New", 9));
    grid = new platform::StringGrid(this);
    grid->setGeometry(10, 10, width() - 20, 230);
    grid->SetFixedRows(1);
    grid->SetFixedCols(1);
    grid->SetColCount(4);
    grid->SetRowCount(2);
    grid->SetCell(1, 0, "Lower Limit");
    grid->SetCell(2, 0, "Upper Limit");
    grid->SetCell(3, 0, "Watch Indices");
    okButton = new QPushButton("OK", this);
    cancelButton = new QPushButton("Cancel", this);
    const int top = grid->geometry().bottom() + 25;
    // The space left beside the two buttons is split into three equal gaps. With buttons 100 wide,
    // the gap is 66, OK starts at 66 and Cancel at 232.
    const int gap = (width() - 2 * okButton->width()) / 3;
    okButton->move(gap, top);
    cancelButton->move(gap * 2 + okButton->width(), top);
    // OK goes to OkClick and not straight to accept, so that refused indices keep the dialog open.
    connect(okButton, &QPushButton::clicked, this, &TWatchArrayVarDialog::OkClick);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TWatchArrayVarDialog::SetLimits(int count, const long* lower, const long* upper) {
    // The clamp limits how far the two arrays are read; each must hold at least the clamped number
    // of elements.
    count = std::clamp(count, 0, TWatchVar::MaxDimensions);
    // Copied because the caller's arrays may be gone when OkClick compares the typed indices with
    // them.
    lower_.assign(lower, lower + count);
    upper_.assign(upper, upper + count);
    grid->SetRowCount(count + 1);
    for (int i = 1; i <= count; ++i) {
        grid->SetCell(1, i, QString::number(lower_[size_t(i - 1)]));
        grid->SetCell(2, i, QString::number(upper_[size_t(i - 1)]));
    }
}

bool TWatchArrayVarDialog::AskIndices(int count) {
    grid->SetRowCount(count + 1);
    for (int i = 1; i <= count; ++i) {
        grid->SetCell(0, i, QString("Index %1").arg(i));
        // Each showing starts from 0, so indices typed for an earlier array do not stay behind.
        grid->SetCell(3, i, "0");
        // The limits are for reading only. item() counts neither the fixed row nor the fixed
        // column, hence the two subtractions.
        for (int col = 1; col <= 2; ++col)
            if (QTableWidgetItem* cell = grid->item(i - 1, col - 1)) cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
    }
    grid->SetRow(1);
    grid->SetCol(3);
    grid->setFocus();
    return exec() == QDialog::Accepted;
}

// Takes a dimension counted from 0. The indices accepted by OkClick come first; beyond them the
// typed text is read, and text that is not a number gives 0.
int TWatchArrayVarDialog::GetIndex(int i) const {
    return i >= 0 && i < int(indices_.size()) ? indices_[size_t(i)] : grid->Cell(3, i + 1).toInt();
}

void TWatchArrayVarDialog::OkClick() {
    std::vector<std::string> typed;
    for (int row = 1; row < grid->RowCount(); ++row) typed.push_back(platform::ToLatin1(grid->Cell(3, row)));
    // The typed texts are in row order, so each one meets the limits of its own dimension.
    const IndexCheck check = CheckArrayIndices(typed, lower_, upper_);
    if (!check.message.empty()) {
        platform::MessageService::Show(this, platform::ToLatin1(windowTitle()), check.message);
        grid->SetRow(check.failedRow);
        grid->SetCol(3);
        grid->setFocus();
        return;
    }
    // Stored after the check has passed, so a refused entry does not overwrite the indices
    // accepted before.
    indices_ = check.indices;
    accept();
}

// ---------------------------------------------------------------------------

TVariableWatch::TVariableWatch(QWidget* owner) : platform::StringGrid(owner) {
    setFont(platform::MakeFixedFont("Courier New", 9));
    SetFixedRows(1);
    SetColCount(5);
    SetRowCount(1);
    for (int col = 0; col < 5; ++col) SetCell(col, 0, COLUMN_NAMES[col]);
    // The captions stand at the left of their columns, as the cells below
    // do: centred, the wide value column's would lie out of sight.
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QFontMetrics metrics(font());
    verticalHeader()->setDefaultSectionSize(metrics.height() + 4);
    SetColWidth(0, metrics.horizontalAdvance(" ") + 4);
    // The sample texts stand for 20 characters of a name and 15 of a file name; in a fixed-width
    // font any text of that length is as wide.
    SetColWidth(1, metrics.horizontalAdvance("12345678911234567892"));
    SetColWidth(2, metrics.horizontalAdvance("123456789112345"));
    SetColWidth(3, metrics.horizontalAdvance("Line") + 4);
    SetColWidth(4, 1000);
    // Cells cannot be typed into. A new value goes through the Modify menu item, which asks the
    // owner first.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);

    popup_ = new QMenu(this);
    watchAction = popup_->addAction("Watch Selected Variable", this, &TVariableWatch::AddVariableWatchClickHandler);
    removeWatchAction = popup_->addAction("Remove Selected Variable Watch", this, &TVariableWatch::RemoveVariableWatchClickHandler);
    modifyAction = popup_->addAction("Modify Selected Variable Value", this, &TVariableWatch::ModifyVariableValueClickHandler);
    watchAllAction = popup_->addAction("Watch All", this, &TVariableWatch::WatchAllHandler);
    removeAllAction = popup_->addAction("Remove All", this, &TVariableWatch::RemoveAllHandler);
    // The actions are enabled or disabled for the clicked row before the menu appears. The
    // position is relative to the viewport, so the viewport has to map it to the screen.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        VariableWatchContextPopupHandler(position);
        popup_->popup(viewport()->mapToGlobal(position));
    });
    arrayDialog = new TWatchArrayVarDialog(this);
}

// One more than the number of variables, for the caption row.
void TVariableWatch::ShowRowCount() { SetRowCount(list_.RowCount() + 1); }

void TVariableWatch::DisplayRow(int row) {
    const TWatchVar* var = list_.At(row);
    if (var == nullptr) return;
    SetCell(0, row, var->Watched() ? "W" : " ");
    SetCell(1, row, Text(var->Name()));
    SetCell(2, row, Text(BaseName(var->FileName())));
    SetCell(3, row, QString::number(var->Line()));
    SetCell(4, row, Text(var->Value()));
    // The value column is shown, not selected.
    if (QTableWidgetItem* value = item(row - 1, 4)) value->setFlags(value->flags() & ~Qt::ItemIsSelectable);
}

// The range is cut to the existing rows, so callers may pass one that is too wide or empty.
void TVariableWatch::DisplayRows(int first, int last) {
    for (int row = std::max(first, 1); row <= std::min(last, list_.RowCount()); ++row) DisplayRow(row);
    viewport()->update();
}

int TVariableWatch::AddVariable(const std::string& name, int fileIndex, const std::string& fileName, int line,
                                int dimensions, const void* reference) {
    const int row = list_.AddVariable(name, fileIndex, fileName, line, dimensions, reference);
    TWatchVar* var = list_.At(row);
    // The row is asked for at the time of each call, so the value reaches the right cell after the
    // variable has moved. The new row's other cells are not filled here; DisplayRow or DisplayRows
    // does that.
    var->OnValueShown = [this](const TWatchVar& shown) { SetCell(4, shown.Row(), Text(shown.Value())); };
    ShowRowCount();
    return row;
}

int TVariableWatch::InsertRow(std::unique_ptr<TWatchVar> var) {
    // Must be set before the move below, which leaves var empty.
    if (var) var->OnValueShown = [this](const TWatchVar& shown) { SetCell(4, shown.Row(), Text(shown.Value())); };
    const int row = list_.InsertRow(std::move(var));
    ShowRowCount();
    return row;
}

std::unique_ptr<TWatchVar> TVariableWatch::RemoveRow(int row) {
    std::unique_ptr<TWatchVar> var = list_.RemoveRow(row);
    // The variable now belongs to the caller and may outlive this grid, so its link back to the
    // grid is cut.
    if (var) var->OnValueShown = nullptr;
    ShowRowCount();
    return var;
}

int TVariableWatch::EnableWatch(int row) {
    const int moved = list_.EnableWatch(row);
    // A negative result means nothing changed. Otherwise the variable may have changed place and
    // shifted others, so all rows are redrawn.
    if (moved >= 0) DisplayRows(1, list_.RowCount());
    return moved;
}

int TVariableWatch::DisableWatch(int row) {
    const int moved = list_.DisableWatch(row);
    if (moved >= 0) DisplayRows(1, list_.RowCount());
    return moved;
}

void TVariableWatch::Clear() {
    list_.Clear();
    ShowRowCount();
}

void TVariableWatch::ClearVarsWithIndex(int fileIndex) {
    list_.ClearVarsWithIndex(fileIndex);
    ShowRowCount();
    // The remaining variables move up into the gaps, so their cells must be written again.
    DisplayRows(1, list_.RowCount());
}

// A plain variable is watched directly. For an array the operator picks one cell, the owner
// supplies its reference and value, and the cell gets a row of its own; the array's row stays
// unwatched, so further cells can be picked from it.
void TVariableWatch::WatchVariable(int row) {
    TWatchVar* var = list_.At(row);
    if (var == nullptr || list_.IsWatchedRow(row) || var->Watched()) return;
    if (!var->IsArray()) {
        EnableWatch(row);
        return;
    }
    long lower[TWatchVar::MaxDimensions] = {};
    long upper[TWatchVar::MaxDimensions] = {};
    // Without a handler, all limits stay 0.
    if (OnArrayDimRequest) OnArrayDimRequest(this, var->Reference(), lower, upper);
    arrayDialog->SetLimits(var->Dimensions(), lower, upper);
    if (!arrayDialog->AskIndices(var->Dimensions())) return;

    int indices[TWatchVar::MaxDimensions] = {};
    std::vector<int> cell;
    for (int i = 0; i < var->Dimensions(); ++i) cell.push_back(indices[i] = arrayDialog->GetIndex(i));
    std::string name = ArrayCellName(var->Name(), cell);
    const void* cellReference = nullptr;
    std::string value;
    // Starts false, so without a handler the cell counts as out of bounds and no row is added.
    bool valid = false;
    if (OnArrayWatchRequest) OnArrayWatchRequest(this, var->Reference(), indices, name, cellReference, value, valid);
    if (!valid) {
        platform::MessageService::Show(this, "Watch", "Cell indices are out of bounds.\nPlease try again with indices\nthat are within the array bounds.");
        return;
    }
    // Zero dimensions make the cell an ordinary variable, with the file and line of its array.
    const int added = AddVariable(name, var->FileIndex(), var->FileName(), var->Line(), 0, cellReference);
    list_.At(added)->SetValue(value);
    // Comes last because its redraw also fills the cells of the row just added.
    EnableWatch(added);
}

void TVariableWatch::ToggleRow(int row) {
    // Clicks on the captions or below the last variable do nothing.
    if (row < 1 || row > list_.RowCount()) return;
    SetRow(row);
    if (list_.IsWatchedRow(row)) DisableWatch(row);
    else WatchVariable(row);
}

void TVariableWatch::mouseDoubleClickEvent(QMouseEvent* event) { ToggleRow(RowAtPoint(event->position().toPoint())); }

void TVariableWatch::keyPressEvent(QKeyEvent* event) {
    // Qt reports the main key as Return and the keypad's as Enter, so both are tested.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ToggleRow(Row());
        return;
    }
    platform::StringGrid::keyPressEvent(event);
}

void TVariableWatch::VariableWatchContextPopupHandler(const QPoint& position) {
    const int row = RowAtPoint(position);
    const bool variableRow = row >= 1 && row <= list_.RowCount();
    const bool watched = variableRow && list_.IsWatchedRow(row);
    // The menu handlers act on the current row, so the clicked row has to become the current one
    // first.
    if (variableRow) SetRow(row);
    watchAction->setEnabled(variableRow && !watched);
    removeWatchAction->setEnabled(watched);
    modifyAction->setEnabled(watched);
    watchAllAction->setEnabled(true);
    removeAllAction->setEnabled(true);
}

void TVariableWatch::AddVariableWatchClickHandler() { WatchVariable(Row()); }

void TVariableWatch::RemoveVariableWatchClickHandler() { DisableWatch(Row()); }

void TVariableWatch::WatchAllHandler() {
    // Calls EnableWatch and not WatchVariable, so no index dialog opens for arrays.
    for (int row = 1; row <= list_.RowCount(); ++row) EnableWatch(row);
}

// Looks at row 1 alone, so it relies on the list keeping watched variables at the top and on
// DisableWatch moving the next one up. The loop would not end if a disabled row still counted as
// watched.
void TVariableWatch::RemoveAllHandler() {
    while (list_.IsWatchedRow(1)) DisableWatch(1);
}

void TVariableWatch::ModifyVariableValueClickHandler() {
    TWatchVar* var = list_.GetWatchVariable(Row());
    if (var == nullptr) return;
    // The operator edits a copy, so a value the owner refuses leaves the variable unchanged.
    std::string value = var->Value();
    platform::MessageService::Input(this, "Modify variable", "New value: ", value);
    // Starts true, unlike the array request: without a handler the new value is accepted.
    bool valid = true;
    if (OnVariableValueModified) OnVariableValueModified(this, var->Reference(), value, valid);
    if (!valid) {
        platform::MessageService::Show(this, "Modify variable",
                                       "The variable value entered is invalid.\nIf you still wish to modify the value\n"
                                       "of this variable, please ensure the value\nis the the correct type and in range.");
        return;
    }
    var->SetValue(value);
    DisplayRow(var->Row());
}
