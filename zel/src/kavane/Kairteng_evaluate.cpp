// The expression evaluator: one pass over the text of a line with an
// accumulator, operators applied as they are met (no precedence), recursion
// only for brackets and for the right operands of relations and logical
// operators, which take the rest of the expression.
#include "Kairteng.h"

#include "Zelenginehost.h"
#include "zel_codes.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <vector>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsQuote(char c) { return c == '"' || c == '\'' || c == '`'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
// Square brackets belong to the name, so NAME[2] is scanned as one identifier. The cast keeps
// bytes above 127 from reaching isalnum as negative numbers, which it does not accept.
bool IsIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '[' || c == ']';
}

// The three range tests below rely on this numbering: a new code must fall inside the range of its
// group. Codes outside all three ranges end up in EvalBitwise.
enum Operator : int32_t {
    Add = 1, Subtract = 2, Multiply = 3, Divide = 4,
    Equal = 10, NotEqual = 11, Greater = 12, Less = 13, GreaterEqual = 14, LessEqual = 15,
    And = 20, Xor = 21, Or = 22, Not = 23,
    BitOr = 30, BitAnd = 31, BitXor = 32,
};

struct OperatorRow {
    const char* text;
    int32_t code;
};

// Longer texts before their prefixes.
constexpr OperatorRow Operators[] = {
    {"<=", LessEqual}, {"<>", NotEqual}, {">=", GreaterEqual}, {"AND", And}, {"NOT", Not},
    {"XOR", Xor},      {"OR", Or},       {"<", Less},          {">", Greater}, {"=", Equal},
    {"+", Add},        {"-", Subtract},  {"*", Multiply},      {"/", Divide},  {"|", BitOr},
    {"&", BitAnd},     {"^", BitXor},
};

bool IsArithmetic(int32_t op) { return op >= Add && op <= Divide; }
bool IsRelational(int32_t op) { return op >= Equal && op <= LessEqual; }
bool IsLogical(int32_t op) { return op >= And && op <= Not; }

// Compares whole names, already in upper case from ScanIdentifier. ScanOperator matches mere
// beginnings and would find OR in ORDER, so this test has to come before it.
bool IsLogicalWord(const ZELstring& name) {
    return name.Equals("AND") || name.Equals("OR") || name.Equals("XOR") || name.Equals("NOT");
}

ZELstring Truth(bool value) { return ZELstring(value ? "1" : "0"); }

}  // namespace

// The state of one evaluation. Mode 0 expects a bracketed list and turns into mode 2 once the
// bracket is open; mode 3 reads a single value and stops in front of the comma or closing bracket,
// which belongs to the list outside.
struct KAIrteng::Scan {
    Scan(ZELstring* text, int32_t start, int32_t scanMode, bool relation)
        : line(text), position(start), mode(scanMode), insideRelation(relation) {}

    ZELstring* line;
    int32_t position;
    int32_t mode;
    // Set while the unbracketed right side of a relation is read, where ScanStep refuses a second
    // relation.
    bool insideRelation;
    ZELstring accumulator;
    // Tells an empty text that was read as a value from no value at all.
    bool haveValue = false;
    bool finished = false;
    // Collected here and not on the value stack, because keywords called within the list use that
    // stack for their own parameters.
    std::vector<ZELstring> values;

    void PushAccumulator() {
        // A missing value counts as an empty one before a comma, so (1,,2) gives three values. The
        // closing bracket pushes only a value that is there: () gives none and (1,) gives one.
        values.push_back(haveValue ? accumulator : ZELstring());
        accumulator.Clear();
        haveValue = false;
    }
    void Take(const ZELstring& value) {
        accumulator = value;
        haveValue = true;
    }
    ZELstring Rest() const { return line->SubString(position, ZELstring::MaxLength); }
};

// ---------------------------------------------------------------- scanners

int32_t KAIrteng::ScanIdentifier(ZELstring* line, ZELstring& name, int32_t position) {
    name.Clear();
    int32_t i = position;
    while (IsBlank(line->CharAt(i))) ++i;
    for (;;) {
        const char c = line->CharAt(i);
        if (c == '{') {
            // The expansion takes the place of the braces in the line, so the same index is read
            // again and the new text becomes part of the name.
            if (!Substitute(line, i)) return 0;
            continue;
        }
        if (!IsIdentifierChar(c)) break;
        name.AppendChar(c);
        ++i;
    }
    // Digits are identifier characters too, so 12 comes back as a name; callers look for such a
    // variable before they read a number.
    if (name.IsEmpty()) return 0;
    name.ToUpper();
    // The length includes the skipped blanks, so adding it to the position leads just past the
    // name.
    return i - position;
}

