// Stream keywords: the script's own byte streams to network elements, by
// handle (1..100), made by the host's stream factory. A handle not in use
// raises 752; after an operation a negative stream status raises 751. Every
// keyword takes exactly its arguments off the value stack and pushes its
// result also when it fails.
#include "Zelmci.h"

#include "Zelmagic_opcodes.h"
#include "Zelstrms.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {


// Tag that lies above an integer in STRMPUT's data. Any other tag makes the value below it be
// popped as a string.
constexpr int32_t IntegerTag = 0;
// Terminator STRMGLINE uses when the script names none.
constexpr int32_t LineFeed = 10;
// Scan defaults: every column, and 0 for the oldest and the newest line.
constexpr int32_t FirstColumn = 1;
// Also the length of the longest Zel string, so by default a scan leaves no column out.
constexpr int32_t LastColumn = 255;


// The stream of a handle in use, or null with 752.
lbstream* StreamArgument(ZELmci& vm, int32_t handle) {
    // Raising does not leave the keyword. The caller gets null and must still pop its remaining
    // arguments and push its result, or the value stack is out of step for the next instruction.
    lbstream* stream = nullptr;
    if (vm.Streams().Find(handle, stream)) return stream;
    vm.SetError(ZELerror::BadStreamHandle);
    return nullptr;
}

// False, with 751, once the stream reports itself unusable.
bool StreamStatusGood(ZELmci& vm, lbstream* stream) {
    // Zero and positive statuses both count as good. Callers ask after their own check of the
    // operation, so one keyword can raise a send or read error and then 751 as well.
    if (stream->getstatus() >= 0) return true;
    vm.SetError(ZELerror::StreamError);
    return false;
}

// One byte: 509 outside 0..255 (not sent); 753 unless the stream reports the
// one byte as sent.
void PutByteOnStream(ZELmci& vm, lbstream* stream, int32_t value) {
    if (value < 0 || value > 255) {
        vm.SetError(ZELerror::NotACharacter);
        return;
    }
    if (stream->putch(value) != 1) vm.SetError(ZELerror::SendFailed);
}

// ---------------------------------------------------------------- handles

void mci_STRMCREATE(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const ZELstring type = vm.PopString();
    const ZELstring destination = vm.PopString();
    const ZELstring options = vm.PopString();
    const int32_t lines = vm.Pop();
    // The count covers the script's arguments. With 4 nothing more is popped, with 5 the log file,
    // with 6 the log file and then the flag below it; popping these in another order would misread
    // the stack.
    const ZELstring logFile = count > 4 ? vm.PopString() : ZELstring();
    const bool filterNuls = count > 5 && vm.Pop() != 0;
    const int32_t handle = vm.Streams().Open(type, destination, options, lines, logFile, filterNuls);
    // A stream that was made but already reports a negative status raises 751, yet its handle is
    // still pushed, so the script can ask its status or destroy it.
    if (handle < 1)
        vm.SetError(ZELerror::StreamNotCreated);
    else
        StreamStatusGood(vm, vm.Streams().Get(handle));
    vm.Push(handle);
}

// Pushes nothing; a handle that cannot be closed shows only as 752.
void mci_STRMDESTROY(ZELmci& vm) {
    if (vm.Streams().Close(vm.Pop()) < 0) vm.SetError(ZELerror::BadStreamHandle);
}

void mci_STRMDESTROYALL(ZELmci& vm) { vm.Streams().CloseAll(); }

void mci_STRMGSTATUS(ZELmci& vm) {
    lbstream* stream = StreamArgument(vm, vm.Pop());
    // The status is the answer here, so a negative one is pushed without 751. A bad handle also
    // gives -1, but with 752.
    vm.Push(stream != nullptr ? stream->getstatus() : -1);
}

void mci_STRMSSTATUS(ZELmci& vm) {
    lbstream* stream = StreamArgument(vm, vm.Pop());
    const int32_t status = vm.Pop();
    // The stream answers with the status it now has; anything but the requested one means the
    // change was not taken.
    if (stream != nullptr && stream->setstatus(status) != status) vm.SetError(ZELerror::StreamError);
}

