// Parameter lists: taking a bracketed list apart into raw texts on the value
// stack, evaluating them in place, and checking them against a keyword's
// signature.
//
// A signature is a string of elements: an item (s ? i b: a value; & S I B: a
// variable; V: a bare name), a phrase in back-quotes (or one character in
// single quotes), or a group: (...) one or more times, [...] at most once,
// {...} any number of times; alternatives are joined by "|".
#include "Kairteng.h"

#include "Zelenginehost.h"
#include "zel_codes.h"

#include <cinttypes>
#include <cstring>
#include <vector>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsQuote(char c) { return c == '"' || c == '\'' || c == '`'; }
bool IsValueItem(char c) { return c == 's' || c == '?' || c == 'i' || c == 'b'; }
bool IsVariableItem(char c) { return c == '&' || c == 'S' || c == 'I' || c == 'B' || c == 'V'; }
bool IsOpening(char c) { return c == '(' || c == '[' || c == '{'; }
bool IsClosing(char c) { return c == ')' || c == ']' || c == '}'; }
// Meaningful for an opening bracket alone: whatever is not "(" or "[" answers "}".
char ClosingOf(char c) { return c == '(' ? ')' : c == '[' ? ']' : '}'; }

// Works on its own copy, so the caller's text keeps its blanks.
ZELstring Trimmed(ZELstring text) {
    text.Trim();
    return text;
}

// The position of the bracket that closes the one at `open`, or -1.
int32_t MatchingBracket(const ZELstring& text, int32_t open) {
    // One counter serves the three kinds of bracket, because NextSignatureElement has already
    // checked that kinds pair up. In "(s|[i])" from 0 the depth goes 1, 2, 1, 0 and the answer is
    // 6.
    int32_t depth = 0;
    for (int32_t i = open; i < text.Length(); ++i) {
        const char c = text.CharAt(i);
        // A bracket inside a quoted phrase must not count. The jump lands on the closing quote and
        // the loop steps past it: in "(`A)`)" the quote at 1 moves i to 4, and the bracket at 5
        // closes.
        if (c == '`' || c == '\'') {
            const int32_t close = text.SubString(i + 1, ZELstring::MaxLength).FindChar(&c, 1, true);
            if (close < 0) return -1;
            i += close + 1;
        } else if (IsOpening(c)) {
            ++depth;
        } else if (IsClosing(c) && --depth == 0) {
            return i;
        }
    }
    return -1;
}

}  // namespace

// The entry carries the bytes of the pointer itself, neither name nor value. ReferencedVariable
// turns it back, and recognises it first by its length.
ZELstring KAIrteng::VariableReference(ZEL_svariable* variable) {
    ZELstring entry;
    entry.SetBytes(&variable, int32_t(sizeof variable));
    return entry;
}

// Only a variable of the list is answered, so a text that is no reference
// never becomes a pointer.
ZEL_svariable* KAIrteng::ReferencedVariable(const ZELstring& entry) {
    if (entry.Length() != int32_t(sizeof(ZEL_svariable*))) return nullptr;
    ZEL_svariable* variable = nullptr;
    std::memcpy(&variable, entry.Data(), sizeof variable);
    // The copied pointer is compared, not followed, until it equals one in the list. An ordinary
    // text that happens to have the length of a pointer therefore ends in nullptr.
    for (int32_t i = 0; i < variables_.Count(); ++i)
        if (variables_.At(i) == variable) return variable;
    return nullptr;
}

// ---------------------------------------------------------------- lists

