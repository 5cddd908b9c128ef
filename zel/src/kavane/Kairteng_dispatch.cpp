// Keyword look-up, the dispatcher, and the engine's reporting.
#include "Kairteng.h"

#include "Kaikeywords.h"
#include "Zelenginehost.h"
#include "zel_codes.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

// ---------------------------------------------------------------- reporting

const char* KAIrteng::Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(textBuffer, sizeof textBuffer, format, arguments);
    va_end(arguments);
    // The pointer leads into the buffer that ReportFormatted and Warn also write to, so the text
    // lasts only until the next call of one of the three; copy it to keep it longer.
    return textBuffer;
}

// Formats into the shared buffer, cutting the text at its size, and hands a ZELstring made from it
// to ReportError. An argument must not point into that buffer itself, because vsnprintf would then
// read what it is overwriting.
void KAIrteng::ReportFormatted(int32_t code, int32_t severity, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(textBuffer, sizeof textBuffer, format, arguments);
    va_end(arguments);
    ReportError(ZELstring(textBuffer), code, severity);
}

// A warning goes to the host with the current file and line; unlike ReportFormatted it sets no
// error code here and leaves the severity of the state alone.
void KAIrteng::Warn(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(textBuffer, sizeof textBuffer, format, arguments);
    va_end(arguments);
    ReportWarning(state.currentFileId, state.currentLine, ZELstring(textBuffer));
}

ZELstring KAIrteng::MessageText(int32_t code) { return host->GetMessageText(code); }

void KAIrteng::ReportError(const ZELstring& text, int32_t code, int32_t severity) {
    SetError(code);
    PushErrorText(text);
    // The severity only rises: a minor error reported after a fatal one leaves the line fatal.
    if (severity > state.severity) state.severity = severity;
}

// The first texts of a line and its latest one survive a flood.
void KAIrteng::PushErrorText(const ZELstring& text) {
    // Without a stack for the texts the message is dropped, but ReportError has already set the
    // code and still updates the severity.
    if (state.errorTexts == nullptr) return;
    if (state.errorTexts->depth() >= KAIstateinformation::ErrorTexts) state.errorTexts->discard(1);
    state.errorTexts->pushvalue(text);
}

void KAIrteng::ReportWarning(int32_t fileId, int32_t line, const ZELstring& text) {
    host->CompileWarning(fileId, line, text);
}

void KAIrteng::WarnNotImplemented(const char* keyword) {
    Warn("%s \"%s\"", MessageText(ZELerror::KeywordNotImplemented).c_str(), keyword);
}

// ---------------------------------------------------------------- look-ups

bool KAIrteng::LookupKeyword(ZELstring name, int32_t* id) {
    int32_t found = 0;
    if (!KAIkeywords::Lookup(name.Upper(), found)) return false;
    // The id is written on success only, so a caller's variable keeps its old value when the name
    // is no keyword. FindVariable differs: it stores a null pointer on a miss.
    if (id != nullptr) *id = found;
    return true;
}

bool KAIrteng::FindVariable(ZELstring name, ZEL_svariable** variable) {
    ZEL_svariable* found = variables_.Find(name);
    if (variable != nullptr) *variable = found;
    return found != nullptr;
}

// ---------------------------------------------------------------- dispatch

// The name of VAREXIST may be written in quotes or bare: the quotes inside
// each of its lists are dropped before the list is read.
void KAIrteng::RewriteVarExist(ZELstring* line) {
    static const ZELstring keyword("VAREXIST");
    ZELstring rewritten;
    int32_t from = 0;
    for (;;) {
        const int32_t found = line->SubString(from, ZELstring::MaxLength).Find(keyword, 1, false);
        if (found < 0) break;
        // The find counts from the start of the substring, hence the added offset. For
        // VAREXIST("A") the end is 8, the loop below copies (A) without the quotes and stops at
        // 13, and the next search starts there.
        const int32_t end = from + found + keyword.Length();
        rewritten.Append(line->SubString(from, end - from));
        int32_t i = end;
        while (i < line->Length()) {
            const char c = line->CharAt(i++);
            if (c == '"' || c == '\'') continue;
            rewritten.AppendChar(c);
            if (c == ')') break;
        }
        from = i;
    }
    rewritten.Append(line->SubString(from, ZELstring::MaxLength));
    *line = rewritten;
}

