/*
 * Keeps one vector of owned variables that watchCount_ splits in two: slots below it are the
 * watched group, the rest the listed group. A move between groups takes the variable out, changes
 * its flag and inserts it again, in that order, because InsertRow picks the group from the flag.
 * Every insertion and removal renumbers the rows, so a row number held from before such a call may
 * be stale. The free functions at the end serve array cells: one builds a cell's name, the other
 * turns typed text into checked indices.
 */
#include "VariableWatch/WatchList.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

TWatchVar::TWatchVar(const std::string& name, int fileIndex, const std::string& fileName, int line, int dimensions,
                     const void* reference)
    : name_(name), fileIndex_(fileIndex), fileName_(fileName), line_(line), dimensions_(dimensions),
      reference_(reference) {
    // Casting to unsigned char matters because toupper is undefined for negative char values other
    // than EOF.
    for (char& c : name_) c = char(std::toupper((unsigned char)c));
}

void TWatchVar::SetValue(const std::string& value) {
    value_ = value;
    // The value is stored first, so the callback already reads the new one through Value().
    if (watched_ && OnValueShown) OnValueShown(*this);
}

bool TWatchVar::SortsAfter(const TWatchVar& other) const {
    if (int c = fileName_.compare(other.fileName_); c != 0) return c > 0;
    if (int c = name_.compare(other.name_); c != 0) return c > 0;
    return line_ > other.line_;
}

// ---------------------------------------------------------------------------

TWatchVar* WatchList::At(int row) const { return row >= 1 && row <= RowCount() ? rows_[size_t(row - 1)].get() : nullptr; }

void WatchList::Renumber() {
    for (size_t i = 0; i < rows_.size(); ++i) rows_[i]->row_ = int(i + 1);
}

int WatchList::AddVariable(const std::string& name, int fileIndex, const std::string& fileName, int line,
                           int dimensions, const void* reference) {
    return InsertRow(std::make_unique<TWatchVar>(name, fileIndex, fileName, line, dimensions, reference));
}

int WatchList::InsertRow(std::unique_ptr<TWatchVar> var) {
    if (!var) return 0;
    const bool watched = var->Watched();
    // With 2 watched rows out of 5, a watched variable is placed within slots 0 to 2 and an
    // unwatched one within slots 2 to 5. Duplicates are kept, the newer one after the older.
    const size_t begin = watched ? 0 : size_t(watchCount_);
    const size_t end = watched ? size_t(watchCount_) : rows_.size();
    // After every entry of the group that does not sort after it.
    size_t at = begin;
    while (at < end && !rows_[at]->SortsAfter(*var)) ++at;
    if (watched) ++watchCount_;
    rows_.insert(rows_.begin() + std::ptrdiff_t(at), std::move(var));
    Renumber();
    return int(at + 1);
}

std::unique_ptr<TWatchVar> WatchList::RemoveRow(int row) {
    if (row < 1 || row > RowCount()) return nullptr;
    std::unique_ptr<TWatchVar> var = std::move(rows_[size_t(row - 1)]);
    rows_.erase(rows_.begin() + (row - 1));
    // Position, not the variable's flag, tells which group lost the row.
    if (row <= watchCount_) --watchCount_;
    var->row_ = 0;
    Renumber();
    return var;
}

int WatchList::EnableWatch(int row) {
    if (row < 1 || row > RowCount()) return -1;
    if (IsWatchedRow(row)) return row;
    std::unique_ptr<TWatchVar> var = RemoveRow(row);
    var->SetWatched(true);
    return InsertRow(std::move(var));
}

int WatchList::DisableWatch(int row) {
    if (row < 1 || row > RowCount()) return -1;
    if (!IsWatchedRow(row)) return row;
    std::unique_ptr<TWatchVar> var = RemoveRow(row);
    var->SetWatched(false);
    return InsertRow(std::move(var));
}

void WatchList::Clear() {
    rows_.clear();
    watchCount_ = 0;
}

void WatchList::ClearVarsWithIndex(int fileIndex) {
    // Going from the last row down keeps the unvisited row numbers valid, since a removal shifts
    // only the rows above it in number.
    for (int row = RowCount(); row >= 1; --row)
        if (At(row)->FileIndex() == fileIndex) RemoveRow(row);  // the removed row is destroyed here
}

// ---------------------------------------------------------------------------

std::string ArrayCellName(const std::string& arrayName, const std::vector<int>& indices) {
    // Without a bracket, find gives npos and the whole name is kept. "A[1]" with indices 2 and 3
    // becomes "A[2][3]".
    std::string name = arrayName.substr(0, arrayName.find('['));
    for (int index : indices) name += "[" + std::to_string(index) + "]";
    return name;
}

namespace {
bool ReadInteger(const std::string& text, long& value) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    const std::string trimmed = text.substr(first, text.find_last_not_of(' ') - first + 1);
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(trimmed.c_str(), &end, 10);
    // The whole text must be consumed, so "12x" and "1 2" fail. The int limits make the later
    // narrowing to int lossless.
    if (end == trimmed.c_str() || *end != '\0' || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) return false;
    value = long(parsed);
    return true;
}
}  // namespace

// Stops at the first bad index; indices then holds only those that passed before it.
IndexCheck CheckArrayIndices(const std::vector<std::string>& typed, const std::vector<long>& lower,
                             const std::vector<long>& upper) {
    IndexCheck check;
    for (size_t i = 0; i < typed.size(); ++i) {
        long value = 0;
        const int row = int(i + 1);
        if (!ReadInteger(typed[i], value)) {
            check.message = "Arrays may only be indexed by integers.\nPlease enter integers for the requested dimensions.";
            check.failedRow = row;
            return check;
        }
        // A missing bound counts as 0, so a dimension with neither bound accepts only index 0.
        const long lo = i < lower.size() ? lower[i] : 0;
        const long hi = i < upper.size() ? upper[i] : 0;
        if (value < lo || value > hi) {
            check.message = "Element entered outside bounds for Index: " + std::to_string(row);
            check.failedRow = row;
            return check;
        }
        check.indices.push_back(int(value));
    }
    return check;
}
