// Stream keywords: the script's own byte streams to network elements, by
// handle (1..100), made by the host's stream factory. A handle not in use
// raises 752; after an operation a negative stream status raises 751. Every
// keyword takes exactly its arguments off the value stack and pushes its
// result also when it fails.
#include "zel_codes.h"
#include "Zelrteng.h"

#include "Zelmagic_opcodes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const ZELrteng::HandlerRow kStreamHandlers[] = {
    {OP_STRMCREATE, &ZELrteng::mci_STRMCREATE},
    {OP_STRMDESTROY, &ZELrteng::mci_STRMDESTROY},
    {OP_STRMDESTROYALL, &ZELrteng::mci_STRMDESTROYALL},
    {OP_STRMPUT, &ZELrteng::mci_STRMPUT},
    {OP_STRMPUTARR, &ZELrteng::mci_STRMPUTARR},
    {OP_STRMPBYTE, &ZELrteng::mci_STRMPBYTE},
    {OP_STRMGBYTE, &ZELrteng::mci_STRMGBYTE},
    {OP_STRMGLINE, &ZELrteng::mci_STRMGLINE},
    {OP_STRMGARR, &ZELrteng::mci_STRMGARR},
    {OP_STRMGBUFF, &ZELrteng::mci_STRMGBUFF},
    {OP_STRMGAVAIL, &ZELrteng::mci_STRMGAVAIL},
    {OP_STRMFIN, &ZELrteng::mci_STRMFIN},
    {OP_STRMFOUT, &ZELrteng::mci_STRMFOUT},
    {OP_STRMBREAK, &ZELrteng::mci_STRMBREAK},
    {OP_STRMGSTATUS, &ZELrteng::mci_STRMGSTATUS},
    {OP_STRMSSTATUS, &ZELrteng::mci_STRMSSTATUS},
    {OP_STRMLBSTART, &ZELrteng::mci_STRMLBSTART},
    {OP_STRMLBEND, &ZELrteng::mci_STRMLBEND},
    {OP_STRMLBFLUSH, &ZELrteng::mci_STRMLBFLUSH},
    {OP_STRMLBGET, &ZELrteng::mci_STRMLBGET},
    {OP_STRMLBSCAN, &ZELrteng::mci_STRMLBSCAN},
    {OP_STRMWAITFORANY, &ZELrteng::mci_STRMWAITFORANY},
    {OP_STRMLOG, &ZELrteng::mci_STRMLOG},
    {OP_STRMEVENT, &ZELrteng::mci_STRMEVENT},
    {OP_STRMSPARAM, &ZELrteng::mci_STRMSPARAM},
    {OP_STRMGPARAM, &ZELrteng::mci_STRMGPARAM},
};

constexpr int32_t IntegerTag = 0;
constexpr int32_t LineFeed = 10;
// Scan defaults: every column, and 0 for the oldest and the newest line.
constexpr int32_t FirstColumn = 1;
constexpr int32_t LastColumn = 255;

}  // namespace

std::span<const ZELrteng::HandlerRow> ZELrteng::StreamHandlers() { return kStreamHandlers; }

// The stream of a handle in use, or null with 752.
lbstream* ZELrteng::StreamArgument(int32_t handle) {
    lbstream* stream = nullptr;
    if (streams->Find(handle, stream)) return stream;
    SetError(ZELerror::BadStreamHandle);
    return nullptr;
}

// False, with 751, once the stream reports itself unusable.
bool ZELrteng::StreamStatusGood(lbstream* stream) {
    if (stream->getstatus() >= 0) return true;
    SetError(ZELerror::StreamError);
    return false;
}

// One byte: 509 outside 0..255 (not sent); 753 unless the stream reports the
// one byte as sent.
void ZELrteng::PutByteOnStream(lbstream* stream, int32_t value) {
    if (value < 0 || value > 255) {
        SetError(ZELerror::NotACharacter);
        return;
    }
    if (stream->putch(value) != 1) SetError(ZELerror::SendFailed);
}

