// Time events as the operator sees them: the record, the two forms of a start
// time, the dialog's check of a typed start time, and the pane's list.
//
// The communications program holds and schedules the events; the pane only
// lists what it reports and collects additions and changes for it.
#pragma once

#include "TextTimeEventPane/EventRows.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One time event: always 8 lines, one per field, in the grid's column order.
class TTimeEvent {
public:
    static constexpr int LineCount = 8;
    enum Line { InhibitedLine, ActiveLine, RescheduleLine, IntervalLine, StartTimeLine, FileNameLine, LabelLine, EventIndexLine };

    TTimeEvent();
    // A copy of any list of lines (cut or padded to 8).
    explicit TTimeEvent(std::vector<std::string> lines);
    TTimeEvent(bool inhibited, bool active, bool reschedule, const std::string& interval, const std::string& startTime,
               const std::string& fileName, const std::string& label, int32_t eventIndex);

    bool Inhibited() const { return lines_[InhibitedLine] == "Y"; }
    bool Active() const { return lines_[ActiveLine] == "Y"; }
    bool Reschedule() const { return lines_[RescheduleLine] == "A"; }
    const std::string& Interval() const { return lines_[IntervalLine]; }
    // Compact (YYYYMMDDhhmmss) in records exchanged with the owner, display
    // form in the grid.
    const std::string& StartTime() const { return lines_[StartTimeLine]; }
    const std::string& FileName() const { return lines_[FileNameLine]; }
    const std::string& Label() const { return lines_[LabelLine]; }
    // 0 when the line is not a decimal integer.
    int32_t EventIndex() const;

    void SetInhibited(bool value) { lines_[InhibitedLine] = value ? "Y" : "N"; }
    void SetActive(bool value) { lines_[ActiveLine] = value ? "Y" : "N"; }
    void SetReschedule(bool value) { lines_[RescheduleLine] = value ? "A" : "M"; }
    void SetInterval(const std::string& value) { lines_[IntervalLine] = value; }
    void SetStartTime(const std::string& value) { lines_[StartTimeLine] = value; }
    void SetFileName(const std::string& value) { lines_[FileNameLine] = value; }
    void SetLabel(const std::string& value) { lines_[LabelLine] = value; }
    void SetEventIndex(int32_t value) { lines_[EventIndexLine] = std::to_string(value); }

    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

// A decimal integer line: the value, or nothing when the text is not one.
std::optional<int32_t> ReadDecimal(const std::string& text);

// YYYYMMDDhhmmss -> "d/m/yyyy h:mm:ss  AM" (12-hour clock, 0 shows as 12);
// nothing when the text is not 14 digits.
std::optional<std::string> StartTimeToText(const std::string& compact);
// The display form back to YYYYMMDDhhmmss; nothing when the text does not
// have the display form's pattern.
std::optional<std::string> StartTimeFromText(const std::string& display);

// The time-event dialog's check of its start time and file name when it
// closes with OK: the messages to show, in order (empty: the entry passes).
// Every message but the one for a missing day stops the check.
std::vector<std::string> CheckTimeEventEntry(const std::string& startTime, const std::string& fileName);

// The rows of the time-event pane and the messages its changes report.
class TimeEventList {
public:
    TimeEventList();

    // Adds a row above the blank last row from a record with a compact start
    // time, which the record then holds in display form. Reports what it did.
    bool AddTimeEvent(TTimeEvent& event);
    // Replaces row index (1 .. row count - 1) with the record, whose compact
    // start time is turned into the display form. False, nothing changed,
    // for an empty or malformed start time or an index outside.
    bool ModifyTimeEvent(int index, TTimeEvent& event);
    // Deletes an event row whose start time is not empty.
    bool RemoveTimeEvent(int index);
    void Clear() { rows_.Clear(); }
    // Deletes an event row without a report (the pane's Remove reports
    // the removal itself).
    bool DeleteRow(int row) { return rows_.Delete(row); }

    // The record of a row as the grid shows it (display start time); nothing
    // when its event index is not a decimal integer.
    std::optional<TTimeEvent> RowRecord(int row) const;

    const EventRows& Rows() const { return rows_; }
    int GetRowCount() const { return rows_.RowCount(); }
    const std::string& GetCell(int col, int row) const { return rows_.Cell(col, row); }

    std::function<void(const std::string&)> OnMessage;

    static const std::vector<std::string>& Titles();

private:
    void Report(const std::string& message) const {
        if (OnMessage) OnMessage(message);
    }

    EventRows rows_;
};