// Reads a number or a character code and returns the characters used, blanks and prefix included,
// or 0 when no digit follows. The limit on digits applies only when it is above zero.
int32_t KAIrteng::ParseNumber(const ZELstring& line, ZELstring& text, int32_t maxDigits,
                              bool& isCharacter, int32_t position) {
    text.Clear();
    isCharacter = false;
    int32_t i = position;
    while (IsBlank(line.CharAt(i))) ++i;
    char prefix = 0;
    // A minus makes a negative number, # a character given by its decimal code and $ one given by
    // its hexadecimal code: #65 and $41 both give the letter A.
    if (line.CharAt(i) == '-' || line.CharAt(i) == '#' || line.CharAt(i) == '$') prefix = line.CharAt(i++);
    const bool hex = prefix == '$';
    ZELstring digits;
    while ((hex ? IsHexDigit(line.CharAt(i)) : IsDigit(line.CharAt(i))) &&
           (maxDigits <= 0 || digits.Length() < maxDigits))
        digits.AppendChar(line.CharAt(i++));
    if (digits.IsEmpty()) return 0;
    if (prefix == '#' || prefix == '$') {
        const char code = char(hex ? digits.HexToInteger() : digits.ToInteger());
        // Passed with its length and not as a C string, so that code 0 is still handed over as one
        // byte.
        text.SetBytes(&code, 1);
        isCharacter = true;
    } else {
        if (prefix == '-') text.AppendChar('-');
        // The digits are kept as written: 007 stays 007 until an operator turns it into a number.
        text.Append(digits);
    }
    return i - position;
}

// Returns the length of the first table entry that the text begins with, in either case of
// letters, or 0 with code 0. The end of the line cannot match an operator character, so the
// comparison stops there by itself.
int32_t KAIrteng::ScanOperator(const ZELstring& line, int32_t& code, int32_t position) {
    code = 0;
    for (const OperatorRow& row : Operators) {
        int32_t n = 0;
        while (row.text[n] != '\0' &&
               std::toupper(static_cast<unsigned char>(line.CharAt(position + n))) == row.text[n])
            ++n;
        if (row.text[n] != '\0') continue;
        code = row.code;
        return n;
    }
    return 0;
}

ZELstring KAIrteng::OperatorText(int32_t code) {
    for (const OperatorRow& row : Operators)
        if (row.code == code) return ZELstring(row.text);
    // The longest text, with an eleven-character negative number, takes 34 characters and the
    // closing zero, so 40 are enough.
    char text[40];
    std::snprintf(text, sizeof text, "Operator (%d) not defined", int(code));
    return ZELstring(text);
}

// Tells whether an opening bracket follows the name. Callers use it to let a variable and a
// function share a name: the bare name reads the variable, the name with a bracket calls the
// function.
bool KAIrteng::IsCallAhead(ZELstring* line, const ZELstring& name, int32_t position) {
    const int32_t found = line->SubString(position, ZELstring::MaxLength).Find(name, 1, false);
    if (found < 0) return false;
    int32_t i = position + found + name.Length();
    for (;;) {
        while (IsBlank(line->CharAt(i))) ++i;
        // Braces after the name are expanded in the line itself, and the loop then looks again,
        // since the new text may begin with blanks, more braces or the bracket.
        if (line->CharAt(i) != '{' || !Substitute(line, i)) break;
    }
    return line->CharAt(i) == '(';
}

// Success means that text was really replaced, which is the return value 2. The callers loop on
// this, so any other outcome has to be false or they would meet the same brace for ever.
bool KAIrteng::Substitute(ZELstring* line, int32_t position) {
    return SubstituteVariables(line, position, false, false, false) == 2;
}

// ---------------------------------------------------------------- operators

