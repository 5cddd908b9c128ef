// TTimeEventGrid: the time-event pane. It lists the events the owner reports
// (the communications program holds and schedules them) and collects the
// operator's additions, changes and removals through its popup menu and
// dialog, handing each to the owner through its events.
#pragma once

#include "TimeEventGrid/ColumnWidths.h"
#include "TimeEventGrid/TimeEvent.h"

#include <QWidget>
#include <functional>
#include <string>

class QAction;
class QMenu;
class TTimeEventDlg;
namespace platform {
class StringGrid;
}

class TTimeEventGrid : public QWidget {
    Q_OBJECT
public:
    explicit TTimeEventGrid(QWidget* owner = nullptr);

    // Runs once the owner has set the published properties.
    void Loaded();

    bool AddTimeEvent(TTimeEvent* event);
    bool ModifyTimeEvent(int index, TTimeEvent* event);
    bool RemoveTimeEvent(int index);
    void Clear();
    std::string GetCell(int col, int row) const;
    int GetRowCount() const;

    void ResetColSizes();
    double GetRealColWidths(int index);
    void SetRealColWidths(int index, double width);

    // Prepare and show the dialog; true when it closed with OK.
    bool NewTimeEvent(TTimeEventDlg* dialog);
    bool EditTimeEvent(TTimeEventDlg* dialog, bool inhibited, bool active, bool reschedule, const std::string& interval,
                       const std::string& startTime, const std::string& fileName, const std::string& label, int focus);

    // The popup's items.
    void AddTimeEventHandler();
    void ModifyTimeEventHandler();
    void RemoveTimeEventHandler();
    // Before the popup opens: enables its items for the cell under the
    // mouse (a viewport position), or, from the keyboard, for the current row.
    void ContextPopupHandler(const QPoint& position, bool fromKeyboard);

    virtual void TimeEventMessage(const std::string& message);

    std::function<void(TTimeEventGrid*, TTimeEvent*)> OnTimeEventAdded;
    std::function<void(TTimeEventGrid*, TTimeEvent* pre, TTimeEvent* post)> OnTimeEventModified;
    std::function<void(TTimeEventGrid*, TTimeEvent*)> OnTimeEventRemoved;
    std::function<void(TTimeEventGrid*, const std::string&)> OnTimeEventMessage;

    platform::StringGrid* Grid() const { return grid_; }
    QMenu* Popup() const { return popup_; }
    QAction* addAction_;
    QAction* modifyAction_;
    QAction* removeAction_;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Rewrites the grid from the list.
    void ShowRows();
    // A record from the dialog's fields, with a compact start time.
    static TTimeEvent RecordFromDialog(const TTimeEventDlg& dialog);

    platform::StringGrid* grid_;
    QMenu* popup_;
    TimeEventList list_;
    ColumnWidths widths_;
};
