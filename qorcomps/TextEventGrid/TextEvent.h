// Text events as the operator sees them: the record and the pane's list. The
// communications program watches the host output for the slogans; the pane
// only lists what it reports and collects additions and changes for it.
#pragma once

#include "TextTimeEventPane/EventRows.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One text event: always 7 lines, one per field, in the grid's column order.
class TTextEvent {
public:
    static constexpr int LineCount = 7;
    enum Line { InhibitedLine, ActiveLine, SloganLine, FileNameLine, LabelLine, LogFileLine, EventIndexLine };

    TTextEvent();
    explicit TTextEvent(std::vector<std::string> lines);
    TTextEvent(bool inhibited, bool active, const std::string& slogan, const std::string& fileName,
               const std::string& label, const std::string& logFile, int32_t eventIndex);

    bool Inhibited() const { return lines_[InhibitedLine] == "Y"; }
    bool Active() const { return lines_[ActiveLine] == "Y"; }
    const std::string& Slogan() const { return lines_[SloganLine]; }
    const std::string& FileName() const { return lines_[FileNameLine]; }
    const std::string& Label() const { return lines_[LabelLine]; }
    const std::string& LogFile() const { return lines_[LogFileLine]; }
    int32_t EventIndex() const;

    void SetInhibited(bool value) { lines_[InhibitedLine] = value ? "Y" : "N"; }
    void SetActive(bool value) { lines_[ActiveLine] = value ? "Y" : "N"; }
    void SetSlogan(const std::string& value) { lines_[SloganLine] = value; }
    void SetFileName(const std::string& value) { lines_[FileNameLine] = value; }
    void SetLabel(const std::string& value) { lines_[LabelLine] = value; }
    void SetLogFile(const std::string& value) { lines_[LogFileLine] = value; }
    void SetEventIndex(int32_t value) { lines_[EventIndexLine] = std::to_string(value); }

    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

// The rows of the text-event pane and the messages its changes report.
class TextEventList {
public:
    TextEventList();

    // Adds a row above the blank last row; reports what it did.
    bool AddTextEvent(const TTextEvent& event);
    // Replaces event row index (the blank last row cannot be replaced);
    // false, nothing changed, for an empty slogan or an index outside.
    bool ModifyTextEvent(int index, const TTextEvent& event);
    // Deletes an event row whose slogan is not empty.
    bool RemoveTextEvent(int index);
    void Clear() { rows_.Clear(); }
    // Deletes an event row without a report.
    bool DeleteRow(int row) { return rows_.Delete(row); }

    // The record of an event row; nothing when its event index is not a
    // decimal integer.
    std::optional<TTextEvent> RowRecord(int row) const;

    const EventRows& Rows() const { return rows_; }
    int GetRowCount() const { return rows_.RowCount(); }
    const std::string& GetCell(int col, int row) const { return rows_.Cell(col, row); }

    std::function<void(const std::string&)> OnMessage;

    static const std::vector<std::string>& Titles();
    // "... successfully modified." or "... modified to watch slogan '...'.".
    static std::string ModifiedMessage(const std::string& oldSlogan, const std::string& newSlogan);

private:
    void Report(const std::string& message) const {
        if (OnMessage) OnMessage(message);
    }

    EventRows rows_;
};
