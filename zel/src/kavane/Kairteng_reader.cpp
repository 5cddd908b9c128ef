// The line reader: characters, physical and logical lines, the bookkeeping
// before each line, the line interpreter, substitution of braced variable
// names and quoted text.
#include "Kairteng.h"

#include "Zelcomon_imagefile.h"
#include "Zelenginehost.h"
#include "zel_codes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsQuote(char c) { return c == '"' || c == '\'' || c == '`'; }

// Case matters here, and a text that ends before the prefix does is no match.
bool StartsWith(const ZELstring& text, int32_t at, const char* prefix) {
    for (int32_t i = 0; prefix[i] != '\0'; ++i)
        if (at + i >= text.Length() || text.CharAt(at + i) != prefix[i]) return false;
    return true;
}

// Begins with "!" like a comment but is a statement, so the places that look for comments test for
// it first.
constexpr char EndMarker[] = "!$$$$!";

// Line ends are removed only on request, because a trailing line feed is what tells a blank line
// from the end of the text.
void StripTrailing(ZELstring& text, bool lineEnds) {
    int32_t n = text.Length();
    while (n > 0) {
        char c = text.CharAt(n - 1);
        if (!IsBlank(c) && !(lineEnds && (c == '\r' || c == '\n'))) break;
        --n;
    }
    text.Truncate(n);
}

char LastChar(const ZELstring& text) { return text.IsEmpty() ? '\0' : text.CharAt(text.Length() - 1); }

// The position of needle in text at or after `from`, any case; -1 when none.
int32_t FindFrom(const ZELstring& text, const ZELstring& needle, int32_t from) {
    // The search runs on the remainder, so its answer is shifted back to a position in the whole
    // text.
    int32_t found = text.SubString(from, ZELstring::MaxLength).Find(needle, 1, false);
    return found < 0 ? -1 : from + found;
}

}  // namespace

// ---------------------------------------------------------------- characters

// Only the end of the image ends the text: a NUL is a control byte like any
// other, dropped with its warning.
char KAIrteng::ReadChar() {
    // 0 stands for no image or the end of it. It cannot be confused with a byte read, since a NUL
    // counts as a control byte.
    if (state.image == nullptr) return 0;
    memblock& image = *state.image;
    for (;;) {
        const int32_t at = image.position();
        if (at >= image.size()) return 0;
        // Unsigned, because bytes from 128 upwards could be negative as plain char and would then
        // pass for control bytes.
        const unsigned char c = image.data()[at];
        // Moves on before the test, so that a discarded byte is consumed and the loop goes
        // forward.
        image.seek(at + 1, 0);
        if (c < 32 && c != '\t' && c != '\r' && c != '\n') {
            Warn("%s '0x%x' discarded", MessageText(63).c_str(), unsigned(c));
            continue;
        }
        return char(c);
    }
}

// Leaves the position on the character answered. Control bytes before it are stepped over without
// a warning, and ReadChar will not meet them again.
char KAIrteng::PeekChar() {
    if (state.image == nullptr) return 0;
    memblock& image = *state.image;
    for (;;) {
        const int32_t at = image.position();
        if (at >= image.size()) return 0;
        const unsigned char c = image.data()[at];
        if (c >= 32 || c == '\t' || c == '\r' || c == '\n') return char(c);
        image.seek(at + 1, 0);
    }
}

// Answers the line feed it consumed, or 0 when the text ended first.
char KAIrteng::SkipToLineEnd() {
    char c;
    do c = ReadChar();
    while (c != 0 && c != '\n');
    return c;
}

// ---------------------------------------------------------------- lines