// ---------------------------------------------------------------- handles

void ZELrteng::mci_STRMCREATE() {
    const int32_t count = Pop();
    const ZELstring type = PopString();
    const ZELstring destination = PopString();
    const ZELstring options = PopString();
    const int32_t lines = Pop();
    const ZELstring logFile = count > 4 ? PopString() : ZELstring();
    const bool filterNuls = count > 5 && Pop() != 0;
    const int32_t handle = streams->Open(type, destination, options, lines, logFile, filterNuls);
    if (handle < 1)
        SetError(ZELerror::StreamNotCreated);
    else
        StreamStatusGood(streams->Get(handle));
    Push(handle);
}

void ZELrteng::mci_STRMDESTROY() {
    if (streams->Close(Pop()) < 0) SetError(ZELerror::BadStreamHandle);
}

void ZELrteng::mci_STRMDESTROYALL() { streams->CloseAll(); }

void ZELrteng::mci_STRMGSTATUS() {
    lbstream* stream = StreamArgument(Pop());
    Push(stream != nullptr ? stream->getstatus() : -1);
}

void ZELrteng::mci_STRMSSTATUS() {
    lbstream* stream = StreamArgument(Pop());
    const int32_t status = Pop();
    if (stream != nullptr && stream->setstatus(status) != status) SetError(ZELerror::StreamError);
}

// ---------------------------------------------------------------- sending

// Strings are written whole; integers are single bytes.
void ZELrteng::mci_STRMPUT() {
    const int32_t count = Pop();
    lbstream* stream = StreamArgument(Pop());
    const int32_t data = std::max(count - 1, int32_t(0)) / 2;
    if (stream == nullptr) {
        valueStack->discard(data * 2);
        return;
    }
    for (int32_t i = 0; i < data; ++i) {
        if (Pop() == IntegerTag) {
            PutByteOnStream(stream, Pop());
            continue;
        }
        const ZELstring text = PopString();
        if (stream->write(text.Data(), text.Length()) != text.Length()) SetError(ZELerror::SendFailed);
    }
    StreamStatusGood(stream);
}

void ZELrteng::mci_STRMPBYTE() {
    const int32_t count = Pop();
    lbstream* stream = StreamArgument(Pop());
    const int32_t bytes = std::max(count - 1, int32_t(0));
    if (stream == nullptr) {
        valueStack->discard(bytes);
        return;
    }
    for (int32_t i = 0; i < bytes; ++i) PutByteOnStream(stream, Pop());
    StreamStatusGood(stream);
}

void ZELrteng::mci_STRMPUTARR() {
    lbstream* stream = StreamArgument(Pop());
    const ZELarray array = ArrayAt(Pop());
    if (stream == nullptr) return;
    std::vector<char> text(size_t(array.TextLength()));
    const int32_t n = array.GetText(text.data(), int32_t(text.size()));
    if (stream->write(text.data(), n) != n) SetError(ZELerror::SendFailed);
    StreamStatusGood(stream);
}

void ZELrteng::mci_STRMFOUT() {
    lbstream* stream = StreamArgument(Pop());
    if (stream != nullptr && (stream->flushout() < 0 || stream->getstatus() < 0)) SetError(ZELerror::SendFailed);
}

void ZELrteng::mci_STRMBREAK() {
    lbstream* stream = StreamArgument(Pop());
    if (stream != nullptr && stream->sendbreak() < 0) SetError(ZELerror::StreamError);
}

// ---------------------------------------------------------------- receiving

void ZELrteng::mci_STRMGBYTE() {
    lbstream* stream = StreamArgument(Pop());
    const int32_t variable = Pop();
    if (stream == nullptr) {
        Push(-1);
        return;
    }
    int32_t byte = 0;
    const int32_t result = stream->getch(&byte);
    if (result == 1) WriteInteger(variable, byte);
    if (result < 0) SetError(ZELerror::ReadFailed);
    StreamStatusGood(stream);
    Push(result);
}