// Runs one keyword and returns how many characters it used from the position, with 0 also standing
// for a refusal. The result flag works both ways: the caller sets it to ask for a value, and finds
// it set afterwards only if a value was left on the stack.
int32_t KAIrteng::ExecuteKeyword(ZELstring* line, int32_t id, int32_t position, char* result) {
    const bool wanted = result != nullptr && *result != 0;
    if (result != nullptr) *result = 0;
    if (wanted && id < KAIkeywords::FirstFunction) return 0;

    ZELstring name;
    // The marker begins with a character that ScanIdentifier does not accept, so its name is set
    // by hand.
    if (id == KAIkeyword::EndMarker) name = "!$$$$!";
    else ScanIdentifier(line, name, position);
    if (!name.IsEmpty() && variables_.Find(name) != nullptr)
        Warn("Variable \"%s\" %s", name.c_str(), MessageText(62).c_str());

    const KAIkeywordrow* row = KAIkeywords::Row(id);
    if (row == nullptr) {
        ReportFormatted(ZELerror::KavaneInternal, KAIseverity::Minor,
                        "%s - unrecognised command or function id \"%" PRId32 "\" for script segment \"%s\"",
                        MessageText(ZELerror::KavaneInternal).c_str(), id,
                        line->SubString(position, LineLimit).c_str());
        return 0;
    }
    if (row->special == KAIspecial::Unsupported) {
        ReportFormatted(ZELerror::KavaneParse, KAIseverity::Minor,
                        "%s is not supported by the KAVANE 6 Interpreter.", name.c_str());
        return 0;
    }
    if (row->special == KAIspecial::WarnOnly) {
        WarnNotImplemented(row->warnText);
        return 0;
    }

    // Values of an outer expression may lie below, so the depth is kept to discard only what this
    // keyword's parameters added.
    const int32_t depthBefore = valueStack->depth();
    int32_t at = position;
    if (id == KAIkeyword::VarExist) RewriteVarExist(line);
    if (row->signature != nullptr) {
        const ZELstring signature(row->signature);
        const bool required = row->brackets == KAIbrackets::Required ||
                              (row->brackets == KAIbrackets::Dual && !wanted);
        int32_t count = 0;
        if (!ParseParameters(line, &count, &at, &name, &signature, required)) return 0;
    }
    if (row->handler == nullptr) {
        // Not part of this engine yet: the line fails rather than go on
        // without what the keyword would have done.
        valueStack->discard(valueStack->depth() - depthBefore);
        ReportFormatted(ZELerror::KeywordNotImplemented, KAIseverity::Fatal, "%s \"%s\"",
                        MessageText(ZELerror::KeywordNotImplemented).c_str(), name.c_str());
        return 0;
    }

    const bool produced = (this->*row->handler)(line, at, row->passesWanted ? wanted : true);
    // Ids below FirstFunction are commands: they report no value even when their handler returns
    // true.
    if (result != nullptr && id >= KAIkeywords::FirstFunction) *result = produced ? 1 : 0;
    switch (row->after) {
    case KAIafter::Handler: break;
    case KAIafter::PastName: at = position + name.Length(); break;
    case KAIafter::LineEnd: at = line->Length(); break;
    // With checkPending up the rest of the line is not skipped, and the position stays where the
    // parameters or the handler left it.
    case KAIafter::LineEndUnlessError:
        if (!checkPending) at = line->Length();
        break;
    }
    return at > position ? at - position : 0;
}
