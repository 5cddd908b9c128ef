// The message table: the text of every message code the script system
// reports. Built-in codes lie below 1000 and never change; the application adds
// its own from 1000 up.
#include "zel.h"
#include "zel_codes.h"

#include <cinttypes>
#include <cstdio>
#include <iterator>

namespace {

// One row of the constant table below. It holds only a number and a pointer, so the table can be
// built at compile time; the ZELstring objects are made later, separately for each host, when
// BuildMessages runs.
struct BuiltInMessage {
    int32_t code;
    // Points at a string literal, which lives as long as the program, so the row owns nothing and
    // needs no release.
    const char* text;
};

// 0 general; 1-102 compiler errors; 300-313 compiler warnings; 500-523 run
// time; 600-603 data files; 650-654 patterns; 700-701 strings and session
// variables; 750-756 streams; 800-805 database; 900-902 messaging; 950-953 the
// Kavane engine. The texts are the ones operators and scripts know, spelling
// included.
constexpr BuiltInMessage BuiltInMessages[] = {
    {ZELerror::General, "ZEL: An error occurred - no other information supplied"},
    {1, "Array bounds must be constant integer expressions"},
    {2, "Expected ',' or ']'"},
    {3, "Array dimensions must be between 1 and the maximum number of dimensions"},
    {4, "Lower array bound must be less than or equal to upper bound"},
    {5, "Maximum possible number of dimensions exceeded"},
    {6, "Arrays must be passed by reference"},
    {7, "ZELdatasegment::addarray - Internal error - bad tokenid"},
    {8, "ZELdatasegment::addvar - Internal error - bad tokenid"},
    {9, "'if' must be followed by a boolean expression"},
    {10, "Use @CALL to use a function like a command"},
    {11, "Clear expected a variable name but got"},
    {12, "Concatenated string exceeds character limit"},
    {13, "Constants must be initialised with a constant expression"},
    {14, "@constant must be followed by keyword 'integer', 'boolean', or 'string' to define type of constant"},
    {15, "Attempt to divide or modulo by 0"},
    {16, "'endloop / nextloop' can only be used within 'for / while / repeat'"},
    {17, "'end' does not have a matching 'begin'"},
    {18, "Couldn't find END"},
    {19, "exptree::add - Internal error - Adding operand to tree"},
    {20, "exptree::adopt - Internal error"},
    {21, "exptree::add - Internal error - Attempt to insert into non empty tree"},
    {22, "exptree::expnode::writecode - Internal error : not implemented"},
    {23, "exptree::precendence - Internal error - Got"},
    {24, "exptree::expnode::writecode - Internal error - Unsupported T_LIT"},
    {25, "exptree::expnode::writecode - Internal error - Unsupported T_SYM"},
    {26, "exptree::expnode::writecode - Internal error - Unsupported token type"},
    {27, "Expected boolean array variable for parameter"},
    {28, "Expected a boolean expression for parameter"},
    {29, "Expected boolean variable for parameter"},
    {30, "Expected '}'"},
    {31, "Expected a command or function name"},
    {32, "Expected command, procedure or variable"},
    {33, "Expected ',' or ';' or ')'"},
    {34, "'$' must be followed by 2 hex digits"},
    {35, "Expected integer expression after 'to' / 'downto'"},
    {36, "Expected integer array variable for parameter"},
    {37, "Expected an integer or string expression for parameter"},
    {38, "Expected integer expression for parameter"},
    {39, "Expected integer variable for parameter"},
    {40, "Expected keyword for parameter"},
    {41, "Expected a label name for parameter"},
    {42, "Expected parameter type"},
    {43, "Expression expected an operand"},
    {44, "Initialising expression for variable does not return required type"},
    {45, "Expresssion does not return required type"},
    {46, "Expression does not return a string"},
    {47, "Expected type to be the same for parameters"},
    {48, "Expected string array variable for parameter"},
    {49, "Expected a string expression for parameter"},
    {50, "Expected a string variable for parameter"},
    {51, "'to' or 'downto' expected"},
    {52, "Expected a trap name for parameter"},
    {53, "Expected a variable name for parameter"},
    {54, "File could not be loaded or was empty"},
    {55, "File does not appear to be a valid library"},
    {56, "Library filename must be a constant string expression"},
    {57, "Error writing file not writable or disk full"},
    {58, "@function must be followed by 'integer','boolean', or 'string'"},
    {59, "Cannot modify a function variable outside of function body"},
    {60, "'@goto / @dgoto' not supported within subroutines etc"},
    {61, "'@goto' not supported within subroutines / traps / procedures / functions"},
    {62, "Hides keyword of the same name"},
    {63, "Illegal character"},
    {64, "Implicit host command"},
    {65, "'=' must be followed by an integer expression"},
    {66, "Internal error - attempt to get an invalid code offset"},
    {67, "Invalid character following '\\'"},
    {68, "Name is not valid"},
    {69, "Invalid character in base 10 number"},
    {70, "Invalid character in hexadecimal number"},
    {71, "'@label' not supported within subroutines etc"},
    {72, "@library must be the first command in a library file."},
    {73, "@library must be followed by valid library's name."},
    {74, "Line too long"},
    {75, "Only one @library command allowed per file."},
    {76, "Not defined or not in scope"},
    {77, "Not defined or not in scope with correct type"},
    {78, "Not a variable or it is not in scope"},
    {79, "Operator not supported on booleans"},
    {80, "Operator not supported on integers"},
    {81, "Operator not supported on strings"},
    {82, "Operator not supported on these types"},
    {83, "ZELctvars::Add - Internal error - Invalid variable type"},
    {84, "Internal error in ParseParams"},
    {85, "ZELc::ParseCommand - Internal error"},
    {86, "Previously defined in current scope"},
    {87, "Assignment expression for variable does not return required type"},
    {88, "'return' allowed only within 'subroutine' 'procedure' 'function' 'trap'"},
    {89, "{} must contain a string expression"},
    {90, "symboltree::WriteXReferences - Code segment is not top level."},
    {91, "String too long or missing closing quote"},
    {92, "symboltree::WriteXReferences - Internal error - Target is not -1"},
    {93, "Too many parameters"},
    {94, "Unexpected '.' - Use '..' for ranges"},
    {95, "Unexpected Token"},
    {96, "Could not resolve reference"},
    {97, "Keyword is not supported by this application"},
    {98, "Keyword is no longer supported by ZEL"},
    {99, "'until' must be followed by a boolean expression"},
    {100, "'while' must be followed by a boolean expression"},
    {101, "Number not within ASCII character range of 0-255"},
    {102, "Nesting too deep"},
    {300, "@debug removed by compiler"},
    {301, "Empty code block after 'do'"},
    {302, "Empty code block after 'else'"},
    {303, "Empty code block after 'for'"},
    {304, "Empty code block after 'repeat'"},
    {305, "Empty code block after 'then'"},
    {306, "Empty code block"},
    {307, "Expression contains consecutive unary operators"},
    {308, "'@goto' not recommended within subroutines / traps / procedures / functions"},
    {309, "'@label' not recommended within subroutines / traps / procedures / functions"},
    {310, "Never referenced"},
    {311, "Skipping previously used library"},
    {312, "Truncation occurred"},
    {313, "Use @eosub in preference to !$$$$!"},
    {ZELerror::FatalInternal, "ZEL: Fatal Internal Error : NOP called"},
    {ZELerror::BadLabel, "ZEL: Bad label or subroutine"},
    {ZELerror::RoutineFailed, "ZEL: Procedure or function set error flag"},
    {ZELerror::BadArgumentNumber, "ZEL: Invalid argument number"},
    {ZELerror::ArgumentOutOfRange, "ZEL: Argument outside allowable range"},
    {ZELerror::BadInsetType, "ZEL: Internal Error : INSET called with bad type"},
    {ZELerror::BadInterval, "ZEL: Bad interval"},
    {ZELerror::BadEnvironmentVariable, "ZEL: Bad environment variable"},
    {ZELerror::DivideByZero, "ZEL: Divide by zero"},
    {ZELerror::IndexOutOfBounds, "ZEL: Array index out of bounds"},
    {ZELerror::NotACharacter, "ZEL: Not an ASCII character 0 - 255"},
    {ZELerror::BadBufferSize, "ZEL: Bad buffer size"},
    {ZELerror::MenuCancelled, "ZEL: Menu cancelled or timed out"},
    {ZELerror::TooManyMenuItems, "ZEL: Too many menu items"},
    {ZELerror::NotALabel, "ZEL: Internal Error : Not a label"},
    {ZELerror::EventDeleteFailed, "ZEL: Error attempting to delete event"},
    {ZELerror::TooManyDoCommandValues, "ZEL: Too many docmd parameters"},
    {ZELerror::DoCommandIndex, "ZEL: Docmd index out of bounds"},
    {ZELerror::NothingToExecute, "ZEL: Nothing to execute"},
    {ZELerror::TrapSetError, "ZEL: Error flag set on return from trap"},
    {ZELerror::BadDateTime, "ZEL: Invalid date time supplied"},
    {ZELerror::KeywordNotImplemented, "ZEL: Keyword not implemented by application"},
    {ZELerror::SecondDimensionNotTwo, "ZEL: Second dimension of array must equal 2"},
    {ZELerror::ExpectedHexDigits, "ZEL: Expected hex digits in parameter"},
    {ZELerror::FileNameEmpty, "ZEL: File name empty"},
    {ZELerror::FileOperationFailed, "ZEL: File operation failed"},
    {ZELerror::FileNotOpen, "ZEL: File not open or invalid name"},
    {ZELerror::SeekFailed, "ZEL: Seek failed"},
    {ZELerror::BadPattern, "ZEL: Bad pattern string"},
    {ZELerror::TooManyPatterns, "ZEL: Too many patterns in use"},
    {ZELerror::BadPatternHandle, "ZEL: Invalid pattern handle"},
    {ZELerror::BadPatternLevel, "ZEL: Pattern level must be 0 or 1"},
    {ZELerror::NoMatch, "ZEL: No match found"},
    {ZELerror::StringTooLong, "ZEL: String too long"},
    {ZELerror::NoSessionVariable, "ZEL: Session variable does not exist"},
    {ZELerror::StreamNotCreated, "ZEL: Stream not created"},
    {ZELerror::StreamError, "ZEL: Stream status indicates error"},
    {ZELerror::BadStreamHandle, "ZEL: Invalid stream handle"},
    {ZELerror::SendFailed, "ZEL: Data could not be sent"},
    {ZELerror::ReadFailed, "ZEL: Data could not be read"},
    {ZELerror::BadBufferLine, "ZEL: Invalid line in buffer"},
    {ZELerror::BaudFailed, "ZEL: @baud failure - is there an active serial connection?"},
    {ZELerror::DatabaseNotLoggedOn, "ZEL: Operation on Oracle database without logon"},
    {ZELerror::DatabaseClientMissing, "ZEL: Could not locate OCI library on this workstation"},
    {ZELerror::DatabaseConnectionsExhausted, "ZEL: Oracle maximum connections already established"},
    {ZELerror::SqlTextTooLong, "ZEL: SQL text longer than 4000 characters refused"},
    {ZELerror::BadSqlStatement, "ZEL: SQL statement number outside 0 to 31"},
    {ZELerror::SqlNotPrepared, "ZEL: SQL statement not prepared"},
    {ZELerror::MessagingNotAvailable, "ZEL: Messaging not implemented"},
    {ZELerror::MessageFailed, "ZEL: Message operation failed"},
    {ZELerror::BadMessageAttribute, "ZEL: Message attribute is wrong type or size"},
    {ZELerror::KavaneParse, "KAI: KAVANE 6 Interpreter script parsing error"},
    {ZELerror::KavaneInternal, "KAI: Internal Error"},
    {ZELerror::KavaneParameterSyntax, "KAI: Parameter syntax incorrect"},
    {ZELerror::KavaneEmptyParameters, "KAI: Function requires an empty parameter set, i.e. '()'"},
};

// Stops the build when a row is added or dropped without changing the count. The ranges add up as
// 1 general, 102 compiler errors, 14 warnings, 24 run time, 4 files, 5 patterns, 2 strings and
// session variables, 7 streams, 6 database, 3 messaging and 4 Kavane, which makes 172. Only the
// number of rows is compared, so two rows with the same code would still pass; keeping codes
// distinct is up to whoever edits the table.
static_assert(std::size(BuiltInMessages) == 172, "every built-in message has its text");

}  // namespace

