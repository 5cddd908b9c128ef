/*
 * Turns a script file's bytes into editor text plus messages, and editor text back into bytes,
 * with the line end remembered for the way back. The remaining functions work on plain values:
 * marks that move with their lines, the choice of a gutter image, the keyword before a caret and
 * the name a file is saved under. LineAttributes holds the one piece of lasting state.
 */
#include "CFView/CmdFileText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// The format must take the line number first and may take the detail as a second argument; without
// a place for it the detail is ignored. Text beyond 511 characters is cut off.
std::string Finding(const char* format, int line, const std::string& detail = {}) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, line, detail.c_str());
    return buffer;
}

}  // namespace

CmdFileContents CheckScriptBytes(const std::string& bytes) {
    CmdFileContents out;
    out.text.reserve(bytes.size());
    int line = 1;
    int length = 0;
    bool tooLong = false;
    bool lineEndChosen = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == '\n') {
            // The first LF settles the line end for the whole file, so a file with mixed ends is
            // saved with the first one throughout.
            if (!lineEndChosen) {
                out.lineEnd = (i > 0 && bytes[i - 1] == '\r') ? "\r\n" : "\n";
                lineEndChosen = true;
            }
            if (tooLong) out.findings.push_back(Finding("FILE : Line %05d : ERROR : Length of line exceeds 255 character limit", line));
            out.text += '\n';
            length = 0;
            tooLong = false;
            ++line;
            continue;
        }
        if (b == '\r') {
            // Part of a CR LF line end; a lone CR stays in the text.
            if (i + 1 >= bytes.size() || bytes[i + 1] != '\n') out.text += '\r';
            continue;
        }
        if (b < 32 && b != '\t') {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%x", b);
            out.findings.push_back(Finding("FILE : Line %05d : WARNING : Illegal character '0x%s' discarded", line, hex));
            continue;
        }
        out.text += char(b);
        // Byte 255 still fits; byte 256 sets the flag.
        if (++length > kMaxScriptLineLength) tooLong = true;
    }
    out.endsWithLineEnd = !bytes.empty() && bytes.back() == '\n';
    // The last line end is kept as a flag, not as text: A LF B LF loads as A LF B, and
    // ScriptBytesForSave adds the end back.
    if (out.endsWithLineEnd) out.text.pop_back();
    return out;
}

std::string FileNotFoundFinding(const std::string& fileName) {
    return Finding("FILE : Line %05d : ERROR : File %s not found", 1, fileName);
}

std::string FileNotRegularFinding(const std::string& fileName) {
    return Finding("FILE : Line %05d : ERROR : File %s is not a regular file", 1, fileName);
}

std::string FileTooLargeFinding(const std::string& fileName, int32_t limitKb) {
    return Finding("FILE : Line %05d : ERROR : File %s is larger than the script file limit", 1, fileName) + " of " +
           std::to_string(limitKb) + " KB (maxscriptfilekb)";
}

std::string ScriptBytesForSave(const std::string& text, const std::string& lineEnd, bool endsWithLineEnd) {
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 2);
    for (char c : text) {
        if (c == '\n') {
            out += lineEnd;
        } else {
            out += c;
        }
    }
    if (endsWithLineEnd) out += lineEnd;
    return out;
}

void LineAttributes::FollowLineCount(int newCount, int caretLine) {
    const int oldCount = Count();
    if (newCount < oldCount) {
        const int d = oldCount - newCount;
        for (int j = std::max(caretLine, 0); j < newCount; ++j) bytes_[size_t(j)] = bytes_[size_t(j + d)];
        bytes_.resize(size_t(newCount));
    } else if (newCount > oldCount) {
        const int d = newCount - oldCount;
        bytes_.resize(size_t(newCount), 0);
        const int y = std::clamp(caretLine, d, newCount);
        for (int j = newCount - 1; j >= y; --j) bytes_[size_t(j)] = bytes_[size_t(j - d)];
        for (int j = y - d; j < y; ++j) bytes_[size_t(j)] = 0;
    }
}

bool LineAttributes::Set(int line, LineAttribute bit, bool on) {
    if (line < 0 || line >= Count()) return false;
    uint8_t& b = bytes_[size_t(line)];
    b = on ? uint8_t(b | bit) : uint8_t(b & ~bit);
    return true;
}

int GutterImageFor(int column, uint8_t attributes, bool currentLine, bool executing) {
    switch (column) {
    case 1: return (attributes & kBreakpoint) ? kImageBreakpoint : kImageNoBreakpoint;
    case 2:
        if (attributes & kCompilerError) return kImageCompilerError;
        if (attributes & kCompilerWarning) return kImageCompilerWarning;
        return kImageNoCompilerMessage;
    case 3: return (attributes & kRuntimeError) ? kImageRuntimeError : kImageNoRuntimeError;
    case 4:
        if (!currentLine) return kImageNotCurrent;
        return executing ? kImageExecutingLine : kImageCurrentLine;
    default: return -1;
    }
}

bool IsKeywordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '!' || c == '$' || c == '(';
}

std::string KeywordSearchText(const std::string& lineBeforeCaret) {
    size_t begin = lineBeforeCaret.size();
    while (begin > 0 && IsKeywordChar(lineBeforeCaret[begin - 1])) --begin;
    const std::string run = lineBeforeCaret.substr(begin);
    if (run.empty()) return {};
    // ABC(D gives ABC, (D gives D, and a lone ( is returned as it is.
    const size_t paren = run.find('(');
    if (paren != std::string::npos && paren > 0) return run.substr(0, paren);
    if (paren == 0 && run.size() >= 2) return run.substr(1);
    return run;
}

std::string SaveNameFromDialog(const std::string& chosen) {
    if (chosen.size() < 4) return chosen;
    std::string ending = chosen.substr(chosen.size() - 4);
    for (char& c : ending) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (ending != ".CMD") return chosen;
    // run.txt.cmd becomes run.txt, while run.cmd keeps its ending. The dot must lie after the last
    // slash, so in my.dir/run.cmd the folder's dot does not count.
    const std::string shorter = chosen.substr(0, chosen.size() - 4);
    const size_t slash = shorter.find_last_of('/');
    const size_t dot = shorter.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return shorter;
    return chosen;
}
