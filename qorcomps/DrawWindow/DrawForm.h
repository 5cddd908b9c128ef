// The display-free side of the drawing window's forms: where an element and
// its label go on the canvas, and what a finished form reports and writes
// back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The result of one form element. Only the value that matches `kind` means
// anything; `noValue` tells a consumer to skip the element (the drawing
// window always reports a value).
struct TDWFormResultData {
    enum Kind { IntegerField = 0, CheckBox = 1, TextField = 2 };

    bool last = false;
    int index = 0;  // 0 is the form's cancel flag
    int kind = IntegerField;
    int32_t intValue = 0;
    bool boolValue = false;
    std::string text;
    bool noValue = false;
};

// A finished field's text, to be written into the canvas where it stood.
struct TDWDisplayData {
    int col = 0;  // 0-based canvas cell of the field's top-left corner
    int row = 0;
    std::string text;
};

// Where an element and its label stand, 0-based canvas cells.
struct DWElementPlace {
    int col = 0;
    int row = 0;  // the canvas row the field covers
    int width = 1;
    std::string label;  // as written (marker dropped, cut to the canvas)
    int labelCol = 0;
    int labelRow = -1;  // the row above the field; -1: the label is not written
    bool exact = true;  // false when anything had to be clamped or cut

    bool LabelWritten() const { return !label.empty() && labelRow >= 0; }
};

// Places an element given 1-based column, a row 0..24 (the canvas row the
// field covers) and a width in cells: the field is clamped onto the canvas;
// a label starting with ">" stands right of the field, any other (a leading
// "<" dropped) ends in the column before it; a label is cut to the canvas and
// stands on the row above the field.
DWElementPlace CheckExtents(int col, int row, int width, const std::string& label);

// One element of a form as it stands when the form is finished.
struct DWElementState {
    int kind = TDWFormResultData::TextField;
    std::string text;   // the field's text (empty for a check box)
    bool checked = false;
    int col = 0;        // 0-based canvas cell of the field
    int row = 0;
};

// An integer field's text read as a decimal integer after trimming blanks;
// 0 when it is not one or does not fit 32 bits.
int32_t ReadFormInteger(const std::string& text);

// What a finished form does, in order: one result per element until the list
// ends or the cancel flag (element 0, a check box with a tick) stops it, and
// for each reported element the text to write back into the canvas.
struct DWFormOutcome {
    std::vector<TDWFormResultData> results;
    std::vector<TDWDisplayData> writes;
};
DWFormOutcome FinishForm(const std::vector<DWElementState>& elements);
