// The variable keywords: SET, INC, DEC, FLUSHVAR, FLUSHALL and VAREXIST.
// Variables come into being on first assignment (or as a result parameter)
// and live until they are flushed or the outermost script is unloaded.
#include "Kairteng.h"

#include "Zelenginehost.h"
#include "zel_codes.h"

namespace {

// "Hides keyword of the same name"
constexpr int32_t HidesKeyword = 62;

}  // namespace

// Returns false on success too, because an assignment leaves no value on the stack. Success shows
// in position, which moves only once the value has been stored.
bool KAIrteng::mci_SET(ZELstring* line, int32_t& position, bool) {
    const int32_t at = AfterName(*line, position, "SET");
    if (at < 0) return false;
    ZELstring name;
    const int32_t nameLength = ScanIdentifier(line, name, at);
    if (nameLength == 0) {
        ReportError("Valid variable name expected to follow SET command", ZELerror::KavaneParse,
                    KAIseverity::Keyword);
        return false;
    }
    int32_t equals = at + nameLength;
    while (equals < line->Length() && line->CharAt(equals) != '=') ++equals;
    if (equals >= line->Length()) {
        ReportError("Assignment operator (=) expected after variable name for @SET command", ZELerror::KavaneParse,
                    KAIseverity::Keyword);
        return false;
    }
    // Only a warning: the assignment goes ahead even when the name is also a keyword.
    if (LookupKeyword(name, nullptr)) Warn("%s - \"%s\"", MessageText(HidesKeyword).c_str(), name.c_str());
    // The variable is created before its value is evaluated, so a failed evaluation leaves a new
    // variable in existence, empty. A variable that existed already keeps its old value in that
    // case.
    ZEL_svariable* variable = variables_.Find(name);
    if (variable == nullptr) variable = variables_.Create(name, state.currentFileId, state.currentLine);

    // Evaluation receives the line through a modifiable pointer, so the text for the error message
    // is copied beforehand.
    const ZELstring written = line->SubString(equals + 1, ZELstring::MaxLength);
    int32_t from = equals + 1;
    ZELstring value;
    if (!EvaluateOne(line, from, 3, false, value)) {
        ReportFormatted(ZELerror::KavaneParse, KAIseverity::Minor,
                        "Variable \"%s\" cannot be set as assignment value \"%s\" cannot be evaluated", name.c_str(),
                        written.c_str());
        return false;
    }
    variable->Value() = value;
    position = from;
    return false;
}

// The dispatcher has checked "I[i]": the count on top, then the variable's
// reference, then the step when one was given.
bool KAIrteng::StepVariable(int32_t direction) {
    // The count must come off first; only then is the reference entry 0 and the step entry 1.
    int32_t count = 0;
    valueStack->popvalue(count);
    ZEL_svariable* variable = ReferencedVariable(*valueStack->peekptr(0));
    const int32_t step = count >= 2 ? valueStack->peekptr(1)->ToInteger() : 1;
    // The entries go before the null test, so the stack is balanced even when the reference leads
    // to no variable. The step has been read by then.
    valueStack->discard(count);
    if (variable == nullptr) return false;
    // Unsigned arithmetic makes overflow wrap instead of being undefined: 2147483647 stepped up by
    // 1 becomes -2147483648.
    const uint32_t moved = direction > 0 ? uint32_t(variable->Value().ToInteger()) + uint32_t(step)
                                         : uint32_t(variable->Value().ToInteger()) - uint32_t(step);
    variable->Value().SetInteger(int32_t(moved));
    return false;
}

bool KAIrteng::mci_INC(ZELstring*, int32_t&, bool) { return StepVariable(1); }

bool KAIrteng::mci_DEC(ZELstring*, int32_t&, bool) { return StepVariable(-1); }

bool KAIrteng::mci_FLUSHVAR(ZELstring* line, int32_t& position, bool) {
    const int32_t at = AfterName(*line, position, "FLUSHVAR");
    if (at < 0) return false;
    int32_t count = 0;
    const int32_t length = EvaluateParameters(line, &count, at, nullptr);
    // Exactly one parameter is accepted; whatever was pushed for a wrong list is discarded before
    // the report.
    if (length <= 0 || count != 1) {
        valueStack->discard(count);
        ReportError("Error processing @FLUSHVAR parameter", ZELerror::KavaneParameterSyntax, KAIseverity::Keyword);
        return false;
    }
    // The parameter's value is the text that names the variable. It is copied because the stack
    // entry is discarded before the name is scanned from it.
    ZELstring entry = *valueStack->peekptr(0);
    valueStack->discard(1);
    ZELstring name;
    if (ScanIdentifier(&entry, name, 0) == 0) {
        ReportError("Variable name expected to follow FLUSHVAR function", ZELerror::KavaneParse,
                    KAIseverity::Keyword);
        return false;
    }
    // Remove's answer is ignored, so flushing a name that does not exist passes silently and
    // position still advances.
    variables_.Remove(name);
    position = at + length;
    return false;
}

bool KAIrteng::mci_FLUSHALL(ZELstring*, int32_t&, bool) {
    variables_.Flush();
    return false;
}

bool KAIrteng::mci_VAREXIST(ZELstring*, int32_t&, bool) {
    // The name is looked up while its entry is still on the stack; the entry is then replaced by
    // the answer.
    const bool exists = variables_.Find(*valueStack->peekptr(0)) != nullptr;
    valueStack->discard(1);
    valueStack->pushvalue(ZELstring(exists ? "1" : "0"));
    return true;
}
