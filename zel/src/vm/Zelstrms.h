// Script streams: the lines received on a stream (linebuffer), one script
// stream handle (lbstream) and the engine's table of 100 handles (ZELstreams).
#pragma once

#include "Zelcomon_string.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

// The last N lines received on a stream, in a ring. A line holds at most 255
// bytes; LF, VT and FF end their line and are kept as its last byte. Line
// numbers seen by scripts are the line index + 1.
class linebuffer {
public:
    static constexpr int32_t MinLines = 10;
    static constexpr int32_t MaxLines = 10000;

    explicit linebuffer(int32_t count);

    void Clear();
    void AddChar(unsigned char byte);
    void AddBytes(const void* bytes, int32_t n);
    void NewLine() {
        column_ = 0;
        if (last_ == INT32_MAX) {  // the line counter would wrap: start again empty
            Clear();
            return;
        }
        ++last_;
        if (last_ - Capacity() >= first_) ++first_;
        if (++lastSlot_ == Capacity()) lastSlot_ = 0;
        lengths_[size_t(lastSlot_)] = 0;
    }
    int32_t FirstLine() const { return first_ + 1; }
    int32_t LastLine() const { return last_ + 1; }
    int32_t Capacity() const { return int32_t(lengths_.size()); }
    // The line's length, or -1 outside FirstLine..LastLine.
    int32_t GetLine(int32_t lineNumber, ZELstring& out) const;
    // The number of the first line, in the search direction, holding a match of
    // the pattern text that starts in columns firstColumn..lastColumn (1-based),
    // with its column in outColumn; 0 when none, -1 for a bad column range.
    int32_t Scan(int32_t& outColumn, int32_t level, const ZELstring& text, bool caseSensitive,
                 int32_t firstColumn, int32_t lastColumn, int32_t fromLine, int32_t toLine) const;

private:
    // The lines live in one block of fixed slots, one per line of the ring,
    // each with its length apart: adding a line copies only its bytes.
    static constexpr size_t SlotBytes = size_t(ZELstring::MaxLength);

    const char* Slot(int32_t index) const { return bytes_.data() + size_t(index % Capacity()) * SlotBytes; }
    int32_t Length(int32_t index) const { return lengths_[size_t(index % Capacity())]; }
    char* NewestSlot() { return bytes_.data() + size_t(lastSlot_) * SlotBytes; }
    void AppendToLine(const uint8_t* bytes, int32_t n);

    int32_t column_ = 0;   // the length of the newest line
    int32_t first_ = 0;
    int32_t last_ = 0;
    int32_t lastSlot_ = 0;  // the slot of the newest line: last_ % Capacity()
    std::vector<char> bytes_;
    std::vector<uint8_t> lengths_;
};

class RTeng;
class ZELbasestream;
namespace platform {
class Deadline;
}

// One script stream handle: the stream the host's factory made, and the lines
// received on it when the script asked for a line buffer. In text mode NUL
// bytes received are dropped. Every operation answers -1 without a stream.
class lbstream {
public:
    lbstream(RTeng* owner, int32_t lineCount, bool filterNuls);
    ~lbstream();
    lbstream(const lbstream&) = delete;
    lbstream& operator=(const lbstream&) = delete;

    bool open(const ZELstring& type, const ZELstring& destination, const ZELstring& options,
              const ZELstring& logFileName);
    int32_t getstatus();
    int32_t setstatus(int32_t status);
    int32_t getch(int32_t* out);
    int32_t putch(int32_t byte);
    int32_t read(void* buffer, int32_t max);
    int32_t write(const void* bytes, int32_t n);
    // Takes the bytes already waiting, up to max or the terminator (kept);
    // never waits for data.
    int32_t readuntil(void* buffer, int32_t max, int32_t terminator);
    // The bytes waiting, waiting up to ms for the first.
    int32_t waitdata(int32_t ms);
    // The number of the alternative that arrived first, 0 at time-out or pause,
    // -1 for a bad pattern. The bytes after the match stay unread.
    int32_t waitfor(bool caseSensitive, int32_t ms, int32_t count, const ZELstring* texts);
    int32_t sendbreak();
    int32_t flushin();
    int32_t flushout();
    int32_t setlog(const char* logFileName);
    int32_t control(int32_t code, const ZELstring& argument);
    int32_t setparam(const char* name, const char* value);
    int32_t getparam(const char* name, char* buffer, int32_t size);
    int32_t clearlines();
    int32_t firstline();
    int32_t lastline();
    int32_t getline(int32_t lineNumber, ZELstring& out);
    int32_t scanbuffer(int32_t& outColumn, const ZELstring& text, bool caseSensitive,
                       int32_t firstColumn, int32_t lastColumn, int32_t fromLine, int32_t toLine);
    // The stream's name text, or null without a stream.
    const char* name() const;

private:
    // Bytes are taken from the stream a block at a time, as many as are
    // waiting up to the block's size: a long printout that has arrived
    // passes through a wait in few reads of the stream.
    static constexpr int32_t BlockSize = 65536;

    void Received(const void* bytes, int32_t n);
    // Received, less the NULs in text mode.
    void Delivered(const unsigned char* bytes, int32_t n);
    int32_t Pending() const { return pendingEnd_ - pendingAt_; }
    // The bytes taken but not yet delivered, after taking a block (or, from a
    // stream that tells of none waiting, one byte) when there were none; 0
    // when nothing is waiting, the stream's result below 0.
    int32_t Refill();
    // How long a wait blocks before it looks at the stream again.
    int32_t WaitSliceMs(const platform::Deadline& deadline) const;

    bool filterNuls_;
    RTeng* owner_;
    std::unique_ptr<ZELbasestream> stream_;
    std::unique_ptr<linebuffer> lines_;
    // Taken from the stream, not yet delivered: a wait that matched inside a
    // block leaves the rest here, and every read takes from here first.
    std::vector<unsigned char> pending_;
    int32_t pendingAt_ = 0;
    int32_t pendingEnd_ = 0;
};

// The engine's 100 stream handles; handle k (1..100) is slot k.
class ZELstreams {
public:
    static constexpr int32_t Capacity = 100;

    explicit ZELstreams(RTeng* owner);
    ~ZELstreams();

    // The new handle; 0 when all handles are in use, -1 when the stream could
    // not be made (the handle stays free).
    int32_t Open(const ZELstring& type, const ZELstring& destination, const ZELstring& options,
                 int32_t lineCount, const ZELstring& logFileName, bool filterNuls);
    lbstream* Get(int32_t handle);
    bool Find(int32_t handle, lbstream*& out);
    int32_t Close(int32_t handle);
    void CloseAll();

private:
    RTeng* owner_;
    std::unique_ptr<lbstream> slots_[Capacity];
};
