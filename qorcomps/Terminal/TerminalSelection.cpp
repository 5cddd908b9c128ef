/*
 * Keeps the selection as a map of row bands, where a band runs from its key to the row before the
 * next key. A band holds sorted column edges, at which the state flips between unselected and
 * selected, and a flag that inverts whole rows. A toggle splits bands at its first row and after
 * its last, changes those between, and merges equal neighbours again. Queries combine a band with
 * the length of the row asked about, so storage grows with the toggles made and not with the rows
 * covered.
 */
#include "Terminal/TerminalSelection.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

constexpr long kLowest = std::numeric_limits<long>::min();
constexpr long kHighest = std::numeric_limits<long>::max();

long RowCount(const TermLines& rows) { return rows.size(); }

// Rows outside the buffer count as empty, so the whole-row flag selects nothing there.
long RowLength(long row, const TermLines& rows) {
    return row >= 0 && row < RowCount(rows) ? static_cast<long>(rows[static_cast<int>(row)].size()) : 0;
}

// The selected cells of one row, up to the row's end.
void AppendRow(std::string& text, const TermRow& cells, const std::vector<long>& edges) {
    const long length = static_cast<long>(cells.size());
    for (std::size_t i = 0; i + 1 < edges.size(); i += 2) {
        for (long col = std::max(edges[i], 0L); col < edges[i + 1]; ++col) {
            // Edges ascend, so no later pair can lie inside the row either.
            if (col >= length) return;
            text.push_back(static_cast<char>(cells[static_cast<std::size_t>(col)].ch));
        }
    }
}

}  // namespace

TerminalSelection::TerminalSelection() { Clear(); }

void TerminalSelection::Clear() {
    bands_.clear();
    // One empty band from the lowest row covers all rows. SplitAt and BandOf step back from
    // upper_bound without a test and rely on it.
    bands_.emplace(kLowest, Band{});
}

void TerminalSelection::Toggle(long firstRow, long lastRow, long col, long count) {
    if (count <= 0) return;
    // Compared by subtraction because the sum could overflow; a range too long ends at the highest
    // column.
    const long end = col > kHighest - count ? kHighest : col + count;
    // Flipping both ends inverts the cells between. Edges 2, 5 with columns 4 to 6 toggled become
    // 2, 4, 5, 7: columns 2, 3, 5 and 6 are selected.
    ChangeRows(firstRow, lastRow, [col, end](Band& band) {
        FlipEdge(band.edges, col);
        FlipEdge(band.edges, end);
    });
}

void TerminalSelection::ToggleWholeRows(long firstRow, long lastRow) {
    ChangeRows(firstRow, lastRow, [](Band& band) { band.whole = !band.whole; });
}

TerminalSelection::Bands::iterator TerminalSelection::SplitAt(long row) {
    const auto after = bands_.upper_bound(row);
    const auto band = std::prev(after);
    if (band->first == row) return band;
    // The new band starts as a copy, so splitting alone changes no row's selection. Map iterators
    // taken earlier stay valid.
    return bands_.emplace_hint(after, row, band->second);
}

template <typename Change>
void TerminalSelection::ChangeRows(long firstRow, long lastRow, Change change) {
    if (firstRow > lastRow) return;
    const auto first = SplitAt(firstRow);
    // The highest row has no successor to split at, and adding one would overflow.
    const auto end = lastRow == kHighest ? bands_.end() : SplitAt(lastRow + 1);
    for (auto band = first; band != end; ++band) change(band->second);
    // Equal neighbours become one band, so that toggling back leaves the
    // bands as they were.
    const auto from = first == bands_.begin() ? first : std::prev(first);
    // Takes in the band after the change, so that both outer borders are compared. Toggling rows 3
    // to 5 makes bands at 3 and 6; toggling them again makes all equal and erases both. The
    // earlier of two equals stays, so the lowest band is never erased.
    const auto stop = end == bands_.end() ? end : std::next(end);
    for (auto band = std::next(from); band != stop;) {
        if (band->second == std::prev(band)->second)
            band = bands_.erase(band);
        else
            ++band;
    }
}

const TerminalSelection::Band& TerminalSelection::BandOf(long row) const {
    return std::prev(bands_.upper_bound(row))->second;
}

void TerminalSelection::FlipEdge(std::vector<long>& edges, long col) {
    const auto at = std::lower_bound(edges.begin(), edges.end(), col);
    // Two edges at one column cancel, so the list stays sorted and free of duplicates.
    if (at != edges.end() && *at == col)
        edges.erase(at);
    else
        edges.insert(at, col);
}

std::vector<long> TerminalSelection::EdgesOf(const Band& band, long row, const TermLines& rows) {
    std::vector<long> edges = band.edges;
    const long length = RowLength(row, rows);
    // Inverts the row's own cells: edges 2, 5 in a row of 10 become 0, 2, 5, 10. Edges 0, 10
    // cancel to none, and edges beyond the length stay.
    if (band.whole && length > 0) {
        FlipEdge(edges, 0);
        FlipEdge(edges, length);
    }
    return edges;
}

bool TerminalSelection::Any(const TermLines& rows) const {
    for (auto band = bands_.begin(); band != bands_.end(); ++band) {
        if (band->second.Empty()) continue;
        const long start = band->first;
        const long end = std::next(band) == bands_.end() ? kHighest : std::next(band)->first;
        // Rows outside the buffer hold no cells: only the band's own columns.
        if (!band->second.edges.empty() && (!band->second.whole || start < 0 || end > RowCount(rows))) return true;
        // The flag and the edges may cancel in a row of one length and not in another, so rows are
        // tried until one has edges left.
        for (long row = std::max(start, 0L); row < std::min(end, RowCount(rows)); ++row)
            if (!EdgesOf(band->second, row, rows).empty()) return true;
    }
    return false;
}

bool TerminalSelection::IsSelected(long row, long col, const TermLines& rows) const {
    const std::vector<long> edges = EdgesOf(BandOf(row), row, rows);
    // An odd number of edges at or before the column means inside a range: with 2, 5, column 2
    // counts one and column 5 counts two.
    return (std::upper_bound(edges.begin(), edges.end(), col) - edges.begin()) % 2 == 1;
}

std::vector<TerminalSelection::Span> TerminalSelection::Spans(long row, const TermLines& rows) const {
    const std::vector<long> edges = EdgesOf(BandOf(row), row, rows);
    std::vector<Span> spans;
    for (std::size_t i = 0; i + 1 < edges.size(); i += 2) spans.push_back(Span{edges[i], edges[i + 1]});
    return spans;
}

std::string TerminalSelection::Text(const TermLines& rows) const {
    std::string text;
    bool firstRow = true;
    for (auto band = bands_.begin(); band != bands_.end(); ++band) {
        if (band->second.Empty()) continue;
        const long start = band->first;
        const long end = std::next(band) == bands_.end() ? kHighest : std::next(band)->first;
        const bool outsideRowsSelected = !band->second.edges.empty();
        if (outsideRowsSelected && start < 0) return text;  // a selected row that does not exist
        for (long row = std::max(start, 0L); row < std::min(end, RowCount(rows)); ++row) {
            const std::vector<long> edges = EdgesOf(band->second, row, rows);
            // Rows without selected columns add no line break. A row selected only beyond its end
            // still adds one, with no text.
            if (edges.empty()) continue;
            if (!firstRow) text += "\r\n";
            firstRow = false;
            AppendRow(text, rows[static_cast<int>(row)], edges);
        }
        if (outsideRowsSelected && end > RowCount(rows)) return text;
    }
    return text;
}
