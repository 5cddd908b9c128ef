/*
 * Bytes from a host stream reach a script through lbstream, which records each one in a ring of
 * text lines at the moment it is delivered, not when it is taken from the stream. Refill takes
 * whole blocks for waitfor, and what lies beyond a match stays in pending_, where getch, read and
 * waitdata look before they ask the stream. The waits note the engine's arrival count before they
 * look at the stream, then block on that count. ZELstreams hands out the handles and owns the
 * lbstream behind each.
 */
#include "Zelstrms.h"

#include "Rteng.h"
#include "SteadyClock.h"
#include "Zelbytescan.h"
#include "Zelpats.h"
#include "Zelenginehost.h"
#include "zel_stream.h"

#include <algorithm>
#include <cstring>

namespace {

// LF, VT and FF end a line.
bool EndsLine(unsigned char byte) { return unsigned(byte) - 10u <= 2u; }

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : (value > high ? high : value);
}

}  // namespace

// The count is brought into MinLines..MaxLines, so 3 gives 10 lines. Both vectors keep their size
// from here on, which Capacity() and the slot arithmetic rely on.
linebuffer::linebuffer(int32_t count) : lengths_(size_t(Clamp(count, MinLines, MaxLines))) {
    bytes_.resize(lengths_.size() * SlotBytes);
    Clear();
}

// Leaves one empty line, numbered 1, not zero lines. The slots keep their old bytes; only the
// lengths say what is valid. last_ and lastSlot_ must go back together, as lastSlot_ is last_ %
// Capacity().
void linebuffer::Clear() {
    std::fill(lengths_.begin(), lengths_.end(), uint8_t(0));
    column_ = first_ = last_ = lastSlot_ = 0;
}

void linebuffer::AddChar(unsigned char byte) {
    // A full line is left only when another byte comes. An LF that follows exactly MaxLength bytes
    // therefore lands in a new line of its own.
    if (column_ >= ZELstring::MaxLength) NewLine();
    NewestSlot()[column_++] = char(byte);
    lengths_[size_t(lastSlot_)] = uint8_t(column_);
    if (EndsLine(byte)) NewLine();
}

// As AddChar byte by byte: the line ends of each 64 bytes are found at
// once, and each run up to a line end is copied whole.
void linebuffer::AddBytes(const void* bytes, int32_t n) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    int32_t from = 0;
    for (int32_t chunk = 0; chunk < n; chunk += 64) {
        uint64_t ends = bytescan::InRangeMask(b + chunk, std::min(n - chunk, int32_t(64)), 10, 12);
        // Each pass handles the lowest line end still in the mask and then clears its bit. For
        // "ab", LF, "cd" bit 2 is set: end is 3, three bytes are copied, and "cd" is left for the
        // call after the loops. A run may begin in an earlier chunk, since from moves only past a
        // line end.
        for (; ends != 0; ends &= ends - 1) {
            const int32_t end = chunk + __builtin_ctzll(ends) + 1;  // the line end stays in its line
            const int32_t run = end - from;
            if (column_ + run <= ZELstring::MaxLength) {
                std::memcpy(NewestSlot() + column_, b + from, size_t(run));
                // column_ is not brought up to date here because the NewLine below sets it to 0
                // anyway.
                lengths_[size_t(lastSlot_)] = uint8_t(column_ + run);
            } else {
                AppendToLine(b + from, run);
            }
            NewLine();
            from = end;
        }
    }
    AppendToLine(b + from, n - from);
}

// Bytes with no line end among them; a full line goes on in a new one.
void linebuffer::AppendToLine(const uint8_t* bytes, int32_t n) {
    // With 250 bytes in the line and 10 to add, 5 fill it to 255 and the other 5 start the next
    // line. A count of 0 or less adds nothing.
    while (n > 0) {
        if (column_ >= ZELstring::MaxLength) NewLine();
        const int32_t run = std::min(n, ZELstring::MaxLength - column_);
        std::memcpy(NewestSlot() + column_, bytes, size_t(run));
        column_ += run;
        lengths_[size_t(lastSlot_)] = uint8_t(column_);
        bytes += run;
        n -= run;
    }
}

