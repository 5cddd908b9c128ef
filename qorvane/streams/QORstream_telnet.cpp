#include "streams/QORstream_telnet.h"

#include "Zelcomon_string.h"
#include "zel_message.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Telnet commands and options (RFC 854, 856, 857, 1073, 1091).
constexpr unsigned char IAC = 255;
constexpr unsigned char DONT = 254;
constexpr unsigned char DO = 253;
constexpr unsigned char WONT = 252;
constexpr unsigned char WILL = 251;
constexpr unsigned char SB = 250;
constexpr unsigned char IP = 244;
constexpr unsigned char SE = 240;
constexpr unsigned char OPT_BINARY = 0;
constexpr unsigned char OPT_ECHO = 1;
constexpr unsigned char OPT_TTYPE = 24;
constexpr unsigned char OPT_NAWS = 31;
constexpr unsigned char TTYPE_IS = 0;

constexpr int kDefaultRows = 24;
constexpr int kDefaultColumns = 80;

// How the client answers a server's negotiation of an option.
struct OptionRule {
    unsigned char option;
    bool leadingWont;      // IAC WONT option first, whatever the command
    bool accepts;          // DO is answered WILL, WILL is answered DO
    bool sendsWindowSize;  // the 80 x 24 report follows every command
};

constexpr OptionRule kOptionRules[] = {
    {OPT_BINARY, true, true, false},
    {OPT_ECHO, true, true, false},
    {OPT_TTYPE, false, true, false},
    {OPT_NAWS, false, true, true},
};
constexpr OptionRule kRefusedOption{0, false, false, false};

const OptionRule& RuleFor(unsigned char option) {
    for (const OptionRule& rule : kOptionRules)
        if (rule.option == option) return rule;
    return kRefusedOption;
}

}  // namespace

// ---------------------------------------------------------------- address

QORstream_telnet::Address QORstream_telnet::ParseAddress(const char* text) {
    std::string_view all = text != nullptr ? text : "";
    all = all.substr(0, ZELstring::MaxLength);
    Address address;
    const size_t colon = all.rfind(':');
    if (colon == std::string_view::npos) {
        address.host = all;
        address.port = kDefaultPort;
        return address;
    }
    address.host = all.substr(0, colon);
    uint32_t port = 0;
    for (size_t i = colon + 1; i < all.size() && all[i] >= '0' && all[i] <= '9'; ++i)
        port = port * 10u + uint32_t(all[i] - '0');
    address.port = uint16_t(port & 0xFFFFu);
    return address;
}

// ---------------------------------------------------------------- life

QORstream_telnet::QORstream_telnet(MessageQueue* owner, const char* address, const char* terminalType,
                                   int32_t connectTimeoutMs)
    : owner_(owner),
      address_(ParseAddress(address)),
      terminalType_(std::string(terminalType != nullptr ? terminalType : "").substr(0, kMaxTerminalType)),
      connectTimeoutMs_(connectTimeoutMs) {
    setstatus(0);
    reader_ = std::make_unique<thread_telnetevent>(*this);
    if (!reader_->Start()) {
        connectEnded_.Set();
        StreamEventThread::ConnectionDropped(owner_);
    }
}

QORstream_telnet::~QORstream_telnet() {
    // The reader ends without a dropped notice: it is told to terminate
    // before anything that wakes it.
    reader_->Terminate();
    Abort();
    reader_.reset();
    socket_.Close();
}

void QORstream_telnet::Abort() {
    ring_.abort();
    socket_.Interrupt();
    connectEnded_.Set();
}

// ---------------------------------------------------------------- the reader

// Every wait of the reader is woken by the stream's Abort, so the join at
// the stream's end is short.
thread_telnetevent::thread_telnetevent(QORstream_telnet& stream)
    : StreamEventThread("telnetevent",
                        [&stream](const std::atomic<bool>& terminate) { Execute(stream, terminate); }) {}

