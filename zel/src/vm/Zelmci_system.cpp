// System keywords (error flag, tracing, sleeping, memory, environment, the
// host's folders and version), computed jumps, date keywords and the text
// patterns that scripts create by handle. Every keyword takes exactly its
// arguments off the value stack and pushes its result also when it fails.
#include "Zelrteng.h"
#include "Zelcomon_truth.h"

#include "AppFolders.h"
#include "PathNames.h"
#include "Zelcomon_image.h"
#include "Zelcomon_imagefile.h"
#include "Zelcomon_int32.h"
#include "Zelmagic_opcodes.h"
#include "Zeltoks_datetime.h"
#include "Zelenginehost.h"
#include "zel_codes.h"

#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

namespace {

const ZELrteng::HandlerRow kSystemHandlers[] = {
    {OP_TRACE, &ZELrteng::mci_TRACE},
    {OP_GETNAME, &ZELrteng::mci_GETNAME},
    {OP_VERSION, &ZELrteng::mci_VERSION},
    {OP_RANDOM, &ZELrteng::mci_RANDOM},
    {OP_INSET, &ZELrteng::mci_INSET},
    {OP_aCLEARd, &ZELrteng::mci_aCLEARd},
    {OP_aCLEARid, &ZELrteng::mci_aCLEARid},
    {OP_SETERRORFLAG, &ZELrteng::mci_SETERRORFLAG},
    {OP_GETERRORFLAG, &ZELrteng::mci_GETERRORFLAG},
    {OP_CHECKSTATE, &ZELrteng::mci_CHECKSTATE},
    {OP_MEMAVAIL, &ZELrteng::mci_MEMAVAIL},
    {OP_SLEEP, &ZELrteng::mci_SLEEP},
    {OP_SLEEP5, &ZELrteng::mci_SLEEP5},
    {OP_SLEEP1000, &ZELrteng::mci_SLEEP1000},
    {OP_SLEEP60000, &ZELrteng::mci_SLEEP60000},
    {OP_DEBUGLEVEL, &ZELrteng::mci_DEBUGLEVEL},
    {OP_GETENV, &ZELrteng::mci_GETENV},
    {OP_ZELVERSION, &ZELrteng::mci_ZELVERSION},
    {OP_SAVEDIR, &ZELrteng::mci_SAVEDIR},
    {OP_USERDIR, &ZELrteng::mci_USERDIR},
    {OP_SESSIONDIR, &ZELrteng::mci_SESSIONDIR},
    {OP_MACHINEDIR, &ZELrteng::mci_MACHINEDIR},
    {OP_PROGRAMDIR, &ZELrteng::mci_PROGRAMDIR},
    {OP_SESSION, &ZELrteng::mci_SESSION},
    {OP_DGOTO, &ZELrteng::mci_DGOTO},
    {OP_DGOSUB, &ZELrteng::mci_DGOSUB},
    {OP_ADVANCE, &ZELrteng::mci_ADVANCE},
    {OP_REGRESS, &ZELrteng::mci_REGRESS},
    {OP_GETDATE, &ZELrteng::mci_GETDATE},
    {OP_GETDATETIME, &ZELrteng::mci_GETDATETIME},
    {OP_GETEPOCH, &ZELrteng::mci_GETEPOCH},
    {OP_STRTOEPOCH, &ZELrteng::mci_STRTOEPOCH},
    {OP_EPOCHTOSTR, &ZELrteng::mci_EPOCHTOSTR},
    {OP_GETDAY, &ZELrteng::mci_GETDAY},
    {OP_INHISTORY, &ZELrteng::mci_INHISTORY},
    {OP_PTTRNCREATE, &ZELrteng::mci_PTTRNCREATE},
    {OP_PTTRNMATCH, &ZELrteng::mci_PTTRNMATCH},
    {OP_PTTRNDESTROY, &ZELrteng::mci_PTTRNDESTROY},
    {OP_PTTRNDESTROYALL, &ZELrteng::mci_PTTRNDESTROYALL},
    {OP_PTTRNLEVEL, &ZELrteng::mci_PTTRNLEVEL},
};

using zeltruth::True;
using zeltruth::False;
// The keyword group of the host services that TRACE goes through.
// The call-frame kind of a subroutine call (RTS tells it from a procedure's).
constexpr int32_t SubroutineFrame = 0;

// Host strings that scripts read, and where a host that leaves one empty
// keeps that folder on this system.
constexpr int32_t SessionTextString = 2;
constexpr int32_t UserFolderString = 3;
constexpr int32_t SessionFolderString = 4;
constexpr int32_t MachineFolderString = 5;
constexpr int32_t ProgramFolderString = 6;
constexpr int32_t SessionNumberString = 7;

// Values the system reports in more bits than a script integer holds stop at
// the largest one instead of wrapping into nonsense.
int32_t Saturated(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

constexpr const char* DayNames[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// The digits of a date-time text as Parse takes them. The form that the date
// keywords give scripts, 14 digits and a weekday name, is read by its digits,
// so what one keyword answers another accepts.
bool ParseDate(const ZELstring& text, ZELdatetime& out) {
    constexpr int32_t DigitsOfScriptForm = 14;
    if (text.Length() == DigitsOfScriptForm + 3) {
        const ZELstring day = text.SubString(DigitsOfScriptForm, 3).Upper();
        for (const char* name : DayNames) {
            if (day.Equals(name)) return out.Parse(text.SubString(0, DigitsOfScriptForm).c_str());
        }
    }
    return out.Parse(text.c_str());
}

}  // namespace

std::span<const ZELrteng::HandlerRow> ZELrteng::SystemHandlers() { return kSystemHandlers; }

// ---------------------------------------------------------------- error flag and tracing

void ZELrteng::mci_TRACE() {
    const int32_t count = Pop();
    const bool on = Pop() != 0;
    ZELstring fileName;
    if (count > 1) fileName = PopString();
    host->Registers[0] = on ? "ON" : "OFF";
    host->Registers[1] = fileName;
    // A refusal keeps the code the host stored for it.
    if (!host->HostRequest(ZELgroup::HostConnection, ZELstring(ZELrequest::Trace), 2)) SetError(ZELerror::General);
    host->Trace = on;
}

// Sets the flag that IFERROR tests without asking for the run-time check.
void ZELrteng::mci_SETERRORFLAG() {
    const int32_t count = Pop();
    const bool on = Pop() != 0;
    const int32_t code = count > 1 ? Pop() : 0;
    errorFlag = on;
    host->LastError = code;
}

void ZELrteng::mci_GETERRORFLAG() {
    const int32_t count = Pop();
    if (count > 0) WriteInteger(Pop(), host->LastError);
    if (count > 1) StoreString(Pop(), host->GetMessageText(host->LastError));
    Push(errorFlag ? True : False);
}

void ZELrteng::mci_CHECKSTATE() { Push(checkEnabled ? 1 : 0); }

void ZELrteng::mci_DEBUGLEVEL() { host->Verbosity = std::max(Pop(), int32_t(0)); }

// ---------------------------------------------------------------- sleeping

// The count of units on the stack times the unit in milliseconds, held to
// the 32-bit range rather than wrapped, so that a long delay never turns
// into none; a negative count waits not at all. Every wait ends early when a
// pause is asked for, so a script in a long delay halts within one wait step.
void ZELrteng::Sleep(int32_t unitMs) {
    const int64_t ms = int64_t(Pop()) * unitMs;
    Wait(int32_t(std::clamp<int64_t>(ms, 0, INT32_MAX)));
}

void ZELrteng::mci_SLEEP() { Sleep(1); }
void ZELrteng::mci_SLEEP5() { Sleep(5); }
void ZELrteng::mci_SLEEP1000() { Sleep(1000); }
void ZELrteng::mci_SLEEP60000() { Sleep(60000); }

// ---------------------------------------------------------------- values of the system

void ZELrteng::mci_GETNAME() {
    std::error_code failed;
    const std::filesystem::path full =
        std::filesystem::absolute(platform::ResolvePath(state.path.c_str()), failed);
    PushString(ZELstring(failed ? state.path.c_str() : full.lexically_normal().c_str()));
}

void ZELrteng::mci_VERSION() {
    ZELstring text = host->HostStrings[0];
    text.Append(" ");
    text.Append(host->HostStrings[1]);
    PushString(text);
}

// r mod max + 1 with r in 0..2^31 - 1: the remainder takes the sign of r, so
// a negative max gives 1..|max| as well; max 0 counts as 1.
void ZELrteng::mci_RANDOM() {
    const int64_t max = Pop();
    // 0 to 2^31 - 1 from the engine's own generator.
    const int64_t r = int64_t(random_() >> 1);
    Push(max == 0 ? 1 : ZELint32::Add(int32_t(r % max), 1));
}

// @CLEAR of a whole array: every element to zero bytes, so integers are 0
// and strings empty; the head stays.
void ZELrteng::ClearArray(int32_t head) {
    unsigned char* bytes = DataItem(head, ZELarray::HeadSize);
    if (bytes == nullptr) return;
    ZELarray array(bytes, size_t(state.dataSize - head));
    if (!array.IsValid()) {
        Fault(ZELerror::FatalInternal, "ZELrteng - no array at data offset %" PRId32, head);
        return;
    }
    array.Clear();
}

void ZELrteng::mci_aCLEARd() {
    int32_t head;
    if (DirectOperand(head)) ClearArray(head);
}

void ZELrteng::mci_aCLEARid() {
    int32_t head;
    if (IndirectOperand(head)) ClearArray(head);
}

// The values share one type, whose tag lies above them all: integers match
// by value, booleans by truth, strings byte for byte.
void ZELrteng::mci_INSET() {
    const int32_t count = Pop();
    const int32_t type = Pop();
    const int32_t others = std::max(count - 2, int32_t(0));
    bool found = false;
    switch (type) {
    case TypeInteger:
    case TypeBoolean: {
        const int32_t value = Pop();
        for (int32_t i = 0; i < others; ++i) {
            const int32_t other = Pop();
            found = found || (type == TypeInteger ? other == value : (other != 0) == (value != 0));
        }
        break;
    }
    case TypeString: {
        const ZELstring value = PopString();
        for (int32_t i = 0; i < others; ++i) found = PopString() == value || found;
        break;
    }
    default:
        valueStack->discard(others + 1);
        SetError(ZELerror::BadInsetType);
        break;
    }
    Push(found ? True : False);
}

void ZELrteng::mci_MEMAVAIL() { Push(Saturated(AvailableMemory())); }

void ZELrteng::mci_GETENV() {
    const ZELstring name = PopString();
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) SetError(ZELerror::BadEnvironmentVariable);
    PushString(ZELstring(value != nullptr ? value : ""));
}

void ZELrteng::mci_ZELVERSION() { Push(ZELimageVersion); }

void ZELrteng::mci_SAVEDIR() { StoreString(Pop(), host->HostStrings[SessionTextString]); }

// A host string, or, when the host left it empty, the folder this system
// keeps for it.
void ZELrteng::PushHostString(int32_t index, int32_t fallbackFolder) {
    ZELstring text = host->HostStrings[size_t(index)];
    if (text.IsEmpty() && fallbackFolder >= 0) {
        const auto folder = platform::AppFolder(fallbackFolder);
        const std::string path = folder == platform::AppFolder::ProgramDirectory
                                     ? platform::AppFolders::Path(folder)
                                     : platform::AppFolders::QorvanePath(folder);
        text = path.c_str();
    }
    PushString(text);
}

void ZELrteng::mci_USERDIR() {
    PushHostString(UserFolderString, int32_t(platform::AppFolder::UserRoamingDirectory));
}
void ZELrteng::mci_SESSIONDIR() {
    PushHostString(SessionFolderString, int32_t(platform::AppFolder::UserNonRoamingDirectory));
}
void ZELrteng::mci_MACHINEDIR() {
    PushHostString(MachineFolderString, int32_t(platform::AppFolder::MachineDataDirectory));
}
void ZELrteng::mci_PROGRAMDIR() {
    PushHostString(ProgramFolderString, int32_t(platform::AppFolder::ProgramDirectory));
}
void ZELrteng::mci_SESSION() { PushHostString(SessionNumberString, -1); }

// ---------------------------------------------------------------- computed jumps

// The operand is the scope of the jump; the label name comes off the stack
// and is looked up in that scope and its parents. An unknown name raises 501
// and the script goes on with the next instruction.
void ZELrteng::JumpToNamed(char kind, bool call) {
    int32_t scope;
    if (!NextOperand(scope)) return;
    ZELstring name = PopString();
    const int32_t target = ZELimage::FindSymbol(state.labels, state.scopes, scope, name.Upper(), kind);
    if (target < 0) {
        SetError(ZELerror::BadLabel);
        return;
    }
    if (call)
        PushCallFrame(SubroutineFrame, target);
    else
        JumpTo(target);
}

void ZELrteng::mci_DGOTO() { JumpToNamed('L', false); }
void ZELrteng::mci_DGOSUB() { JumpToNamed('R', true); }

// ---------------------------------------------------------------- dates

// ADVANCE and REGRESS: the date unchanged with 519 when it does not parse,
// with 505 when the interval is refused.
void ZELrteng::MoveDate(bool advance) {
    const int32_t count = advance ? Pop() : 2;
    const ZELstring text = PopString();
    const ZELstring interval = PopString().Upper();
    bool single = !advance;
    if (count > 2) {
        valueStack->discard(1);  // the word SINGLE
        single = true;
    }
    ZELdatetime date(false);
    if (!ParseDate(text, date)) {
        SetError(ZELerror::BadDateTime);
        PushString(text);
        return;
    }
    const bool moved = advance ? date.Advance(interval.c_str(), single)
                               : date.Regress(interval.c_str(), single);
    if (!moved) {
        SetError(ZELerror::BadInterval);
        PushString(text);
        return;
    }
    PushString(date.Format());
}

void ZELrteng::mci_ADVANCE() { MoveDate(true); }
void ZELrteng::mci_REGRESS() { MoveDate(false); }

void ZELrteng::mci_GETDATE() {
    const int32_t count = Pop();
    const int32_t text = Pop();
    const ZELdatetime now(false);
    StoreString(text, now.Format());
    if (count > 1) WriteInteger(Pop(), now.DayOfWeek());
}

void ZELrteng::mci_GETDATETIME() {
    const int32_t count = Pop();
    const int32_t offset = count > 0 ? Pop() : 0;
    ZELdatetime now(false);
    now.AddMilliseconds(offset);
    PushString(now.GetText());
}

// The clock's own count of seconds: no trip through local time, which costs
// a look at the time-zone file and is ambiguous in the hour a clock goes back.
void ZELrteng::mci_GETEPOCH() { Push(Saturated(std::time(nullptr))); }

// A text that does not parse has no POSIX time: -1, as the C library answers
// for a time it cannot represent.
void ZELrteng::mci_STRTOEPOCH() {
    ZELdatetime date(false);
    Push(ParseDate(PopString(), date) ? Saturated(date.MakeTime()) : -1);
}

void ZELrteng::mci_EPOCHTOSTR() { PushString(ZELdatetime(time_t(Pop())).Format()); }

void ZELrteng::mci_GETDAY() {
    const int32_t count = Pop();
    const ZELstring text = count > 0 ? PopString() : ZELstring();
    const int32_t dayNumber = count > 1 ? Pop() : -1;
    ZELdatetime date(false);
    if (!text.IsEmpty() && !ParseDate(text, date)) {
        SetError(ZELerror::BadDateTime);
        PushString(ZELstring());
        return;
    }
    if (count > 1) WriteInteger(dayNumber, date.DayOfWeek());
    PushString(ZELstring(date.DayName()));
}

void ZELrteng::mci_INHISTORY() {
    ZELdatetime date(false);
    const bool valid = ParseDate(PopString(), date);
    Push(valid && date.Less(ZELdatetime(false)) ? True : False);
}

// ---------------------------------------------------------------- patterns

void ZELrteng::mci_PTTRNCREATE() {
    const int32_t count = std::max(Pop(), int32_t(0));
    std::vector<ZELstring> texts;
    texts.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) texts.push_back(PopString());
    const int32_t handle = patterns.Create(patternLevel, patternCaseFlag != 0, count, texts.data());
    if (handle == 0) {
        SetError(ZELerror::TooManyPatterns);
        Push(0);
        return;
    }
    if (patterns.Get(handle)->Error()) {
        patterns.Delete(handle);
        SetError(ZELerror::BadPattern);
        Push(0);
        return;
    }
    Push(handle);
}