// ---------------------------------------------------------------- sending

// Strings are written whole; integers are single bytes.
void mci_STRMPUT(ZELmci& vm) {
    const int32_t count = vm.Pop();
    lbstream* stream = StreamArgument(vm, vm.Pop());
    // The count includes the handle, and each item takes two entries, a value with its tag on top.
    // A count of 5 gives (5 - 1) / 2 = 2 items; the lower bound keeps a count of 0 from going
    // negative.
    const int32_t data = std::max(count - 1, int32_t(0)) / 2;
    if (stream == nullptr) {
        // The items are still on the stack when the handle is bad: 2 items are 4 entries to drop.
        vm.Stack().discard(data * 2);
        return;
    }
    for (int32_t i = 0; i < data; ++i) {
        if (vm.Pop() == IntegerTag) {
            PutByteOnStream(vm, stream, vm.Pop());
            continue;
        }
        const ZELstring text = vm.PopString();
        // A short write raises 753 but does not end the loop, because the items after it must
        // still come off the stack.
        if (stream->write(text.Data(), text.Length()) != text.Length()) vm.SetError(ZELerror::SendFailed);
    }
    StreamStatusGood(vm, stream);
}

void mci_STRMPBYTE(ZELmci& vm) {
    const int32_t count = vm.Pop();
    lbstream* stream = StreamArgument(vm, vm.Pop());
    // Unlike STRMPUT the values carry no tags, so a count of 4 is the handle and 3 bytes.
    const int32_t bytes = std::max(count - 1, int32_t(0));
    if (stream == nullptr) {
        vm.Stack().discard(bytes);
        return;
    }
    // A bad value does not stop the rest: for 65, 300, 66 the stream is offered 65 and 66, and 300
    // raises 509.
    for (int32_t i = 0; i < bytes; ++i) PutByteOnStream(vm, stream, vm.Pop());
    StreamStatusGood(vm, stream);
}

void mci_STRMPUTARR(ZELmci& vm) {
    lbstream* stream = StreamArgument(vm, vm.Pop());
    const ZELarray array = vm.ArrayAt(vm.Pop());
    if (stream == nullptr) return;
    // Sized for the array's whole text, which then goes out in a single write.
    std::vector<char> text(size_t(array.TextLength()));
    const int32_t n = array.GetText(text.data(), int32_t(text.size()));
    if (stream->write(text.data(), n) != n) vm.SetError(ZELerror::SendFailed);
    StreamStatusGood(vm, stream);
}

void mci_STRMFOUT(ZELmci& vm) {
    lbstream* stream = StreamArgument(vm, vm.Pop());
    // A bad status after the flush raises 753 here, not the usual 751, since it means output may
    // not have gone out.
    if (stream != nullptr && (stream->flushout() < 0 || stream->getstatus() < 0)) vm.SetError(ZELerror::SendFailed);
}

void mci_STRMBREAK(ZELmci& vm) {
    lbstream* stream = StreamArgument(vm, vm.Pop());
    if (stream != nullptr && stream->sendbreak() < 0) vm.SetError(ZELerror::StreamError);
}

// ---------------------------------------------------------------- receiving

void mci_STRMGBYTE(ZELmci& vm) {
    lbstream* stream = StreamArgument(vm, vm.Pop());
    const int32_t variable = vm.Pop();
    if (stream == nullptr) {
        vm.Push(-1);
        return;
    }
    int32_t byte = 0;
    const int32_t result = stream->getch(&byte);
    // The variable changes only when a byte was read. With a result of 0 or below it keeps its old
    // value, so scripts must look at the result first.
    if (result == 1) vm.WriteInteger(variable, byte);
    if (result < 0) vm.SetError(ZELerror::ReadFailed);
    StreamStatusGood(vm, stream);
    vm.Push(result);
}