bool KAIrteng::ParseParameters(ZELstring* line, int32_t* count, int32_t* position,
                               const ZELstring* name, const ZELstring* signature,
                               bool bracketsRequired) {
    *count = 0;
    // Remembered so that a failure can drop raw texts and half-checked values alike, however far
    // the check came.
    const int32_t depthBefore = valueStack->depth();
    const char* keyword = name != nullptr ? name->c_str() : "";
    int32_t n = 0;
    // The answer has three meanings: above zero the characters used, below zero no opening bracket
    // before the line ended, zero an error. An empty list is no error, since "()" already uses two
    // characters.
    int32_t length = EvaluateParameters(line, &n, *position, name);
    bool ok = true;
    if (length == 0) {
        Format("%s - %s", MessageText(ZELerror::KavaneParameterSyntax).c_str(), keyword);
        ok = false;
    } else if (length < 0 && bracketsRequired) {
        Format("%s - %s", MessageText(ZELerror::KavaneEmptyParameters).c_str(), keyword);
        ok = false;
    } else if (length < 0) {
        // Without a list the name itself counts as the text used, so position still moves past it,
        // and the signature is then checked against no parameters.
        length = name != nullptr ? name->Length() : 0;
        n = 0;
        Warn("Command or function name %s used without brackets", keyword);
    }
    // CheckParameters answers how many parameters it accepted. A short count, where the signature
    // ran out before the parameters did, fails here just like -1.
    if (ok && CheckParameters(n, signature) != n) {
        Format("Error encountered whilst attempting to evaluate parameter/s provided for %s", keyword);
        ok = false;
    }
    // On failure the stack returns to its earlier depth, count stays 0 and position is not moved.
    // The text reported is the one the last Format call left in textBuffer.
    if (!ok) {
        ReportError(ZELstring(textBuffer), ZELerror::KavaneParse, KAIseverity::Fatal);
        valueStack->discard(valueStack->depth() - depthBefore);
        return false;
    }
    *position += length;
    *count = n;
    // The caller finds its n parameters on the stack, with their count on top of them if the
    // signature allows a varying number.
    return true;
}

