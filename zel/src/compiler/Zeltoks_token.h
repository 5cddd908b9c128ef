// token: one lexical item of a Zel source.
//
// The same value serves three users: the tokenizer hands tokens to the
// parsers, the symbol tables store one token per declared name (the keyword
// rows included), and the expression-tree nodes build on it. Which fields
// carry meaning depends on the token id; the constants below name the kinds,
// the ids and the return types.
#pragma once

#include "Zelcomon_string.h"

#include <cstdint>
#include <cstring>
#include <string>

// What kind of item a token is; the keyword table's kinds are the same bits.
namespace tokenkind {
inline constexpr int32_t Word = 1;  // a plain word, and end of file
inline constexpr int32_t Command = 2;
inline constexpr int32_t CompilerKeyword = 4;
inline constexpr int32_t Function = 8;
inline constexpr int32_t Auxiliary = 16;
inline constexpr int32_t Literal = 32;  // literal or named constant
inline constexpr int32_t Name = 64;     // identifier, declared symbol, host-command word
inline constexpr int32_t Operator = 128;  // operator or punctuation
}  // namespace tokenkind

// The type of the value an item yields.
namespace returntype {
inline constexpr int32_t None = -1;
inline constexpr int32_t Integer = 0;
inline constexpr int32_t Boolean = 1;
inline constexpr int32_t String = 2;
}  // namespace returntype

namespace tokenid {
inline constexpr int32_t EndOfFile = 0;
// "!$$$$!" as the lexer reads it; the keyword row it resolves to has its own id.
inline constexpr int32_t EosubMarker = 133;

// Keyword rows occupy these ranges (the keyword table gives each row its id).
inline constexpr int32_t FirstCommand = 100, LastCommand = 247;
inline constexpr int32_t FirstCompilerKeyword = 300, LastCompilerKeyword = 331;
inline constexpr int32_t FirstFunction = 400, LastFunction = 541;
inline constexpr int32_t FirstAuxiliary = 600, LastAuxiliary = 615;

inline constexpr int32_t IntegerLiteral = 700;  // literal or integer constant
inline constexpr int32_t BooleanLiteral = 701;  // the boolean constants
inline constexpr int32_t StringLiteral = 702;   // the value lies in the second text

// A name not (yet) known, or a word of an implicit host command line.
inline constexpr int32_t Name = 800;

// Symbols declared in the scopes.
inline constexpr int32_t Label = 801;
inline constexpr int32_t LabelReference = 802;  // variable holding a label's code offset
inline constexpr int32_t Subroutine = 803;
inline constexpr int32_t SubroutineReference = 804;
inline constexpr int32_t Trap = 805;
inline constexpr int32_t Procedure = 806;
inline constexpr int32_t IntegerFunction = 807;
inline constexpr int32_t BooleanFunction = 808;
inline constexpr int32_t StringFunction = 809;
inline constexpr int32_t IntegerVariable = 810;
inline constexpr int32_t BooleanVariable = 811;
inline constexpr int32_t StringVariable = 812;
inline constexpr int32_t IntegerByReference = 813;
inline constexpr int32_t BooleanByReference = 814;
inline constexpr int32_t StringByReference = 815;
inline constexpr int32_t IntegerConstant = 816;
inline constexpr int32_t BooleanConstant = 817;
inline constexpr int32_t StringConstant = 818;
inline constexpr int32_t IntegerArray = 819;
inline constexpr int32_t BooleanArray = 820;
inline constexpr int32_t StringArray = 821;
inline constexpr int32_t IntegerArrayByReference = 822;
inline constexpr int32_t BooleanArrayByReference = 823;
inline constexpr int32_t StringArrayByReference = 824;
inline constexpr int32_t FirstSymbol = Label, LastSymbol = StringArrayByReference;

// Operators and punctuation (kind Operator). OpenParen and CloseParen also
// open and close the argument list of an implicit host command line.
inline constexpr int32_t OpenParen = 1000;
inline constexpr int32_t CloseParen = 1001;
inline constexpr int32_t Tilde = 1003;
inline constexpr int32_t Not = 1004;
inline constexpr int32_t Multiply = 1005;
inline constexpr int32_t Divide = 1006;
inline constexpr int32_t Modulo = 1007;  // '%' and "mod"
inline constexpr int32_t Plus = 1008;
inline constexpr int32_t Minus = 1009;
inline constexpr int32_t Less = 1010;
inline constexpr int32_t Greater = 1011;
inline constexpr int32_t LessOrEqual = 1012;
inline constexpr int32_t GreaterOrEqual = 1013;
inline constexpr int32_t Equal = 1014;
inline constexpr int32_t NotEqual = 1015;
inline constexpr int32_t Ampersand = 1016;
inline constexpr int32_t Caret = 1017;
inline constexpr int32_t Bar = 1018;
inline constexpr int32_t And = 1019;
inline constexpr int32_t Xor = 1020;
inline constexpr int32_t Or = 1021;
inline constexpr int32_t Comma = 1022;
inline constexpr int32_t OpenBracket = 1024;
inline constexpr int32_t CloseBracket = 1025;
inline constexpr int32_t Semicolon = 1026;
inline constexpr int32_t Range = 1027;  // ".."
inline constexpr int32_t OpenBrace = 1028;
inline constexpr int32_t CloseBrace = 1029;
}  // namespace tokenid

