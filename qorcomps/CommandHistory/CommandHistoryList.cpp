/*
 * Keeps a list of command rows in which one row is always current, and blank rows stay in place as
 * free slots. A row counts as empty when nothing is left after trimming, and adding, loading,
 * pasting and recycling rows all rest on that test. Sent commands go below the last occupied row,
 * while stepping walks over every row, blank or not. There is always at least one row and current_
 * always indexes an existing one, so methods use it without a check. The free functions supply the
 * text rules: line counting and splitting, caseless comparison and filtering of typed bytes.
 */
#include "CommandHistory/CommandHistoryList.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Trimmed(const std::string& text) {
    // Blanks are spaces and control bytes, as the grid's trim takes them.
    size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    return text.substr(begin, end - begin);
}

}  // namespace

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a holds.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// Only CR LF pairs are counted, then one more for an unfinished last line: "a\r\nb" has one pair
// and no final LF, so 2, while "a\r\n" gives 1.
int PastedLineCount(const std::string& text) {
    if (text.empty()) return 0;
    int pairs = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++pairs;
    return pairs + (text.back() != '\n' ? 1 : 0);
}

std::optional<char> FilterTypedChar(char typed, bool uppercase) {
    // Backspace is 8, so it must be let through before the control byte test below would drop it.
    if (typed == '\b') return typed;
    // Read as signed, bytes from 0x80 up are negative, so this one comparison drops them along
    // with the control bytes.
    if (static_cast<signed char>(typed) < 32) return std::nullopt;
    if (uppercase) typed = char(std::toupper(static_cast<unsigned char>(typed)));
    return typed;
}

CommandHistoryList::CommandHistoryList(int capacity) : rows_(size_t(std::max(1, capacity))) {}

void CommandHistoryList::SetRowCount(int rows) {
    rows_.resize(size_t(std::max(1, rows)));
    // Shrinking cuts rows from the end, so a current row that was cut moves to the new last row.
    current_ = std::min(current_, RowCount() - 1);
}

std::string CommandHistoryList::Command(int row) const {
    // A row outside the list reads as empty text, and so IsEmptyRow answers true for it.
    if (row < 0 || row >= RowCount()) return {};
    return Trimmed(rows_[size_t(row)]);
}

void CommandHistoryList::SetCurrentRow(int row) {
    if (row >= 0 && row < RowCount()) current_ = row;
}

int CommandHistoryList::LastOccupiedRow() const {
    for (int row = RowCount() - 1; row >= 1; --row) {
        if (!IsEmptyRow(row)) return row;
    }
    return 0;
}

bool CommandHistoryList::AddCommand(const std::string& command) {
    const std::string cmd = Trimmed(command);
    if (cmd.empty()) return false;
    const int last = RowCount() - 1;
    const bool full = !IsEmptyRow(last);
    // When no row from 1 down holds a command, LastOccupiedRow answers 0, so the first command
    // lands in row 1 and row 0 stays as it was.
    const int target = full ? last : LastOccupiedRow() + 1;
    if (target > 0) {
        const int mostRecent = full ? last : target - 1;
        if (SameTextIgnoringCase(Command(mostRecent), cmd)) return false;
    }
    if (full) {
        rows_.erase(rows_.begin());
        rows_.emplace_back();
    }
    // With a single empty row the target is 1, one past the end; the minimum brings it back to row
    // 0.
    current_ = std::min(target, last);
    rows_[size_t(current_)] = cmd;
    return true;
}

std::string CommandHistoryList::Next() {
    current_ = current_ >= RowCount() - 1 ? 0 : current_ + 1;
    return Current();
}

std::string CommandHistoryList::Previous() {
    current_ = current_ <= 0 ? RowCount() - 1 : current_ - 1;
    return Current();
}

void CommandHistoryList::Clear() {
    for (std::string& row : rows_) row.clear();
    current_ = 0;
}