// Splits the list but evaluates nothing: a state machine copies each parameter's text, quotes
// included, and pushes the texts for CheckParameters. The line itself may change on the way,
// because braced variables are replaced in it.
int32_t KAIrteng::EvaluateParameters(ZELstring* line, int32_t* count, int32_t start,
                                     const ZELstring* name) {
    *count = 0;
    // Only an outermost list gets a fresh budget. Lists nested in it share what is left, so a
    // value that keeps naming itself cannot renew its allowance.
    if (nesting_ == 0 && !inExecuteLoop) substitutionsLeft_ = SubstitutionBudget;
    // VAREXIST asks about a variable rather than its value, so for a brace opening a parameter the
    // substitution is told not to follow chains or add quotes.
    const bool forVarExist = name != nullptr && name->Equals("VAREXIST");
    int32_t i = start;
    // If the name does not occur from start onwards, scanning begins at start itself, so a caller
    // may also pass a position just before the bracket.
    if (name != nullptr && !name->IsEmpty()) {
        const int32_t found = line->SubString(start, ZELstring::MaxLength).Find(*name, 1, false);
        if (found >= 0) i = start + found + name->Length();
    }

    enum { BeforeList, ParameterStart, InParameter, InQuotes } scanState = BeforeList;
    int32_t resumeState = ParameterStart;
    char quote = 0;
    int32_t depth = 0;
    ZELstring current;
    std::vector<ZELstring> parameters;
    bool malformed = false;
    bool closed = false;

    while (!malformed && !closed) {
        const char c = line->CharAt(i);
        // Handled ahead of the states, so braces are replaced inside quotes as well. After a
        // replacement (2) the same position is read again: the value may supply the opening
        // bracket, a comma or further braces.
        if (c == '{') {
            const bool opensParameter = scanState == ParameterStart;
            const int32_t substituted =
                SubstituteVariables(line, i, false, opensParameter, forVarExist && opensParameter);
            if (substituted == 2) continue;
            // A brace left as written is ordinary text within a list, but before the opening
            // bracket it cannot begin one.
            if (substituted == 0 || scanState == BeforeList) {
                malformed = true;
                break;
            }
            current.AppendChar(c);
            ++i;
            if (scanState == ParameterStart) scanState = InParameter;
            continue;
        }
        switch (scanState) {
        case BeforeList:
            // The line ended with no list at all; the caller decides whether that is allowed.
            if (c == '\0' || c == '\n') return -1;
            if (IsBlank(c)) ++i;
            else if (c == '(') ++i, scanState = ParameterStart;
            else malformed = true;
            break;
        // Commas and brackets within quotes do not split. The closing quote returns to the state
        // the quote was met in, and a text that ends first is an error.
        case InQuotes:
            if (c == '\0') {
                malformed = true;
                break;
            }
            current.AppendChar(c);
            ++i;
            if (c == quote) scanState = decltype(scanState)(resumeState);
            break;
        case ParameterStart:
        case InParameter:
            // A line end is skipped before a parameter begins but refused in the middle of one, so
            // a list can break after a comma and not inside a value.
            if (c == '\0' || (scanState == InParameter && (c == '\n' || c == '\r'))) {
                malformed = true;
            } else if (scanState == ParameterStart && (IsBlank(c) || c == '\n' || c == '\r')) {
                ++i;
            } else if (IsQuote(c)) {
                current.AppendChar(c);
                quote = c;
                resumeState = scanState;
                scanState = InQuotes;
                ++i;
            } else if (c == ')' && depth == 0) {
                // "()" gives no parameters and is valid, while "(A,)" is refused: something was
                // stored before, but nothing follows the comma.
                current.Trim();
                if (!current.IsEmpty()) parameters.push_back(current);
                else if (!parameters.empty()) malformed = true;  // a trailing comma
                closed = true;
                ++i;
            } else if (c == ',' && depth == 0) {
                current.Trim();
                // "(A,,B)" stops at its second comma, because an empty parameter has no meaning
                // here.
                if (current.IsEmpty()) {
                    malformed = true;
                } else {
                    parameters.push_back(current);
                    current.Clear();
                    scanState = ParameterStart;
                    ++i;
                }
            } else {
                // Only round brackets nest. "(F(1,2),3)" yields "F(1,2)" and "3", as the inner
                // comma is met at depth 1 and copied like other text.
                if (c == '(') ++depth;
                if (c == ')') --depth;
                current.AppendChar(c);
                scanState = InParameter;
                ++i;
            }
            break;
        }
    }

    if (malformed) {
        // An error already pending, such as one from the substitution, is kept because it says
        // more than a general syntax error.
        if (host->LastError == 0 || !checkPending) SetError(ZELerror::KavaneParameterSyntax);
        ZELstring text;
        if (name != nullptr && !name->IsEmpty()) {
            text = *name;
            text.Append(" - ");
        }
        text.Append(MessageText(host->LastError));
        ReportError(text, ZELerror::KavaneParse, KAIseverity::Fatal);
        return 0;
    }
    // Checked for the whole list before the first push, so a refusal leaves the stack as it was.
    if (valueStack->depth() + int32_t(parameters.size()) > valueStack->capacity()) {
        ReportError("Too many parameters for the value stack", ZELerror::KavaneInternal, KAIseverity::Fatal);
        return 0;
    }
    // Pushed last first: for "(A,B,C)" the stack gets C, B, A, and peekptr(0) is the first
    // parameter. The index arithmetic in the checks below depends on this order.
    for (auto parameter = parameters.rbegin(); parameter != parameters.rend(); ++parameter)
        valueStack->pushvalue(*parameter);
    *count = int32_t(parameters.size());
    // Counted in the line as it reads now, after substitution, not as the caller passed it.
    return i - start;
}

