/*
 * Turns source text into the tokens the compiler parses. Bytes pass from the file through window_
 * to readchar and peekchar, and lex runs a state machine over them, taking step after step until
 * one has filled a token. A line whose first non-blank character is neither '!' nor '@' comes out
 * as a call of hostcmd, spread over several states that pass their deciding character on in
 * current_. gettoken, peektoken and relookup share one pushed-back token. open comes first: with
 * no file behind the window, reading characters yields the end of the source.
 */
#include "Zeltoks.h"

#include "LittleEndian.h"
#include "PathNames.h"
#include "RegularFile.h"
#include "Zelsyms.h"
#include "Zelbuild.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Message numbers the lexer reports.
constexpr int32_t MsgExpectedCloseBrace = 30;
constexpr int32_t MsgBadHexEscape = 34;
constexpr int32_t MsgIllegalCharacter = 63;
constexpr int32_t MsgImplicitHostCommand = 64;
constexpr int32_t MsgBadEscape = 67;
constexpr int32_t MsgBadDecimalNumber = 69;
constexpr int32_t MsgBadHexNumber = 70;
constexpr int32_t MsgLineTooLong = 74;
constexpr int32_t MsgStringTooLong = 91;
constexpr int32_t MsgLoneDot = 94;
constexpr int32_t MsgUnexpectedToken = 95;
constexpr int32_t MsgNotAsciiCharacter = 101;
constexpr int32_t MsgUseEosub = 313;

// First four bytes of a scrambled source, read as a little-endian integer.
constexpr int32_t ScrambledMarker = -2;

// Every token file of the process takes the next number, whichever thread
// compiles it; the first source ever opened is file 1.
std::atomic<int32_t> LastFileNumber{0};

// fetch_add returns the count before the addition, so the first caller gets 0 + 1 = 1 and no two
// threads get the same number.
int32_t NextFileNumber() { return LastFileNumber.fetch_add(1) + 1; }

// The tests take an int because readchar and peekchar return 0 for the end of the source; 0
// belongs to none of these classes, so loops built on them stop there.
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsWordStart(int c) { return IsLetter(c) || c == '_'; }
bool IsWordChar(int c) { return IsWordStart(c) || IsDigit(c); }
bool IsBlank(int c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(int c) { return c == '\n' || c == '\r'; }
bool IsQuote(int c) { return c == '"' || c == '\'' || c == '`'; }

// Returns -1 for a character that is no digit in the base, which is how the number and escape
// readers find the end of the digits.
int DigitValue(int c, int base) {
    if (IsDigit(c)) return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The single-character operators and punctuation of statement lines.
struct OperatorChar {
    char c;
    int32_t id;
};
// '<', '>' and '.' are absent because their meaning depends on the next character; stepStatement
// handles them before it searches this table.
constexpr OperatorChar SingleOperators[] = {
    {'~', tokenid::Tilde},      {'*', tokenid::Multiply},    {'/', tokenid::Divide},
    {'%', tokenid::Modulo},     {'+', tokenid::Plus},        {'-', tokenid::Minus},
    {'&', tokenid::Ampersand},  {'^', tokenid::Caret},       {'|', tokenid::Bar},
    {',', tokenid::Comma},      {'=', tokenid::Equal},       {'(', tokenid::OpenParen},
    {')', tokenid::CloseParen}, {'[', tokenid::OpenBracket}, {']', tokenid::CloseBracket},
    {'{', tokenid::OpenBrace},  {'}', tokenid::CloseBrace},  {';', tokenid::Semicolon},
};

// Escapes of back-quoted strings that stand for one fixed byte.
struct Escape {
    char c;
    char byte;
};
// The form \$hh is not in the table, as its byte is computed from two hex digits in readstring.
constexpr Escape SimpleEscapes[] = {
    {'\\', '\\'}, {'`', '`'}, {'b', 8}, {'e', 27}, {'n', 10}, {'r', 13}, {'t', 9},
};

}  // namespace

tokenfile::tokenfile(ZELc& owner) : owner_(owner), fileNumber_(NextFileNumber()) {}

tokenfile::~tokenfile() { closeFile(); }

// May be called repeatedly. Zeroing both indexes discards the unread bytes, so nothing of an
// earlier source is delivered after a close or a new open.
void tokenfile::closeFile() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    next_ = end_ = 0;
}