bool KAIrteng::EvalArithmetic(ZELstring& result, int32_t op, const ZELstring& left,
                              const ZELstring& right) {
    // The left operand is checked first, so when neither is a number the message names the first.
    const char* which = !left.IsInteger() ? "First" : !right.IsInteger() ? "Second" : nullptr;
    if (which != nullptr) {
        ReportFormatted(ZELerror::KavaneParameterSyntax, KAIseverity::None,
                        "%s operand for arithmetic operation \"%s\" not a numeric value", which,
                        OperatorText(op).c_str());
        return false;
    }
    const int32_t a = left.ToInteger();
    const int32_t b = right.ToInteger();
    int32_t value;
    switch (op) {
    // Sums, differences and products are computed unsigned, since signed overflow is undefined in
    // C++. They wrap instead: 2147483647 + 1 gives -2147483648.
    case Add: value = int32_t(uint32_t(a) + uint32_t(b)); break;
    case Subtract: value = int32_t(uint32_t(a) - uint32_t(b)); break;
    case Multiply: value = int32_t(uint32_t(a) * uint32_t(b)); break;
    case Divide:
        // Tested before dividing, as an integer division by zero is undefined. Other quotients
        // drop their fraction towards zero: -7 / 2 gives -3.
        if (b == 0) {
            ReportError(MessageText(ZELerror::DivideByZero), ZELerror::DivideByZero, KAIseverity::None);
            return false;
        }
        // The one quotient that does not fit wraps as the machine's would.
        value = (a == INT32_MIN && b == -1) ? INT32_MIN : a / b;
        break;
    default:
        ReportFormatted(ZELerror::KavaneParameterSyntax, KAIseverity::None,
                        "Unrecognised arithmetic operator - \"%s\"", OperatorText(op).c_str());
        return false;
    }
    result.SetInteger(value);
    return true;
}

// Compares as numbers when both sides are numbers from end to end, otherwise as texts. So 10 is
// greater than 9, while 10A and 9 are compared as texts.
bool KAIrteng::EvalRelational(ZELstring& result, int32_t op, const ZELstring& left,
                              const ZELstring& right) {
    ZELstring leftNumber, rightNumber;
    bool character = false;
    // ParseNumber must use up the whole text. Leading blanks count as used, but a trailing blank
    // makes the comparison one of texts.
    const bool numeric = !left.IsEmpty() && ParseNumber(left, leftNumber, 0, character, 0) == left.Length() &&
                         !right.IsEmpty() && ParseNumber(right, rightNumber, 0, character, 0) == right.Length();
    int order;
    if (numeric) {
        const int32_t a = leftNumber.ToInteger();
        const int32_t b = rightNumber.ToInteger();
        order = a < b ? -1 : a > b ? 1 : 0;
    } else {
        order = left.Compare(right);
    }
    switch (op) {
    case Equal: result = Truth(order == 0); return true;
    case NotEqual: result = Truth(order != 0); return true;
    case Greater: result = Truth(order > 0); return true;
    case Less: result = Truth(order < 0); return true;
    case GreaterEqual: result = Truth(order >= 0); return true;
    case LessEqual: result = Truth(order <= 0); return true;
    default:
        ReportFormatted(ZELerror::KavaneParameterSyntax, KAIseverity::None,
                        "Error in Relational Operation \"%s %s %s\"", left.c_str(),
                        OperatorText(op).c_str(), right.c_str());
        return false;
    }
}

// Operands must be numbers; the caller reports a silent refusal.
bool KAIrteng::EvalLogical(ZELstring& result, int32_t op, const ZELstring& left, const ZELstring& right) {
    // An empty right operand passes this test because it marks the unary form that ApplyOperator
    // uses for NOT.
    if (!left.IsInteger() || (!right.IsEmpty() && !right.IsInteger())) return false;
    const bool unary = right.IsEmpty();
    const bool a = left.ToInteger() != 0;
    const bool b = right.ToInteger() != 0;
    // NOT with two operands, and AND, OR or XOR with an empty right one, fall through to the
    // report at the end.
    if (op == Not && unary) {
        result = Truth(!a);
        return true;
    }
    if (!unary) {
        switch (op) {
        case And: result = Truth(a && b); return true;
        case Or: result = Truth(a || b); return true;
        case Xor: result = Truth(a != b); return true;
        default: break;
        }
    }
    ReportFormatted(ZELerror::KavaneParameterSyntax, KAIseverity::None,
                    "Error in Logic Operation - \"%s %s %s\"", left.c_str(), OperatorText(op).c_str(),
                    right.c_str());
    return false;
}