// Replaces the top n raw texts by their values or references, each in its own place, and answers
// how many were accepted, or -1.
int32_t KAIrteng::CheckParameters(int32_t n, const ZELstring* signature) {
    if (valueStack->depth() < n) {
        ReportFormatted(ZELerror::KavaneInternal, KAIseverity::Minor,
                        "%s - Insufficient parameter strings on data stack",
                        MessageText(ZELerror::KavaneInternal).c_str());
        return -1;
    }
    // Without a signature each text must evaluate to exactly one value. The first that does not
    // ends the loop, and the short count tells the caller.
    if (signature == nullptr) {
        int32_t i = 0;
        for (; i < n; ++i) {
            // A copy, because the evaluation pushes onto the same stack and so shifts the entries.
            ZELstring raw = *valueStack->peekptr(i);
            int32_t values = 0;
            const int32_t consumed = EvaluateExpression(&raw, &values, 0, 3, false);
            if (consumed < 0) break;
            if (values != 1) {
                valueStack->discard(values);
                break;
            }
            // Leftover text brings just a warning here, whereas MatchValueItem refuses it.
            if (consumed < raw.Length())
                Warn("Remaining portion, \"%s\", of parameter string not evaluated",
                     raw.SubString(consumed, ZELstring::MaxLength).c_str());
            // The result lies on top and shifts the parameters by one. It has to be copied and
            // popped before index i means the raw text again.
            const ZELstring value = *valueStack->peekptr(0);
            valueStack->discard(1);
            *valueStack->peekptr(i) = value;
        }
        return i;
    }
    int32_t index = 0;
    int32_t position = 0;
    bool variableCount = false;
    if (!MatchSignature(n, &index, *signature, &position, &variableCount)) {
        SetError(ZELerror::KavaneParse);
        return -1;
    }
    // The count goes on top, so the first parameter is then at index 1 instead of 0. It is not
    // part of the number answered.
    if (variableCount) valueStack->pushvalue(n);
    return index;
}

// ---------------------------------------------------------------- signatures

bool KAIrteng::NextSignatureElement(const ZELstring& signature, ZELstring* element, int32_t* position) {
    // Collects one element together with its alternatives, without blanks and commas: "s | i, [&]"
    // gives "s|i" and then "[&]". It answers false both at the end and for a malformed signature.
    element->Clear();
    int32_t i = *position;
    bool alternativePending = false;
    std::vector<char> open;
    for (;;) {
        const char c = signature.CharAt(i);
        if (c == '\0' || c == '\n' || c == '\r') break;
        if (IsBlank(c) || c == ',') {
            ++i;
            continue;
        }
        if (c == '|') {
            if (alternativePending) return false;
            alternativePending = true;
            ++i;
            continue;
        }
        if (IsClosing(c)) {
            // Brackets must close in the kind they were opened in, and a bar needs an item after
            // it.
            if (open.empty() || ClosingOf(open.back()) != c || alternativePending) return false;
            open.pop_back();
            element->AppendChar(c);
            ++i;
            continue;
        }
        if (!IsValueItem(c) && !IsVariableItem(c) && !IsOpening(c) && c != '`' && c != '\'') return false;
        // A new item outside brackets with no bar before it starts the next element. It is left
        // unread, and position will point to it.
        if (!element->IsEmpty() && open.empty() && !alternativePending) break;
        if (alternativePending) element->AppendChar('|');
        alternativePending = false;
        if (c == '`' || c == '\'') {
            const int32_t close = signature.SubString(i + 1, ZELstring::MaxLength).FindChar(&c, 1, true);
            // Single quotes hold exactly one character, so their closing quote must be found at 1.
            // Copying the phrase whole keeps blanks, commas and brackets inside it.
            if (close < 0 || (c == '\'' && close != 1)) return false;
            element->Append(signature.SubString(i, close + 2));
            i += close + 2;
            continue;
        }
        if (IsOpening(c)) open.push_back(c);
        element->AppendChar(c);
        ++i;
    }
    if (alternativePending || !open.empty()) return false;
    *position = i;
    return !element->IsEmpty();
}

