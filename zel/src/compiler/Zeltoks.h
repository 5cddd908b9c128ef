// tokenfile: one Zel source file and the lexer that turns it into tokens.
//
// Zel sources are line-oriented: a line starting with '@' holds statements, a
// line starting with '!' is a comment, and any other non-blank line is an
// implicit host command line, which the lexer rewrites into a call of the
// hostcmd keyword: the keyword, '(', the text pieces and the names embedded in
// braces separated by ',', then ')'. Names are resolved against the scope the
// parser passes with each read, so the parser gets keywords, symbols and
// constants ready to use.
//
// A source may be stored scrambled: its first four bytes hold the integer -2
// and every later byte is bit-inverted.
//
// The file is read through a window of a few kilobytes as the lexer goes, so
// a source of any length costs the same memory.
#pragma once

#include "Zelcomon_string.h"
#include "Zeltoks_token.h"
#include "RegularFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class ZELc;
class symboltree;

class tokenfile {
public:
    explicit tokenfile(ZELc& owner);
    ~tokenfile();
    tokenfile(const tokenfile&) = delete;
    tokenfile& operator=(const tokenfile&) = delete;

    // Opens the file and reads its start; false when it cannot be read, is
    // no regular file, is larger than the compiler's script file limit
    // (ZELcompileoptions::MaxScriptFileKb) or is empty. refusal() says which
    // of the first three.
    bool open(const ZELstring& name);
    platform::FileRefusal refusal() const { return refusal_; }

    // The next token into `out`; its id is the result. A pushed-back token
    // comes first. `lookUp` asks for statement words to be resolved.
    int32_t gettoken(token& out, symboltree* scope, bool lookUp);
    // The next token, looked up, kept pushed back for the next read.
    int32_t peektoken(token& out, symboltree* scope);
    // Reads a token and reports "Unexpected Token" unless its id is `id`;
    // `what` names what was expected. Returns the id read.
    int32_t expect(token* out, int32_t id, const char* what, symboltree* scope);
    // Resolves a pushed-back word again, after a declaration made it known.
    void relookup(symboltree* scope);
    // Drops a pushed-back token and skips the rest of the current line.
    void skipline();

    // The include stack: a library's token file owns the file that pulled it
    // in, and hands it back when the library ends.
    tokenfile* parent() const { return parent_.get(); }
    void setParent(std::unique_ptr<tokenfile> includer) { parent_ = std::move(includer); }
    std::unique_ptr<tokenfile> releaseParent() { return std::move(parent_); }
    ZELc& owner() const { return owner_; }
    int32_t fileNumber() const { return fileNumber_; }
    const ZELstring& fileName() const { return fileName_; }
    int32_t line() const { return line_; }
    int32_t tokenCount() const { return tokenCount_; }
    // Tokens handed out by gettoken (a peeked token is not taken yet): a
    // parse loop that sees this unchanged after a pass has stalled.
    int32_t taken() const { return tokenCount_ - (pushed_ ? 1 : 0); }
    bool scrambled() const { return scrambled_; }
    bool libraryDeclared() const { return libraryDeclared_; }
    void setLibraryDeclared(bool declared) { libraryDeclared_ = declared; }

private:
    enum State : int32_t {
        LineStart,
        Comment,
        HostLine,
        HostOpener,
        HostText,
        HostContinuation,
        HostEmbeddedName,
        HostComma,
        HostCloser,
        AfterAt,
        Statement,
    };

    // True when at least n unread bytes are in the window, after reading
    // more of the file when needed.
    bool available(int32_t n);
    void closeFile();
    int readchar();
    int peekchar();
    void readword(int first, ZELstring& word);
    // Digits of a '#' (decimal) or '$' (hexadecimal) number, or of a decimal
    // number whose first digit is `first`, also kept as written in `digits`.
    // Returns the digit count, or -1 when there is no first digit. `overflow`
    // tells that the value does not fit in 32 bits (it is then 0).
    int32_t readnumber(int first, int32_t& value, bool& overflow, ZELstring& digits);
    void readstring(int quote, ZELstring& value);
    int32_t lex(token& out);

    // One step of the state machine; true when `out` holds a finished token.
    bool stepLineStart(token& out);
    bool stepComment(token& out);
    bool stepHostLine(token& out);
    bool stepHostText(token& out);
    bool stepHostContinuation(token& out);
    bool stepEmbeddedName(token& out);
    bool stepAfterAt(token& out);
    bool stepStatement(token& out);
    bool lexCharacterLiteral(int first, token& out);
    bool lexIntegerLiteral(int first, token& out);

    bool endIfAbandoned(token& out);
    void produceEndOfFile(token& out);
    void produceOperator(token& out, const char* text, int32_t id, int32_t line);
    void produceName(token& out, const ZELstring& word, int32_t value, int32_t line, bool resolve);
    void produceHostText(token& out);
    void appendHostText(int c);
    void skipRestOfLine();
    void reportError(int32_t code);
    void reportWarning(int32_t code);

    static constexpr int32_t WindowSize = 16384;

    std::unique_ptr<tokenfile> parent_;
    ZELc& owner_;
    std::FILE* file_ = nullptr;
    platform::FileRefusal refusal_ = platform::FileRefusal::None;
    std::vector<unsigned char> window_;  // the bytes read from the file, unscrambled
    int32_t next_ = 0;  // the first unread byte of the window
    int32_t end_ = 0;   // the end of the bytes read into the window
    symboltree* scope_ = nullptr;
    bool scrambled_ = false;
    bool libraryDeclared_ = false;
    int32_t tokenCount_ = 0;
    ZELstring fileName_;
    State state_ = LineStart;
    int current_ = 0;  // the character most recently read, kept between steps
    int32_t hostLineStart_ = 0;
    ZELstring hostText_;     // text of an implicit host line collected so far
    bool hostContinued_ = false;  // the host text so far ends in ',' or '&'
    bool hostTooLong_ = false;    // "Line too long" already reported for this piece
    token pushedBack_;
    bool pushed_ = false;
    bool pushedIsWord_ = false;  // the pushed-back token was read from a word
    bool lastWasWord_ = false;   // the token lexed last was read from a word
    bool lookUp_ = false;
    int32_t line_ = 1;
    int32_t fileNumber_;
};