bool KAIrteng::ReadPhysicalLine(ZELstring& line) {
    line.Clear();
    bool lineFeed = false;
    for (;;) {
        // A line of exactly LineLimit characters is still valid if a line end or the end of the
        // text follows, so the next character is looked at before the line is refused.
        if (line.Length() == LineLimit) {
            char next = PeekChar();
            while (next == '\r') {
                ReadChar();
                next = PeekChar();
            }
            if (next == '\n') {
                ReadChar();
                lineFeed = true;
            } else if (next != 0) {
                ReportFormatted(ZELerror::KavaneParse, KAIseverity::Fatal,
                                "Line exceeds %d character per line limit", LineLimit);
                // The rest of the refused line is consumed, so the next read starts on a fresh
                // line.
                SkipToLineEnd();
                return false;
            }
            break;
        }
        const char c = ReadChar();
        if (c == 0) break;
        if (c == '\n') {
            lineFeed = true;
            break;
        }
        if (c != '\r') line.AppendChar(c);
    }
    if (lineFeed) line.AppendChar('\n');  // lost when the line is full
    // Leading blanks were stored and so count towards the limit; they are removed only now.
    int32_t lead = 0;
    while (lead < line.Length() && IsBlank(line.CharAt(lead))) ++lead;
    if (lead > 0) line = line.SubString(lead, LineLimit);
    // Blanks in front of a line feed survive this, since the line feed is then the last character.
    // ReadLogicalLine strips both.
    StripTrailing(line, false);
    // A blank line is still "\n" and answers true; false means the end of the text, or a last line
    // of nothing but blanks.
    return !line.IsEmpty();
}

// Reads quietly: the line is reported when it is read for good.
bool KAIrteng::PeekPhysicalLine(ZELstring& line) {
    line.Clear();
    if (state.image == nullptr) return false;
    const memblock& image = *state.image;
    // Works on a local position, so the image stays where it was and the line can still be read
    // normally.
    int32_t at = image.position();
    while (at < image.size() && IsBlank(char(image.data()[at]))) ++at;
    for (; at < image.size() && line.Length() < LineLimit; ++at) {
        const unsigned char c = image.data()[at];
        if (c == '\n') break;
        if (c >= 32 || c == '\t') line.AppendChar(char(c));
    }
    StripTrailing(line, false);
    // An empty line that ends in a line feed counts as a line; only the end of the text does not.
    return !line.IsEmpty() || (at < image.size() && image.data()[at] == '\n');
}

int32_t KAIrteng::FindCommentStart(const ZELstring& line) {
    // Inside a quoted text only its own quote character ends it. In X "a!b" ! note the first "!"
    // is skipped and the answer is 8. A quote left open hides the rest of the line.
    char quote = 0;
    for (int32_t i = 0; i < line.Length(); ++i) {
        const char c = line.CharAt(i);
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (IsQuote(c)) {
            quote = c;
        } else if (c == '@' && i + 1 < line.Length() && line.CharAt(i + 1) == '@') {
            return i;
        } else if (c == '!') {
            if (!StartsWith(line, i, EndMarker)) return i;
            // Five here and one from the loop step over the six characters of the marker, whose
            // last character would otherwise start a comment.
            i += 5;
        }
    }
    return -1;
}

void KAIrteng::CutComment(ZELstring& line) {
    const int32_t at = FindCommentStart(line);
    if (at >= 0) line.Truncate(at);
    // With the blanks before the comment gone, the last character is the one that decides about
    // continuation.
    StripTrailing(line, false);
}

// Joins physical lines into one statement. False stands for the end of the text as well as for a
// refused line, and checkPending is set apart for the latter.
bool KAIrteng::ReadLogicalLine(ZELstring& line) {
    line.Clear();
    ZELstring part;
    if (!ReadPhysicalLine(part)) return false;
    // A single "@" starts a keyword line; "@@" is a comment.
    const bool keywordLine = part.CharAt(0) == '@' && part.CharAt(1) != '@';
    // Blank lines and lines beginning with "!" or "@@" stand alone and keep their line feed, by
    // which Classify knows a blank line. A comma at their end continues nothing.
    if (!keywordLine &&
        (part.Equals("\n") || StartsWith(part, 0, "@@") || part.CharAt(0) == '!')) {
        line = part;
        return true;
    }
    for (;;) {
        // Applies to continuation parts only, as line is still empty for the first. The part has
        // already been read at this point.
        if (!line.IsEmpty() && !keywordLine && (part.CharAt(0) == '@' || part.CharAt(0) == '!')) {
            ReportError("Continuing host command line must not commence with @ or !",
                        ZELerror::KavaneParse, KAIseverity::Minor);
            return false;
        }
        StripTrailing(part, true);
        // The limit holds for the joined statement too, so many short lines cannot exceed it
        // together.
        if (line.Length() + part.Length() > LineLimit) {
            ReportFormatted(ZELerror::KavaneParse, KAIseverity::Fatal,
                            "%s - script or host command longer than %d characters",
                            MessageText(12).c_str(), LineLimit);
            return false;
        }
        line.Append(part);
        StripTrailing(line, true);
        if (keywordLine) {
            if (LastChar(line) != ',') break;
            // A comma inside a trailing comment does not continue the line: "@X (1) ! a," is cut
            // to a text ending in ")" and stops here.
            ZELstring uncommented = line;
            CutComment(uncommented);
            if (LastChar(uncommented) != ',') break;
            ZELstring next;
            // Only peeked at, so a line starting with "@" or "!" is still unread when the error is
            // reported. At the end of the text the statement stands as it is.
            if (!PeekPhysicalLine(next)) break;
            if (next.CharAt(0) == '@' || next.CharAt(0) == '!') {
                ReportError("Continuing script command line must not commence with @ or !",
                            ZELerror::KavaneParse, KAIseverity::Fatal);
                return false;
            }
        } else if (LastChar(line) != ',' && LastChar(line) != '&') {
            break;
        }
        if (!ReadPhysicalLine(part)) {
            if (checkPending) return false;  // the next line was refused
            break;
        }
    }
    return !line.IsEmpty();
}

