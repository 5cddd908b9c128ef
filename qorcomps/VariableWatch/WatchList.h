// The variables of the watch pane in the order the pane shows them: the
// watched ones first (rows 1 .. watched count), then the others; each group
// sorted by file name, then name, then line. Row numbers count from 1 as the
// pane's grid does (row 0 is its title row).
//
// The list owns its variables. A row taken out with RemoveRow is handed to
// the caller, who either puts it back with InsertRow or lets it go; Clear
// and ClearVarsWithIndex destroy what they remove. So no variable is lost or
// destroyed twice whichever way rows move.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TWatchVar {
public:
    static constexpr int MaxDimensions = 10;

    // The name is kept in upper case.
    TWatchVar(const std::string& name, int fileIndex, const std::string& fileName, int line, int dimensions,
              const void* reference);

    // Stores the value; a watched variable shows it at once.
    void SetValue(const std::string& value);
    // Sets the flag only; moving between the groups is the list's job.
    void SetWatched(bool watched) { watched_ = watched; }

    bool Watched() const { return watched_; }
    const std::string& Name() const { return name_; }
    int FileIndex() const { return fileIndex_; }
    const std::string& FileName() const { return fileName_; }
    int Line() const { return line_; }
    const std::string& Value() const { return value_; }
    int Dimensions() const { return dimensions_; }
    bool IsArray() const { return dimensions_ >= 1 && dimensions_ <= MaxDimensions; }
    // The engine's object for the variable or cell; never used or freed here.
    const void* Reference() const { return reference_; }
    // The grid row that shows the variable (0 while it is out of the list).
    int Row() const { return row_; }

    // True when this variable sorts after the other (file name, name, line;
    // texts by character code).
    bool SortsAfter(const TWatchVar& other) const;

    // Called by SetValue for a watched variable; the pane writes the cell.
    std::function<void(const TWatchVar&)> OnValueShown;

private:
    friend class WatchList;

    bool watched_ = false;
    std::string name_;
    int fileIndex_;
    std::string fileName_;
    int line_;
    std::string value_;
    int dimensions_;
    const void* reference_;
    int row_ = 0;
};

class WatchList {
public:
    // A new listed variable placed by the sort order; its row.
    int AddVariable(const std::string& name, int fileIndex, const std::string& fileName, int line, int dimensions,
                    const void* reference);

    // Moves a listed row into the watched group; -1 for a row outside
    // 1..RowCount(); the row itself when it is already watched. Its new row.
    int EnableWatch(int row);
    // Moves a watched row into the listed group; -1 outside; the row itself
    // when it is not watched. Its new row.
    int DisableWatch(int row);

    // Places a variable into its group by the sort order (the group its flag
    // says); its row.
    int InsertRow(std::unique_ptr<TWatchVar> var);
    // Takes a row out of the list and hands it over; null outside 1..RowCount().
    std::unique_ptr<TWatchVar> RemoveRow(int row);
    // Destroys every variable.
    void Clear();
    // Destroys the variables of one script file.
    void ClearVarsWithIndex(int fileIndex);

    // Variable rows (the title row not counted).
    int RowCount() const { return int(rows_.size()); }
    TWatchVar* At(int row) const;
    int WatchCount() const { return watchCount_; }
    int ListCount() const { return RowCount() - watchCount_; }
    // The variable of watched row i (1..WatchCount()), else null.
    TWatchVar* GetWatchVariable(int i) const { return i >= 1 && i <= watchCount_ ? At(i) : nullptr; }
    // The variable of row i when it lies in the listed group, else null.
    TWatchVar* GetListVariable(int i) const { return i > watchCount_ ? At(i) : nullptr; }
    bool IsWatchedRow(int row) const { return row >= 1 && row <= watchCount_; }

private:
    void Renumber();

    std::vector<std::unique_ptr<TWatchVar>> rows_;  // rows_[0] is row 1
    int watchCount_ = 0;
};

// The name of one array cell: the array's name up to its first "[", then
// "[i]" for each index.
std::string ArrayCellName(const std::string& arrayName, const std::vector<int>& indices);

// The check of the array-index dialog's OK: each typed index must be an
// integer within its dimension's bounds. An empty message means all pass;
// otherwise failedRow (1-based) names the dimension to correct.
struct IndexCheck {
    std::string message;
    int failedRow = 0;
    std::vector<int> indices;
};
IndexCheck CheckArrayIndices(const std::vector<std::string>& typed, const std::vector<long>& lower,
                             const std::vector<long>& upper);