// The bytes already waiting, up to the terminator (kept) or 255 bytes.
void ZELrteng::mci_STRMGLINE() {
    const int32_t count = Pop();
    lbstream* stream = StreamArgument(Pop());
    const int32_t variable = Pop();
    const int32_t terminator = count > 2 ? Pop() : LineFeed;
    StoreString(variable, ZELstring());
    if (stream == nullptr) {
        Push(0);
        return;
    }
    if (terminator < 0 || terminator > 255) {
        SetError(ZELerror::NotACharacter);
        Push(0);
        return;
    }
    char bytes[ZELstring::MaxLength];
    const int32_t n = stream->readuntil(bytes, ZELstring::MaxLength, terminator);
    if (n < 0) SetError(ZELerror::ReadFailed);
    ZELstring text;
    text.SetBytes(bytes, std::max(n, int32_t(0)));
    StoreString(variable, text);
    StreamStatusGood(stream);
    Push(std::max(n, int32_t(0)));
}

void ZELrteng::mci_STRMGARR() {
    lbstream* stream = StreamArgument(Pop());
    ZELarray array = ArrayAt(Pop());
    if (stream == nullptr) {
        Push(-1);
        return;
    }
    std::vector<char> bytes(size_t(std::max(array.TextCapacity() - array.TextLength(), int32_t(0))));
    const int32_t n = bytes.empty() ? 0 : stream->read(bytes.data(), int32_t(bytes.size()));
    if (n < 0)
        SetError(ZELerror::ReadFailed);
    else
        array.AppendText(bytes.data(), n);
    StreamStatusGood(stream);
    Push(n);
}

void ZELrteng::mci_STRMGBUFF() {
    lbstream* stream = StreamArgument(Pop());
    const int32_t variable = Pop();
    const int32_t wanted = std::clamp(Pop(), int32_t(0), ZELstring::MaxLength);
    StoreString(variable, ZELstring());
    if (stream == nullptr) {
        Push(-1);
        return;
    }
    char bytes[ZELstring::MaxLength];
    const int32_t n = wanted > 0 ? stream->read(bytes, wanted) : 0;
    if (n < 0 || (n == 0 && stream->getstatus() < 0)) SetError(ZELerror::StreamError);
    ZELstring text;
    text.SetBytes(bytes, std::clamp(n, int32_t(0), wanted));
    StoreString(variable, text);
    Push(n);
}

void ZELrteng::mci_STRMGAVAIL() {
    const int32_t count = Pop();
    lbstream* stream = StreamArgument(Pop());
    const int32_t timeout = count > 1 ? Pop() : 0;
    if (stream == nullptr) {
        Push(-1);
        return;
    }
    const int32_t waiting = stream->waitdata(timeout);
    if (waiting < 0 || stream->getstatus() < 0) SetError(ZELerror::StreamError);
    Push(waiting);
}

void ZELrteng::mci_STRMFIN() {
    lbstream* stream = StreamArgument(Pop());
    if (stream != nullptr && (stream->flushin() < 0 || stream->getstatus() < 0)) SetError(ZELerror::StreamError);
}

// The alternatives compile at the engine's pattern level and case flag.
void ZELrteng::mci_STRMWAITFORANY() {
    const int32_t count = Pop();
    lbstream* stream = StreamArgument(Pop());
    const int32_t timeout = Pop();
    const int32_t alternatives = std::max(count - 2, int32_t(0));
    std::vector<ZELstring> texts;
    texts.reserve(size_t(alternatives));
    for (int32_t i = 0; i < alternatives; ++i) texts.push_back(PopString());
    if (stream == nullptr) {
        Push(0);
        return;
    }
    const int32_t matched = stream->waitfor(patternCaseFlag != 0, timeout, alternatives, texts.data());
    if (matched < 0) SetError(ZELerror::BadPattern);
    StreamStatusGood(stream);
    Push(matched);
}