// Unlike arithmetic, an operand that is no integer counts as 0 and is not reported: a word | 4
// gives 4. With numbers, 6 & 3 gives 2.
bool KAIrteng::EvalBitwise(ZELstring& result, int32_t op, const ZELstring& left, const ZELstring& right) {
    const uint32_t a = left.IsInteger() ? uint32_t(left.ToInteger()) : 0u;
    const uint32_t b = right.IsInteger() ? uint32_t(right.ToInteger()) : 0u;
    switch (op) {
    case BitOr: result.SetInteger(int32_t(a | b)); return true;
    case BitAnd: result.SetInteger(int32_t(a & b)); return true;
    case BitXor: result.SetInteger(int32_t(a ^ b)); return true;
    default:
        ReportFormatted(ZELerror::KavaneParameterSyntax, KAIseverity::None,
                        "Error in Bitwise Operation - \"%s %s %s\"", left.c_str(),
                        OperatorText(op).c_str(), right.c_str());
        return false;
    }
}

// ---------------------------------------------------------------- evaluation

int32_t KAIrteng::EvaluateExpression(ZELstring* line, int32_t* count, int32_t start, int32_t mode,
                                     bool insideRelation) {
    *count = 0;
    // Only the outermost evaluation renews the allowance, so nested ones draw on the same one.
    // Within an execute loop it is not renewed here at all.
    if (nesting_ == 0 && !inExecuteLoop) substitutionsLeft_ = SubstitutionBudget;
    // Checked before the level is counted, so this early return has nothing to undo.
    if (nesting_ >= NestingLimit) {
        ReportError("Nesting too deep", ZELerror::KavaneParse, KAIseverity::Fatal);
        return -1;
    }
    Scan scan{line, start, mode, insideRelation};
    ++nesting_;
    bool ok = true;
    if (mode == 0) {
        // The opening bracket may itself come out of a substitution, so braces are expanded before
        // it is looked for.
        while (line->CharAt(scan.position) == '{' && Substitute(line, scan.position)) {
        }
        if (line->CharAt(scan.position) == '(') {
            ++scan.position;
            scan.mode = 2;
        } else {
            scan.finished = true;  // no list: no values
        }
    }
    while (ok && !scan.finished) ok = ScanStep(scan);
    // Must be reached for a failed scan as well, so nothing may return between the increment and
    // this line; a level left behind would bring the limit closer for good.
    --nesting_;
    if (!ok) return -1;
    // Checked before the first push, so a list lands on the stack whole or not at all.
    if (valueStack->depth() + int32_t(scan.values.size()) > valueStack->capacity()) {
        ReportError("Too many values for the value stack", ZELerror::KavaneInternal, KAIseverity::Fatal);
        return -1;
    }
    // Pushed from last to first, which leaves the first value on top: after (1,2) peekptr(0) is 1
    // and peekptr(1) is 2. The keyword handlers count on this order.
    for (auto value = scan.values.rbegin(); value != scan.values.rend(); ++value)
        valueStack->pushvalue(*value);
    *count = int32_t(scan.values.size());
    return scan.position - start;
}

// One value from a nested evaluation at the position, which moves past it.
bool KAIrteng::EvaluateOne(ZELstring* line, int32_t& position, int32_t mode, bool insideRelation,
                           ZELstring& value) {
    int32_t count = 0;
    const int32_t consumed = EvaluateExpression(line, &count, position, mode, insideRelation);
    if (consumed < 0) return false;
    // An operand must be exactly one value, so () and (1,2) fail here. Their values are taken off
    // again to leave the stack as it was, and the position has not moved.
    if (count != 1) {
        valueStack->discard(count);
        return false;
    }
    value = *valueStack->peekptr(0);
    valueStack->discard(1);
    position += consumed;
    return true;
}