bool tokenfile::open(const ZELstring& name) {
    closeFile();
    // Has to be cleared before the first read, or available would invert the bytes of a plain
    // source opened after a scrambled one.
    scrambled_ = false;
    fileName_ = name;
    line_ = 1;
    state_ = LineStart;
    pushed_ = false;
    // A folder or a device has no contents of its size: it would read as
    // an empty file (a script that does nothing and reports success); a FIFO
    // would hold the compiler up until someone writes to it.
    const int fd = platform::OpenRegularFile(platform::ResolvePath(name.c_str()), O_RDONLY,
                                             uint64_t(owner_.options.MaxScriptFileBytes()), refusal_);
    if (fd < 0) return false;
    file_ = ::fdopen(fd, "rb");
    // Once fdopen succeeds the stream owns the descriptor and fclose releases it; when it fails
    // the descriptor is still ours to close.
    if (file_ == nullptr) {
        ::close(fd);
        refusal_ = platform::FileRefusal::CannotOpen;
        return false;
    }
    // An empty source counts as a failed open. The call also loads the first window, which the
    // marker test below looks at.
    if (!available(1)) {
        closeFile();
        return false;
    }
    // The first window was loaded before the flag was set, so its bytes are inverted here, from
    // index 4 on to leave out the marker. Later reads are inverted in available as they arrive;
    // each byte must be inverted exactly once.
    if (available(4) && platform::ReadInt32LE(window_.data()) == ScrambledMarker) {
        scrambled_ = true;
        for (int32_t i = 4; i < end_; ++i) window_[size_t(i)] = static_cast<unsigned char>(~window_[size_t(i)]);
        next_ = 4;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Characters

bool tokenfile::available(int32_t n) {
    // Makes n unread bytes available in a row starting at next_, and returns false when the source
    // has fewer left. n must not exceed WindowSize, as the window never grows beyond that.
    if (end_ - next_ >= n) return true;
    if (file_ == nullptr) return false;
    // The unread bytes move to the front and the rest of the window is filled.
    std::copy(window_.begin() + next_, window_.begin() + end_, window_.begin());
    // With next_ = 90 and end_ = 100 the ten unread bytes now lie at 0 to 9, so end_ becomes 10
    // and fread appends from there.
    end_ -= next_;
    next_ = 0;
    window_.resize(size_t(WindowSize));
    while (end_ < n) {
        size_t got = std::fread(window_.data() + end_, 1, size_t(WindowSize - end_), file_);
        // fread gives 0 at the end of the file or on a read error; both end the source here.
        if (got == 0) break;
        if (scrambled_)
            for (size_t i = 0; i < got; ++i) window_[size_t(end_) + i] = static_cast<unsigned char>(~window_[size_t(end_) + i]);
        end_ += int32_t(got);
    }
    return end_ - next_ >= n;
}

// Control bytes other than tab, CR and LF are dropped, a NUL among them, so a result of 0 means
// the end of the source. The byte is also left in current_, where the host line states pick it up.
int tokenfile::readchar() {
    for (;;) {
        if (!available(1)) return current_ = 0;
        unsigned char byte = window_[size_t(next_++)];
        if (byte < 32 && byte != '\t' && !IsLineEnd(byte)) {
            owner_.ReportWarning(fileNumber_, line_, MsgIllegalCharacter, " '0x%x' discarded", byte);
            continue;
        }
        // The count moves on as the line feed is read, so after it line_ already names the
        // following line. Steps that need the line of a token save it before reading further.
        if (byte == '\n') ++line_;
        return current_ = byte;
    }
}

// Returns what the next readchar will return, without consuming it. Discarded bytes are stepped
// over here too, so both agree on the next character.
int tokenfile::peekchar() {
    while (available(1)) {
        unsigned char byte = window_[size_t(next_)];
        if (byte >= 32 || byte == '\t' || IsLineEnd(byte)) return byte;
        ++next_;
    }
    return 0;
}

// The caller has already consumed first and decided that it may begin a word; it is not checked
// again.
void tokenfile::readword(int first, ZELstring& word) {
    word = "";
    word.AppendChar(char(first));
    // A word longer than a token text holds is read to its end; the excess is dropped.
    while (IsWordChar(peekchar())) word.AppendChar(char(readchar()));
}

// first is a digit that counts itself, or a prefix that does not: '$' selects base 16 and '#'
// leaves base 10. Returns the number of digits, or -1 with an error when a prefix has none. An
// overflowing literal yields value 0 with overflow set, and digits keeps the text for the message.
int32_t tokenfile::readnumber(int first, int32_t& value, bool& overflow, ZELstring& digits) {
    int base = first == '$' ? 16 : 10;
    uint64_t accumulated = 0;
    int32_t count = 0;
    digits = "";
    overflow = false;
    if (IsDigit(first)) {
        accumulated = uint64_t(first - '0');
        digits.AppendChar(char(first));
        count = 1;
    }
    // The value is built in 64 bits and checked after every digit, so a
    // literal too large for 32 bits is told apart instead of wrapping round.
    for (int digit = DigitValue(peekchar(), base); digit >= 0; digit = DigitValue(peekchar(), base)) {
        digits.AppendChar(char(readchar()));
        // The accumulator is at most INT32_MAX before each step, so the multiplication cannot
        // leave 64 bits. For 2147483648 the last digit sets overflow; further digits are still
        // consumed so that they do not start a new token.
        if (!overflow) {
            accumulated = accumulated * uint64_t(base) + uint64_t(digit);
            overflow = accumulated > uint64_t(INT32_MAX);
        }
        ++count;
    }
    value = overflow ? 0 : int32_t(accumulated);
    if (count == 0) {
        reportError(base == 16 ? MsgBadHexNumber : MsgBadDecimalNumber);
        value = 0;
        return -1;
    }
    return count;
}

// Called with the opening quote consumed; leaves the contents in value, without quotes. Escapes
// are recognised between back quotes, while in the other two kinds a backslash is an ordinary
// character.
void tokenfile::readstring(int quote, ZELstring& value) {
    value = "";
    bool escapes = quote == '`';
    for (;;) {
        int c = peekchar();
        // The closing quote is exempt from the length test, so a string of exactly MaxLength
        // characters is accepted.
        if (c == 0 || IsLineEnd(c) || (value.Length() == ZELstring::MaxLength && c != quote)) {
            // The line end stays for the statement to end on.
            reportError(MsgStringTooLong);
            return;
        }
        readchar();
        if (c == quote) return;
        if (!escapes || c != '\\') {
            value.AppendChar(char(c));
            continue;
        }
        int next = peekchar();
        if (next == '$') {
            readchar();
            // Exactly two hex digits are taken: \$41 gives 4 * 16 + 1 = 65, the letter A. In \$4G
            // the 4 is consumed and the escape dropped with an error, and G is then read as an
            // ordinary character.
            int high = DigitValue(peekchar(), 16);
            if (high >= 0) readchar();
            int low = high >= 0 ? DigitValue(peekchar(), 16) : -1;
            if (low < 0) {
                reportError(MsgBadHexEscape);
                continue;
            }
            readchar();
            value.AppendChar(char(high * 16 + low));
            continue;
        }
        const Escape* escape = nullptr;
        for (const Escape& e : SimpleEscapes)
            if (e.c == next) escape = &e;
        if (escape != nullptr) {
            readchar();
            value.AppendChar(escape->byte);
            continue;
        }
        reportError(MsgBadEscape);
        // The pair is dropped; a line end stays to close the string.
        if (next != 0 && !IsLineEnd(next)) readchar();
    }
}

// Consumes the line feed as well, so the next character read belongs to the following line.
void tokenfile::skipRestOfLine() {
    for (int c = readchar(); c != 0 && c != '\n'; c = readchar()) {
    }
}

void tokenfile::reportError(int32_t code) { owner_.ReportError(fileNumber_, line_, code); }

void tokenfile::reportWarning(int32_t code) { owner_.ReportWarning(fileNumber_, line_, code); }

// ---------------------------------------------------------------------------
// Tokens

void tokenfile::produceEndOfFile(token& out) {
    // The end token can be fetched repeatedly: the states that produce it stay in place or are
    // reached again, and readchar keeps returning 0.
    out.set("", tokenkind::Word, tokenid::EndOfFile, fileNumber_, line_, 0, "", returntype::None);
}

// A compilation given up reads as if the source ended here.
bool tokenfile::endIfAbandoned(token& out) {
    // Clearing pushed_ drops a token peeked earlier, so the parser sees the end at once and not
    // after one more token.
    if (!owner_.Abandoned()) return false;
    pushed_ = false;
    produceEndOfFile(out);
    return true;
}

void tokenfile::produceOperator(token& out, const char* text, int32_t id, int32_t line) {
    out.set(text, tokenkind::Operator, id, fileNumber_, line, 0, "", returntype::None);
}

void tokenfile::produceName(token& out, const ZELstring& word, int32_t value, int32_t line,
                            bool resolve) {
    // The token is filled before Resolve is called, because Resolve works on the token itself.
    // With a null scope, or when resolve is false, the word stays a plain Name.
    out.set(word, tokenkind::Name, tokenid::Name, fileNumber_, line, value, "", returntype::None);
    lastWasWord_ = true;
    if (resolve && scope_ != nullptr) scope_->Resolve(out);
}

void tokenfile::produceHostText(token& out) {
    // Carries the line on which the host command began, even for text from a continuation line.
    // The buffer and its flag are cleared afterwards so that the next piece of the same command
    // starts empty.
    out.set(hostText_, tokenkind::Literal, tokenid::StringLiteral, fileNumber_, hostLineStart_, 0,
            hostText_, returntype::String);
    hostText_ = "";
    hostTooLong_ = false;
}

void tokenfile::appendHostText(int c) {
    // The error is given once per piece of text, however many characters are in excess;
    // produceHostText clears the flag again.
    if (hostText_.Length() == ZELstring::MaxLength) {
        // A host command cut short would reach the network element changed.
        if (!hostTooLong_) reportError(MsgLineTooLong);
        hostTooLong_ = true;
        return;
    }
    hostText_.AppendChar(char(c));
}

// Each step returns true when it has filled out, and false when it has merely consumed input or
// changed state_. A line ab{x}cd leaves as eight tokens: hostcmd, the opening parenthesis, "ab", a
// comma, x, a comma, "cd" and the closing parenthesis.
int32_t tokenfile::lex(token& out) {
    out = token();
    lastWasWord_ = false;
    bool done = false;
    while (!done) {
        switch (state_) {
        case LineStart: done = stepLineStart(out); break;
        case Comment: done = stepComment(out); break;
        case HostLine: done = stepHostLine(out); break;
        case HostOpener:
            // The id makes this an opening parenthesis; the text is what a message about the token
            // would show.
            produceOperator(out, "implicit host line", tokenid::OpenParen, hostLineStart_);
            hostText_ = "";
            hostTooLong_ = false;
            hostContinued_ = false;
            // current_ still holds the first character of the line. A line that opens with '{'
            // goes straight to the name, without an empty text in front of it.
            state_ = current_ == '{' ? HostEmbeddedName : HostText;
            done = true;
            break;
        case HostText: done = stepHostText(out); break;
        case HostContinuation: done = stepHostContinuation(out); break;
        case HostEmbeddedName: done = stepEmbeddedName(out); break;
        case HostComma:
            produceOperator(out, ",", tokenid::Comma, hostLineStart_);
            state_ = current_ == '{' ? HostEmbeddedName : HostText;
            done = true;
            break;
        case HostCloser:
            produceOperator(out, ")", tokenid::CloseParen, hostLineStart_);
            // current_ is the character that ended the command. A '!' or '@' that began a
            // continuation line has been consumed already, so its state is entered directly.
            state_ = current_ == '!' ? Comment : (current_ == '@' ? AfterAt : LineStart);
            done = true;
            break;
        case AfterAt: done = stepAfterAt(out); break;
        case Statement: done = stepStatement(out); break;
        }
    }
    // Counts tokens as they are lexed, the end token included; handing out a pushed-back token
    // does not count again.
    ++tokenCount_;
    return out.id;
}

bool tokenfile::stepLineStart(token& out) {
    int c = readchar();
    if (c == 0) {
        produceEndOfFile(out);
        return true;
    }
    if (IsBlank(c) || IsLineEnd(c)) return false;
    if (c == '!') {
        state_ = Comment;
    } else if (c == '@') {
        state_ = AfterAt;
    } else {
        // Saved here because a continued command moves line_ on while all its tokens report this
        // line.
        hostLineStart_ = line_;
        state_ = HostLine;
    }
    return false;
}

bool tokenfile::stepComment(token& out) {
    static const char Marker[] = "$$$$!";
    const int32_t markerLength = int32_t(sizeof Marker - 1);
    // Set first because both ways out of this step go on with a new line.
    state_ = LineStart;
    if (available(markerLength) &&
        std::memcmp(window_.data() + next_, Marker, size_t(markerLength)) == 0) {
        // The marker is skipped without readchar; it holds no line feed, so line_ remains right.
        next_ += markerLength;
        // The old end-of-subroutine marker; the rest of its line is read as a new line.
        out.set("!$$$$!", tokenkind::Command, tokenid::EosubMarker, fileNumber_, line_, 0, "",
                returntype::None);
        lastWasWord_ = true;
        if (scope_ != nullptr) scope_->Resolve(out);
        reportWarning(MsgUseEosub);
        return true;
    }
    skipRestOfLine();
    return false;
}

bool tokenfile::stepHostLine(token& out) {
    // The error setting takes precedence over the warning. In either case the call is still
    // produced, so parsing goes on normally.
    if (owner_.options.ErrorImplicitHostCommands) {
        owner_.ReportError(fileNumber_, hostLineStart_, MsgImplicitHostCommand);
    } else if (owner_.options.WarnImplicitHostCommands) {
        owner_.ReportWarning(fileNumber_, hostLineStart_, MsgImplicitHostCommand);
    }
    produceName(out, "hostcmd", 0, hostLineStart_, true);
    state_ = HostOpener;
    return true;
}

bool tokenfile::stepHostText(token& out) {
    // The character that led to this state has been read but not yet stored, so the loop starts
    // with it instead of reading another.
    int c = current_;
    for (;;) {
        // hostContinued_ tells whether the last significant character was ',' or '&'. Blanks and a
        // CR leave it unchanged, so spaces after the comma do not stop the continuation.
        if (c == ',' || c == '&') {
            appendHostText(c);
            hostContinued_ = true;
        } else if (IsBlank(c)) {
            appendHostText(c);
        } else if (c != '\r') {
            appendHostText(c);
            hostContinued_ = false;
        }
        c = readchar();
        // The text is not produced yet: hostText_ is kept and the next line is appended to it,
        // without the line feed.
        if (c == '\n' && hostContinued_) {
            state_ = HostContinuation;
            return false;
        }
        if (c == '\n' || c == 0) {
            produceHostText(out);
            state_ = HostCloser;
            return true;
        }
        if (c == '{') {
            produceHostText(out);
            state_ = HostComma;
            return true;
        }
    }
}

bool tokenfile::stepHostContinuation(token& out) {
    // Leading blanks are held back until it is known that the line belongs to the command. A line
    // "a," followed by "  b" gives the text "a,  b".
    ZELstring blanks;
    for (;;) {
        int c = readchar();
        if (IsBlank(c)) {
            blanks.AppendChar(char(c));
            continue;
        }
        // A CR LF source carries a CR before every line feed.
        if (c == '\r') continue;
        // The expected continuation did not come: the source ended, the line is empty, or it
        // starts a comment or a statement. The text gathered so far completes the command.
        if (c == 0 || c == '\n' || c == '!' || c == '@') {
            produceHostText(out);
            state_ = HostCloser;
            return true;
        }
        for (int32_t i = 0; i < blanks.Length(); ++i) appendHostText(blanks.CharAt(i));
        hostContinued_ = false;
        if (c == '{') {
            produceHostText(out);
            state_ = HostComma;
            return true;
        }
        state_ = HostText;
        return false;
    }
}

bool tokenfile::stepEmbeddedName(token& out) {
    int c = readchar();
    ZELstring word;
    int next = c;
    // When no word follows the '{', an empty name is produced and the character just read is
    // tested as the closing brace.
    if (IsWordChar(c)) {
        readword(c, word);
        next = readchar();
    }
    produceName(out, word, 0, hostLineStart_, true);
    // Only a ',' or '&' that ends the line continues it, not one before the name.
    hostContinued_ = false;
    if (next == '}') {
        next = readchar();
    } else {
        // The character found in place of the brace is not lost. It stays in current_ and begins
        // the text after the next comma, unless it ends the line.
        reportError(MsgExpectedCloseBrace);
    }
    while (next == '\r') next = readchar();
    state_ = next == 0 || next == '\n' ? HostCloser : HostComma;
    return true;
}

bool tokenfile::stepAfterAt(token& out) {
    int c = readchar();
    // A doubled '@' makes the rest of the line a comment.
    if (c == '@') {
        state_ = Comment;
        return false;
    }
    if (c == 0) {
        produceEndOfFile(out);
        return true;
    }
    if (IsLineEnd(c)) {
        // A lone '@' is an empty statement.
        state_ = LineStart;
        return false;
    }
    state_ = Statement;
    if (c == '{') {
        produceOperator(out, "{", tokenid::OpenBrace, line_);
        return true;
    }
    ZELstring word;
    // A digit may begin this word, unlike a word later in the statement. Any other character
    // becomes a name of one character.
    if (IsWordChar(c)) {
        readword(c, word);
    } else {
        word.AppendChar(char(c));
    }
    // The value -1 distinguishes the name directly after '@' from other names, which carry 0. It
    // is looked up whatever the caller of gettoken asked for.
    produceName(out, word, -1, line_, true);
    return true;
}

bool tokenfile::lexCharacterLiteral(int first, token& out) {
    int32_t line = line_;
    int32_t value;
    bool overflow;
    ZELstring digits;
    // On failure no token is filled; false makes lex carry on with the characters after the
    // literal.
    if (readnumber(first, value, overflow, digits) < 0) return false;
    if (overflow) {
        // Too large for 32 bits: shown as written.
        owner_.ReportError(fileNumber_, line, MsgNotAsciiCharacter, " - '%c%s'", first, digits.c_str());
        return false;
    }
    // One byte is the limit: #65 and $41 both give the string "A", while #256 is reported.
    if (value > 255) {
        owner_.ReportError(fileNumber_, line, MsgNotAsciiCharacter, " - '%c%" PRId32 "'", first, value);
        return false;
    }
    const char character[2] = {char(value), 0};
    out.set("", tokenkind::Literal, tokenid::StringLiteral, fileNumber_, line, 0, character,
            returntype::String);
    return true;
}

bool tokenfile::lexIntegerLiteral(int first, token& out) {
    int32_t line = line_;
    int32_t value;
    bool overflow;
    ZELstring digits;
    // The result can be ignored because the caller passes a digit, so there is at least one.
    readnumber(first, value, overflow, digits);
    if (overflow) {
        char text[512];
        std::snprintf(text, sizeof text, "Integer literal too large - '%s'", digits.c_str());
        owner_.Error(fileNumber_, line, text);
    }
    // The text is made from the value, not from the source, so 007 and 7 give the same token text.
    // After an overflow the token is still produced, with value 0, and the parser finds an operand
    // where it expects one.
    ZELstring rendering;
    rendering.SetInteger(value);
    out.set(rendering, tokenkind::Literal, tokenid::IntegerLiteral, fileNumber_, line, value, "",
            returntype::Integer);
    return true;
}

// Reads one item of a statement line. Returning false without changing state_ makes lex call this
// step again, which is how blanks and rejected characters are passed over.
bool tokenfile::stepStatement(token& out) {
    int c = readchar();
    int32_t line = line_;
    if (c == 0) {
        produceEndOfFile(out);
        return true;
    }
    if (IsBlank(c)) return false;
    if (IsLineEnd(c)) {
        // A statement ends at the end of its line.
        state_ = LineStart;
        return false;
    }
    switch (c) {
    case '!': state_ = Comment; return false;
    // A further '@' begins another statement on the same line.
    case '@': state_ = AfterAt; return false;
    // The line feed is skipped along with the rest of the line and state_ stays Statement, so the
    // statement continues on the next line.
    case '\\': skipRestOfLine(); return false;
    case '#':
    case '$': return lexCharacterLiteral(c, out);
    case '.':
        if (peekchar() == '.') {
            readchar();
            produceOperator(out, "..", tokenid::Range, line);
            return true;
        }
        reportError(MsgLoneDot);
        return false;
    case '<':
        // The second character is peeked first and consumed just when it completes a two-character
        // operator; otherwise it is left for the next token.
        if (peekchar() == '>') {
            readchar();
            produceOperator(out, "<>", tokenid::NotEqual, line);
        } else if (peekchar() == '=') {
            readchar();
            produceOperator(out, "<=", tokenid::LessOrEqual, line);
        } else {
            produceOperator(out, "<", tokenid::Less, line);
        }
        return true;
    case '>':
        if (peekchar() == '=') {
            readchar();
            produceOperator(out, ">=", tokenid::GreaterOrEqual, line);
        } else {
            produceOperator(out, ">", tokenid::Greater, line);
        }
        return true;
    default: break;
    }
    if (IsQuote(c)) {
        ZELstring value;
        readstring(c, value);
        out.set("", tokenkind::Literal, tokenid::StringLiteral, fileNumber_, line, 0, value,
                returntype::String);
        return true;
    }
    if (IsDigit(c)) return lexIntegerLiteral(c, out);
    for (const OperatorChar& op : SingleOperators) {
        if (op.c == c) {
            const char text[2] = {op.c, 0};
            produceOperator(out, text, op.id, line);
            return true;
        }
    }
    if (IsWordStart(c)) {
        ZELstring word;
        readword(c, word);
        produceName(out, word, 0, line, lookUp_);
        return true;
    }
    owner_.ReportError(fileNumber_, line, MsgIllegalCharacter, " '%c'", c);
    return false;
}

// ---------------------------------------------------------------------------
// Reading interface

int32_t tokenfile::gettoken(token& out, symboltree* scope, bool lookUp) {
    // Kept for the name steps, which pass words to this scope's Resolve while lexing.
    scope_ = scope;
    if (endIfAbandoned(out)) return out.id;
    // A pushed-back token is returned as it was lexed; the scope and lookUp given now have no
    // effect on it, which is what relookup is for.
    if (pushed_) {
        out = pushedBack_;
        pushed_ = false;
        return out.id;
    }
    lookUp_ = lookUp;
    return lex(out);
}

int32_t tokenfile::peektoken(token& out, symboltree* scope) {
    scope_ = scope;
    if (endIfAbandoned(out)) return out.id;
    // Repeated peeks return the same token and read nothing more. Peeked words are lexed with
    // look-up on.
    if (!pushed_) {
        lookUp_ = true;
        lex(pushedBack_);
        // The next lex resets lastWasWord_, so the answer for this token is stored beside it for
        // relookup.
        pushedIsWord_ = lastWasWord_;
        pushed_ = true;
    }
    out = pushedBack_;
    return out.id;
}

// Consumes the token even if it is the wrong one and returns the id found, so the caller can
// compare it. out may be null when the token itself is not needed.
int32_t tokenfile::expect(token* out, int32_t id, const char* what, symboltree* scope) {
    token got;
    // A Name is requested without look-up, so a word newly read inside a statement keeps the id
    // Name even if the scope knows it.
    gettoken(got, scope, id != tokenid::Name);
    if (got.id != id)
        owner_.ReportError(fileNumber_, got.line, MsgUnexpectedToken, " - '%s' expected %s",
                           got.text.c_str(), what);
    if (out != nullptr) *out = got;
    return got.id;
}

// Repeats the look-up of a peeked token in the given scope, for use when the symbols differ from
// those at the time of the peek. Without a peeked word or a scope nothing happens.
void tokenfile::relookup(symboltree* scope) {
    // Only words are looked up: an operator's or a literal's text names nothing.
    if (pushed_ && pushedIsWord_ && scope != nullptr) scope->Resolve(pushedBack_);
}

void tokenfile::skipline() {
    // A peeked token is given up too. Skipping starts where the lexer stands, so if the peek
    // already ran on to a later line, the rest of that line is skipped.
    pushed_ = false;
    skipRestOfLine();
    state_ = LineStart;
}
