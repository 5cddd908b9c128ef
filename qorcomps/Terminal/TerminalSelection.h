// The cells the operator selected in the terminal, kept as ranges: bands of
// buffer rows that share one set of selected columns, so that Select All,
// a drag over many rows or a block of any size costs a few entries and
// never one per cell or per row. Plain C++, used on the GUI thread only.
//
// Every operation toggles cells, as dragging back over cells deselects
// them. Rows and columns are buffer coordinates and may lie beyond the
// buffer: such cells are kept but never drawn or copied. A band may also
// toggle whole rows, the cells a row holds when it is drawn or copied: that
// is how Select All and the rows a stream selection crosses are kept.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Terminal/VT100Decoder.h"

class TerminalSelection {
public:
    // Selected columns first .. end - 1 of a row.
    struct Span {
        long first;
        long end;
        bool operator==(const Span&) const = default;
    };

    TerminalSelection();

    // Toggles columns col .. col + count - 1 of rows firstRow .. lastRow.
    void Toggle(long firstRow, long lastRow, long col, long count);
    // Toggles every cell of rows firstRow .. lastRow.
    void ToggleWholeRows(long firstRow, long lastRow);
    void Clear();

    // Whether any cell is selected, of the rows as they are now.
    bool Any(const TermLines& rows) const;
    bool IsSelected(long row, long col, const TermLines& rows) const;
    // The selected columns of a row, in order.
    std::vector<Span> Spans(long row, const TermLines& rows) const;
    // The selected bytes, row by row joined by CR LF. A selected row that
    // does not exist ends the text; within a row, a column at or past the
    // row's end ends the row. Costs time in the rows copied, whatever the
    // selection holds.
    std::string Text(const TermLines& rows) const;

private:
    // Rows from a band's key up to the next band's key. A column is selected
    // when an odd number of edges lie at or before it, flipped once more for
    // the cells a row holds when whole is set.
    struct Band {
        bool whole = false;
        std::vector<long> edges;  // ascending, no two equal
        bool Empty() const { return !whole && edges.empty(); }
        bool operator==(const Band&) const = default;
    };
    using Bands = std::map<long, Band>;

    Bands::iterator SplitAt(long row);
    // Toggles what change does to rows firstRow .. lastRow, then joins
    // neighbouring bands that became equal.
    template <typename Change>
    void ChangeRows(long firstRow, long lastRow, Change change);
    const Band& BandOf(long row) const;
    static void FlipEdge(std::vector<long>& edges, long col);
    static std::vector<long> EdgesOf(const Band& band, long row, const TermLines& rows);

    Bands bands_;  // the first band starts at the lowest row a long holds
};
