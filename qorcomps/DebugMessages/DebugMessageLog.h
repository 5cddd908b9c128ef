// The messages pane without a display: messages wait in a queue of at most
// 100 until the pane paints them, the pane keeps at most 100 lines, and each
// line carries the file index and source line of the message that made it,
// so a double click finds its place however many messages came and went.
// Every message is also written to a log file ("Messages.log").
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

// The colours of the message kinds, as 0x00BBGGRR numbers (WinColors.h).
constexpr uint32_t kMessageBlack = 0x000000;
constexpr uint32_t kMessageGreen = 0x008000;
constexpr uint32_t kMessageBlue = 0xFF0000;
constexpr uint32_t kMessageRed = 0x0000FF;

struct DebugMessage {
    std::string text;  // as shown: a space, then the message
    uint32_t colour = kMessageBlack;
    int32_t fileIndex = 0;
    int32_t line = 0;
};

class DebugMessageLog {
public:
    static constexpr size_t kQueueCapacity = 100;
    static constexpr size_t kShownLines = 100;
    // A queue entry held 500 bytes: a space, the text and a terminating zero.
    static constexpr size_t kMaxTextLength = 498;

    // `logPath` is opened (emptied) at the first message; an empty path
    // writes no log.
    explicit DebugMessageLog(std::string logPath = "Messages.log");
    ~DebugMessageLog();
    DebugMessageLog(const DebugMessageLog&) = delete;
    DebugMessageLog& operator=(const DebugMessageLog&) = delete;

    // Logs the text, then queues it; a full queue drops its oldest entry.
    void AddMessage(const std::string& text, uint32_t colour, int32_t fileIndex, int32_t line);

    void ShowMessage(const std::string& text);
    void ShowCompiling(const std::string& fileName, const std::string& mode);
    void ShowWarning(int32_t fileIndex, int32_t line, const std::string& text);
    void ShowError(int32_t fileIndex, int32_t line, const std::string& text);
    void ShowTotals(const std::string& fileName, int32_t errors, int32_t warnings);

    // Appends a line to the log (CR LF, flushed). A log that cannot be
    // opened is tried again at the next message.
    void WriteMessage(const std::string& text);

    // Moves the queued messages onto the shown lines. Answers the messages
    // to append, after `droppedLines` lines were removed from the top to
    // keep at most kShownLines.
    struct Paint {
        size_t droppedLines = 0;
        std::deque<DebugMessage> added;
    };
    Paint TakeQueued();

    size_t QueuedCount() const { return queue_.size(); }
    const std::deque<DebugMessage>& Shown() const { return shown_; }
    // The message of a shown line; nothing past the end.
    const DebugMessage* ShownLine(size_t line) const { return line < shown_.size() ? &shown_[line] : nullptr; }

    // Forgets the queue and the shown lines; the log stays open.
    void Clear();

private:
    std::string logPath_;
    std::FILE* log_ = nullptr;
    std::deque<DebugMessage> queue_;
    std::deque<DebugMessage> shown_;
};

// Every byte below 0x20 or from 0x80 upward becomes ".".
std::string PrintableMessageText(const std::string& text);
