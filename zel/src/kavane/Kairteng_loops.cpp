// Loops and conditions: FOR, NEXT and ENDFOR, and the one-line conditions IF,
// IFERROR and ELSE.
//
// Nothing is parsed ahead. A FOR remembers where its body starts and its NEXT
// jumps back there; a FOR whose range is empty searches forward for its NEXT.
// An IF or IFERROR leaves its result on the frame's IF-result stack, which the
// ELSE lines right after it consume, inner IF first.
#include "Kairteng.h"

#include "Zelenginehost.h"
#include "zel_codes.h"

namespace {

// The count is that of the current frame's IF-result stack. With 100 results on it, the next IF or
// IFERROR is refused and its line is not run.
constexpr int32_t IfNestingLimit = 100;
// "Empty code block after 'else'", "Expected a label name for parameter"
constexpr int32_t EmptyElse = 302;
constexpr int32_t LabelNameExpected = 41;

// Gives the position in the whole text, not in the part searched, or -1 when the needle is
// missing. In "I=1 TO 5" with from 2, "TO" stands at 2 in the part "1 TO 5", so the result is 4.
int32_t FindAnyCase(const ZELstring& text, const char* needle, int32_t from) {
    const int32_t found = text.SubString(from, ZELstring::MaxLength).Find(ZELstring(needle), 1, false);
    return found < 0 ? -1 : from + found;
}

// Only the text is raised to upper case, so the prefix must be passed in upper case. A text
// shorter than the prefix does not match.
bool StartsWithAnyCase(const ZELstring& text, const char* prefix) {
    const ZELstring wanted(prefix);
    return text.SubString(0, wanted.Length()).Upper() == wanted;
}

}  // namespace

// ---------------------------------------------------------------- FOR loops

bool KAIrteng::mci_FOR(ZELstring* line, int32_t& position, bool) {
    int32_t at = AfterName(*line, position, "FOR");
    if (at < 0) return false;
    // Steps over the one character between the keyword and the variable name.
    ++at;
    // Variables in braces are substituted before anything is parsed, so the name and both bounds
    // can come from them. The length is read anew on each turn because a substitution can change
    // it.
    for (int32_t i = at; i < line->Length(); ++i)
        if (line->CharAt(i) == '{' && SubstituteVariables(line, i, false, false, false) == 0) return false;

    ZELstring name;
    const int32_t nameLength = ScanIdentifier(line, name, at);
    if (nameLength == 0) {
        ReportError("Variable name expected to follow next command", ZELerror::KavaneParse, KAIseverity::Keyword);
        return false;
    }
    // The variable is found or created before the range is checked, so a declaration that fails
    // further down can still leave a new variable behind.
    ZEL_svariable* variable = variables_.Find(name);
    if (variable == nullptr) variable = variables_.Create(name, state.currentFileId, state.currentLine);

    int32_t equals = at + nameLength;
    while (equals < line->Length() && line->CharAt(equals) != '=') ++equals;
    if (equals >= line->Length()) {
        ReportError("FOR loop declaration missing assignment operator '='", ZELerror::KavaneParse,
                    KAIseverity::Keyword);
        return false;
    }
    // DOWNTO has to be looked for first: it ends in "TO", so a search for TO alone would also hit
    // a descending loop and cut the start number in the wrong place.
    const bool ascending = FindAnyCase(*line, "DOWNTO", equals + 1) < 0;
    const char* keyword = ascending ? "TO" : "DOWNTO";
    const int32_t keywordAt = FindAnyCase(*line, keyword, equals + 1);
    if (keywordAt < 0) {
        ReportError("DOWNTO or TO expected in FOR loop declaration", ZELerror::KavaneParse, KAIseverity::Keyword);
        return false;
    }

    // The start number is cut out so that its evaluation cannot run on into the keyword; the end
    // number is read from the line itself. In "FOR I = 1 TO 5" the equals sign is at 6 and TO at
    // 10, so the start text is the 3 characters from 7, trimmed to "1", and the end number is read
    // from 12.
    ZELstring bounds[2];
    ZELstring startText = line->SubString(equals + 1, keywordAt - equals - 1);
    startText.Trim();
    int32_t from = 0;
    if (!EvaluateOne(&startText, from, 3, false, bounds[0])) {
        ReportError("Error evaluating start number in FOR loop declaration", ZELerror::KavaneParse,
                    KAIseverity::Keyword);
        return false;
    }
    from = keywordAt + ZELstring(keyword).Length();
    if (!EvaluateOne(line, from, 3, false, bounds[1])) {
        ReportError("Error evaluating end number in FOR loop declaration", ZELerror::KavaneParse,
                    KAIseverity::Keyword);
        return false;
    }
    if (!bounds[0].IsInteger() || !bounds[1].IsInteger()) {
        ReportError("Start and end numbers in FOR loop declaration not in decimal format", ZELerror::KavaneParse,
                    KAIseverity::Keyword);
        return false;
    }
    // The variable takes the start number even when the range turns out to be empty and the body
    // is skipped.
    variable->Value() = bounds[0];
    const int32_t start = bounds[0].ToInteger();
    const int32_t limit = bounds[1].ToInteger();

    // Both bounds are inclusive: 5 TO 5 runs the body once, while 5 TO 4 is empty. For an empty
    // range FindNext leaves the read position behind the NEXT line, so that NEXT is not executed
    // and no loop record is needed.
    if (ascending ? limit < start : limit > start) {
        if (!FindNext(name)) {
            ReportFormatted(ZELerror::KavaneParse, KAIseverity::Minor,
                            "Unable to locate \"@NEXT %s\" command associated with FOR loop", name.c_str());
            return false;
        }
        position = line->Length();
        return false;
    }
    // NEXT works from this record alone: the limit is fixed here and not evaluated again on later
    // passes. The read position must already be past the FOR line, as it becomes the place NEXT
    // jumps back to.
    ForNextRecord record;
    record.name = name;
    record.bodyPosition = ReadPosition();
    record.ascending = ascending;
    record.limit = limit;
    position = line->Length();
    if (!state.frame.forLoops->Add(record))
        ReportFormatted(ZELerror::KavaneInternal, KAIseverity::Minor, "%s - Attempt to exceed @FOR nesting limit",
                        MessageText(ZELerror::KavaneInternal).c_str());
    return false;
}