// The bytes already waiting, up to the terminator (kept) or 255 bytes.
void mci_STRMGLINE(ZELmci& vm) {
    const int32_t count = vm.Pop();
    lbstream* stream = StreamArgument(vm, vm.Pop());
    const int32_t variable = vm.Pop();
    const int32_t terminator = count > 2 ? vm.Pop() : LineFeed;
    // Emptied before any check, so that no failure leaves the text of an earlier line in the
    // variable.
    vm.StoreString(variable, ZELstring());
    if (stream == nullptr) {
        vm.Push(0);
        return;
    }
    if (terminator < 0 || terminator > 255) {
        vm.SetError(ZELerror::NotACharacter);
        vm.Push(0);
        return;
    }
    char bytes[ZELstring::MaxLength];
    const int32_t n = stream->readuntil(bytes, ZELstring::MaxLength, terminator);
    if (n < 0) vm.SetError(ZELerror::ReadFailed);
    ZELstring text;
    // A failed read is stored as an empty string and pushed as 0, the same as no data; only the
    // error tells them apart.
    text.SetBytes(bytes, std::max(n, int32_t(0)));
    vm.StoreString(variable, text);
    StreamStatusGood(vm, stream);
    vm.Push(std::max(n, int32_t(0)));
}

void mci_STRMGARR(ZELmci& vm) {
    lbstream* stream = StreamArgument(vm, vm.Pop());
    ZELarray array = vm.ArrayAt(vm.Pop());
    if (stream == nullptr) {
        vm.Push(-1);
        return;
    }
    // Reads no more than the room left behind the text already in the array: capacity 1000 with
    // 990 used asks for 10 bytes. A full array skips the read and gives 0.
    std::vector<char> bytes(size_t(std::max(array.TextCapacity() - array.TextLength(), int32_t(0))));
    const int32_t n = bytes.empty() ? 0 : stream->read(bytes.data(), int32_t(bytes.size()));
    if (n < 0)
        vm.SetError(ZELerror::ReadFailed);
    else
        array.AppendText(bytes.data(), n);
    StreamStatusGood(vm, stream);
    vm.Push(n);
}

void mci_STRMGBUFF(ZELmci& vm) {
    lbstream* stream = StreamArgument(vm, vm.Pop());
    const int32_t variable = vm.Pop();
    // A request of 300 becomes 255 and -5 becomes 0, which keeps the read inside the local buffer
    // below.
    const int32_t wanted = std::clamp(vm.Pop(), int32_t(0), ZELstring::MaxLength);
    vm.StoreString(variable, ZELstring());
    if (stream == nullptr) {
        vm.Push(-1);
        return;
    }
    char bytes[ZELstring::MaxLength];
    const int32_t n = wanted > 0 ? stream->read(bytes, wanted) : 0;
    // No bytes is an error only if the status is bad too. Bytes that did arrive are delivered
    // without an error, even if the stream has failed since.
    if (n < 0 || (n == 0 && stream->getstatus() < 0)) vm.SetError(ZELerror::StreamError);
    ZELstring text;
    text.SetBytes(bytes, std::clamp(n, int32_t(0), wanted));
    vm.StoreString(variable, text);
    // The count is pushed as read gave it, so a failure reaches the script as a negative number
    // beside an empty string.
    vm.Push(n);
}

void mci_STRMGAVAIL(ZELmci& vm) {
    const int32_t count = vm.Pop();
    lbstream* stream = StreamArgument(vm, vm.Pop());
    // Without a timeout argument the wait is 0.
    const int32_t timeout = count > 1 ? vm.Pop() : 0;
    if (stream == nullptr) {
        vm.Push(-1);
        return;
    }
    const int32_t waiting = stream->waitdata(timeout);
    if (waiting < 0 || stream->getstatus() < 0) vm.SetError(ZELerror::StreamError);
    vm.Push(waiting);
}

void mci_STRMFIN(ZELmci& vm) {
    lbstream* stream = StreamArgument(vm, vm.Pop());
    if (stream != nullptr && (stream->flushin() < 0 || stream->getstatus() < 0)) vm.SetError(ZELerror::StreamError);
}

