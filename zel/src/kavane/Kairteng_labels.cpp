// Labels and jumps: the label search and its cache, LABEL, GOTO, GOSUB and
// RETURN with the GOSUB frames they save and restore.
//
// Nothing is scanned ahead: a label is searched in the text when a jump first
// needs it, and every place found or passed is remembered in the file's label
// cache, which answers from then on.
#include "Kairteng.h"

#include "zel_codes.h"

#include <cinttypes>

namespace {

constexpr char LabelMark[] = "@LABEL";
// "Expected a label name for parameter"
constexpr int32_t LabelNameExpected = 41;

bool IsLabelChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '[' ||
           c == ']' || c == '_';
}

}  // namespace

int32_t KAIrteng::AfterName(const ZELstring& line, int32_t position, const char* name) {
    const ZELstring keyword(name);
    const int32_t found = line.SubString(position, ZELstring::MaxLength).Find(keyword, 1, false);
    return found < 0 ? -1 : position + found + keyword.Length();
}

bool KAIrteng::LookupLabel(const ZELstring& name, int32_t& position) {
    if (state.labels == nullptr) return false;
    auto found = state.labels->find(name.Upper());
    if (found == state.labels->end()) return false;
    position = found->second;
    return true;
}

// Reads physical lines from the read position to the end of the text (or,
// with a limit, until a line ends at or beyond it); on the line of the label
// the read position stays just after it.
static bool ScanForLabel(KAIrteng& engine, const ZELstring& name, int32_t limit) {
    static const ZELstring mark(LabelMark);
    for (;;) {
        const int32_t before = engine.ReadPosition();
        if (engine.PeekChar() == 0) return false;
        ZELstring line;
        engine.ReadPhysicalLine(line);
        if (engine.ReadPosition() == before) return false;
        KAIrteng::CutComment(line);
        const int32_t at = line.Find(mark, 1, false);
        if (at >= 0) {
            ZELstring found;
            if (engine.ScanIdentifier(&line, found, at + mark.Length()) > 0 && found == name) {
                (*engine.state.labels)[name] = engine.ReadPosition();
                return true;
            }
        }
        if (limit > 0 && engine.ReadPosition() >= limit) return false;
    }
}

bool KAIrteng::FindLabel(ZELstring name, int32_t limit) {
    if (name.IsEmpty() || state.image == nullptr) return false;
    int32_t cached = 0;
    if (LookupLabel(name, cached)) {
        SetReadPosition(cached);
        return true;
    }
    const int32_t start = ReadPosition();
    if (ScanForLabel(*this, name, limit)) return true;
    if (limit == 0) {
        // Wrap around: from the top of the text back to where the search began.
        SetReadPosition(CodeOffset());
        if (ScanForLabel(*this, name, start)) return true;
    }
    SetReadPosition(start);
    return false;
}

bool KAIrteng::mci_LABEL(ZELstring* line, int32_t& position, bool) {
    const int32_t after = AfterName(*line, position, "LABEL");
    if (after < 0) return false;
    ZELstring name = line->SubString(after + 1, ZELstring::MaxLength);
    name.Trim();
    name.ToUpper();
    int32_t end = 0;
    while (end < name.Length() && name.CharAt(end) != ' ' && name.CharAt(end) != '\t' &&
           name.CharAt(end) != '\r' && name.CharAt(end) != '\n')
        ++end;
    name.Truncate(end);
    bool valid = !name.IsEmpty();
    for (int32_t i = 0; valid && i < name.Length(); ++i) valid = IsLabelChar(name.CharAt(i));
    if (!valid) {
        ReportError("Valid label name expected to follow LABEL command", ZELerror::KavaneParse,
                    KAIseverity::Keyword);
        return false;
    }
    (*state.labels)[name] = ReadPosition();
    position = line->Length();
    return false;
}

bool KAIrteng::mci_GOTO(ZELstring* line, int32_t& position, bool) {
    const int32_t after = AfterName(*line, position, "GOTO");
    ZELstring name;
    const int32_t length = after < 0 ? 0 : ScanIdentifier(line, name, after + 1);
    if (length == 0 || !FindLabel(name)) {
        ReportError(MessageText(LabelNameExpected), ZELerror::KavaneParse, KAIseverity::Minor);
        return false;
    }
    position = after + 1 + length;
    return false;
}

bool KAIrteng::mci_GOSUB(ZELstring* line, int32_t& position, bool) {
    const int32_t after = AfterName(*line, position, "GOSUB");
    state.frame.returnPosition = ReadPosition();
    ZELstring name;
    const int32_t length = after < 0 ? 0 : ScanIdentifier(line, name, after + 1);
    if (length == 0 || !FindLabel(name)) {
        state.frame.returnPosition = -1;
        ReportError(MessageText(LabelNameExpected), ZELerror::KavaneParse, KAIseverity::Minor);
        return false;
    }
    position = after + 1 + length;
    if (state.gosubStack->count() >= KAIstateinformation::GosubDepth) {
        // The jump stands; only the way back is not kept.
        state.frame.returnPosition = -1;
        ReportFormatted(ZELerror::KavaneInternal, KAIseverity::Minor,
                        "%s - Attempt to exceed @GOSUB return stack limit of %" PRId32,
                        MessageText(ZELerror::KavaneInternal).c_str(), KAIstateinformation::GosubDepth);
        return false;
    }
    state.gosubStack->push(&state.frame, sizeof state.frame);
    NewGosubFrame(state.frame);
    return false;
}

bool KAIrteng::mci_RETURN(ZELstring*, int32_t&, bool) {
    KAIgosubframe saved;
    if (state.gosubStack == nullptr || !state.gosubStack->pop(&saved, sizeof saved)) {
        ReportError("@RETURN without @GOSUB", ZELerror::KavaneParse, KAIseverity::Minor);
        return false;
    }
    FreeGosubFrame(state.frame);
    state.frame = saved;
    SetReadPosition(state.frame.returnPosition);
    state.frame.returnPosition = -1;
    return false;
}