// Brings the current line up to the read position, skips comment lines, and
// gives breakpoints and the trace hook their say before the line runs.
void KAIrteng::BeginLine() {
    if (state.image == nullptr) return;
    // Line records and breakpoints are offsets from the start of the code, not of the image, so
    // the read position is converted first.
    const int32_t code = CodeOffset();
    int32_t position = ReadPosition() - code;
    auto offsetOf = [&](int32_t line) { return ZELimage::FindLine(state.lines, state.currentFileId, line); };
    for (int32_t next = offsetOf(state.currentLine + 1); next >= 0 && next <= position;
         next = offsetOf(state.currentLine + 1))
        ++state.currentLine;
    // Past the start of the last line with a record, the text has ended when
    // nothing more can be read, or when the NUL that ended the line table has
    // been read: the bytes after it belong to no line.
    const int32_t last = offsetOf(state.currentLine);
    if (offsetOf(state.currentLine + 1) < 0 && last < position &&
        (PeekChar() == 0 ||
         (last >= 0 && std::memchr(state.image->data() + code + last, 0, size_t(position - last)) != nullptr))) {
        EndOfFile();
        return;
    }
    while (state.currentLine > 1 && offsetOf(state.currentLine) > position) --state.currentLine;

    bool stop = false;
    // Taken and cleared at once, so the line halted at is passed over a single time and its
    // breakpoint works again later.
    const int32_t haltedAt = haltedAt_;
    haltedAt_ = -1;
    for (;;) {
        // Worked out afresh in each round, since skipping comments moves the position; a
        // breakpoint on a comment line is therefore found too.
        position = ReadPosition() - code;
        if (host->Breakpoints && position != haltedAt) {
            auto found = state.breakpoints->find(position);
            if (found != state.breakpoints->end() && found->second) stop = true;
        }
        if (stop) break;
        // A comment line is one physical line: step over it unread, so that
        // nothing in it is reported.
        const unsigned char* text = state.image->data();
        const int32_t size = state.image->size();
        int32_t at = ReadPosition();
        while (at < size && IsBlank(char(text[at]))) ++at;
        const bool doubleAt = at + 1 < size && text[at] == '@' && text[at + 1] == '@';
        // The end marker begins with "!" but has to run, so it is not skipped.
        const bool bang = at < size && text[at] == '!' &&
                          !(size - at >= 6 && std::memcmp(text + at, EndMarker, 6) == 0);
        if (!doubleAt && !bang) break;
        while (at < size && text[at] != '\n') ++at;
        if (at < size && text[at] == '\n') ++at;
        SetReadPosition(at);
        // The skipped line did not go through the search above, so its number is counted here.
        ++state.currentLine;
    }
    if (host->Trace || stop) {
        host->TraceLine(state.currentFileId, state.currentLine, stop);
        // The line the script halted at runs when the script goes on.
        if (ReadPosition() - code == haltedAt) stop = false;
    }
    if (stop) {
        // Remembering the position lets the script go on from here without stopping at the same
        // breakpoint again. Clearing running makes InterpretLine return before the line is read.
        haltedAt_ = ReadPosition() - code;
        pauseRequested = true;
        running = false;
    }
}

void KAIrteng::EndOfFile() {
    // Only the end of the outermost text pauses or stops the script; inside an include just this
    // run ends.
    if (includeStack_->count() == 0) {
        if (host->DebugMode)
            pauseRequested = true;
        else
            stopRequested = true;
    }
    running = false;
}