// The text of a token, held at its own length (at most 255 bytes, NULs
// included) rather than in a whole ZELstring: a compilation copies tokens at
// every read and keeps one per symbol, so their size is the compiler's speed
// and memory. It offers the ZELstring operations the compiler uses, with the
// same results, and converts to a ZELstring where one is needed.
class tokentext {
public:
    tokentext() = default;
    tokentext(const char* s) : text_(s, CutLength(s)) {}
    tokentext(const ZELstring& s) : text_(s.Data(), size_t(s.Length())) {}
    tokentext& operator=(const char* s) {
        text_.assign(s, CutLength(s));
        return *this;
    }
    tokentext& operator=(const ZELstring& s) {
        text_.assign(s.Data(), size_t(s.Length()));
        return *this;
    }
    operator ZELstring() const {
        ZELstring s;
        s.SetBytes(text_.data(), Length());
        return s;
    }

    int32_t Length() const { return int32_t(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    const char* c_str() const { return text_.c_str(); }
    const char* Data() const { return text_.data(); }
    const std::string& Bytes() const { return text_; }
    void AppendChar(char c) {
        if (Length() < ZELstring::MaxLength) text_.push_back(c);
    }
    void Truncate(int32_t n) {
        if (n >= 0 && n < Length()) text_.resize(size_t(n));
    }
    void SetInteger(int32_t v) { text_ = std::to_string(v); }
    // ASCII letters only, as ZELstring::ToUpper.
    tokentext& ToUpper() {
        for (char& c : text_)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        return *this;
    }
    tokentext Upper() const {
        tokentext copy(*this);
        return copy.ToUpper();
    }
    bool Equals(const char* s) const { return text_ == s; }
    // <0, 0 or >0 by unsigned bytes; a proper prefix is the smaller.
    int Compare(const tokentext& other) const { return text_.compare(other.text_); }
    bool operator==(const tokentext& other) const { return text_ == other.text_; }
    bool operator!=(const tokentext& other) const { return text_ != other.text_; }

private:
    // A C text is kept up to its NUL, at most 255 bytes, as ZELstring does.
    static size_t CutLength(const char* s) { return ::strnlen(s, size_t(ZELstring::MaxLength)); }

    std::string text_;
};

class token {
public:
    static constexpr int32_t AllGroups = 1023;

    token() = default;
    token(const token&) = default;
    token& operator=(const token&) = default;
    // Expression-tree nodes derive from token.
    virtual ~token() = default;

    // Assigns the first eight fields in one call; the rest keep their values.
    void set(const tokentext& text, int32_t kind, int32_t id, int32_t file, int32_t line,
             int32_t value, const tokentext& secondText, int32_t returnType) {
        this->text = text;
        this->kind = kind;
        this->id = id;
        this->file = file;
        this->line = line;
        this->value = value;
        this->secondText = secondText;
        this->returnType = returnType;
    }

    tokentext text;  // the word (upper case once looked up), operator, or "%ld" of an integer
    int32_t kind = tokenkind::Word;
    int32_t id = tokenid::EndOfFile;
    int32_t file = 0;  // number of the source file that holds the item
    int32_t line = 0;  // from 1
    // Integer literal value; a keyword's opcode; a named constant's value;
    // -1 for a name that was looked up and not found.
    int32_t value = 0;
    tokentext secondText;  // string literal value; keyword signature
    int32_t returnType = returntype::None;
    int32_t refCount = 0;    // uses counted by the symbol tables
    int32_t codeOffset = 0;  // code position of a symbol, or of a reference's placeholder
    int32_t dataOffset = 0;  // data position of a symbol's storage, or of a reference's placeholder
    bool keyword = false;    // registered from the keyword table
    int32_t groupMask = AllGroups;  // keyword group bits of a keyword symbol
};