// Lines already pushed out of the ring answer -1 and leave out as it was; an empty line that is
// still held answers 0.
int32_t linebuffer::GetLine(int32_t lineNumber, ZELstring& out) const {
    if (lineNumber < FirstLine() || lineNumber > LastLine()) return -1;
    const int32_t index = lineNumber - 1;
    out.Clear();
    out.SetBytes(Slot(index), Length(index));
    return out.Length();
}

int32_t linebuffer::Scan(int32_t& outColumn, int32_t level, const ZELstring& text,
                         bool caseSensitive, int32_t firstColumn, int32_t lastColumn,
                         int32_t fromLine, int32_t toLine) const {
    outColumn = 0;
    if (firstColumn < 1 || firstColumn > 255 || lastColumn < firstColumn || lastColumn > 255) return -1;
    if (fromLine <= 0) fromLine = FirstLine();
    if (toLine <= 0) toLine = LastLine();

    int32_t step;
    int32_t line;
    if (toLine < fromLine) {
        if (fromLine < FirstLine()) return 0;
        if (toLine < FirstLine()) toLine = FirstLine();
        line = fromLine < LastLine() ? fromLine : LastLine();
        step = -1;
    } else {
        if (fromLine > LastLine()) return 0;
        if (toLine > LastLine()) toLine = LastLine();
        line = fromLine > FirstLine() ? fromLine : FirstLine();
        step = 1;
    }

    ZELpattern pattern(level, caseSensitive, 1, &text);
    // A pattern that does not compile counts as not found here, unlike in waitfor, which answers
    // -1.
    if (pattern.Error()) return 0;
    for (; step > 0 ? line <= toLine : line >= toLine; line += step) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(Slot(line - 1));
        const int32_t length = Length(line - 1);
        if (length <= firstColumn - 1) continue;
        // Starting afresh on every line keeps a match from running over from one line into the
        // next.
        pattern.Reset();
        for (int32_t i = firstColumn - 1; i < length; ++i) {
            int32_t start = 0;
            if (pattern.Feed(bytes[i], start) == 0) continue;
            // start counts from 1 at the first byte fed, which is the one in firstColumn: with
            // firstColumn 5, a start of 1 is column 5. Only the start has to lie within
            // lastColumn; the match may end beyond it.
            int32_t column = firstColumn - 1 + start;
            if (column <= lastColumn) {
                outColumn = column;
                return line;
            }
            // The first match reported decides for the line: when it starts too far right, the
            // search goes on with the next line.
            break;
        }
    }
    return 0;
}

// A lineCount of 0 or less makes no line buffer, and the line operations then answer -1. pending_
// gets its full size once, so pointers into it stay valid while a block is worked through.
lbstream::lbstream(RTeng* owner, int32_t lineCount, bool filterNuls)
    : filterNuls_(filterNuls),
      owner_(owner),
      lines_(lineCount > 0 ? std::make_unique<linebuffer>(lineCount) : nullptr),
      pending_(size_t(BlockSize)) {}

// Defined here because the header only declares ZELbasestream, and the unique_ptr needs the
// complete type to delete it.
lbstream::~lbstream() = default;

bool lbstream::open(const ZELstring& type, const ZELstring& destination, const ZELstring& options,
                    const ZELstring& logFileName) {
    // The old stream is destroyed before the host is asked for another, so the two never exist
    // side by side.
    stream_.reset();
    stream_.reset(owner_->host->CreateStream(type, destination, options, logFileName));
    if (stream_ == nullptr) return false;
    RTeng* engine = owner_;
    // The waker captures the engine, not this object, so calling it touches nothing of the
    // lbstream.
    stream_->setdatawaker([engine] { engine->Wake(true); });
    return true;
}

void lbstream::Received(const void* bytes, int32_t n) {
    // Callers pass a stream's read result straight in, so n may be 0 or negative.
    if (lines_ && n > 0) lines_->AddBytes(bytes, n);
}