// ---------------------------------------------------------------- line buffer

void ZELrteng::mci_STRMLBSTART() {
    lbstream* stream = StreamArgument(Pop());
    const int32_t line = stream != nullptr ? stream->firstline() : -1;
    if (stream != nullptr && line < 0) SetError(ZELerror::StreamError);
    Push(line);
}

void ZELrteng::mci_STRMLBEND() {
    lbstream* stream = StreamArgument(Pop());
    const int32_t line = stream != nullptr ? stream->lastline() : -1;
    if (stream != nullptr && line < 0) SetError(ZELerror::StreamError);
    Push(line);
}

void ZELrteng::mci_STRMLBFLUSH() {
    lbstream* stream = StreamArgument(Pop());
    if (stream != nullptr && stream->clearlines() < 0) SetError(ZELerror::StreamError);
}

void ZELrteng::mci_STRMLBGET() {
    lbstream* stream = StreamArgument(Pop());
    const int32_t line = Pop();
    ZELstring text;
    if (stream != nullptr && stream->getline(line, text) < 0) {
        // Without a line buffer the stream cannot answer at all.
        SetError(stream->firstline() < 0 ? ZELerror::StreamError : ZELerror::BadBufferLine);
        text.Clear();
    }
    PushString(text);
}

void ZELrteng::mci_STRMLBSCAN() {
    const int32_t count = Pop();
    lbstream* stream = StreamArgument(Pop());
    const ZELstring target = PopString();
    const int32_t columnVariable = Pop();
    const int32_t firstColumn = count > 3 ? Pop() : FirstColumn;
    const int32_t lastColumn = count > 4 ? Pop() : LastColumn;
    const int32_t fromLine = count > 5 ? Pop() : 0;
    const int32_t toLine = count > 6 ? Pop() : 0;
    int32_t column = 0;
    int32_t line = -1;
    if (stream != nullptr) {
        line = stream->scanbuffer(column, target, patternCaseFlag != 0, firstColumn, lastColumn,
                                  fromLine, toLine);
        if (line < 0) SetError(ZELerror::StreamError);
    }
    WriteInteger(columnVariable, line < 0 ? 0 : column);
    Push(line);
}

// ---------------------------------------------------------------- stream settings

void ZELrteng::mci_STRMLOG() {
    lbstream* stream = StreamArgument(Pop());
    const ZELstring logFile = PopString();
    if (stream != nullptr && (stream->setlog(logFile.c_str()) < 0 || stream->getstatus() < 0))
        SetError(ZELerror::StreamError);
}

// The stream's control code takes the data text itself.
void ZELrteng::mci_STRMEVENT() {
    lbstream* stream = StreamArgument(Pop());
    const int32_t event = Pop();
    const ZELstring data = PopString();
    Push(stream != nullptr ? stream->control(event, data) : -1);
}

void ZELrteng::mci_STRMSPARAM() {
    lbstream* stream = StreamArgument(Pop());
    const ZELstring name = PopString();
    ZELstring value;
    value.SetInteger(Pop());
    if (stream != nullptr && stream->setparam(name.c_str(), value.c_str()) < 0) SetError(ZELerror::StreamError);
}

void ZELrteng::mci_STRMGPARAM() {
    lbstream* stream = StreamArgument(Pop());
    const ZELstring name = PopString();
    ZELstring text;
    if (stream != nullptr) {
        char value[ZELstring::MaxLength + 1] = {};
        if (stream->getparam(name.c_str(), value, ZELstring::MaxLength) < 0)
            SetError(ZELerror::StreamError);
        else
            text.SetBytes(value, int32_t(strnlen(value, ZELstring::MaxLength)));
    }
    PushString(text);
}
