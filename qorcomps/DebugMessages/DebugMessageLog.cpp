/*
 * Formats messages, writes them to the log file and holds them in two bounded lists, one waiting
 * to be painted and one mirroring the lines on display. The Show methods build the text and pick a
 * colour, then pass through AddMessage, which logs first and queues second. TakeQueued later moves
 * the queue onto the shown lines and tells the caller how to bring its display into step.
 */
#include "DebugMessages/DebugMessageLog.h"

#include "SafeFiles.h"

#include <cinttypes>

namespace {

std::string Format(const char* format, auto... args) {
    // The first call only measures; the second writes into a string of that size, whose own
    // terminating zero takes the one snprintf adds.
    const int size = std::snprintf(nullptr, 0, format, args...);
    std::string out(size_t(size > 0 ? size : 0), '\0');
    std::snprintf(out.data(), out.size() + 1, format, args...);
    return out;
}

}  // namespace

std::string PrintableMessageText(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x80) c = '.';
    }
    return out;
}

DebugMessageLog::DebugMessageLog(std::string logPath) : logPath_(std::move(logPath)) {}

DebugMessageLog::~DebugMessageLog() {
    if (log_ != nullptr) std::fclose(log_);
}

void DebugMessageLog::WriteMessage(const std::string& text) {
    // The log is emptied at the first message of a run and holds that
    // message too; a failed open is tried again at the next message. It is
    // created owner-only, like the session's other logs.
    if (log_ == nullptr && !logPath_.empty()) log_ = platform::OpenOwnerOnly(logPath_, "wb");
    if (log_ == nullptr) return;
    std::fwrite(text.data(), 1, text.size(), log_);
    std::fwrite("\r\n", 1, 2, log_);
    std::fflush(log_);
}

void DebugMessageLog::AddMessage(const std::string& text, uint32_t colour, int32_t fileIndex, int32_t line) {
    const std::string cut = text.substr(0, kMaxTextLength);
    WriteMessage(cut);
    // A message pushed out here is never shown, but it is already in the log. The leading space is
    // added only to the queued copy.
    if (queue_.size() >= kQueueCapacity) queue_.pop_front();
    queue_.push_back(DebugMessage{" " + cut, colour, fileIndex, line});
}

void DebugMessageLog::ShowMessage(const std::string& text) { AddMessage(PrintableMessageText(text), kMessageBlack, 0, 0); }

void DebugMessageLog::ShowCompiling(const std::string& fileName, const std::string& mode) {
    AddMessage(Format("USER : Compiling (%s) '%s'", mode.c_str(), fileName.c_str()), kMessageGreen, 0, 0);
}

void DebugMessageLog::ShowWarning(int32_t fileIndex, int32_t line, const std::string& text) {
    AddMessage(Format("USER : Line %05" PRId32 " : WARNING : %s", line, text.c_str()), kMessageBlue, fileIndex, line);
}

void DebugMessageLog::ShowError(int32_t fileIndex, int32_t line, const std::string& text) {
    AddMessage(Format("USER : Line %05" PRId32 " : ERROR   : %s", line, text.c_str()), kMessageRed, fileIndex, line);
}

void DebugMessageLog::ShowTotals(const std::string& fileName, int32_t errors, int32_t warnings) {
    AddMessage(Format("USER : Finished compiling '%s' : %" PRId32 " Errors : %" PRId32 " Warnings", fileName.c_str(),
                      errors, warnings),
               errors != 0 ? kMessageRed : kMessageGreen, 0, 0);
}

DebugMessageLog::Paint DebugMessageLog::TakeQueued() {
    Paint paint;
    for (DebugMessage& message : queue_) {
        // With 90 lines shown and 15 queued, ten fill the list and five push out old lines, so
        // droppedLines is 5.
        if (shown_.size() >= kShownLines) {
            shown_.pop_front();
            ++paint.droppedLines;
        }
        // The copy must come before the move below, which may leave the message without its text.
        shown_.push_back(message);
        paint.added.push_back(std::move(message));
    }
    queue_.clear();
    return paint;
}

void DebugMessageLog::Clear() {
    queue_.clear();
    shown_.clear();
}
