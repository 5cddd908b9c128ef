// System keywords (error flag, tracing, sleeping, memory, environment, the
// host's folders and version), computed jumps, date keywords and the text
// patterns that scripts create by handle. Every keyword takes exactly its
// arguments off the value stack and pushes its result also when it fails.
#include "Zelmci.h"
#include "Zelcomon_truth.h"

#include "AppFolders.h"
#include "PathNames.h"
#include "Zelcomon_image.h"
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


using zeltruth::True;
using zeltruth::False;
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


// ---------------------------------------------------------------- error flag and tracing

void mci_TRACE(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const bool on = vm.Pop() != 0;
    ZELstring fileName;
    if (count > 1) fileName = vm.PopString();
    vm.Host().Registers[0] = on ? "ON" : "OFF";
    vm.Host().Registers[1] = fileName;
    // A refusal keeps the code the host stored for it.
    if (!vm.Host().HostRequest(ZELgroup::HostConnection, ZELstring(ZELrequest::Trace), 2)) vm.SetError(ZELerror::General);
    vm.Host().Trace = on;
}

// Sets the flag that IFERROR tests without asking for the run-time check.
void mci_SETERRORFLAG(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const bool on = vm.Pop() != 0;
    const int32_t code = count > 1 ? vm.Pop() : 0;
    vm.SetErrorFlag(on);
    vm.Host().LastError = code;
}

// Code 0 with the flag down is no error at all (the last keyword
// succeeded): its text is empty, not the text of an unexplained failure.
void mci_GETERRORFLAG(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const int32_t code = vm.Host().LastError;
    if (count > 0) vm.WriteInteger(vm.Pop(), code);
    if (count > 1) vm.StoreString(vm.Pop(), code == 0 && !vm.ErrorFlag() ? ZELstring() : vm.Host().GetMessageText(code));
    vm.Push(vm.ErrorFlag() ? True : False);
}

void mci_CHECKSTATE(ZELmci& vm) { vm.Push(vm.CheckEnabled() ? 1 : 0); }

void mci_DEBUGLEVEL(ZELmci& vm) { vm.Host().Verbosity = std::max(vm.Pop(), int32_t(0)); }

// ---------------------------------------------------------------- sleeping

// The count of units on the stack times the unit in milliseconds, held to
// the 32-bit range rather than wrapped, so that a long delay never turns
// into none; a negative count waits not at all. Every wait ends early when a
// pause is asked for, so a script in a long delay halts within one wait step.
void Sleep(ZELmci& vm, int32_t unitMs) {
    const int64_t ms = int64_t(vm.Pop()) * unitMs;
    vm.Wait(int32_t(std::clamp<int64_t>(ms, 0, INT32_MAX)));
}

void mci_SLEEP(ZELmci& vm) { Sleep(vm, 1); }
void mci_SLEEP5(ZELmci& vm) { Sleep(vm, 5); }
void mci_SLEEP1000(ZELmci& vm) { Sleep(vm, 1000); }
void mci_SLEEP60000(ZELmci& vm) { Sleep(vm, 60000); }

// ---------------------------------------------------------------- values of the system

void mci_GETNAME(ZELmci& vm) {
    std::error_code failed;
    const std::filesystem::path full =
        std::filesystem::absolute(platform::ResolvePath(vm.ScriptPath().c_str()), failed);
    vm.PushString(ZELstring(failed ? vm.ScriptPath().c_str() : full.lexically_normal().c_str()));
}

void mci_VERSION(ZELmci& vm) {
    ZELstring text = vm.Host().HostStrings[0];
    text.Append(" ");
    text.Append(vm.Host().HostStrings[1]);
    vm.PushString(text);
}

// r mod max + 1 with r in 0..2^31 - 1: the remainder takes the sign of r, so
// a negative max gives 1..|max| as well; max 0 counts as 1.
void mci_RANDOM(ZELmci& vm) {
    const int64_t max = vm.Pop();
    // 0 to 2^31 - 1 from the engine's own generator.
    const int64_t r = int64_t(vm.Random() >> 1);
    vm.Push(max == 0 ? 1 : ZELint32::Add(int32_t(r % max), 1));
}

