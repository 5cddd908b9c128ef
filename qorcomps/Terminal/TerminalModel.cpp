/*
 * Host bytes take two paths here: into a capture log, through a fixed buffer that is written to
 * the file in blocks, and through the leading-space filter into the decoder. The log branch comes
 * first, so the file keeps spaces that the filter withholds from the decoder. Writing the buffer
 * can fail and close the log in the middle of a call, which is why the log routines test
 * logHandle_ again after each flush. Selection and find store row and column numbers and read the
 * decoder's current rows when asked.
 */
#include "Terminal/TerminalModel.h"

#include "Terminal/PrintableRun.h"

#include "RegularFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

TerminalModel::~TerminalModel() { CloseLog(); }

// ---------------------------------------------------------------- feeding

void TerminalModel::Put(const char* data, std::size_t length, bool log) {
    if (log && logHandle_ >= 0) Log(data, length);
    if (leadSpaceStripping_ == 0)
        decoder_.Decode(data, length);
    else
        PutStripped(data, length);
}

void TerminalModel::ClearAll() {
    static constexpr char kClear[] = "\x1b[2J";
    // The size less one leaves the terminating NUL of the literal out.
    if (logHandle_ >= 0) Log(kClear, sizeof kClear - 1);
    decoder_.Clear();
}

// Up to leadSpaceStripping spaces after each line feed are dropped; the
// first other byte ends the dropping for that line.
void TerminalModel::PutStripped(const char* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<std::uint8_t>(data[i]);
        // strippedSpaces_ is both count and state: at the limit, dropping is over for the line.
        // With a limit of 2, a line feed and three spaces drop two spaces and pass the third.
        // Being a member, it carries on when a line is split between two calls.
        if (strippedSpaces_ < leadSpaceStripping_) {
            if (byte == ' ') {
                ++strippedSpaces_;
                continue;
            }
            strippedSpaces_ = leadSpaceStripping_;
        }
        // Must follow the test above, which would otherwise set the count back to the limit on the
        // line feed itself.
        if (byte == 0x0A) strippedSpaces_ = 0;
        decoder_.Decode(byte);
    }
}

// ---------------------------------------------------------------- capture log

void TerminalModel::SetLogFile(const std::string& name) {
    // Closing first writes the buffered bytes to the old file before the handle changes.
    CloseLog();
    if (name.empty()) return;
    const int handle = platform::OpenWithoutWaiting(name, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (handle < 0) return;
    logHandle_ = handle;
    logFileName_ = name;
}

void TerminalModel::CloseLog() {
    if (logHandle_ < 0) return;
    PurgeLogBuffer();
    // The purge closes the handle itself when its write fails, so a second test keeps the
    // descriptor from being closed twice.
    if (logHandle_ >= 0) ::close(logHandle_);
    logHandle_ = -1;
    logFileName_.clear();
}

// Printable runs and ESC are logged as they are, LF and FF as CR LF; other
// control bytes are left out.
void TerminalModel::Log(const char* data, std::size_t length) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(data);
    const auto* end = p + length;
    // AppendToLog may flush and lose the log on the way; the rest of the data is then dropped.
    // Host text "AB", CR, LF gives "AB" and one CR LF, because the host's CR is skipped and the LF
    // supplies both bytes.
    while (p < end && logHandle_ >= 0) {
        const std::uint8_t* run = terminal::EndOfPrintable(p, end);
        AppendToLog(p, static_cast<std::size_t>(run - p));
        if (run == end) return;
        const std::uint8_t byte = *run;
        if (byte == 0x0A || byte == 0x0C) {
            AppendToLog(reinterpret_cast<const std::uint8_t*>("\r\n"), 2);
        } else if (byte == 0x1B) {
            AppendToLog(run, 1);
        }
        p = run + 1;
    }
}

// Fills the buffer and writes it whenever it is full.
void TerminalModel::AppendToLog(const std::uint8_t* bytes, std::size_t length) {
    while (length > 0 && logHandle_ >= 0) {
        // A full buffer waits here until more bytes come. With 65530 bytes held, 10 new ones are
        // split: 6 fill the buffer, it is written, and 4 start it again. The continue goes back to
        // the handle test, since the purge may have closed the log.
        if (logLength_ == kLogBufferSize) {
            PurgeLogBuffer();
            continue;
        }
        const std::size_t taken = std::min(length, static_cast<std::size_t>(kLogBufferSize - logLength_));
        std::memcpy(logBuffer_ + logLength_, bytes, taken);
        logLength_ += static_cast<int>(taken);
        bytes += taken;
        length -= taken;
    }
}