// ---------------------------------------------------------------- interpreter

namespace {
// InterpretLine receives its first state as a plain number, so these values must stay in step with
// what its callers pass.
enum LineState : int32_t {
    Read = 0,
    Classify = 1,
    SubstituteBrace = 2,
    Done = 3,
    EndOfText = 4,
    CommentOrEnd = 6,
    HostCommand = 7,
    AfterLine = 8,
    Keyword = 9,
};
}  // namespace

// A state machine that runs one statement, either read from the image or given by the caller with
// a position. Blank and comment lines are passed over until a statement has run, then it returns.
void KAIrteng::InterpretLine(ZELstring* given, int32_t position, int32_t initialState) {
    ZELstring own;
    ZELstring* line = given != nullptr ? given : &own;
    // Whether the line comes from the image. IF results are cleared and the comment is cut only in
    // that case, not for a statement handed in.
    const bool readHere = initialState == Read;
    if (given != nullptr && initialState != Read)
        while (IsBlank(line->CharAt(position))) ++position;
    if (given == nullptr) position = 0;
    // Each call starts with a full allowance, which bounds the replacements made at the start of
    // the line and in its braces.
    substitutionsLeft_ = SubstitutionBudget;
    int32_t lineState = initialState;
    // The state to return to after a brace is replaced. The value is then judged afresh, so a
    // variable holding "@" and a keyword makes a keyword line.
    int32_t askedBy = Classify;

    for (;;) {
        switch (lineState) {
        case Read:
            BeginLine();
            if (!running) return;
            line = &own;
            position = 0;
            lineState = ReadLogicalLine(own) ? Classify : EndOfText;
            break;
        case Classify: {
            const char c = line->CharAt(position);
            if (c == 0) lineState = EndOfText;
            else if (c == '\n') lineState = AfterLine;
            else if (c == '!') lineState = CommentOrEnd;
            else if (c == '@') ++position, lineState = Keyword;
            else if (c == '{') askedBy = Classify, lineState = SubstituteBrace;
            else lineState = HostCommand;
            break;
        }
        case SubstituteBrace:
            // Unless the brace was replaced, the line is dropped here, also when no such variable
            // exists.
            if (SubstituteVariables(line, position, false, false, false) != 2) return;
            lineState = askedBy;
            break;
        case EndOfText:
            EndOfFile();
            return;
        case CommentOrEnd:
            // Also reached from "@@", where the position is on the second "@" and the marker
            // cannot match, so the next line is read.
            if (StartsWith(*line, position, EndMarker)) {
                char result = 0;
                if (ExecuteKeyword(line, KAIkeyword::EndMarker, position, &result) <= 0) return;
                lineState = AfterLine;
            } else {
                lineState = Read;
            }
            break;
        case HostCommand:
            if (!SendHostCommand(line, position, readHere)) return;
            lineState = AfterLine;
            break;
        // Consumes line ends after the statement and returns at the first other character, leaving
        // it for the next call. Reaching the end of the text here ends the run at once.
        case AfterLine: {
            if (!running) return;
            const char c = PeekChar();
            if (c == 0) lineState = EndOfText;
            else if (c == '\n' || c == '\r') ReadChar();
            else return;
            break;
        }
        case Keyword: {
            const char c = line->CharAt(position);
            // A second "@" means a comment, and a brace here lets a variable supply the keyword's
            // name.
            if (c == '@') lineState = CommentOrEnd;
            else if (c == '{') askedBy = Keyword, lineState = SubstituteBrace;
            else if (!RunKeywordLine(line, position, readHere)) return;
            else lineState = AfterLine;
            break;
        }
        default:
            ReportFormatted(ZELerror::KavaneInternal, KAIseverity::Fatal,
                            "%s - Unable to continue processing line %s",
                            MessageText(ZELerror::KavaneInternal).c_str(), line->c_str());
            return;
        }
    }
}