bool KAIrteng::MatchSignature(int32_t n, int32_t* index, const ZELstring& signature, int32_t* position,
                              bool* variableCount) {
    // Kept so that a mismatch can put the index back, letting the caller try another alternative
    // or end a repeated group at its last full round.
    const int32_t entry = *index;
    ZELstring element;
    while (*index < n) {
        // Running out of elements is no mismatch: a group may be due another round, and
        // CheckParameters' caller compares the index with n.
        if (!NextSignatureElement(signature, &element, position)) return true;
        int32_t at = 0;
        bool evaluated = false;
        if (!MatchItem(n, index, element, at, variableCount, evaluated)) {
            *index = entry;
            return false;
        }
    }
    // With the parameters used up, what remains must begin with "[" or "{". Skipping such an
    // element makes the number of parameters vary.
    while (NextSignatureElement(signature, &element, position)) {
        if (element.CharAt(0) != '[' && element.CharAt(0) != '{') {
            *index = entry;
            return false;
        }
        *variableCount = true;
    }
    return true;
}

// Tries the alternatives of one element on the parameter at the index.
bool KAIrteng::MatchItem(int32_t n, int32_t* index, const ZELstring& element, int32_t& at,
                         bool* variableCount, bool& evaluated) {
    for (;;) {
        const char c = element.CharAt(at);
        bool matched = false;
        bool optionalGroup = false;
        // Where this alternative ends and a bar may follow; phrases and groups move it further.
        // For "`ON`|s" close is 2 and end is 4, the bar.
        int32_t end = at + 1;
        if (IsValueItem(c)) {
            matched = MatchValueItem(*index, c, evaluated);
        } else if (IsVariableItem(c)) {
            matched = MatchVariableItem(*index, c);
        } else if (c == '`' || c == '\'') {
            const int32_t close = element.SubString(at + 1, ZELstring::MaxLength).FindChar(&c, 1, true);
            if (close < 0) {
                PushErrorText(ZELstring(Format("%s - Error extracting quoted string from parsing string \"%s\"",
                                               MessageText(ZELerror::KavaneInternal).c_str(), element.c_str())));
                return false;
            }
            matched = MatchPhrase(*index, element.SubString(at + 1, close));
            end = at + close + 2;
        } else if (IsOpening(c)) {
            const int32_t close = MatchingBracket(element, at);
            if (close < 0) return false;
            // The inside of a group is a signature in its own right and is matched by calling
            // MatchSignature again.
            const ZELstring inner = element.SubString(at + 1, close - at - 1);
            end = close + 1;
            optionalGroup = c != '(';
            if (c == '[') *variableCount = true;
            if (c == '{') *variableCount = true;
            const bool once = c == '[';
            // One matching round is enough for the group. With "{s,i}" and five parameters the
            // index goes 0, 2, 4; the third round lacks its "i", is put back to 4, and the loop
            // ends. A round that uses no parameter also ends it, or it would repeat forever.
            for (;;) {
                const int32_t before = *index;
                int32_t innerPosition = 0;
                if (before >= n || !MatchSignature(n, index, inner, &innerPosition, variableCount)) break;
                matched = true;
                if (once || *index == before) break;
            }
        } else {
            const char shown[2] = {c, '\0'};  // the end of the element shows as nothing
            ReportFormatted(ZELerror::KavaneInternal, KAIseverity::Minor,
                            "%s - Type checking state error, got '%s' in type checking token",
                            MessageText(ZELerror::KavaneInternal).c_str(), shown);
            return false;
        }
        if (matched) {
            if (!IsOpening(c)) ++*index;  // a group has moved the index itself
            return true;
        }
        // Another alternative follows, so the errors of the failed one are cleared; otherwise they
        // would outlive a later match.
        if (element.CharAt(end) == '|') {
            if (checkPending || errorFlag) ClearError(0);
            state.severity = KAIseverity::None;
            at = end + 1;
            continue;
        }
        if (!optionalGroup) return false;
        at = end;
    }
}