bool KAIrteng::mci_NEXT(ZELstring* line, int32_t& position, bool) {
    const int32_t after = AfterName(*line, position, "NEXT");
    ZELstring name;
    const int32_t length = after < 0 ? 0 : ScanIdentifier(line, name, after + 1);
    if (length == 0) {
        ReportError("Variable name expected to follow @NEXT command", ZELerror::KavaneParse, KAIseverity::Keyword);
        return false;
    }
    ForNextRecord* record = state.frame.forLoops->Find(name);
    if (record == nullptr) {
        ReportFormatted(ZELerror::KavaneParse, KAIseverity::Keyword, "@NEXT %s reached without associated @FOR %s",
                        name.c_str(), name.c_str());
        return false;
    }
    ZEL_svariable* variable = variables_.Find(name);
    if (variable == nullptr) {
        ReportFormatted(ZELerror::KavaneParse, KAIseverity::Keyword,
                        "Variable %s has not been defined or has been flushed from memory", name.c_str());
        return false;
    }
    // The value is read back from the variable, so an assignment made in the body changes how many
    // passes follow.
    int32_t value = variable->Value().ToInteger();
    bool again = false;
    // The test comes before the step, so the variable ends on the limit and not one beyond it.
    // With 1 TO 3, NEXT turns 1 into 2 and 2 into 3; at 3 the test fails, the variable stays 3 and
    // the loop is removed. Stepping only while short of the limit also keeps the value from
    // overflowing.
    if (record->ascending && value < record->limit) {
        ++value;
        again = true;
    } else if (!record->ascending && value > record->limit) {
        --value;
        again = true;
    }
    variable->Value().SetInteger(value);
    // The record has to survive every jump back, since the following NEXT looks it up again; it
    // goes only when the loop is done.
    if (again)
        SetReadPosition(record->bodyPosition);
    else
        state.frame.forLoops->Remove(name);
    position = after + 1 + length;
    return false;
}

