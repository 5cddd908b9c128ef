// Display-free rules of the status bar: what the log and insert bands show
// and how many rows the bands take at a given width.
#pragma once

#include <string>
#include <vector>

// The least band widths in their order: network element, mode, log file,
// insert, status, script status. A band is widened for a text that needs more.
inline const std::vector<int>& StatusBandWidths() {
    static const std::vector<int> widths{75, 75, 75, 75, 200, 200};
    return widths;
}

// The row of each band when the bands are placed left to right and a band
// that does not fit beside the ones before it starts a new row (a band on
// a row of its own always stays there, however narrow the bar).
std::vector<int> PlaceBandRows(int clientWidth, const std::vector<int>& bandWidths);

// Rows the bands take; at least 1.
int CountBandRows(int clientWidth, const std::vector<int>& bandWidths);

// The log band's text: the part of the name after its last folder
// separator (at most 255 characters), or "Not Logging" for no name.
std::string LogBandText(const std::string& logFile);

// The insert band's text: "Insert", "OVERWRITE" or five blanks.
std::string InsertBandText(int insert);