// Fills this host's table on first use, so a host that never asks for or adds a message does not
// pay for it. It takes no lock itself: both callers already hold messagesLock_, and a std::mutex
// must not be locked twice by the same thread. A new caller has to take the lock first.
void ZEL::BuildMessages() {
    // An existing table is kept as it is. Rebuilding it on a later call would throw away the texts
    // that AddMessage has stored since.
    if (Messages) return;
    Messages = std::make_unique<std::map<int32_t, ZELstring>>();
    // The map orders itself by code, so the order of the rows does not matter for lookups. emplace
    // keeps the entry that is already there, so if a code appeared twice the earlier row would win
    // and the later one would be ignored without any sign.
    for (const BuiltInMessage& message : BuiltInMessages)
        Messages->emplace(message.code, ZELstring(message.text));
}

// Answers with a text for whatever code it is given: the stored one if there is one, otherwise a
// line naming the number. Callers therefore need no separate test for unknown codes, but they also
// cannot tell from the call itself that a code was unknown.
ZELstring ZEL::GetMessageText(int32_t code) {
    // Held until the function returns, which covers the building of the table, the search and the
    // construction of the returned string. Letting go earlier would allow AddMessage to replace
    // the entry while it is being read.
    std::lock_guard guard(messagesLock_);
    BuildMessages();
    // Uses find because indexing with [] would insert an empty entry for each unknown code asked
    // about, and the table would grow through mere reading.
    auto found = Messages->find(code);
    // An entry with an empty text counts as missing. If the application adds an empty text for
    // code 1000, the call succeeds, yet a later query gives "ZEL: Unknown error (1000?)" rather
    // than a blank report.
    if (found != Messages->end() && !found->second.IsEmpty()) return found->second;
    // Large enough for the longest case: 20 characters before the number, up to 11 for
    // -2147483648, 2 after it and the terminator make 34 bytes. Longer wording has to be checked
    // against this size, since snprintf would cut it.
    char text[64];
    // Reached, for example, by code 400, which lies between the compiler warnings and the run-time
    // errors and has no row, giving "ZEL: Unknown error (400?)".
    std::snprintf(text, sizeof text, "ZEL: Unknown error (%" PRId32 "?)", code);
    return ZELstring(text);
}

// Only application codes may be added or replaced, so a built-in text stays
// what operators and scripts know it as.
bool ZEL::AddMessage(int32_t code, const char* text) {
    // The same lock as in GetMessageText, so a reader sees either the old text or the new one.
    // Calling GetMessageText from inside this function would lock the mutex a second time and must
    // be avoided.
    std::lock_guard guard(messagesLock_);
    // Has to come before the assignment below, which goes through the Messages pointer; that
    // pointer is null until the first build. A refused call therefore also leaves a built table
    // behind.
    BuildMessages();
    // Rejects any code below the application range, including negative ones and unused gaps such
    // as 400, not just codes that have a built-in row. The null test keeps a null pointer from
    // reaching the ZELstring constructor.
    if (code < ZELerror::FirstApplicationCode || text == nullptr) return false;
    (*Messages)[code] = ZELstring(text);
    // True for a new code and for a replaced one alike. The assignment overwrites, unlike the
    // emplace in BuildMessages, so when the application adds code 1000 twice the second text is
    // the one reported from then on.
    return true;
}