// Searches forward only, without the wrap-around of FindLabel. On success the read position stays
// just after the line of the matching NEXT; on failure it returns to where the search began.
bool KAIrteng::FindNext(ZELstring name) {
    if (name.IsEmpty() || state.image == nullptr) return false;
    static const ZELstring mark("@NEXT");
    const int32_t start = ReadPosition();
    for (;;) {
        const int32_t before = ReadPosition();
        if (PeekChar() == 0) break;
        ZELstring line;
        ReadPhysicalLine(line);
        // A read that does not move the position ends the search, which would otherwise loop
        // forever.
        if (ReadPosition() == before) break;
        const int32_t at = line.Find(mark, 1, false);
        ZELstring found;
        if (at >= 0 && ScanIdentifier(&line, found, at + mark.Length()) > 0 && found == name) return true;
    }
    SetReadPosition(start);
    return false;
}

bool KAIrteng::mci_ENDFOR(ZELstring* line, int32_t& position, bool) {
    const int32_t after = AfterName(*line, position, "ENDFOR");
    if (after < 0) return false;
    int32_t count = 0;
    // The evaluated parameters lie on the value stack, and count tells how many. Both the error
    // path and the normal path must discard them, or they would be left for later code.
    const int32_t length = EvaluateParameters(line, &count, after, nullptr);
    if (length == 0 || count > 1) {
        valueStack->discard(count);
        ReportError("Error processing parameter of @ENDFOR", ZELerror::KavaneParse, KAIseverity::Keyword);
        return false;
    }
    ZELstring label;
    // The label is copied out before the discard, because peekptr refers to the entry on the
    // stack.
    if (count == 1) {
        label = valueStack->peekptr(0)->Upper();
        label.Trim();
        valueStack->discard(1);
    }
    position = after + (length > 0 ? length : 0);
    if (!state.frame.forLoops->Remove(ZELstring())) {
        ReportError("@ENDFOR reached without associated @FOR", ZELerror::KavaneParse, KAIseverity::Keyword);
        return false;
    }
    // The loop is already removed here, so a label that cannot be found is reported but does not
    // bring the loop back. Without a label no jump is made.
    if (count == 1 && !FindLabel(label))
        ReportFormatted(ZELerror::KavaneParse, KAIseverity::Keyword, "%s %d of %s",
                        MessageText(LabelNameExpected).c_str(), 1, "ENDFOR");
    return false;
}

// ---------------------------------------------------------------- conditions

bool KAIrteng::PushIfResult(bool taken) {
    if (state.frame.ifResults->count() >= IfNestingLimit) {
        ReportFormatted(ZELerror::KavaneInternal, KAIseverity::Minor,
                        "%s - Attempt to exceed @IF/@IFERROR nesting limit",
                        MessageText(ZELerror::KavaneInternal).c_str());
        return false;
    }
    // A result is exactly one byte, and ELSE must pop the same size.
    const unsigned char result = taken ? 1 : 0;
    return state.frame.ifResults->push(&result, 1);
}

// A THEN or ELSE part that is not run still owes a result to every IF or
// IFERROR at its front: their ELSE lines are to be skipped as well.
void KAIrteng::SkipThenPart(ZELstring rest) {
    rest.Trim();
    while (StartsWithAnyCase(rest, "IF ") || StartsWithAnyCase(rest, "IFERROR ")) {
        const int32_t then = FindAnyCase(rest, "THEN ", 0);
        if (then < 0) {
            ReportFormatted(ZELerror::KavaneParse, KAIseverity::Keyword,
                            "IF or IFERROR command missing THEN statement \"%s\"", rest.c_str());
            return;
        }
        // With "IF A THEN IF B THEN X" and A false, mci_IF has pushed 0 for the outer IF and this
        // pushes 1 for the inner. The first ELSE pops the 1 and is skipped; the second pops the 0
        // and runs.
        if (!PushIfResult(true)) return;
        rest = rest.SubString(then + 5, ZELstring::MaxLength);
        rest.Trim();
    }
}

