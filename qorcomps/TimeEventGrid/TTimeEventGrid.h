// TTimeEventGrid: the time-event pane. It lists the events the owner reports
// (the communications program holds and schedules them) and collects the
// operator's additions, changes and removals through its popup menu and
// dialog, handing each to the owner through its events.
#pragma once

#include "TextTimeEventPane/EventPane.h"
#include "TimeEventGrid/TimeEvent.h"

#include <functional>
#include <string>

class TTimeEventDlg;

class TTimeEventGrid : public EventPane {
    Q_OBJECT
public:
    explicit TTimeEventGrid(QWidget* owner = nullptr);

    // Runs once the owner has set the pane up.
    void Loaded() { ResetColSizes(); }

    bool AddTimeEvent(TTimeEvent* event);
    bool ModifyTimeEvent(int index, TTimeEvent* event);
    bool RemoveTimeEvent(int index);
    void Clear();
    std::string GetCell(int col, int row) const { return list_.GetCell(col, row); }
    int GetRowCount() const { return list_.GetRowCount(); }

    // Prepare and show the dialog; true when it closed with OK.
    bool NewTimeEvent(TTimeEventDlg* dialog);
    bool EditTimeEvent(TTimeEventDlg* dialog, bool inhibited, bool active, bool reschedule, const std::string& interval,
                       const std::string& startTime, const std::string& fileName, const std::string& label, int focus);

    // The popup's items.
    void AddTimeEventHandler();
    void ModifyTimeEventHandler();
    void RemoveTimeEventHandler();

    virtual void TimeEventMessage(const std::string& message);
    // An addition or change handed on through OnTimeEventAdded or
    // OnTimeEventModified may still be refused by whoever keeps the events:
    // they report it done (through TimeEventMessage) once it is taken.
    // Start times in their compact form, as the events hand them on.
    void ReportAdded(const TTimeEvent& event);
    void ReportModified(const TTimeEvent& pre, const TTimeEvent& post);

    std::function<void(TTimeEventGrid*, TTimeEvent*)> OnTimeEventAdded;
    std::function<void(TTimeEventGrid*, TTimeEvent* pre, TTimeEvent* post)> OnTimeEventModified;
    std::function<void(TTimeEventGrid*, TTimeEvent*)> OnTimeEventRemoved;
    std::function<void(TTimeEventGrid*, const std::string&)> OnTimeEventMessage;

protected:
    const EventRows& Rows() const override { return list_.Rows(); }
    void AddHandler() override { AddTimeEventHandler(); }
    void ModifyHandler() override { ModifyTimeEventHandler(); }
    void RemoveHandler() override { RemoveTimeEventHandler(); }

private:
    // A record from the dialog's fields, with a compact start time.
    static TTimeEvent RecordFromDialog(const TTimeEventDlg& dialog);

    TimeEventList list_;
};
