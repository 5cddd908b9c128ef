// Display-free parts of the script editor: the byte-level check that loads a
// script file, the text's line ends for saving it back unchanged, the per-line
// attribute bytes that follow inserted and deleted lines, the keyword search
// text before the caret, and the save-name rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A loaded script file: the text with its line breaks as LF only, the line
// end the file uses (written back on save), whether the last line ended
// with one, and the findings of the check, one message line each.
struct CmdFileContents {
    std::string text;
    std::string lineEnd = "\r\n";
    bool endsWithLineEnd = false;
    std::vector<std::string> findings;
};

constexpr int kMaxScriptLineLength = 255;

// Checks and converts a file's bytes: control bytes other than tab, LF and
// CR are dropped and reported with their line and hex value; a line longer
// than 255 bytes (CR not counted) is reported once, at the LF that ends it,
// and kept whole. A CR right before LF is part of the line end; any other
// byte, 128 upward included, stays.
CmdFileContents CheckScriptBytes(const std::string& bytes);

// The "file not found" finding.
std::string FileNotFoundFinding(const std::string& fileName);
// The findings of a file refused before it was read: not a regular file (a
// folder, a device, a FIFO), or larger than the limit in KB.
std::string FileNotRegularFinding(const std::string& fileName);
std::string FileTooLargeFinding(const std::string& fileName, int32_t limitKb);

// The bytes to write for an editor text (lines separated by LF) with the
// file's own line end.
std::string ScriptBytesForSave(const std::string& text, const std::string& lineEnd, bool endsWithLineEnd);

// Attribute bits of one line.
enum LineAttribute : uint8_t {
    kCompilerWarning = 1,
    kCompilerError = 2,
    kRuntimeError = 4,
    kBreakpoint = 8,
};

// One attribute byte per text line, kept in step when lines come and go.
class LineAttributes {
public:
    int Count() const { return int(bytes_.size()); }
    // A fresh set of `count` zero bytes.
    void Reset(int count) { bytes_.assign(size_t(std::max(0, count)), 0); }
    // Keeps the first min(old, new) bytes; new ones are zero.
    void Resize(int count) { bytes_.resize(size_t(std::max(0, count)), 0); }

    // The text now has `newCount` lines and the caret is on line
    // `caretLine` (0-based): lines removed above the caret take the marks of
    // the lines below up with them; lines added push the marks from the
    // caret's line on down, the new lines starting clear.
    void FollowLineCount(int newCount, int caretLine);

    uint8_t Get(int line) const { return line >= 0 && line < Count() ? bytes_[size_t(line)] : 0; }
    bool Has(int line, LineAttribute bit) const { return (Get(line) & bit) != 0; }
    // Lines outside the array are ignored; answers whether the line exists.
    bool Set(int line, LineAttribute bit, bool on);

private:
    std::vector<uint8_t> bytes_;
};

// Images of the gutter strip, by index.
enum GutterImage {
    kImageBreakpoint = 0,
    kImageNoBreakpoint = 1,
    kImageRuntimeError = 4,
    kImageNoRuntimeError = 5,
    kImageCurrentLine = 6,
    kImageNotCurrent = 7,
    kImageExecutingLine = 8,
    kImageNoCompilerMessage = 9,
    kImageCompilerWarning = 10,
    kImageCompilerError = 11,
};

// The image of gutter column 1 (breakpoint), 2 (compiler message),
// 3 (run-time error) or 4 (current line) for a line's attribute byte; -1
// for any other column.
int GutterImageFor(int column, uint8_t attributes, bool currentLine, bool executing);

// Keyword characters: letters, "!", "$" and "(".
bool IsKeywordChar(char c);

// The keyword being typed, from the text of the caret's line before the
// caret: the trailing run of keyword characters, cut at a "(" inside it (the
// part before) or after a leading "(" (the part after).
std::string KeywordSearchText(const std::string& lineBeforeCaret);

// The name a save dialog's answer is stored under: a typed name that had
// its own extension keeps it rather than the appended ".cmd".
std::string SaveNameFromDialog(const std::string& chosen);