bool KAIrteng::mci_IF(ZELstring* line, int32_t& position, bool) {
    int32_t after = AfterName(*line, position, "IF");
    if (after < 0) return false;
    // An opening parenthesis directly after IF belongs to the condition and is kept; any other
    // character there is stepped over as a separator.
    if (line->CharAt(after) != '(') ++after;
    const int32_t then = FindAnyCase(*line, "THEN", after);
    if (then < 0) {
        ReportError("THEN statement expect after IF statement", ZELerror::KavaneParse, KAIseverity::Keyword);
        return false;
    }
    ZELstring condition = line->SubString(after, then - after);
    condition.Trim();
    // Evaluation gets a pointer to the condition and may change it, so a copy is kept for the
    // message.
    const ZELstring written = condition;
    ZELstring value;
    int32_t from = 0;
    if (!EvaluateOne(&condition, from, 3, false, value)) {
        ReportFormatted(ZELerror::KavaneParse, KAIseverity::Keyword,
                        "IF condition statement \"%s\" not a valid boolean expression", written.c_str());
        return false;
    }
    // A value that is not an integer counts as false and raises no error.
    const bool taken = value.IsInteger() && value.ToInteger() != 0;
    // The result must be pushed before the THEN part runs: an IF nested there then puts its own
    // result on top, which is the order in which the ELSE lines pop them.
    if (!PushIfResult(taken)) return false;
    position = line->Length();
    if (taken)
        InterpretLine(line, then + 5, 9);
    else
        SkipThenPart(line->SubString(then + 5, ZELstring::MaxLength));
    return false;
}

bool KAIrteng::mci_IFERROR(ZELstring* line, int32_t& position, bool) {
    // A full IF-result stack refuses the line before anything else: PushIfResult reports it.
    if (state.frame.ifResults->count() >= IfNestingLimit) return PushIfResult(false);
    const int32_t after = AfterName(*line, position, "IFERROR");
    const int32_t then = after < 0 ? -1 : FindAnyCase(*line, "THEN", after);
    if (then < 0) {
        ReportError("THEN statement expect after IFERROR statement", ZELerror::KavaneParse, KAIseverity::Keyword);
        return false;
    }
    // The flag is copied once, so the pushed result and the branch taken agree even after the
    // error is cleared. Clearing comes before the THEN part, so that part does not start with the
    // old error.
    const bool raised = errorFlag;
    if (!PushIfResult(raised)) return false;
    position = line->Length();
    if (raised) {
        ClearError(host->LastError);
        InterpretLine(line, then + 5, 9);
    } else {
        SkipThenPart(line->SubString(then + 5, ZELstring::MaxLength));
    }
    return false;
}

bool KAIrteng::mci_ELSE(ZELstring* line, int32_t& position, bool) {
    const int32_t after = AfterName(*line, position, "ELSE");
    if (after < 0) return false;
    ZELstring text = line->SubString(after, ZELstring::MaxLength);
    text.Trim();
    if (text.IsEmpty()) {
        ReportError(MessageText(EmptyElse), ZELerror::KavaneParse, KAIseverity::Keyword);
        return false;
    }
    // The check for an empty ELSE comes before the pop, so a bare ELSE leaves the IF result on the
    // stack.
    if (state.frame.ifResults->count() == 0) {
        ReportError("@ELSE command without preceeding @IF command", ZELerror::KavaneParse, KAIseverity::Keyword);
        return false;
    }
    unsigned char result = 0;
    if (!state.frame.ifResults->pop(&result, 1)) {
        ReportFormatted(ZELerror::KavaneInternal, KAIseverity::Minor,
                        "%s - Unable to retrieve result of @IF / @IFERROR command associated with @ELSE from "
                        "result stack",
                        MessageText(ZELerror::KavaneInternal).c_str());
        return false;
    }
    position = line->Length();
    // The pop has used up the result, so it answers one ELSE only. After a true IF, "ELSE IF B
    // THEN Y" pops 1 and is skipped, but SkipThenPart pushes 1 for the inner IF, so the next ELSE
    // of the chain is skipped too.
    if (result == 0)
        InterpretLine(line, after, 9);
    else
        SkipThenPart(text);
    return false;
}
