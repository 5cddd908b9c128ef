// The terminal's model: host output fed through the capture log and the
// leading-space filter into the VT100 decoder, the selection of cells, find,
// and the screen reading of scripts (mark, rows after the mark, lines since
// the mark, scan). Plain C++ (no Qt), used on the GUI thread only: the view
// TKelm draws the model and takes keys, and the model is tested without a
// window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Terminal/TerminalSelection.h"
#include "Terminal/VT100Decoder.h"

class TerminalModel {
public:
    TerminalModel() = default;
    ~TerminalModel();  // writes what the log holds and closes it
    TerminalModel(const TerminalModel&) = delete;
    TerminalModel& operator=(const TerminalModel&) = delete;

    // Host output (or text shown as if it were): each byte goes to the
    // capture log when log is set and a log is open, then through the
    // leading-space filter into the decoder.
    void Put(const char* data, std::size_t length, bool log);
    // The operator's Clear All: the whole buffer is emptied, the scroll-back
    // with it (a host's clear keeps the scroll-back), and the log records
    // the clear as ESC [ 2 J.
    void ClearAll();

    // Up to count spaces after each line feed are dropped (negative as 0).
    void SetLeadSpaceStripping(int count) { leadSpaceStripping_ = count > 0 ? count : 0; }
    int GetLeadSpaceStripping() const { return leadSpaceStripping_; }

    // Capture log: appended to, created when missing; an empty name, or a
    // file that cannot be opened, leaves it closed. Line feeds are written
    // as CR LF, ESC and the bytes 0x20..0xFF as they are, other control
    // bytes not at all. Bytes are buffered; PurgeLogBuffer writes them.
    void SetLogFile(const std::string& name);
    const std::string& GetLogFile() const { return logFileName_; }
    void PurgeLogBuffer();
    // A write failed (a full disk): the log is closed, LogFile reads empty,
    // and the text says why.
    std::function<void(const std::string& reason)> OnLogStopped;

    // Screen reading for scripts: rows after the mark, 1-based in Scan.
    void SetMark(int n) { decoder_.SetMark(n); }
    std::string GetRow(int n) const { return decoder_.GetRow(n); }
    int GetLinesSinceMark() const { return decoder_.GetLinesSinceMark(); }
    bool Scan(const char* text, int& row, int& col) const;

    // The selection: cells by buffer row and column, kept as ranges. Select
    // toggles cells; rows and columns beyond the buffer may be stored, and
    // are never copied.
    void Select(long row, long col);
    void Select(long row, long col, long count);
    // Toggles columns col .. col + count - 1 of rows firstRow .. lastRow.
    void SelectBlock(long firstRow, long lastRow, long col, long count);
    // Toggles every cell of rows firstRow .. lastRow.
    void SelectRows(long firstRow, long lastRow);
    bool IsSelected(long row, long col) const;
    bool HasSelection() const { return selection_.Any(decoder_.GetRows()); }
    void ClearSelection() { selection_.Clear(); }
    void SelectAll();
    // The selected columns of a row, in order (for painting).
    std::vector<TerminalSelection::Span> SelectedSpans(long row) const;
    // The selected bytes, rows joined by CR LF; as hex digits when asHex.
    std::string GetSelection(bool asHex) const;
    static std::string ToHex(std::string_view text);

    // Finds text from (row, col) on, letters without regard to case, never
    // across rows. A match becomes the selection, and find again goes on
    // one column after its start; without one, find again starts at the top.
    bool Find(const char* text, long row, long col);
    long FindRow() const { return findRow_; }
    long FindCol() const { return findCol_; }
    // The text the Find dialog asked for last.
    const std::string& GetFindText() const { return findText_; }
    void SetFindText(const std::string& text) { findText_ = text; }

    VT100Decoder& Decoder() { return decoder_; }
    const VT100Decoder& Decoder() const { return decoder_; }

private:
    void PutStripped(const char* data, std::size_t length);
    void Log(const char* data, std::size_t length);
    void AppendToLog(const std::uint8_t* bytes, std::size_t length);
    void CloseLog();
    bool WriteLog(const char* data, std::size_t length);

    VT100Decoder decoder_;
    int leadSpaceStripping_ = 0;
    int strippedSpaces_ = 0;

    int logHandle_ = -1;
    std::string logFileName_;
    // Large enough that a long printout costs the log few writes.
    static constexpr int kLogBufferSize = 64 * 1024;
    char logBuffer_[kLogBufferSize];
    int logLength_ = 0;

    TerminalSelection selection_;
    std::string findText_;
    long findRow_ = 0;
    long findCol_ = 0;
};