// Handles one item at the position and returns false when the evaluation fails. Each successful
// step moves the position, changes the line by a substitution or finishes the scan, which is what
// ends the loop in EvaluateExpression.
bool KAIrteng::ScanStep(Scan& scan) {
    ZELstring* line = scan.line;
    const char c = line->CharAt(scan.position);
    switch (c) {
    case '\0': case '\n': case '\r': case '!': case '@':
        if (scan.mode != 3) return false;  // the list is not closed
        if (scan.haveValue) scan.PushAccumulator();
        scan.finished = true;
        return true;
    case ' ': case '\t':
        ++scan.position;
        return true;
    case ',':
        scan.PushAccumulator();
        // In mode 3 the comma is left in place, because it separates the values of the list
        // outside.
        if (scan.mode == 3) scan.finished = true;
        else ++scan.position;
        return true;
    case ')':
        // Only the list that opened the bracket steps over it; a right operand read in mode 3
        // leaves it for that list.
        if (scan.mode == 2) ++scan.position;
        if (scan.haveValue) scan.PushAccumulator();
        scan.finished = true;
        return true;
    case '(': {
        // A bracket straight after a value has no operator to join them.
        if (scan.haveValue) return false;
        ZELstring value;
        const int32_t at = scan.position;
        if (!EvaluateOne(line, scan.position, 0, false, value)) {
            // The general message is left out when checkPending is up, so that it does not follow
            // a more exact report from inside the brackets.
            if (!checkPending)
                ReportFormatted(ZELerror::KavaneParse, KAIseverity::Fatal,
                                "Error evaluating expression within brackets \"%s\"",
                                line->SubString(at, LineLimit).c_str());
            return false;
        }
        scan.Take(value);
        return true;
    }
    case '{':
        // The position stays, and the next step reads the text that replaced the braces.
        return Substitute(line, scan.position);
    case '<': case '=': case '>':
        // 1 < 2 < 3 is refused here, since the right side of the first relation meets the second.
        // Brackets start a new evaluation without the mark, so 1 < (2 < 3) is accepted.
        if (scan.insideRelation) {
            ReportFormatted(ZELerror::KavaneParse, KAIseverity::Fatal,
                            "More than one relation operator \"%s\"", line->c_str());
            return false;
        }
        return ApplyOperator(scan);
    case '+': case '*': case '/': case '&': case '^': case '|':
        return ApplyOperator(scan);
    case '-':
        // After a value the minus subtracts, so 5 -3 gives 2; without one it is the sign of a
        // number.
        return scan.haveValue ? ApplyOperator(scan) : ReadLiteral(scan);
    case '#': case '$':
        return ReadLiteral(scan);
    default:
        break;
    }
    if (IsQuote(c)) {
        if (scan.haveValue) return false;
        ZELstring text;
        const int32_t length = ExtractQuoted(line, text, c, scan.position + 1);
        if (length == 0) {
            ReportFormatted(ZELerror::KavaneParse, KAIseverity::Fatal, "Error in string - %s",
                            scan.Rest().c_str());
            return false;
        }
        // The two added are the quotes. ExtractQuoted answers 0 for a failure, so a negative
        // length stands for an empty text, which moves the position by the quotes alone.
        scan.position += (length < 0 ? 0 : length) + 2;
        scan.Take(text);
        return true;
    }
    if (IsDigit(c)) return ReadLiteral(scan);

    ZELstring name;
    const int32_t length = ScanIdentifier(line, name, scan.position);
    if (length == 0) {
        ReportFormatted(ZELerror::KavaneParse, KAIseverity::Fatal, "%s got \"%s\"",
                        MessageText(32).c_str(), scan.Rest().c_str());
        return false;
    }
    // Tested before the check for a value, since AND, OR and XOR stand after one while NOT may
    // stand without.
    if (IsLogicalWord(name)) return ApplyOperator(scan);
    if (scan.haveValue) {
        ReportFormatted(ZELerror::KavaneParse, KAIseverity::Fatal,
                        "Operator, comma or closing bracket expected got \"%s\"", scan.Rest().c_str());
        return false;
    }
    ZEL_svariable* variable = variables_.Find(name);
    // A variable hides a keyword of the same name unless a bracket follows.
    if (variable != nullptr && !IsCallAhead(line, name, scan.position)) {
        scan.Take(variable->Value());
        scan.position += length;
        return true;
    }
    ZELstring value;
    bool called = false;
    if (CallFunction(line, scan.position, name, value, called)) {
        scan.Take(value);
        return true;
    }
    if (!called)
        ReportFormatted(ZELerror::KavaneParse, KAIseverity::Fatal,
                        "Unable to evaluate Command/Function OR Variable \"%s\"", name.c_str());
    return false;
}