// The keyword named at the position; false when the line is done.
bool KAIrteng::RunKeywordLine(ZELstring* line, int32_t position, bool readHere) {
    ZELstring name;
    int32_t id = 0;
    // An unknown name and a misplaced end marker both arrive here, and the marker gets its own
    // message.
    if (ScanIdentifier(line, name, position) == 0 || !LookupKeyword(name, &id)) {
        if (StartsWith(*line, position, EndMarker))
            ReportError("!$$$$! must be at the start of a newline, it cannot follow a THEN or ELSE statement",
                        ZELerror::KavaneParse, KAIseverity::Fatal);
        else
            ReportFormatted(ZELerror::KavaneParse, KAIseverity::Fatal,
                            "Unrecognised command or function \"%s\"",
                            line->SubString(position, LineLimit).c_str());
        return false;
    }
    if (readHere) {
        // ELSE depends on the results of the IF before it, so they survive until some other
        // keyword line is read.
        if (id != KAIkeyword::Else && state.frame.ifResults != nullptr) state.frame.ifResults->clear();
        CutComment(*line);
    }
    const int32_t at = FindFrom(*line, name, position);
    char result = 0;
    if (at < 0 || ExecuteKeyword(line, id, at, &result) <= 0) return false;
    // A function used as a statement leaves its value on the stack with nobody to take it. It is
    // shown in the warning, and the stack is emptied for the next line.
    if (result != 0) {
        const ZELstring value = valueStack->depth() > 0 ? *valueStack->peekptr(0) : ZELstring();
        Warn("Return value \"%s\" from %s function discarded", value.c_str(), name.c_str());
        valueStack->reset();
    }
    return true;
}