void lbstream::Delivered(const unsigned char* bytes, int32_t n) {
    if (!filterNuls_) {
        Received(bytes, n);
        return;
    }
    // "ab", NUL, "cd" is recorded as "ab" and then "cd", so the line buffer sees "abcd". NULs in a
    // row give empty runs, which Received ignores.
    while (n > 0) {
        const auto* nul = static_cast<const unsigned char*>(std::memchr(bytes, 0, size_t(n)));
        const int32_t run = nul != nullptr ? int32_t(nul - bytes) : n;
        Received(bytes, run);
        const int32_t skipped = nul != nullptr ? run + 1 : run;
        bytes += skipped;
        n -= skipped;
    }
}

int32_t lbstream::Refill() {
    // A new block overwrites pending_ from its start, so none is taken until the last one is used
    // up.
    if (Pending() > 0) return Pending();
    pendingAt_ = pendingEnd_ = 0;
    const int32_t waiting = stream_->available();
    if (waiting > 0) {
        const int32_t got = stream_->read(pending_.data(), std::min(waiting, BlockSize));
        if (got > 0) {
            pendingEnd_ = std::min(got, BlockSize);
            return pendingEnd_;
        }
    }
    // Reached when available() reports nothing or the block read brings nothing: asking for a
    // single byte still finds data on a stream that does not report it, and yields the stream's
    // own result otherwise.
    int32_t byte = 0;
    const int32_t result = stream_->getch(&byte);
    if (result <= 0) return result;
    pending_[0] = static_cast<unsigned char>(byte);
    pendingEnd_ = 1;
    return 1;
}

int32_t lbstream::getstatus() { return stream_ ? stream_->getstatus() : -1; }
int32_t lbstream::setstatus(int32_t status) { return stream_ ? stream_->setstatus(status) : -1; }

// Answers 1 with a byte. The answer is 0, with out untouched, when nothing came or when the byte
// taken was a NUL in text mode.
int32_t lbstream::getch(int32_t* out) {
    if (!stream_) return -1;
    int32_t byte = 0;
    if (Pending() > 0) {
        byte = pending_[size_t(pendingAt_++)];
    } else {
        const int32_t result = stream_->getch(&byte);
        if (result <= 0) return result;
    }
    const unsigned char received = static_cast<unsigned char>(byte);
    if (filterNuls_ && received == 0) return 0;
    Received(&received, 1);
    if (out != nullptr) *out = received;
    return 1;
}

int32_t lbstream::putch(int32_t byte) { return stream_ ? stream_->putch(byte) : -1; }

int32_t lbstream::read(void* buffer, int32_t max) {
    if (!stream_) return -1;
    if (Pending() > 0 && max > 0) {
        // What a wait left over comes first, on its own.
        const int32_t n = std::min(max, Pending());
        const unsigned char* from = pending_.data() + pendingAt_;
        // All n bytes count as consumed, dropped NULs included, so the result may be smaller than
        // n and even 0.
        pendingAt_ += n;
        auto* out = static_cast<unsigned char*>(buffer);
        int32_t kept = 0;
        for (int32_t i = 0; i < n; ++i) {
            if (!filterNuls_ || from[i] != 0) out[kept++] = from[i];
        }
        Received(out, kept);
        return kept;
    }
    if (!filterNuls_) {
        int32_t count = stream_->read(buffer, max);
        Received(buffer, count);
        return count;
    }
    // In text mode the bytes pass through this work area, so one call takes at most
    // ZELstring::MaxLength bytes from the stream, however large max is. Five bytes holding two
    // NULs answer 3.
    unsigned char work[ZELstring::MaxLength];
    int32_t count = stream_->read(work, max < ZELstring::MaxLength ? max : ZELstring::MaxLength);
    if (count <= 0) return count;
    auto* out = static_cast<unsigned char*>(buffer);
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (work[i] != 0) out[kept++] = work[i];
    }
    Received(out, kept);
    return kept;
}

