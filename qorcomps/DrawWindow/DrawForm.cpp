/*
 * Computes where a form field and its label stand on the canvas, and what a finished form reports
 * and writes back, from plain values and without any control. TDrawWindow calls CheckExtents while
 * a form is being built, and FinishForm with the collected field states when it ends. FinishForm
 * passes integer text through ReadFormInteger. No state is kept between calls.
 */
#include "DrawWindow/DrawForm.h"

#include "DrawWindow/DrawCanvas.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

DWElementPlace CheckExtents(int col, int row, int width, const std::string& label) {
    constexpr int columns = DrawCanvas::Columns;
    DWElementPlace place;

    const int clampedCol = std::clamp(col, 1, columns);
    // The field covers canvas row `row`, so the last row it may take is 24.
    const int clampedRow = std::clamp(row, 0, DrawCanvas::Rows - 1);
    int clampedWidth = std::max(width, 1);
    if (clampedCol + clampedWidth - 1 > columns) clampedWidth = columns + 1 - clampedCol;
    place.exact = clampedCol == col && clampedRow == row && clampedWidth == width;

    std::string text = label;
    int labelCol = clampedCol;
    if (!text.empty() && text[0] == '>') {
        text.erase(0, 1);
        labelCol = clampedCol + clampedWidth;
        const int room = std::max(columns + 1 - labelCol, 0);
        if (int(text.size()) > room) {
            text.resize(size_t(room));
            place.exact = false;
        }
    } else if (!text.empty()) {
        if (text[0] == '<') text.erase(0, 1);
        labelCol = clampedCol - int(text.size());
        // A field at column 3 has two columns to its left: "<Name" becomes "Name", would start at
        // 3 - 4 = -1, and is cut to "Na" at column 1.
        if (labelCol < 1) {
            text.resize(size_t(clampedCol - 1));
            labelCol = 1;
            place.exact = false;
        }
    }

    place.col = clampedCol - 1;
    place.row = clampedRow;
    place.width = clampedWidth;
    place.label = text;
    place.labelCol = labelCol - 1;
    // A field on row 0 gets labelRow -1, so LabelWritten() is false and the label is dropped
    // without clearing exact.
    place.labelRow = clampedRow - 1;
    return place;
}

int32_t ReadFormInteger(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return 0;
    const size_t last = text.find_last_not_of(" \t");
    const std::string digits = text.substr(first, last - first + 1);
    // strtoll sets errno on failure but does not reset it, so an old ERANGE would spoil a good
    // number. "12a" fails the end test and "3000000000" the 32-bit range; both give 0.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(digits.c_str(), &end, 10);
    if (end == digits.c_str() || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return 0;
    return int32_t(value);
}

DWFormOutcome FinishForm(const std::vector<DWElementState>& elements) {
    DWFormOutcome outcome;
    for (size_t i = 0; i < elements.size(); ++i) {
        const DWElementState& element = elements[i];
        TDWFormResultData result;
        result.index = int(i);
        result.kind = element.kind;
        result.last = i + 1 == elements.size();
        bool stop = false;
        switch (element.kind) {
        case TDWFormResultData::IntegerField:
            result.intValue = ReadFormInteger(element.text);
            break;
        case TDWFormResultData::CheckBox:
            result.boolValue = element.checked;
            // With this tick the form reports a single result, marked last, however many fields
            // follow.
            stop = i == 0 && element.checked;  // the cancel flag
            if (stop) result.last = true;
            break;
        default:
            result.text = element.text;
            break;
        }
        outcome.results.push_back(result);
        // A check box's caption is empty, so it writes nothing visible.
        const std::string written = element.kind == TDWFormResultData::CheckBox ? std::string() : element.text;
        // Results and writes grow together, empty texts included, because FormDoneHandler reads
        // both lists with the same index.
        outcome.writes.push_back({element.col, element.row, written});
        if (stop) break;
    }
    return outcome;
}