// A keyword of that name called for its value; called tells whether there was
// a keyword to call (it has reported why it gave no value).
bool KAIrteng::CallFunction(ZELstring* line, int32_t& position, const ZELstring& name,
                            ZELstring& value, bool& called) {
    int32_t id = 0;
    called = false;
    if (!LookupKeyword(name, &id)) return false;
    // The position may still be on blanks before the name, so the name is searched for to give the
    // keyword its exact start.
    const int32_t found = line->SubString(position, ZELstring::MaxLength).Find(name, 1, false);
    if (found < 0) return false;
    const int32_t at = position + found;
    // Set to 1 to ask for a value; ExecuteKeyword leaves it at 0 when none was pushed.
    char result = 1;
    const int32_t consumed = ExecuteKeyword(line, id, at, &result);
    if (result == 0) {
        // No value was given: checkPending tells the caller whether an error already accounts for
        // it or a message of its own is needed.
        called = checkPending;
        return false;
    }
    called = true;
    value = *valueStack->peekptr(0);
    valueStack->discard(1);
    // A keyword may return 0 although it gave a value. The position still has to pass its name, or
    // the scan would call the same keyword again.
    position = at + std::max(consumed, name.Length());
    return true;
}

bool KAIrteng::ReadLiteral(Scan& scan) {
    // Two values in a row are tolerated only when the second is a literal: 5 6 warns, drops the 5
    // and goes on with 6.
    if (scan.haveValue) {
        Warn("Partial parameter \"%s\" discarded", scan.accumulator.c_str());
        scan.accumulator.Clear();
        scan.haveValue = false;
    }
    ZELstring name;
    const int32_t length = ScanIdentifier(scan.line, name, scan.position);
    if (length > 0) {
        // A variable whose name begins with a digit comes before the number. A text that starts
        // with -, # or $ is no identifier and goes straight to ParseNumber.
        if (ZEL_svariable* variable = variables_.Find(name)) {
            scan.Take(variable->Value());
            scan.position += length;
            return true;
        }
    }
    ZELstring text;
    bool character = false;
    const int32_t consumed = ParseNumber(*scan.line, text, 0, character, scan.position);
    // A lone sign or prefix ends the evaluation without a message from here; that is left to the
    // callers.
    if (consumed == 0) return false;
    scan.position += consumed;
    scan.Take(text);
    return true;
}

// Reads the operator and its right operand, then puts the result in the accumulator, where it is
// the left operand of the next operator. Work therefore runs from left to right: 2 + 3 * 4 gives
// 20.
bool KAIrteng::ApplyOperator(Scan& scan) {
    int32_t op = 0;
    const int32_t length = ScanOperator(*scan.line, op, scan.position);
    if (length == 0) {
        ReportFormatted(ZELerror::KavaneParse, KAIseverity::Fatal,
                        "Unable to extract operator from source line \"%s\"", scan.line->c_str());
        return false;
    }
    // NOT is the one operator that works on its right operand alone.
    if (!scan.haveValue && op != Not) {
        ReportFormatted(ZELerror::KavaneParse, KAIseverity::Fatal,
                        "Value or variable required before operator \"%s\"", OperatorText(op).c_str());
        return false;
    }
    scan.position += length;
    while (IsBlank(scan.line->CharAt(scan.position))) ++scan.position;
    ZELstring right;
    if (!ReadRightOperand(scan, op, right)) return false;

    // Reading the right operand may already have raised the flag, so its state is noted just
    // before the operation.
    const bool flagWasRaised = checkPending;
    ZELstring result;
    bool ok;
    // NOT has to be tested before the logical range, which includes it. Its operand is passed as
    // the left one with an empty right, the form EvalLogical takes as unary.
    if (IsArithmetic(op)) ok = EvalArithmetic(result, op, scan.accumulator, right);
    else if (IsRelational(op)) ok = EvalRelational(result, op, scan.accumulator, right);
    else if (op == Not) ok = EvalLogical(result, op, right, ZELstring());
    else if (IsLogical(op)) ok = EvalLogical(result, op, scan.accumulator, right);
    else ok = EvalBitwise(result, op, scan.accumulator, right);
    if (!ok) {
        // EvalLogical can refuse without a word. The general message is given when the flag is
        // still down, or was up before, since it then cannot show whether the operation reported
        // anything.
        if (flagWasRaised || !checkPending)
            ReportError("Error encountered attempting to evaluate expression", ZELerror::KavaneParse,
                        KAIseverity::Fatal);
        return false;
    }
    scan.Take(result);
    return true;
}

