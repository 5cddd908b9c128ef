// Dates, delays and system values: ADVANCE, REGRESS, GETDATE, DEL5MSEC,
// DELAY, DELAYSEC, GETERRORFLAG, GETNAME, MEMAVAIL, SESSION, SESSIONDIR,
// MACHINEDIR, PROGRAMDIR, USERDIR, VERSION and SCAN.
//
// The keywords that are both functions and commands (GETDATE, GETERRORFLAG
// and the folders) are told whether a value is wanted: in the command form
// they only fill their result variables.
#include "Kairteng.h"

#include "Zeltoks_datetime.h"
#include "Zelenginehost.h"
#include "zel_codes.h"

#include <cinttypes>
#include <filesystem>
#include <system_error>

namespace {

// Host strings of the program and the session.
constexpr int32_t ProgramName = 0;
constexpr int32_t ProgramVersion = 1;
constexpr int32_t UserFolder = 3;
constexpr int32_t SessionsFolder = 4;
constexpr int32_t MachineFolder = 5;
constexpr int32_t ProgramFolder = 6;
constexpr int32_t SessionNumber = 7;

// The ten digits YYMMDDhhmm that date arithmetic answers with.
constexpr int32_t ShortDateTimeDigits = 10;

ZELstring Decimal(int32_t value) {
    ZELstring text;
    text.SetInteger(value);
    return text;
}

}  // namespace

// ---------------------------------------------------------------- dates

// ADVANCE has "ss[`SINGLE`]" (a count on top), REGRESS "ss": the date-time
// first, then the interval.
bool KAIrteng::MoveDateTime(bool forward) {
    int32_t n = 2;
    if (forward) valueStack->popvalue(n);
    const bool single = !forward || n > 2;
    const ZELstring text = *valueStack->peekptr(0);
    const ZELstring interval = valueStack->peekptr(1)->Upper();
    ZELstring result = text;
    ZELdatetime moment(false);
    if (!moment.Parse(text.c_str())) {
        SetError(ZELerror::BadDateTime);
    } else if (!(forward ? moment.Advance(interval.c_str(), single) : moment.Regress(interval.c_str(), single))) {
        SetError(ZELerror::BadInterval);
    } else {
        result = moment.FormatShort();
        result.Truncate(ShortDateTimeDigits);
    }
    return GiveResult(n, result);
}

bool KAIrteng::mci_ADVANCE(ZELstring*, int32_t&, bool) { return MoveDateTime(true); }

bool KAIrteng::mci_REGRESS(ZELstring*, int32_t&, bool) { return MoveDateTime(false); }

bool KAIrteng::mci_GETDATE(ZELstring*, int32_t&, bool wanted) {
    const ZELdatetime now(false);
    const ZELstring text = now.FormatShort();
    int32_t n = 0;
    valueStack->popvalue(n);
    if (n >= 1)
        if (ZEL_svariable* variable = ReferencedVariable(*valueStack->peekptr(0))) variable->Value() = text;
    if (n >= 2)
        if (ZEL_svariable* variable = ReferencedVariable(*valueStack->peekptr(1)))
            variable->Value() = Decimal(now.DayOfWeek());
    valueStack->discard(n);
    if (!wanted) return false;
    valueStack->pushvalue(text);
    return true;
}

// ---------------------------------------------------------------- delays

// Waits for the count times the unit in milliseconds; a pause of the script
// ends the wait at once.
bool KAIrteng::Delay(ZELstring* line, int32_t& position, const char* name, int32_t unitMs) {
    const int32_t at = AfterName(*line, position, name);
    if (at < 0) return false;
    int32_t n = 0, length = 0, failed = 0;
    if (!EvaluateOwnList(line, at, 1, 1, n, length, failed)) {
        if (failed > 0)
            ReportFormatted(ZELerror::KavaneParse, KAIseverity::Keyword,
                            "Unable to evaluate parameter %" PRId32 " of @%s", failed, name);
        else
            ReportFormatted(ZELerror::KavaneParameterSyntax, KAIseverity::Keyword,
                            "Error processing parameter of @%s", name);
        return false;
    }
    const int32_t ms = int32_t(uint32_t(valueStack->peekptr(0)->ToInteger()) * uint32_t(unitMs));
    valueStack->discard(1);
    position = at + length;
    if (ms > 0) Wait(ms);
    return false;
}

bool KAIrteng::mci_DEL5MSEC(ZELstring* line, int32_t& position, bool) {
    return Delay(line, position, "DEL5MSEC", 5);
}

bool KAIrteng::mci_DELAY(ZELstring* line, int32_t& position, bool) {
    return Delay(line, position, "DELAY", 60000);
}

bool KAIrteng::mci_DELAYSEC(ZELstring* line, int32_t& position, bool) {
    return Delay(line, position, "DELAYSEC", 1000);
}

// ---------------------------------------------------------------- system values