// The alternatives compile at the engine's pattern level and case flag.
void mci_STRMWAITFORANY(ZELmci& vm) {
    const int32_t count = vm.Pop();
    lbstream* stream = StreamArgument(vm, vm.Pop());
    const int32_t timeout = vm.Pop();
    // The count includes the handle and the timeout, so 5 means 3 alternatives.
    const int32_t alternatives = std::max(count - 2, int32_t(0));
    std::vector<ZELstring> texts;
    texts.reserve(size_t(alternatives));
    // Popped before the handle is tested, so a bad handle leaves none of them on the stack.
    for (int32_t i = 0; i < alternatives; ++i) texts.push_back(vm.PopString());
    if (stream == nullptr) {
        vm.Push(0);
        return;
    }
    const int32_t matched = stream->waitfor(vm.PatternCaseFlag() != 0, timeout, alternatives, texts.data());
    // A negative answer is reported as a pattern error; a stream that failed during the wait
    // raises 751 through the status check.
    if (matched < 0) vm.SetError(ZELerror::BadPattern);
    StreamStatusGood(vm, stream);
    vm.Push(matched);
}

// ---------------------------------------------------------------- line buffer

void mci_STRMLBSTART(ZELmci& vm) {
    lbstream* stream = StreamArgument(vm, vm.Pop());
    const int32_t line = stream != nullptr ? stream->firstline() : -1;
    // The null test keeps a bad handle, which already raised 752, from raising 751 too.
    if (stream != nullptr && line < 0) vm.SetError(ZELerror::StreamError);
    vm.Push(line);
}

void mci_STRMLBEND(ZELmci& vm) {
    lbstream* stream = StreamArgument(vm, vm.Pop());
    const int32_t line = stream != nullptr ? stream->lastline() : -1;
    if (stream != nullptr && line < 0) vm.SetError(ZELerror::StreamError);
    vm.Push(line);
}

void mci_STRMLBFLUSH(ZELmci& vm) {
    lbstream* stream = StreamArgument(vm, vm.Pop());
    if (stream != nullptr && stream->clearlines() < 0) vm.SetError(ZELerror::StreamError);
}

void mci_STRMLBGET(ZELmci& vm) {
    lbstream* stream = StreamArgument(vm, vm.Pop());
    const int32_t line = vm.Pop();
    ZELstring text;
    // The stream is asked for its first line only after getline failed, to tell a stream without a
    // line buffer from a line number the buffer does not hold.
    if (stream != nullptr && stream->getline(line, text) < 0) {
        // Without a line buffer the stream cannot answer at all.
        vm.SetError(stream->firstline() < 0 ? ZELerror::StreamError : ZELerror::BadBufferLine);
        text.Clear();
    }
    vm.PushString(text);
}

void mci_STRMLBSCAN(ZELmci& vm) {
    const int32_t count = vm.Pop();
    lbstream* stream = StreamArgument(vm, vm.Pop());
    const ZELstring target = vm.PopString();
    const int32_t columnVariable = vm.Pop();
    // The handle, target and column variable make up the first 3. A count of 5 takes both columns
    // from the script and leaves both line limits at 0.
    const int32_t firstColumn = count > 3 ? vm.Pop() : FirstColumn;
    const int32_t lastColumn = count > 4 ? vm.Pop() : LastColumn;
    const int32_t fromLine = count > 5 ? vm.Pop() : 0;
    const int32_t toLine = count > 6 ? vm.Pop() : 0;
    int32_t column = 0;
    int32_t line = -1;
    if (stream != nullptr) {
        line = stream->scanbuffer(column, target, vm.PatternCaseFlag() != 0, firstColumn, lastColumn,
                                  fromLine, toLine);
        if (line < 0) vm.SetError(ZELerror::StreamError);
    }
    // Written in every case, 0 when the scan failed or the handle was bad, so the variable never
    // keeps a column from an earlier scan.
    vm.WriteInteger(columnVariable, line < 0 ? 0 : column);
    vm.Push(line);
}

