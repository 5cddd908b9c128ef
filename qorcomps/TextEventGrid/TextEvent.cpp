/*
 * Holds a text event as seven strings in column order, and the pane's list as rows of the same
 * strings, so an event is copied into the grid line by line. Adding goes through modifying: a
 * blank row is inserted and then filled, and taken out again if the event is refused. Outcomes
 * reach the owner through OnMessage, when it is set.
 */
#include "TextEventGrid/TextEvent.h"

#include "TimeEventGrid/TimeEvent.h"

TTextEvent::TTextEvent() : lines_(LineCount) {}

// Short input is padded with empty strings and long input cut to seven, so every Line index is
// valid.
TTextEvent::TTextEvent(std::vector<std::string> lines) : lines_(std::move(lines)) { lines_.resize(LineCount); }

TTextEvent::TTextEvent(bool inhibited, bool active, const std::string& slogan, const std::string& fileName,
                       const std::string& label, const std::string& logFile, int32_t eventIndex)
    : lines_(LineCount) {
    SetInhibited(inhibited);
    SetActive(active);
    SetSlogan(slogan);
    SetFileName(fileName);
    SetLabel(label);
    SetLogFile(logFile);
    SetEventIndex(eventIndex);
}

int32_t TTextEvent::EventIndex() const { return ReadDecimal(lines_[EventIndexLine]).value_or(0); }

// ---------------------------------------------------------------------------

const std::vector<std::string>& TextEventList::Titles() {
    static const std::vector<std::string> titles = {"Inhibited", "Active",   "Slogan",     "File Name",
                                                    "Label",     "Log File", "Event Index"};
    return titles;
}

std::string TextEventList::ModifiedMessage(const std::string& oldSlogan, const std::string& newSlogan) {
    if (oldSlogan == newSlogan) return "Text Event watching slogan '" + oldSlogan + "' successfully modified.";
    return "Text Event watching slogan '" + oldSlogan + "' successfully modified to watch slogan '" + newSlogan + "'.";
}

TextEventList::TextEventList() : rows_(Titles()) {}

bool TextEventList::AddTextEvent(const TTextEvent& event) {
    const int row = rows_.InsertBlankAboveLast();
    // ModifyTextEvent accepts only rows above the blank last one, so the new row must exist first;
    // an empty slogan makes it fail.
    if (ModifyTextEvent(row, event)) {
        Report("Text Event watching slogan '" + event.Slogan() + "' successfully added.");
        return true;
    }
    rows_.Delete(row);
    Report("Failed to add Text Event watching slogan '" + event.Slogan() + "'.");
    return false;
}

bool TextEventList::ModifyTextEvent(int index, const TTextEvent& event) {
    if (event.Slogan().empty() || !rows_.IsEventRow(index)) return false;
    // A copy, because Cell returns a reference into the row that Replace overwrites.
    const std::string old = rows_.Cell(TTextEvent::SloganLine, index);
    rows_.Replace(index, event.Lines());
    Report(ModifiedMessage(old, event.Slogan()));
    return true;
}

bool TextEventList::RemoveTextEvent(int index) {
    if (!rows_.IsEventRow(index) || rows_.Cell(TTextEvent::SloganLine, index).empty()) return false;
    rows_.Delete(index);
    Report("Text Event successfully removed");
    return true;
}

std::optional<TTextEvent> TextEventList::RowRecord(int row) const {
    if (!rows_.IsEventRow(row)) return std::nullopt;
    TTextEvent record(rows_.RowAt(row));
    if (!ReadDecimal(record.Lines()[TTextEvent::EventIndexLine])) return std::nullopt;
    // Rewrites both flags, so any text other than Y, such as an empty cell, comes out as N.
    record.SetInhibited(record.Inhibited());
    record.SetActive(record.Active());
    return record;
}