bool KAIrteng::mci_GETERRORFLAG(ZELstring*, int32_t&, bool wanted) {
    int32_t n = 0;
    valueStack->popvalue(n);
    if (!wanted && n != 2) {
        valueStack->discard(n);
        ReportError("Two parameters required for @GETERRORFLAG", ZELerror::KavaneParameterSyntax,
                    KAIseverity::Keyword);
        return false;
    }
    // Code 0 with the flag down is no error at all: its text is empty.
    const int32_t code = host->LastError;
    if (n >= 1)
        if (ZEL_svariable* variable = ReferencedVariable(*valueStack->peekptr(0))) variable->Value() = Decimal(code);
    if (n >= 2)
        if (ZEL_svariable* variable = ReferencedVariable(*valueStack->peekptr(1)))
            variable->Value() = code == 0 && !errorFlag ? ZELstring() : MessageText(code);
    valueStack->discard(n);
    if (!wanted) return false;
    valueStack->pushvalue(ZELstring(errorFlag ? "1" : "0"));
    return true;
}

// GETNAME and MEMAVAIL take exactly "()".
bool KAIrteng::EmptyList(ZELstring* line, int32_t& position, const char* name) {
    const int32_t at = AfterName(*line, position, name);
    int32_t n = 0;
    const int32_t length = at < 0 ? -1 : EvaluateParameters(line, &n, at, nullptr);
    if (length <= 0 || n != 0) {
        valueStack->discard(n);
        ReportFormatted(ZELerror::KavaneParameterSyntax, KAIseverity::Keyword, "%s - %s",
                        MessageText(ZELerror::KavaneEmptyParameters).c_str(), name);
        return false;
    }
    position = at + length;
    return true;
}

bool KAIrteng::mci_GETNAME(ZELstring* line, int32_t& position, bool) {
    if (!EmptyList(line, position, "GETNAME")) return false;
    std::error_code failed;
    std::filesystem::path path = std::filesystem::absolute(state.currentFileName.c_str(), failed);
    const std::string full = failed ? std::string(state.currentFileName.c_str()) : path.lexically_normal().string();
    valueStack->pushvalue(ZELstring(full.c_str()));
    return true;
}

bool KAIrteng::mci_MEMAVAIL(ZELstring* line, int32_t& position, bool) {
    if (!EmptyList(line, position, "MEMAVAIL")) return false;
    // The count is a 32-bit one: 2 GB and more come out negative.
    valueStack->pushvalue(Decimal(int32_t(uint32_t(uint64_t(AvailableMemory())))));
    return true;
}

bool KAIrteng::mci_SESSION(ZELstring*, int32_t&, bool) {
    valueStack->pushvalue(host->HostStrings[SessionNumber]);
    return true;
}

bool KAIrteng::mci_VERSION(ZELstring*, int32_t&, bool) {
    valueStack->pushvalue(host->HostStrings[ProgramName] + " " + host->HostStrings[ProgramVersion]);
    return true;
}

// The folder keywords ("[&]"): one result variable in the command form, none
// in the function form.
bool KAIrteng::GiveFolder(const char* name, int32_t hostString, bool wanted) {
    int32_t n = 0;
    valueStack->popvalue(n);
    if (!wanted && n != 1) {
        valueStack->discard(n);
        ReportFormatted(ZELerror::KavaneParameterSyntax, KAIseverity::Keyword, "One parameter required for @%s", name);
        return false;
    }
    if (wanted && n > 0) {
        valueStack->discard(n);
        ReportFormatted(ZELerror::KavaneParameterSyntax, KAIseverity::Keyword, "%s() does not take any parameters",
                        name);
        return false;
    }
    const ZELstring& folder = host->HostStrings[size_t(hostString)];
    if (n == 1)
        if (ZEL_svariable* variable = ReferencedVariable(*valueStack->peekptr(0))) variable->Value() = folder;
    valueStack->discard(n);
    if (!wanted) return false;
    valueStack->pushvalue(folder);
    return true;
}

bool KAIrteng::mci_SESSIONDIR(ZELstring*, int32_t&, bool wanted) {
    return GiveFolder("SESSIONDIR", SessionsFolder, wanted);
}

bool KAIrteng::mci_MACHINEDIR(ZELstring*, int32_t&, bool wanted) {
    return GiveFolder("MACHINEDIR", MachineFolder, wanted);
}

bool KAIrteng::mci_PROGRAMDIR(ZELstring*, int32_t&, bool wanted) {
    return GiveFolder("PROGRAMDIR", ProgramFolder, wanted);
}

bool KAIrteng::mci_USERDIR(ZELstring*, int32_t&, bool wanted) { return GiveFolder("USERDIR", UserFolder, wanted); }

// The host searches the terminal below the mark: the row (0 when not
// found) in register 0, the column in register 1, as integers.
bool KAIrteng::mci_SCAN(ZELstring*, int32_t&, bool) {
    int32_t n = 0;
    valueStack->popvalue(n);
    host->Registers[0] = *valueStack->peekptr(0);
    int32_t row = 0;
    if (host->HostRequest(ZELgroup::HostConnection, ZELrequest::Scan, 1)) {
        row = host->Registers[0].IntegerBytes();
        if (n == 2)
            if (ZEL_svariable* variable = ReferencedVariable(*valueStack->peekptr(1)))
                variable->Value() = Decimal(host->Registers[1].IntegerBytes());
    } else {
        SetError(ZELerror::General);
    }
    return GiveResult(n, Decimal(row));
}