int CommandHistoryList::LoadLines(const std::vector<std::string>& lines) {
    // Clearing first leaves the rows beyond a short file empty instead of holding older commands.
    Clear();
    const size_t count = std::min(lines.size(), rows_.size());
    std::copy_n(lines.begin(), count, rows_.begin());
    current_ = LastOccupiedRow();
    return int(std::count_if(lines.begin() + std::ptrdiff_t(count), lines.end(),
                             [](const std::string& line) { return !Trimmed(line).empty(); }));
}

std::string CommandHistoryList::SaveText() const {
    std::string text;
    for (const std::string& row : rows_) text += row + "\r\n";
    return text;
}

void CommandHistoryList::NewCommand() {
    const int y = current_;
    const int last = RowCount() - 1;
    // The row given up comes from the end farther from the current row, and its command is lost.
    // With 64 rows, current rows 0 to 30 recycle row 63 and the others recycle row 0.
    const int recycled = y < last / 2 ? last : 0;
    rows_[size_t(recycled)].clear();
    // Removing row 0 shifts the current command up to y - 1. Inserting at y puts the blank row
    // below it; inserting at y - 1, done when the last row is occupied and not current, puts it
    // above.
    const int target = (recycled == 0 && y != last && !IsEmptyRow(last)) ? y - 1 : y;
    const std::string empty;
    rows_.erase(rows_.begin() + recycled);
    // With two rows, row 0 current and row 1 occupied, the target is -1, so the clamp is needed.
    rows_.insert(rows_.begin() + std::clamp(target, 0, last), empty);
    current_ = std::clamp(target, 0, last);
}

std::optional<CommandHistoryList::CaretPlace> CommandHistoryList::Paste(const std::string& clipboard,
                                                                        const std::string& editorText, int caret) {
    const int lines = PastedLineCount(clipboard);
    if (lines == 0) return std::nullopt;
    const int y = current_;
    rows_[size_t(y)] = editorText;

    // Empty rows at and below the current one take lines first.
    int missing = lines;
    for (int row = y; missing > 0 && row < RowCount() - 1 && IsEmptyRow(row); ++row) --missing;

    // The caret splits the row: the head, the pasted text, then the tail.
    // The tail is kept whenever the caret is inside the text.
    const size_t k = size_t(std::clamp(caret, 0, int(editorText.size())));
    const std::string head = editorText.substr(0, k);
    const std::string tail = k > 0 && k < editorText.size() ? editorText.substr(k) : std::string();

    if (missing > 0) rows_.insert(rows_.begin() + y, size_t(missing), std::string());

    // The joined text split at LF, CR bytes dropped; only the first
    // lines - 1 LFs start a new row, any further LF is dropped.
    std::string joined = head + clipboard;
    int row = y;
    int breaks = 0;
    std::string chunk;
    for (char c : joined) {
        if (c == '\r') continue;
        if (c == '\n') {
            // The limit keeps row inside the rows set aside above, one for each counted line.
            // "a\nb\r\nc" counts as 2 lines, so the first LF starts a row and the second is
            // dropped, giving "a" and "bc".
            if (breaks < lines - 1) {
                rows_[size_t(row++)] = chunk;
                chunk.clear();
                ++breaks;
            }
            continue;
        }
        chunk += c;
    }
    // Measured before the tail is joined on, so the caret lands right behind the pasted text.
    const int caretAfter = int(chunk.size());
    rows_[size_t(row)] = chunk + tail;
    current_ = row;
    return CaretPlace{row, caretAfter};
}

std::string CommandHistoryList::InsertText(const std::string& cell, const std::string& text, int caret,
                                           int selectionLength, bool overtype) const {
    if (Trimmed(cell).empty()) return text;
    std::string result = cell;
    const size_t at = size_t(std::clamp(caret, 0, int(result.size())));
    result.erase(at, size_t(std::max(0, selectionLength)));
    // The selection is already gone here, so overtyping eats further characters. Typing "XY" at
    // caret 1 in "abcdef" with one character selected removes "b", then "cd", and gives "aXYef".
    if (overtype) result.erase(at, text.size());
    result.insert(at, text);
    return result;
}

std::vector<std::string> SplitTextLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(line));
            // A moved-from string has no guaranteed content, so it is cleared before the next line
            // is collected.
            line.clear();
            // The LF of a pair is skipped, or it would end a second, empty line.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}