int32_t lbstream::write(const void* bytes, int32_t n) { return stream_ ? stream_->write(bytes, n) : -1; }

// Going through getch gives leftover bytes first, drops NULs in text mode and records each byte in
// the line buffer. Bytes compare as 0..255, so a terminator of -1 never matches.
int32_t lbstream::readuntil(void* buffer, int32_t max, int32_t terminator) {
    if (!stream_) return -1;
    if (max <= 0 || stream_->getstatus() < 0) return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    int32_t count = 0;
    while (count < max) {
        int32_t byte = 0;
        if (getch(&byte) <= 0) break;
        out[count++] = static_cast<unsigned char>(byte);
        if (byte == terminator || stream_->getstatus() < 0) break;
    }
    return count;
}

int32_t lbstream::waitdata(int32_t ms) {
    if (!stream_) return -1;
    // A negative answer from the stream must not lessen the count: 100 bytes left over and -1 from
    // available() still give 100.
    if (Pending() > 0) return Pending() + std::max(stream_->available(), int32_t(0));
    // Read before available(): data arriving between the two changes the count, and the wait below
    // then returns at once instead of sleeping through it. The loop keeps the same order.
    uint64_t since = owner_->DataArrivals();
    int32_t waiting = stream_->available();
    // A negative answer ends the wait too, as only 0 means that nothing has come yet.
    if (waiting != 0 || ms <= 0) return waiting;
    const platform::Deadline deadline(ms);
    do {
        owner_->WaitForDataSince(since, WaitSliceMs(deadline));
        since = owner_->DataArrivals();
        waiting = stream_->available();
    } while (waiting == 0 && !deadline.Expired() && !owner_->pauseRequested);
    return waiting;
}

// A stream that tells of every arrival wakes the wait itself; others are
// looked at again after a short slice.
int32_t lbstream::WaitSliceMs(const platform::Deadline& deadline) const {
    constexpr int32_t PollSliceMs = 10;
    const int32_t left = deadline.RemainingMs();
    // With 500 ms left this gives 10, or the whole 500 for a stream that tells of arrivals; with 4
    // ms left it gives 4, so the deadline is not overslept.
    return stream_->tellsarrivals() || left < PollSliceMs ? left : PollSliceMs;
}

// Whole blocks go through the patterns; the bytes up to the match are
// delivered (into the line buffer), the rest stay for the next read.
int32_t lbstream::waitfor(bool caseSensitive, int32_t ms, int32_t count, const ZELstring* texts) {
    if (!stream_) return -1;
    // One pattern object serves the whole wait and is not reset between blocks, so a text split
    // over two arrivals can still match.
    ZELpattern pattern(owner_->patternLevel, caseSensitive, count, texts);
    if (pattern.Error() || pattern.Count() == 0) return -1;
    const platform::Deadline deadline(ms);
    int32_t result = 0;
    while (result == 0 && !deadline.Expired() && !owner_->pauseRequested) {
        // Taken before the stream is asked, so that bytes arriving after
        // the last look end the block below at once.
        const uint64_t since = owner_->DataArrivals();
        while (result == 0 && !owner_->pauseRequested && Refill() > 0) {
            const unsigned char* block = pending_.data() + pendingAt_;
            const int32_t n = Pending();
            int32_t used = 0;
            // In text mode the NULs are left out: each run between them is fed.
            while (used < n && result == 0) {
                const unsigned char* from = block + used;
                const auto* nul = filterNuls_ ? static_cast<const unsigned char*>(
                                                    std::memchr(from, 0, size_t(n - used)))
                                              : nullptr;
                const int32_t run = nul != nullptr ? int32_t(nul - from) : n - used;
                int32_t taken = 0, start = 0;
                result = pattern.Feed(from, run, taken, start);
                used += taken;
                // The NUL is stepped over only while there is no match; after one, it stays unread
                // with the rest.
                if (result == 0 && nul != nullptr) ++used;
            }
            // If the match ends at byte 6 of 10, six bytes are recorded and pendingAt_ moves by
            // six, leaving four for the next read.
            Delivered(block, used);
            pendingAt_ += used;
        }
        // The status is looked at only after the waiting bytes have been fed, so text that came
        // just before the stream failed can still match.
        if (result != 0 || stream_->getstatus() < 0) break;
        owner_->WaitForDataSince(since, WaitSliceMs(deadline));
    }
    return result;
}