// How much is read depends on the operator. Relations and logical operators take the rest of the
// expression: 2 = 2 AND 1 compares 2 with the 1 that 2 AND 1 gives, and yields 0, while (2 = 2)
// AND 1 yields 1. Arithmetic and bitwise operators take one primary.
bool KAIrteng::ReadRightOperand(Scan& scan, int32_t op, ZELstring& right) {
    ZELstring* line = scan.line;
    for (;;) {
        const char c = line->CharAt(scan.position);
        const int32_t at = scan.position;
        if (c == '{') {
            if (!Substitute(line, scan.position)) return false;
            // The expansion may start with a bracket, a quote or another brace, so the choice is
            // made afresh from its first character.
            continue;
        }
        // A bracket or a quoted text ends the operand even for a relation: 2 = (2) + 1 compares
        // first and then adds 1 to the truth value, giving 2, whereas 2 = 2 + 1 gives 0.
        if (c == '(' || IsRelational(op) || IsLogical(op)) {
            if (IsQuote(c)) break;
            const int32_t mode = c == '(' ? 0 : 3;
            // The ban on a second relation is passed on only for an unbracketed right side; after
            // a logical operator a new relation may follow.
            if (EvaluateOne(line, scan.position, mode, IsRelational(op) && mode == 3, right)) return true;
            if (!checkPending)
                ReportFormatted(ZELerror::KavaneParse, KAIseverity::Fatal,
                                "Error evaluating expression within brackets \"%s\"",
                                line->SubString(at, LineLimit).c_str());
            return false;
        }
        if (IsQuote(c)) break;
        return ReadPrimary(scan, op, right);
    }
    // A quoted text: only relations compare texts.
    const char quote = line->CharAt(scan.position);
    if (!IsRelational(op)) {
        ReportFormatted(ZELerror::KavaneParse, KAIseverity::Fatal,
                        "A string is not a valid type of operand for the operator \"%s\"",
                        OperatorText(op).c_str());
        return false;
    }
    const int32_t length = ExtractQuoted(line, right, quote, scan.position + 1);
    if (length == 0) {
        ReportFormatted(ZELerror::KavaneParse, KAIseverity::Minor,
                        "Error extracting second operand as string - %s", scan.Rest().c_str());
        return false;
    }
    scan.position += (length < 0 ? 0 : length) + 2;
    return true;
}

// The one primary that an arithmetic or bitwise operator takes on its right.
bool KAIrteng::ReadPrimary(Scan& scan, int32_t op, ZELstring& value) {
    ZELstring* line = scan.line;
    // Copied before anything is scanned, because substitutions and called keywords can change the
    // line and the messages below should show the operand as it was found.
    const ZELstring rest = scan.Rest();
    ZELstring name;
    const int32_t length = ScanIdentifier(line, name, scan.position);
    ZEL_svariable* variable = length > 0 ? variables_.Find(name) : nullptr;
    // A letter can only begin a variable or a function here; it is not tried as a number.
    if (std::isalpha(static_cast<unsigned char>(line->CharAt(scan.position))) != 0) {
        if (variable != nullptr && !IsCallAhead(line, name, scan.position)) {
            value = variable->Value();
            scan.position += length;
            return true;
        }
        bool called = false;
        if (CallFunction(line, scan.position, name, value, called)) return true;
        // Given even when the keyword has reported its own failure, as the called flag is not
        // looked at here.
        ReportFormatted(ZELerror::KavaneParse, KAIseverity::Fatal,
                        "Error in attempting to evaluate expression \"%s\"", rest.c_str());
        return false;
    }
    // Reached by names that do not begin with a letter, such as 12, which again come before the
    // number of the same digits.
    if (variable != nullptr) {
        value = variable->Value();
        scan.position += length;
        return true;
    }
    bool character = false;
    // ParseNumber accepts a sign, so 5 - -3 gives 8. A minus in front of a name has no digits to
    // go with and ends in the report below.
    const int32_t consumed = ParseNumber(*line, value, 0, character, scan.position);
    if (consumed > 0) {
        scan.position += consumed;
        return true;
    }
    ReportFormatted(ZELerror::KavaneParse, KAIseverity::Fatal,
                    "Error in attempting to evaluate second operand \"%s\" of operation \"%s\"",
                    rest.c_str(), OperatorText(op).c_str());
    return false;
}