bool TerminalModel::WriteLog(const char* data, std::size_t length) {
    while (length > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped; an
        // interrupted call is repeated.
        const ssize_t written = ::write(logHandle_, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {
            // A zero return sets no errno, and the caller turns errno into the message. Looping on
            // it instead might never end.
            errno = EIO;
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// A failed write closes the log and tells the owner, so that nothing is
// lost while the log still claims to run.
void TerminalModel::PurgeLogBuffer() {
    if (logLength_ == 0 || logHandle_ < 0) {
        logLength_ = 0;
        return;
    }
    const bool written = WriteLog(logBuffer_, static_cast<std::size_t>(logLength_));
    // Saved at once, because close and the string work below may change errno.
    const int error = errno;
    // Emptied on failure too: bytes that could not be written are given up, not kept for a later
    // log.
    logLength_ = 0;
    if (written) return;
    // Copied because the member is cleared before the callback runs; the owner then finds the log
    // already closed.
    const std::string name = logFileName_;
    ::close(logHandle_);
    logHandle_ = -1;
    logFileName_.clear();
    if (OnLogStopped) OnLogStopped("Logging to " + name + " stopped: " + std::strerror(error));
}

// ---------------------------------------------------------------- screen reading

bool TerminalModel::Scan(const char* text, int& row, int& col) const {
    // A string_view must not be built from a null pointer, so null is searched as empty text.
    return decoder_.Scan(text != nullptr ? std::string_view(text) : std::string_view(), row, col);
}

// ---------------------------------------------------------------- selection

void TerminalModel::Select(long row, long col) { selection_.Toggle(row, row, col, 1); }

void TerminalModel::Select(long row, long col, long count) { selection_.Toggle(row, row, col, count); }

void TerminalModel::SelectBlock(long firstRow, long lastRow, long col, long count) {
    selection_.Toggle(firstRow, lastRow, col, count);
}

void TerminalModel::SelectRows(long firstRow, long lastRow) { selection_.ToggleWholeRows(firstRow, lastRow); }

bool TerminalModel::IsSelected(long row, long col) const { return selection_.IsSelected(row, col, decoder_.GetRows()); }

std::vector<TerminalSelection::Span> TerminalModel::SelectedSpans(long row) const {
    return selection_.Spans(row, decoder_.GetRows());
}

void TerminalModel::SelectAll() {
    // Toggling would deselect rows already chosen, so the selection starts empty. In an empty
    // buffer the last row is -1 and nothing is toggled.
    selection_.Clear();
    selection_.ToggleWholeRows(0, static_cast<long>(decoder_.GetRows().size()) - 1);
}

std::string TerminalModel::GetSelection(bool asHex) const {
    const std::string text = selection_.Text(decoder_.GetRows());
    return asHex ? ToHex(text) : text;
}

std::string TerminalModel::ToHex(std::string_view text) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    // Three characters per byte, the last a space: "A" and a line feed give "41 0A ".
    hex.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0xF]);
        hex.push_back(' ');
    }
    return hex;
}

// ---------------------------------------------------------------- find

bool TerminalModel::Find(const char* text, long row, long col) {
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    const TermLines& rows = decoder_.GetRows();
    const auto fold = [](std::uint8_t b) { return static_cast<std::uint8_t>(std::tolower(b)); };
    if (length > 0 && row >= 0) {
        for (long r = row; r < rows.size(); ++r) {
            const TermRow& cells = rows[static_cast<int>(r)];
            // The column counts for the starting row alone. One past the row's end is clamped, so
            // the search moves to the next row.
            long start = r == row ? std::clamp<long>(col, 0, static_cast<long>(cells.size())) : 0;
            for (; start + static_cast<long>(length) <= static_cast<long>(cells.size()); ++start) {
                std::size_t k = 0;
                while (k < length &&
                       fold(cells[static_cast<std::size_t>(start) + k].ch) == fold(static_cast<std::uint8_t>(text[k])))
                    ++k;
                if (k == length) {
                    // Select toggles, so an old selection overlapping the match would turn those
                    // cells off.
                    selection_.Clear();
                    Select(r, start, static_cast<long>(length));
                    findRow_ = r;
                    // One past the start, not past the match, so overlapping matches are found:
                    // "aa" in "aaa" matches at 0, then at 1.
                    findCol_ = start + 1;
                    return true;
                }
            }
        }
    }
    // Also reached for null or empty text and a negative row; the selection stays as it was.
    findRow_ = 0;
    findCol_ = 0;
    return false;
}