// The values share one type, whose tag lies above them all: integers match
// by value, booleans by truth, strings byte for byte.
void mci_INSET(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const int32_t type = vm.Pop();
    const int32_t others = std::max(count - 2, int32_t(0));
    bool found = false;
    switch (type) {
    case ZELmci::TypeInteger:
    case ZELmci::TypeBoolean: {
        const int32_t value = vm.Pop();
        for (int32_t i = 0; i < others; ++i) {
            const int32_t other = vm.Pop();
            found = found || (type == ZELmci::TypeInteger ? other == value : (other != 0) == (value != 0));
        }
        break;
    }
    case ZELmci::TypeString: {
        const ZELstring value = vm.PopString();
        for (int32_t i = 0; i < others; ++i) found = vm.PopString() == value || found;
        break;
    }
    default:
        vm.Stack().discard(others + 1);
        vm.SetError(ZELerror::BadInsetType);
        break;
    }
    vm.Push(found ? True : False);
}

void mci_MEMAVAIL(ZELmci& vm) { vm.Push(Saturated(AvailableMemory())); }

void mci_GETENV(ZELmci& vm) {
    const ZELstring name = vm.PopString();
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) vm.SetError(ZELerror::BadEnvironmentVariable);
    vm.PushString(ZELstring(value != nullptr ? value : ""));
}

void mci_ZELVERSION(ZELmci& vm) { vm.Push(ZELimageVersion); }

void mci_SAVEDIR(ZELmci& vm) { vm.StoreString(vm.Pop(), vm.Host().HostStrings[SessionTextString]); }

// A host string, or, when the host left it empty, the folder this system
// keeps for it.
void PushHostString(ZELmci& vm, int32_t index, int32_t fallbackFolder) {
    ZELstring text = vm.Host().HostStrings[size_t(index)];
    if (text.IsEmpty() && fallbackFolder >= 0) {
        const auto folder = platform::AppFolder(fallbackFolder);
        const std::string path = folder == platform::AppFolder::ProgramDirectory
                                     ? platform::AppFolders::Path(folder)
                                     : platform::AppFolders::QorvanePath(folder);
        text = path.c_str();
    }
    vm.PushString(text);
}

void mci_USERDIR(ZELmci& vm) {
    PushHostString(vm, UserFolderString, int32_t(platform::AppFolder::UserRoamingDirectory));
}
void mci_SESSIONDIR(ZELmci& vm) {
    PushHostString(vm, SessionFolderString, int32_t(platform::AppFolder::UserNonRoamingDirectory));
}
void mci_MACHINEDIR(ZELmci& vm) {
    PushHostString(vm, MachineFolderString, int32_t(platform::AppFolder::MachineDataDirectory));
}
void mci_PROGRAMDIR(ZELmci& vm) {
    PushHostString(vm, ProgramFolderString, int32_t(platform::AppFolder::ProgramDirectory));
}
void mci_SESSION(ZELmci& vm) { PushHostString(vm, SessionNumberString, -1); }

// ---------------------------------------------------------------- dates

// ADVANCE and REGRESS: the date unchanged with 519 when it does not parse,
// with 505 when the interval is refused.
void MoveDate(ZELmci& vm, bool advance) {
    const int32_t count = advance ? vm.Pop() : 2;
    const ZELstring text = vm.PopString();
    const ZELstring interval = vm.PopString().Upper();
    bool single = !advance;
    if (count > 2) {
        vm.Stack().discard(1);  // the word SINGLE
        single = true;
    }
    ZELdatetime date(false);
    if (!ParseDate(text, date)) {
        vm.SetError(ZELerror::BadDateTime);
        vm.PushString(text);
        return;
    }
    const bool moved = advance ? date.Advance(interval.c_str(), single)
                               : date.Regress(interval.c_str(), single);
    if (!moved) {
        vm.SetError(ZELerror::BadInterval);
        vm.PushString(text);
        return;
    }
    vm.PushString(date.Format());
}