// A line that is no keyword line goes to the network element as it stands,
// with the braced names of defined variables replaced (outside a trailing
// comment, last first so that the earlier positions stay valid).
bool KAIrteng::SendHostCommand(ZELstring* line, int32_t position, bool readHere) {
    if (readHere && state.frame.ifResults != nullptr) state.frame.ifResults->clear();
    if (host->ErrorImplicitHostCommands) {
        ReportError(MessageText(64), 64, KAIseverity::Keyword);
        return false;
    }
    if (host->WarnImplicitHostCommands) Warn("%s", MessageText(64).c_str());
    // Marks only how far braces are replaced; the comment itself stays in the line that is sent.
    int32_t limit = FindCommentStart(*line);
    if (limit < 0) limit = line->Length();
    std::vector<int32_t> braces;
    for (int32_t i = position; i < limit; ++i)
        if (line->CharAt(i) == '{') braces.push_back(i);
    // A brace without its closing partner is sent as typed. Only a pending error stops the
    // command.
    for (auto brace = braces.rbegin(); brace != braces.rend(); ++brace)
        if (SubstituteVariables(line, *brace, true, false, false) != 2 && checkPending) return false;
    host->Registers[0] = *line;
    if (!host->HostRequest(ZELgroup::HostConnection, ZELrequest::HostCmd, 1)) {
        SetError(0);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- substitution

int32_t KAIrteng::SubstituteVariables(ZELstring* line, int32_t position, bool strict,
                                      bool inParameterList, bool forVarExist) {
    // Answers 2 when scanning may go on from the same position, 1 when the brace was left as
    // written and 0 after a reported error. The resume position matters only to nested calls and
    // is dropped here.
    int32_t resume = position;
    return SubstituteAt(line, position, strict, inParameterList, forVarExist, &resume);
}

// Without this limit a variable A holding "{A}" would be replaced for ever, because callers read
// the inserted value again.
bool KAIrteng::SpendSubstitution() {
    if (substitutionsLeft_ > 0) {
        --substitutionsLeft_;
        return true;
    }
    ReportError("Too many variable substitutions in one line: a variable's value names itself",
                ZELerror::KavaneParse, KAIseverity::Fatal);
    return false;
}

// resume: where scanning goes on past this brace: after the value put in,
// after a name left in place or declined, or -1 when no closing brace
// follows (then none follows for an enclosing brace either, which is not
// looked for again: nested unclosed braces would otherwise cost time
// exponential in their number).
int32_t KAIrteng::SubstituteAt(ZELstring* line, int32_t position, bool strict, bool inParameterList,
                               bool forVarExist, int32_t* resume) {
    if (position < 0 || line->CharAt(position) != '{' || position >= line->Length()) return 1;
    // Replacing inner braces changes the line before it is known whether the outer one succeeds;
    // this copy undoes that.
    const ZELstring saved = *line;
    int32_t close = position + 1;
    while (close < line->Length() && line->CharAt(close) != '}') {
        if (line->CharAt(close) != '{') {
            ++close;
            continue;
        }
        const bool direct = close == position + 1;
        int32_t after = close + 1;
        const int32_t nested = SubstituteAt(line, close, strict, direct && inParameterList,
                                            direct && forVarExist, &after);
        if (nested == 0) return 0;
        if (after < 0) break;
        close = after;
    }
    if (close >= line->Length() || line->CharAt(close) != '}') {
        braceFailed = true;
        *line = saved;
        *resume = -1;
        return 1;
    }
    const ZELstring braced = line->SubString(position, close - position + 1);
    const ZELstring name = line->SubString(position + 1, close - position - 1).Upper();
    ZEL_svariable* variable = variables_.Find(name);
    *resume = close + 1;
    // A strict caller, the host command, keeps the unknown name and any inner replacements, and
    // still gets 2. Otherwise the line is restored and braceFailed notes it.
    if (variable == nullptr) {
        if (!strict) {
            braceFailed = true;
            *line = saved;
            return 1;
        }
        return 2;
    }
    if (!SpendSubstitution()) {
        *line = saved;
        return 0;
    }
    ZELstring value = variable->Value();
    bool quoted = false;
    if (inParameterList && !forVarExist) {
        // Follow a chain of values that name variables; a cycle ends at the
        // first variable met again.
        std::vector<ZEL_svariable*> visited{variable};
        // With A holding "B" and B holding "5", "{A}" gives 5. If B held "A" instead, the loop
        // would stop on meeting A again, and the value would be "A".
        for (ZEL_svariable* next = variables_.Find(value); next != nullptr; next = variables_.Find(value)) {
            if (std::find(visited.begin(), visited.end(), next) != visited.end()) break;
            visited.push_back(next);
            value = next->Value();
        }
        int32_t after = close + 1;
        while (IsBlank(line->CharAt(after))) ++after;
        const char follower = line->CharAt(after);
        // Quotes are added only when the brace ends its parameter, so that the value is read as a
        // text: "({A})" gets them, "({A}+1)" does not. A value that already starts with a quote is
        // left alone.
        quoted = (follower == ')' || follower == ',') && value.CharAt(0) != '"' && value.CharAt(0) != '\'';
    }
    const int32_t before = line->Length();
    // For "F({A})" with A holding XY this is 6 - 3 + 2 + 2 = 7, the length of F("XY"). It is
    // checked before the new line is built.
    const int32_t afterLength = before - braced.Length() + value.Length() + (quoted ? 2 : 0);
    if (afterLength > ZELstring::MaxLength) {
        ReportFormatted(ZELerror::KavaneParse, KAIseverity::Fatal,
                        "Var Sub Result Too Large: trying to sub %s. Length before = % d Length After = %d",
                        braced.c_str(), int(before), int(afterLength));
        *line = saved;
        return 0;
    }
    if (quoted) {
        ZELstring inQuotes("\"");
        inQuotes.Append(value);
        inQuotes.AppendChar('"');
        value = inQuotes;
    }
    ZELstring replaced = line->SubString(0, position);
    replaced.Append(value);
    replaced.Append(line->SubString(close + 1, ZELstring::MaxLength));
    *line = replaced;
    *resume = position + value.Length();
    // resume lies behind the inserted value, so an enclosing brace does not search it for further
    // braces.
    return 2;
}

// Braces left in place (no such variable) are kept as written.
int32_t KAIrteng::ExtractQuoted(ZELstring* line, ZELstring& out, char closing, int32_t start) {
    // Copies from start up to the closing character and answers the number of characters passed,
    // counted after substitution. Since 0 means failure, an empty text answers -1.
    out.Clear();
    int32_t i = start;
    for (;;) {
        if (i >= line->Length()) {
            out.Clear();
            // Braces that name no variable are plain text here, so the mark they left is cleared
            // on each way out.
            braceFailed = false;
            return 0;
        }
        const char c = line->CharAt(i);
        if (c == closing) break;
        if (c == '{') {
            const int32_t substituted = SubstituteVariables(line, i, false, false, false);
            if (substituted == 0) {
                out.Clear();
                braceFailed = false;
                return 0;
            }
            // The value is now in the line at i and is read from its first character, so braces in
            // it are replaced in turn.
            if (substituted == 2) continue;
        }
        out.AppendChar(c);
        ++i;
    }
    braceFailed = false;
    return i > start ? i - start : -1;
}