// ---------------------------------------------------------------- stream settings

void mci_STRMLOG(ZELmci& vm) {
    lbstream* stream = StreamArgument(vm, vm.Pop());
    const ZELstring logFile = vm.PopString();
    if (stream != nullptr && (stream->setlog(logFile.c_str()) < 0 || stream->getstatus() < 0))
        vm.SetError(ZELerror::StreamError);
}

// The stream's control code takes the data text itself.
void mci_STRMEVENT(ZELmci& vm) {
    lbstream* stream = StreamArgument(vm, vm.Pop());
    const int32_t event = vm.Pop();
    const ZELstring data = vm.PopString();
    // The control code's answer goes to the script unchanged; a negative one raises nothing here.
    vm.Push(stream != nullptr ? stream->control(event, data) : -1);
}

void mci_STRMSPARAM(ZELmci& vm) {
    lbstream* stream = StreamArgument(vm, vm.Pop());
    const ZELstring name = vm.PopString();
    ZELstring value;
    // The script gives an integer but the stream takes text, so 25 is passed as "25".
    value.SetInteger(vm.Pop());
    if (stream != nullptr && stream->setparam(name.c_str(), value.c_str()) < 0) vm.SetError(ZELerror::StreamError);
}

void mci_STRMGPARAM(ZELmci& vm) {
    lbstream* stream = StreamArgument(vm, vm.Pop());
    const ZELstring name = vm.PopString();
    ZELstring text;
    if (stream != nullptr) {
        // One byte longer than the size given to the stream and zeroed, so the value ends in a NUL
        // even when all 255 bytes are filled.
        char value[ZELstring::MaxLength + 1] = {};
        if (stream->getparam(name.c_str(), value, ZELstring::MaxLength) < 0)
            vm.SetError(ZELerror::StreamError);
        else
            text.SetBytes(value, int32_t(strnlen(value, ZELstring::MaxLength)));
    }
    vm.PushString(text);
}

}  // namespace

std::span<const ZELmcirow> zelmci::StreamKeywords() {
    // Static because the returned span only points at the rows. A new stream keyword needs its row
    // here to be handed out with the others.
    static const ZELmcirow rows[] = {
        {OP_STRMCREATE, mci_STRMCREATE},
        {OP_STRMDESTROY, mci_STRMDESTROY},
        {OP_STRMDESTROYALL, mci_STRMDESTROYALL},
        {OP_STRMPUT, mci_STRMPUT},
        {OP_STRMPUTARR, mci_STRMPUTARR},
        {OP_STRMPBYTE, mci_STRMPBYTE},
        {OP_STRMGBYTE, mci_STRMGBYTE},
        {OP_STRMGLINE, mci_STRMGLINE},
        {OP_STRMGARR, mci_STRMGARR},
        {OP_STRMGBUFF, mci_STRMGBUFF},
        {OP_STRMGAVAIL, mci_STRMGAVAIL},
        {OP_STRMFIN, mci_STRMFIN},
        {OP_STRMFOUT, mci_STRMFOUT},
        {OP_STRMBREAK, mci_STRMBREAK},
        {OP_STRMGSTATUS, mci_STRMGSTATUS},
        {OP_STRMSSTATUS, mci_STRMSSTATUS},
        {OP_STRMLBSTART, mci_STRMLBSTART},
        {OP_STRMLBEND, mci_STRMLBEND},
        {OP_STRMLBFLUSH, mci_STRMLBFLUSH},
        {OP_STRMLBGET, mci_STRMLBGET},
        {OP_STRMLBSCAN, mci_STRMLBSCAN},
        {OP_STRMWAITFORANY, mci_STRMWAITFORANY},
        {OP_STRMLOG, mci_STRMLOG},
        {OP_STRMEVENT, mci_STRMEVENT},
        {OP_STRMSPARAM, mci_STRMSPARAM},
        {OP_STRMGPARAM, mci_STRMGPARAM},
    };
    return rows;
}