// PATTERNMATCH feeds the data to the pattern as it stands, so a match may
// span several calls; STRARRAYPMATCH resets it and feeds the array's text.
// The optional variables get the 1-based position (in this data) of the byte
// that completed the match and the match's start counted since the last reset.
void ZELrteng::MatchPattern(bool wholeArray) {
    const int32_t count = Pop();
    const int32_t handle = Pop();
    std::vector<char> data;
    if (wholeArray) {
        const ZELarray array = ArrayAt(Pop());
        data.resize(size_t(array.TextLength()));
        data.resize(size_t(array.GetText(data.data(), int32_t(data.size()))));
    } else {
        const ZELstring text = PopString();
        data.assign(text.Data(), text.Data() + text.Length());
    }
    const int32_t endVariable = count > 2 ? Pop() : -1;
    const int32_t startVariable = count > 3 ? Pop() : -1;

    ZELpattern* pattern = patterns.Get(handle);
    if (pattern == nullptr) {
        SetError(ZELerror::BadPatternHandle);
        Push(0);
        return;
    }
    if (wholeArray) pattern->Reset();
    int32_t start = 0, end = 0;
    const int32_t matched = pattern->Scan(data.data(), int32_t(data.size()), start, end);
    if (matched > 0) {
        if (count > 2) WriteInteger(endVariable, end);
        if (count > 3) WriteInteger(startVariable, start);
    }
    Push(matched);
}

void ZELrteng::mci_PTTRNMATCH() { MatchPattern(false); }

// A free handle in range is no error; one outside 1..200 is.
void ZELrteng::mci_PTTRNDESTROY() {
    if (patterns.Delete(Pop()) < 0) SetError(ZELerror::BadPatternHandle);
}

void ZELrteng::mci_PTTRNDESTROYALL() { patterns.Clear(); }

void ZELrteng::mci_PTTRNLEVEL() {
    const int32_t count = Pop();
    int32_t level = count > 0 ? Pop() : 0;
    patternCaseFlag = count > 1 ? Pop() : True;
    if (level < 0 || level > 1) {
        level = std::clamp(level, int32_t(0), int32_t(1));
        SetError(ZELerror::BadPatternLevel);
    }
    patternLevel = level;
    host->SetPatternLevel(level, patternCaseFlag != 0);
}