void mci_ADVANCE(ZELmci& vm) { MoveDate(vm, true); }
void mci_REGRESS(ZELmci& vm) { MoveDate(vm, false); }

void mci_GETDATE(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const int32_t text = vm.Pop();
    const ZELdatetime now(false);
    vm.StoreString(text, now.Format());
    if (count > 1) vm.WriteInteger(vm.Pop(), now.DayOfWeek());
}

void mci_GETDATETIME(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const int32_t offset = count > 0 ? vm.Pop() : 0;
    ZELdatetime now(false);
    now.AddMilliseconds(offset);
    vm.PushString(now.GetText());
}

// The clock's own count of seconds: no trip through local time, which costs
// a look at the time-zone file and is ambiguous in the hour a clock goes back.
void mci_GETEPOCH(ZELmci& vm) { vm.Push(Saturated(std::time(nullptr))); }

// A text that does not parse has no POSIX time: -1, as the C library answers
// for a time it cannot represent.
void mci_STRTOEPOCH(ZELmci& vm) {
    ZELdatetime date(false);
    vm.Push(ParseDate(vm.PopString(), date) ? Saturated(date.MakeTime()) : -1);
}

void mci_EPOCHTOSTR(ZELmci& vm) { vm.PushString(ZELdatetime(time_t(vm.Pop())).Format()); }

void mci_GETDAY(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const ZELstring text = count > 0 ? vm.PopString() : ZELstring();
    const int32_t dayNumber = count > 1 ? vm.Pop() : -1;
    ZELdatetime date(false);
    if (!text.IsEmpty() && !ParseDate(text, date)) {
        vm.SetError(ZELerror::BadDateTime);
        vm.PushString(ZELstring());
        return;
    }
    if (count > 1) vm.WriteInteger(dayNumber, date.DayOfWeek());
    vm.PushString(ZELstring(date.DayName()));
}

void mci_INHISTORY(ZELmci& vm) {
    ZELdatetime date(false);
    const bool valid = ParseDate(vm.PopString(), date);
    vm.Push(valid && date.Less(ZELdatetime(false)) ? True : False);
}

// ---------------------------------------------------------------- patterns

void mci_PTTRNCREATE(ZELmci& vm) {
    const int32_t count = std::max(vm.Pop(), int32_t(0));
    std::vector<ZELstring> texts;
    texts.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) texts.push_back(vm.PopString());
    const int32_t handle = vm.Patterns().Create(vm.PatternLevel(), vm.PatternCaseFlag() != 0, count, texts.data());
    if (handle == 0) {
        vm.SetError(ZELerror::TooManyPatterns);
        vm.Push(0);
        return;
    }
    if (vm.Patterns().Get(handle)->Error()) {
        vm.Patterns().Delete(handle);
        vm.SetError(ZELerror::BadPattern);
        vm.Push(0);
        return;
    }
    vm.Push(handle);
}

// PATTERNMATCH feeds the data to the pattern as it stands, so a match may
// span several calls; STRARRAYPMATCH resets it and feeds the array's text.
// The optional variables get the 1-based position (in this data) of the byte
// that completed the match and the match's start counted since the last reset.
void MatchPattern(ZELmci& vm, bool wholeArray) {
    const int32_t count = vm.Pop();
    const int32_t handle = vm.Pop();
    std::vector<char> data;
    if (wholeArray) {
        const ZELarray array = vm.ArrayAt(vm.Pop());
        data.resize(size_t(array.TextLength()));
        data.resize(size_t(array.GetText(data.data(), int32_t(data.size()))));
    } else {
        const ZELstring text = vm.PopString();
        data.assign(text.Data(), text.Data() + text.Length());
    }
    const int32_t endVariable = count > 2 ? vm.Pop() : -1;
    const int32_t startVariable = count > 3 ? vm.Pop() : -1;

    ZELpattern* pattern = vm.Patterns().Get(handle);
    if (pattern == nullptr) {
        vm.SetError(ZELerror::BadPatternHandle);
        vm.Push(0);
        return;
    }
    if (wholeArray) pattern->Reset();
    int32_t start = 0, end = 0;
    const int32_t matched = pattern->Scan(data.data(), int32_t(data.size()), start, end);
    if (matched > 0) {
        if (count > 2) vm.WriteInteger(endVariable, end);
        if (count > 3) vm.WriteInteger(startVariable, start);
    }
    vm.Push(matched);
}

