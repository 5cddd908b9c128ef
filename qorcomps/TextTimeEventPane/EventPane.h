// What the time-event and text-event panes share: a grid filling the pane
// with the titles in its fixed first row and a blank last row, a popup menu
// of Add, Modify and Remove, and column widths kept in proportion to the
// grid's client width.
#pragma once

#include "TextTimeEventPane/ColumnWidths.h"
#include "TextTimeEventPane/EventRows.h"

#include <QWidget>
#include <string>
#include <vector>

class QAction;
class QMenu;
namespace platform {
class StringGrid;
}

class EventPane : public QWidget {
    Q_OBJECT
public:
    platform::StringGrid* Grid() const { return grid_; }
    QMenu* Popup() const { return popup_; }

    // Every column's width becomes its fraction of the client width, but
    // never less than its title needs.
    void ResetColSizes();
    // The exact width of a column; a column the operator dragged takes its
    // dragged width first.
    double GetRealColWidths(int index);
    void SetRealColWidths(int index, double width);

    // Before the popup opens: from the keyboard, Remove is enabled unless the
    // current row is the blank last row; with the mouse (a viewport
    // position), Modify and Remove are enabled for an event row, and the row
    // and column under the mouse become current.
    void ContextPopupHandler(const QPoint& position, bool fromKeyboard);

    QAction* addAction_;
    QAction* modifyAction_;
    QAction* removeAction_;

protected:
    EventPane(QWidget* owner, const std::vector<std::string>& titles, std::vector<double> fractions,
              const char* hint, const char* itemNoun);

    // The pane's rows as its list holds them.
    virtual const EventRows& Rows() const = 0;
    virtual void AddHandler() = 0;
    virtual void ModifyHandler() = 0;
    virtual void RemoveHandler() = 0;

    // Rewrites the grid from Rows().
    void ShowRows();
    bool eventFilter(QObject* watched, QEvent* event) override;

    platform::StringGrid* grid_;
    QMenu* popup_;
    ColumnWidths widths_;
};
