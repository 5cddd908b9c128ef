// The checker's table of Kavane keywords: commands, functions, reserved
// words and word operators, sorted by the byte values of their names; a name
// that is both a command and a function has the command row first.
#pragma once

#include <cstdint>
#include <string>

namespace kasyntax {

// Token kinds.
enum tokenkind : std::uint8_t {
    kEnd = 0,           // end of the line, or where a token could not be scanned
    kCommand = 1,       // simple command
    kSyntaxCommand = 2, // command with its own syntax
    kBoolFunction = 3,
    kIntFunction = 4,
    kTextFunction = 5,
    kReserved = 6,
    kLiteral = 7,
    kIdentifier = 8,
    kOperator = 9,
};

// Mode mask bits: the Kavane 6.21 language and the main program's
// interpreter.
constexpr std::uint8_t kModeKavane621 = 1;
constexpr std::uint8_t kModeKAI = 2;

struct keywordrow {
    std::uint8_t modemask;
    std::uint8_t y2k;
    std::int32_t compat;  // 0 none, 1-4: see findkeyword
    const char* name;     // lower case
    std::int32_t minparams;  // -1/-1: the parser handles the syntax itself
    std::int32_t maxparams;
    std::uint8_t kind;
    std::int16_t id;
};

constexpr int kKeywordCount = 184;

// Row accessors: a row outside 0..183 gives "", -1, -1, 0, 0, 0.
const keywordrow* keywordrowat(int row);
const char* keywordname(int row);
int keywordmin(int row);
int keywordmax(int row);
int keywordkind(int row);
int keywordid(int row);
int keywordmodemask(int row);

// Byte order of two names, as the table is sorted.
int comparenames(const char* a, const char* b);

// The first row of the name (exact, lower case) by binary search; -1 when
// there is none. The checker's findkeyword adds the mode and the messages.
int lookupkeyword(const std::string& lowerName);

// Token ids the parser relies on.
namespace tok {
constexpr int kSubstitutedCommand = 228;
constexpr int kCheck = 201, kCntrld = 202, kDraw = 206, kElse = 207, kEndfor = 209, kEsckey = 210, kFor = 211,
              kGosub = 212, kGoto = 213, kIf = 214, kIferror = 215, kInkey = 216, kInput = 217, kLabel = 218,
              kNext = 219, kOrdered = 220, kParamiss = 221, kPrinter = 222, kReport = 223, kSet = 224,
              kSetreply = 225, kUppercaseinput = 226, kWaitfor = 227, kWindow = 229;
constexpr int kPos = 410, kReplylen = 411, kAdvance = 500;
constexpr int kThen = 600, kTo = 601, kDownto = 602, kStep = 603, kOn = 604, kOff = 605, kWait = 606, kLast = 607,
              kCup = 608, kHigh = 609, kLow = 610, kInv = 611, kBox = 612, kOk = 613, kFail = 614, kSingle = 615,
              kAll = 616;
constexpr int kString = 700, kNumber = 701, kDigitName = 703;
constexpr int kName = 800, kSubstitutedName = 801;
constexpr int kOpen = 1000, kClose = 1001, kTilde = 1003, kNot = 1004, kTimes = 1005, kDivide = 1006, kPlus = 1007,
              kMinus = 1008, kLess = 1009, kGreater = 1010, kLessEqual = 1011, kGreaterEqual = 1012, kEqual = 1013,
              kNotEqual = 1014, kAmpersand = 1015, kCaret = 1016, kBar = 1017, kAnd = 1018, kXor = 1019, kOr = 1020,
              kComma = 1021;
}  // namespace tok

}  // namespace kasyntax
