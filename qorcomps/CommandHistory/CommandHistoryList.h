// The rows of the command history without a display: one command per row,
// a fixed number of rows (the capacity), a current row, and the rules for
// adding, stepping, recycling a row for a new command, pasting and typing.
// Texts are bytes (8-bit text).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class CommandHistoryList {
public:
    explicit CommandHistoryList(int capacity = 64);

    int RowCount() const { return int(rows_.size()); }
    // Changing the row count keeps the first rows; new rows are empty.
    void SetRowCount(int rows);

    const std::string& Cell(int row) const { return rows_.at(size_t(row)); }
    void SetCell(int row, const std::string& text) { rows_.at(size_t(row)) = text; }
    // The command of a row: its text without surrounding blanks.
    std::string Command(int row) const;
    bool IsEmptyRow(int row) const { return Command(row).empty(); }

    int CurrentRow() const { return current_; }
    void SetCurrentRow(int row);

    // Highest row >= 1 holding a command; 0 when none.
    int LastOccupiedRow() const;

    // Adds a sent command below the last one. Blank commands and a repeat of
    // the most recent command (compared without regard to case) are
    // ignored; a full history drops its oldest row. True when added.
    bool AddCommand(const std::string& command);

    // Step with wrap-around and answer the new current row's command.
    std::string Next();
    std::string Previous();
    std::string Current() const { return Command(current_); }

    // Empties every row and makes row 0 current.
    void Clear();

    // Rows from the lines of a file: the first RowCount() lines go into rows
    // 0 onwards as they stand; the current row becomes the last occupied.
    // Answers how many of the lines left out hold a command.
    int LoadLines(const std::vector<std::string>& lines);
    // Every row, empty ones included, each followed by CR LF.
    std::string SaveText() const;

    // Empties a row at one end and moves it next to the current row for a
    // new command; that row becomes current. The row count does not change.
    void NewCommand();

    // Pastes clipboard text into the current row whose editor holds
    // `editorText` (the selection already removed) with the caret at
    // `caret`. Several lines go into several rows, absorbing empty rows
    // below and inserting rows where none are free. Answers the row and
    // caret the editor should show afterwards; nothing for an empty text.
    struct CaretPlace {
        int row;
        int caret;
    };
    std::optional<CaretPlace> Paste(const std::string& clipboard, const std::string& editorText, int caret);

    // The typed-text rule of the in-place editor: the cell's new text after
    // inserting `text` at `caret` over a selection of `selectionLength`
    // (with overtype, as many characters as the text is long are replaced).
    // An empty cell simply receives the text.
    std::string InsertText(const std::string& cell, const std::string& text, int caret, int selectionLength,
                           bool overtype) const;

private:
    std::vector<std::string> rows_;
    int current_ = 0;
};

// Number of lines a pasted text makes: one per CR LF pair, plus one when the
// text does not end in LF; 0 for an empty text.
int PastedLineCount(const std::string& text);

// Character typing rules of the history's editor: control bytes (below 32
// or from 0x80 up) other than backspace are dropped; with `uppercase` a
// letter becomes upper case. Answers the byte to insert, or nothing.
std::optional<char> FilterTypedChar(char typed, bool uppercase);

// Compares two texts without regard to (ASCII) letter case.
bool SameTextIgnoringCase(const std::string& a, const std::string& b);

// The lines of a text file: split at CR LF, LF or CR; a line end at the very
// end makes no extra empty line.
std::vector<std::string> SplitTextLines(const std::string& bytes);
