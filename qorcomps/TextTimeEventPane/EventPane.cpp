/*
 * Puts a list's rows into a grid and keeps its columns in proportion as the pane is resized. A
 * derived pane supplies the list through Rows(), which ShowRows copies into the grid, and the
 * popup's actions go to its three handlers. Resizes arrive through an event filter on the grid's
 * viewport, which scales the exact widths in widths_ and shows them as whole pixels.
 */
#include "TextTimeEventPane/EventPane.h"

#include "TextTimeEventPane/EventDialogs.h"

#include "StringGrid.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QVBoxLayout>

EventPane::EventPane(QWidget* owner, const std::vector<std::string>& titles, std::vector<double> fractions,
                     const char* hint, const char* itemNoun)
    : QWidget(owner), widths_(std::move(fractions)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grid_ = new platform::StringGrid(this);
    layout->addWidget(grid_);
    grid_->SetFixedRows(1);
    grid_->SetColCount(int(titles.size()));
    // The titles and the blank last row, as in an empty EventRows; Rows() is pure virtual and
    // cannot be called from this constructor.
    grid_->SetRowCount(2);
    for (int col = 0; col < int(titles.size()); ++col) grid_->SetCell(col, 0, FromBytes(titles[size_t(col)]));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The columns follow the client width, so they may become narrower than
    // a header section usually allows.
    grid_->horizontalHeader()->setMinimumSectionSize(4);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 4);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setToolTip(hint);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    grid_->viewport()->installEventFilter(this);

    const std::string noun = itemNoun;
    popup_ = new QMenu(this);
    addAction_ = popup_->addAction(FromBytes("Add " + noun), this, [this] { AddHandler(); });
    modifyAction_ = popup_->addAction(FromBytes("Modify " + noun), this, [this] { ModifyHandler(); });
    removeAction_ = popup_->addAction(FromBytes("Remove " + noun), this, [this] { RemoveHandler(); });
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        ContextPopupHandler(position, false);
        popup_->popup(grid_->viewport()->mapToGlobal(position));
    });
    ResetColSizes();
}

void EventPane::ShowRows() {
    const EventRows& rows = Rows();
    // A smaller row count may drop the current row, so it is noted first and later limited to the
    // last row: 5 becomes 3 when four rows remain.
    const int current = grid_->Row();
    grid_->SetRowCount(rows.RowCount());
    for (int row = 1; row < rows.RowCount(); ++row)
        for (int col = 0; col < rows.ColCount(); ++col) grid_->SetCell(col, row, FromBytes(rows.Cell(col, row)));
    if (current > 0) grid_->SetRow(std::min(current, rows.RowCount() - 1));
}

void EventPane::ResetColSizes() {
    // Minimums go in first, since Pixels applies them when the widths are set below.
    for (int col = 0; col < widths_.Count(); ++col) widths_.SetMinimum(col, grid_->TitleWidth(col));
    widths_.Reset(grid_->viewport()->width());
    for (int col = 0; col < widths_.Count(); ++col) grid_->SetColWidth(col, widths_.Pixels(col));
}

double EventPane::GetRealColWidths(int index) {
    if (index < 0 || index >= widths_.Count()) return 0;
    return widths_.Get(index, grid_->ColWidth(index));
}

void EventPane::SetRealColWidths(int index, double width) {
    if (index < 0 || index >= widths_.Count()) return;
    widths_.Set(index, width);
    grid_->SetColWidth(index, widths_.Pixels(index));
}

bool EventPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_->viewport() && event->type() == QEvent::Resize) {
        // A grid that had no width yet has no proportions to keep.
        if (!widths_.HasClientWidth()) {
            ResetColSizes();
        } else {
            // Asked once, before the loop: the call stores the new width, so a second one would
            // return 1.
            const double ratio = widths_.NewClientWidth(grid_->viewport()->width());
            // A dragged width is taken over before it is scaled. From 400 to 500 pixels, an exact
            // 50.5 becomes 63.125 and shows as 63 unless its minimum is larger.
            for (int col = 0; col < widths_.Count(); ++col) SetRealColWidths(col, GetRealColWidths(col) * ratio);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EventPane::ContextPopupHandler(const QPoint& position, bool fromKeyboard) {
    if (fromKeyboard) {
        // Only Remove is set here; Add and Modify keep the state they had.
        removeAction_->setEnabled(grid_->Row() != Rows().RowCount() - 1);
        return;
    }
    const int row = grid_->RowAtPoint(position);
    const int col = grid_->ColAtPoint(position);
    const bool eventRow = Rows().IsEventRow(row);
    modifyAction_->setEnabled(eventRow);
    removeAction_->setEnabled(eventRow);
    addAction_->setEnabled(true);
    // The blank last row also becomes current, though Modify and Remove are off for it; the title
    // row does not.
    if (row > 0) grid_->SetRow(row);
    if (col >= 0) grid_->SetCol(col);
}