int32_t lbstream::sendbreak() { return stream_ ? stream_->sendbreak() : -1; }
int32_t lbstream::flushout() { return stream_ ? stream_->flushout() : -1; }

int32_t lbstream::flushin() {
    if (!stream_) return -1;
    // Bytes already taken from the stream are unread input as well; if they were kept, the next
    // read would return data from before the flush.
    pendingAt_ = pendingEnd_ = 0;
    int32_t result = stream_->flushin();
    if (lines_) lines_->Clear();
    return result;
}

int32_t lbstream::setlog(const char* logFileName) { return stream_ ? stream_->setlog(logFileName) : -1; }
int32_t lbstream::control(int32_t code, const ZELstring& argument) {
    return stream_ ? stream_->control(code, argument) : -1;
}
int32_t lbstream::setparam(const char* name, const char* value) {
    return stream_ ? stream_->setparam(name, value) : -1;
}
int32_t lbstream::getparam(const char* name, char* buffer, int32_t size) {
    return stream_ ? stream_->getparam(name, buffer, size) : -1;
}

// Forgets only the recorded lines; unread bytes stay, and no open stream is needed.
int32_t lbstream::clearlines() {
    if (!lines_) return -1;
    lines_->Clear();
    return 0;
}

int32_t lbstream::firstline() { return lines_ ? lines_->FirstLine() : -1; }
int32_t lbstream::lastline() { return lines_ ? lines_->LastLine() : -1; }
int32_t lbstream::getline(int32_t lineNumber, ZELstring& out) {
    return lines_ ? lines_->GetLine(lineNumber, out) : -1;
}

int32_t lbstream::scanbuffer(int32_t& outColumn, const ZELstring& text, bool caseSensitive,
                             int32_t firstColumn, int32_t lastColumn, int32_t fromLine,
                             int32_t toLine) {
    if (!lines_) return -1;
    return lines_->Scan(outColumn, owner_->patternLevel, text, caseSensitive, firstColumn,
                        lastColumn, fromLine, toLine);
}

const char* lbstream::name() const { return stream_ ? stream_->name() : nullptr; }

ZELstreams::ZELstreams(RTeng* owner) : owner_(owner) {}

ZELstreams::~ZELstreams() { CloseAll(); }

// The lowest free handle is taken, so after closing 3 of 1 to 5 the next stream is 3 again. A
// failed open ends the search at once and does not try another slot.
int32_t ZELstreams::Open(const ZELstring& type, const ZELstring& destination,
                         const ZELstring& options, int32_t lineCount,
                         const ZELstring& logFileName, bool filterNuls) {
    for (int32_t handle = 1; handle <= Capacity; ++handle) {
        std::unique_ptr<lbstream>& slot = slots_[handle - 1];
        if (slot) continue;
        slot = std::make_unique<lbstream>(owner_, lineCount, filterNuls);
        if (slot->open(type, destination, options, logFileName)) return handle;
        slot.reset();
        return -1;
    }
    return 0;
}

lbstream* ZELstreams::Get(int32_t handle) {
    if (handle < 1 || handle > Capacity) return nullptr;
    return slots_[handle - 1].get();
}

bool ZELstreams::Find(int32_t handle, lbstream*& out) {
    out = Get(handle);
    return out != nullptr;
}

// Destroys the lbstream with its stream, lines and unread bytes, so a pointer obtained from Get or
// Find must not be used afterwards. Answers the handle itself, or -1 when it was not open.
int32_t ZELstreams::Close(int32_t handle) {
    if (Get(handle) == nullptr) return -1;
    slots_[handle - 1].reset();
    return handle;
}

void ZELstreams::CloseAll() {
    for (auto& slot : slots_) slot.reset();
}