void thread_telnetevent::Execute(QORstream_telnet& s, const std::atomic<bool>& terminate) {
    try {
        if (s.ConnectToPeer()) {
            unsigned char buffer[QORstream_telnet::kReceiveSize];
            // After a receive that filled the buffer more is most likely
            // waiting: the next receive goes without the wait.
            bool full = false;
            while (!terminate.load() && s.socket_.IsOpen()) {
                if (!full && (!s.socket_.WaitReadable(QORstream_telnet::kReadSliceMs) || !s.socket_.IsOpen())) continue;
                const int32_t n = s.socket_.Receive(reinterpret_cast<char*>(buffer), sizeof buffer);
                if (n > 0) s.Decode(buffer, n);
                full = n == int32_t(sizeof buffer);
            }
        }
        s.dataarrived();  // a script waiting on the stream looks at it once more
        if (!terminate.load()) ConnectionDropped(s.owner_);
    } catch (...) {
        // Nothing more will be read: the connection is as good as gone.
        s.connectEnded_.Set();
        if (!terminate.load()) ConnectionDropped(s.owner_);
        throw;
    }
}

bool QORstream_telnet::ConnectToPeer() {
    const bool connected = socket_.Connect(address_.host.c_str(), address_.port, connectTimeoutMs_);
    if (connected) {
        const unsigned char wontEcho[] = {IAC, WONT, OPT_ECHO};
        SendBytes(wontEcho, sizeof wontEcho);
    }
    connectEnded_.Set();
    return connected;
}

void QORstream_telnet::SendBytes(const unsigned char* bytes, size_t n) {
    socket_.Send(reinterpret_cast<const char*>(bytes), int32_t(n));
}

// ---------------------------------------------------------------- decoding

// A run of plain data up to the next IAC is copied as a whole, cut where the
// pending piece fills: the pieces are the same as byte by byte.
void QORstream_telnet::Decode(const unsigned char* bytes, int32_t n) {
    for (int32_t i = 0; i < n;) {
        if (state_ == DecoderState::Data && bytes[i] != IAC) {
            const int32_t room = std::min(n - i, kPendingSize - pendingCount_);
            const void* iac = std::memchr(bytes + i, IAC, size_t(room));
            const int32_t run = iac != nullptr ? int32_t(static_cast<const unsigned char*>(iac) - (bytes + i)) : room;
            std::memcpy(pending_ + pendingCount_, bytes + i, size_t(run));
            pendingCount_ += run;
            i += run;
        } else {
            DecodeByte(bytes[i++]);
        }
        if (pendingCount_ > kPendingSize - 1) MovePending();
    }
    if (pendingCount_ > 0) MovePending();
    if (unannounced_) AnnounceArrival();
}

// The arrival is told once for all the pieces of a receive, and at once when
// the ring is nearly full: the next piece waits for the reader, who must
// know there is something to read.
void QORstream_telnet::MovePending() {
    const int32_t moved = ring_.put(pending_, pendingCount_);
    pendingCount_ = 0;
    if (moved <= 0) return;
    unannounced_ = true;
    if (ring_.nearlyfull()) AnnounceArrival();
}

void QORstream_telnet::AnnounceArrival() {
    unannounced_ = false;
    dataarrived();
    StreamEventThread::DataArrived(owner_);
}

void QORstream_telnet::DecodeByte(unsigned char byte) {
    switch (state_) {
    case DecoderState::Data:
        if (byte == IAC)
            state_ = DecoderState::Command;
        else
            pending_[pendingCount_++] = byte;
        return;
    case DecoderState::Command:
        lastCommand_ = byte;
        if (byte == SB) {
            state_ = DecoderState::SubOption;
        } else if (byte >= WILL && byte <= DONT) {
            state_ = DecoderState::Negotiation;
        } else {
            // IAC IAC is one data byte 255; other commands disappear.
            if (byte == IAC) pending_[pendingCount_++] = byte;
            state_ = DecoderState::Data;
        }
        return;
    case DecoderState::SubOption:
        currentOption_ = byte;
        state_ = DecoderState::SubFirst;
        return;
    case DecoderState::SubFirst:
        AnswerSubnegotiation();
        state_ = byte == IAC ? DecoderState::SubDataCommand : DecoderState::SubData;
        return;
    case DecoderState::Negotiation:
        currentOption_ = byte;
        AnswerNegotiation(lastCommand_, byte);
        state_ = DecoderState::Data;
        return;
    case DecoderState::SubData:
        // The rest of a subnegotiation is no data of the session.
        if (byte == IAC) state_ = DecoderState::SubDataCommand;
        return;
    case DecoderState::SubDataCommand:
        if (byte == SE) {
            state_ = DecoderState::Data;
        } else if (byte == IAC) {
            state_ = DecoderState::SubData;
        } else {
            // A peer that never closed its subnegotiation: this is a command.
            state_ = DecoderState::Command;
            DecodeByte(byte);
        }
        return;
    }
}