void mci_PTTRNMATCH(ZELmci& vm) { MatchPattern(vm, false); }
void mci_STRARRPMATCH(ZELmci& vm) { MatchPattern(vm, true); }

// A free handle in range is no error; one outside 1..200 is.
void mci_PTTRNDESTROY(ZELmci& vm) {
    if (vm.Patterns().Delete(vm.Pop()) < 0) vm.SetError(ZELerror::BadPatternHandle);
}

void mci_PTTRNDESTROYALL(ZELmci& vm) { vm.Patterns().Clear(); }

void mci_PTTRNLEVEL(ZELmci& vm) {
    const int32_t count = vm.Pop();
    int32_t level = count > 0 ? vm.Pop() : 0;
    const int32_t caseFlag = count > 1 ? vm.Pop() : True;
    if (level < 0 || level > 1) {
        level = std::clamp(level, int32_t(0), int32_t(1));
        vm.SetError(ZELerror::BadPatternLevel);
    }
    vm.SetPatternLevel(level, caseFlag);
    vm.Host().SetPatternLevel(level, caseFlag != 0);
}

}  // namespace

std::span<const ZELmcirow> zelmci::SystemKeywords() {
    static const ZELmcirow rows[] = {
        {OP_TRACE, mci_TRACE},
        {OP_GETNAME, mci_GETNAME},
        {OP_VERSION, mci_VERSION},
        {OP_RANDOM, mci_RANDOM},
        {OP_INSET, mci_INSET},
        {OP_SETERRORFLAG, mci_SETERRORFLAG},
        {OP_GETERRORFLAG, mci_GETERRORFLAG},
        {OP_CHECKSTATE, mci_CHECKSTATE},
        {OP_MEMAVAIL, mci_MEMAVAIL},
        {OP_SLEEP, mci_SLEEP},
        {OP_SLEEP5, mci_SLEEP5},
        {OP_SLEEP1000, mci_SLEEP1000},
        {OP_SLEEP60000, mci_SLEEP60000},
        {OP_DEBUGLEVEL, mci_DEBUGLEVEL},
        {OP_GETENV, mci_GETENV},
        {OP_ZELVERSION, mci_ZELVERSION},
        {OP_SAVEDIR, mci_SAVEDIR},
        {OP_USERDIR, mci_USERDIR},
        {OP_SESSIONDIR, mci_SESSIONDIR},
        {OP_MACHINEDIR, mci_MACHINEDIR},
        {OP_PROGRAMDIR, mci_PROGRAMDIR},
        {OP_SESSION, mci_SESSION},
        {OP_ADVANCE, mci_ADVANCE},
        {OP_REGRESS, mci_REGRESS},
        {OP_GETDATE, mci_GETDATE},
        {OP_GETDATETIME, mci_GETDATETIME},
        {OP_GETEPOCH, mci_GETEPOCH},
        {OP_STRTOEPOCH, mci_STRTOEPOCH},
        {OP_EPOCHTOSTR, mci_EPOCHTOSTR},
        {OP_GETDAY, mci_GETDAY},
        {OP_INHISTORY, mci_INHISTORY},
        {OP_PTTRNCREATE, mci_PTTRNCREATE},
        {OP_PTTRNMATCH, mci_PTTRNMATCH},
        {OP_STRARRPMATCH, mci_STRARRPMATCH},
        {OP_PTTRNDESTROY, mci_PTTRNDESTROY},
        {OP_PTTRNDESTROYALL, mci_PTTRNDESTROYALL},
        {OP_PTTRNLEVEL, mci_PTTRNLEVEL},
    };
    return rows;
}