// Evaluates the raw text once per element and stores the value in its place. With "i|s" the second
// alternative sees the flag set and tests that value, since evaluating it again would read a
// result as source text.
bool KAIrteng::MatchValueItem(int32_t index, char item, bool& evaluated) {
    if (!evaluated) {
        ZELstring raw = *valueStack->peekptr(index);
        int32_t values = 0;
        const int32_t consumed = EvaluateExpression(&raw, &values, 0, 3, false);
        // The text must give one value and be used up to its last character.
        if (consumed < 0 || values != 1 || consumed < raw.Length()) {
            if (consumed >= 0) valueStack->discard(values);
            PushErrorText(ZELstring(Format("Unable to evaluate parameter (%" PRId32 ") %s of command or function",
                                           index + 1, valueStack->peekptr(index)->c_str())));
            return false;
        }
        const ZELstring value = *valueStack->peekptr(0);
        valueStack->discard(1);
        *valueStack->peekptr(index) = value;
        evaluated = true;
    }
    if (item == 's' || item == '?') return true;
    const ZELstring& value = *valueStack->peekptr(index);
    // A boolean is any integer here; "i" and "b" differ only in the error text.
    if (value.IsInteger()) return true;
    PushErrorText(ZELstring(Format("Expected %s expression as parameter (%" PRId32 ") got %s",
                                   item == 'i' ? "integer" : "boolean", index + 1, value.c_str())));
    return false;
}

bool KAIrteng::MatchVariableItem(int32_t index, char item) {
    ZELstring raw = *valueStack->peekptr(index);
    ZELstring name;
    const int32_t length = ScanIdentifier(&raw, name, 0);
    // The whole text must be one name; a name with anything after it is refused.
    if (length == 0 || length != raw.Length()) {
        PushErrorText(ZELstring(Format("Expected variable name as parameter (%" PRId32 ") got %s", index + 1,
                                       raw.c_str())));
        return false;
    }
    // A bare name need not belong to an existing variable, so none is looked up.
    if (item == 'V') {
        *valueStack->peekptr(index) = name;
        return true;
    }
    ZEL_svariable* variable = variables_.Find(name);
    if (variable == nullptr && item == '&')
        variable = variables_.Create(name, state.currentFileId, state.currentLine);
    if (variable == nullptr) {
        PushErrorText(ZELstring(Format("Expected defined variable name as parameter (%" PRId32 ") got %s",
                                       index + 1, name.c_str())));
        return false;
    }
    if ((item == 'I' || item == 'B') && !variable->Value().IsInteger()) {
        PushErrorText(ZELstring(Format("Expected defind %s variable as parameter (%" PRId32 ") got %s",
                                       item == 'I' ? "integer" : "boolean", index + 1, name.c_str())));
        return false;
    }
    *valueStack->peekptr(index) = VariableReference(variable);
    // The entry now holds a reference, which ReferencedVariable can turn back into the variable.
    return true;
}

bool KAIrteng::MatchPhrase(int32_t index, const ZELstring& phrase) {
    // Compared in upper case, and the entry is overwritten with the upper-case phrase, so "on" and
    // "On" both reach the keyword as "ON".
    const ZELstring wanted = phrase.Upper();
    ZELstring* entry = valueStack->peekptr(index);
    const ZELstring raw = *entry;
    if (raw.Upper() == wanted) {
        *entry = wanted;
        return true;
    }
    // The text may instead name a variable that contains the phrase: with MODE holding "on", the
    // parameter MODE matches "ON" and is replaced by it.
    ZEL_svariable* variable = variables_.Find(Trimmed(raw));
    if (variable == nullptr) {
        PushErrorText(ZELstring(Format("Expected specific phrase \"%s\" for parameter (%" PRId32 ") got \"%s\"",
                                       wanted.c_str(), index + 1, raw.c_str())));
        return false;
    }
    if (variable->Value().Upper() == wanted) {
        *entry = wanted;
        return true;
    }
    PushErrorText(ZELstring(Format(
        "Value \"%s\" contained in variable %s provided as parameter (%" PRId32 ") does not match required phrase \"%s\"",
        variable->Value().c_str(), variable->name.c_str(), index + 1, wanted.c_str())));
    return false;
}