void QORstream_telnet::AnswerNegotiation(unsigned char command, unsigned char option) {
    const OptionRule& rule = RuleFor(option);
    unsigned char answer[6];
    size_t n = 0;
    if (rule.leadingWont) {
        answer[n++] = IAC;
        answer[n++] = WONT;
        answer[n++] = option;
    }
    if (command == DO || command == WILL) {
        answer[n++] = IAC;
        if (command == DO)
            answer[n++] = rule.accepts ? WILL : WONT;
        else
            answer[n++] = rule.accepts ? DO : DONT;
        answer[n++] = option;
    }
    if (n > 0) SendBytes(answer, n);
    if (rule.sendsWindowSize) SendWindowSize(kDefaultRows, kDefaultColumns);
}

void QORstream_telnet::AnswerSubnegotiation() {
    if (currentOption_ != OPT_TTYPE) return;
    std::string answer = {char(IAC), char(SB), char(OPT_TTYPE), char(TTYPE_IS)};
    for (char c : terminalType_) {
        answer += c;
        if (static_cast<unsigned char>(c) == IAC) answer += c;
    }
    answer += {char(IAC), char(SE)};
    SendBytes(reinterpret_cast<const unsigned char*>(answer.data()), answer.size());
}

void QORstream_telnet::SendWindowSize(int rows, int columns) {
    // Width and height as 16-bit numbers; a byte 255 is doubled.
    unsigned char report[13];
    size_t n = 0;
    report[n++] = IAC;
    report[n++] = SB;
    report[n++] = OPT_NAWS;
    for (int value : {columns, rows}) {
        for (unsigned char byte : {static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)}) {
            report[n++] = byte;
            if (byte == IAC) report[n++] = byte;
        }
    }
    report[n++] = IAC;
    report[n++] = SE;
    SendBytes(report, n);
}

// ---------------------------------------------------------------- the stream's operations

int32_t QORstream_telnet::getch(int32_t* out) {
    const int32_t byte = ring_.getch();
    if (byte < 0) return 0;
    if (out != nullptr) *out = byte;
    return 1;
}

int32_t QORstream_telnet::putch(int32_t byte) {
    const char c = static_cast<char>(byte);
    return write(&c, 1);
}

int32_t QORstream_telnet::read(void* buffer, int32_t max) {
    if (buffer == nullptr) return -1;
    return ring_.get(static_cast<char*>(buffer), max);
}

int32_t QORstream_telnet::write(const void* bytes, int32_t n) {
    if (bytes == nullptr || n < 0) return -1;
    // A write straight after the stream was made waits for its connect.
    while (!connectEnded_.Wait(kReadSliceMs)) {
    }
    return socket_.Send(static_cast<const char*>(bytes), n);
}

int32_t QORstream_telnet::sendbreak() {
    const unsigned char interrupt[] = {IAC, IP};
    return write(interrupt, sizeof interrupt);
}

int32_t QORstream_telnet::flushin() {
    ring_.clear();
    return 0;
}

int32_t QORstream_telnet::available() { return ring_.count(); }

int32_t QORstream_telnet::control(int32_t code, const ZELstring& argument) {
    if (code != 1) return -1;
    while (!connectEnded_.Wait(kReadSliceMs)) {
    }
    const int rows = static_cast<unsigned char>(argument.CharAt(0));
    const int columns = static_cast<unsigned char>(argument.CharAt(1));
    SendWindowSize(rows, columns);
    return 1;
}
