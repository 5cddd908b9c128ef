// Script control: INCLUDE, EXECUTE, STOP, QUIT, PAUSE, RESTART, the end
// marker, CHECK, TRACE, COMMENT and COMMENTTML. They act on the run-state
// flags that the run and execute loops test at line boundaries, and on the
// state of the file being run.
#include "Kairteng.h"

#include "PathNames.h"
#include "Zelenginehost.h"
#include "zel_codes.h"

#include <algorithm>
#include <cinttypes>
#include <filesystem>
#include <string>

namespace {

constexpr int32_t StartLabelLimit = 30;

// A relative name is looked for beside the including file first, so that
// command files that include each other run from wherever they are kept;
// when it is not there the name stays as given, and the loader looks where
// it always does (the working folder, then the search paths).
ZELstring BesideIncluder(const ZELstring& name, const ZELstring& includer) {
    const std::string given = platform::NormalizeSeparators(name.c_str());
    const std::string from = platform::NormalizeSeparators(includer.c_str());
    const size_t slash = from.rfind('/');
    if (given.empty() || given.front() == '/' || slash == std::string::npos) return name;
    const std::string beside = from.substr(0, slash + 1) + given;
    std::error_code error;
    if (beside.size() > size_t(ZELstring::MaxLength) ||
        !std::filesystem::is_regular_file(platform::ResolvePath(beside), error))
        return name;
    return ZELstring(beside.c_str());
}

}  // namespace

// Evaluates the bracketed list after the keyword's name as expressions, in
// place, the first value on top; n: how many it holds. The list's length
// (0 when malformed, -1 when there is none) goes to length. On failure the
// entries are dropped and failed names the parameter (from 1) that did not
// evaluate, or 0 when the list itself was at fault.
bool KAIrteng::EvaluateOwnList(ZELstring* line, int32_t at, int32_t minimum, int32_t maximum, int32_t& n,
                               int32_t& length, int32_t& failed) {
    n = 0;
    failed = 0;
    length = EvaluateParameters(line, &n, at, nullptr);
    if (length == 0 || n < minimum || n > maximum) {
        valueStack->discard(n);
        return false;
    }
    const int32_t evaluated = CheckParameters(n, nullptr);
    if (evaluated != n) {
        valueStack->discard(n);
        failed = evaluated + 1;
        return false;
    }
    return true;
}

bool KAIrteng::mci_INCLUDE(ZELstring* line, int32_t& position, bool) {
    const int32_t at = AfterName(*line, position, "INCLUDE");
    if (at < 0) return false;
    int32_t n = 0, length = 0, failed = 0;
    if (!EvaluateOwnList(line, at, 1, 2, n, length, failed)) {
        if (failed > 0)
            ReportFormatted(ZELerror::KavaneParse, KAIseverity::Keyword, "Unable to evaluate parameter %" PRId32
                            " of @INCLUDE", failed);
        else
            ReportError("Error processing parameter/s for @INCLUDE", ZELerror::KavaneParameterSyntax,
                        KAIseverity::Keyword);
        return false;
    }
    const ZELstring file = *valueStack->peekptr(0);
    startLabel.Clear();
    if (n == 2) {
        startLabel = valueStack->peekptr(1)->Upper();
        startLabel.Trim();
        startLabel.Truncate(std::min(startLabel.Length(), StartLabelLimit));
    }
    valueStack->discard(n);
    position = at + length;
    host->Registers[0] = BesideIncluder(file, state.currentFileName);
    pendingArgumentCount = 1;
    if (file.IsEmpty()) {
        startLabel.Clear();
        SetError(ZELerror::FileNameEmpty);
        return false;
    }
    // The run loop saves this file's state and loads the other once the line is done.
    includePending = true;
    running = false;
    return false;
}

bool KAIrteng::mci_EXECUTE(ZELstring* line, int32_t& position, bool) {
    const int32_t at = AfterName(*line, position, "EXECUTE");
    if (at < 0) return false;
    int32_t count = 0;
    const int32_t consumed = EvaluateExpression(line, &count, at, 0, false);
    if (consumed <= 0 || count != 1) {
        valueStack->discard(count);
        ReportError("Error processing @EXECUTE parameter/s", ZELerror::KavaneParameterSyntax, KAIseverity::Keyword);
        return false;
    }
    host->Registers[0] = *valueStack->peekptr(0);
    valueStack->discard(1);
    position = at + consumed;
    if (!host->HostRequest(ZELgroup::Execute, ZELrequest::Execute, 1)) SetError(ZELerror::General);
    return false;
}

bool KAIrteng::mci_STOP(ZELstring*, int32_t&, bool) {
    // In debug mode the script stays loaded, halted on the next line.
    if (host->DebugMode)
        pauseRequested = true;
    else
        stopRequested = true;
    running = false;
    return false;
}

bool KAIrteng::mci_QUIT(ZELstring*, int32_t&, bool) {
    host->QuitRequested = true;
    stopRequested = true;
    running = false;
    return false;
}

bool KAIrteng::mci_PAUSE(ZELstring*, int32_t&, bool) {
    pauseRequested = true;
    running = false;
    return false;
}

// From the first line again, at the outermost GOSUB level with no loops or
// IF results; variables, labels, breakpoints and data files stay.
bool KAIrteng::mci_RESTART(ZELstring*, int32_t&, bool) {
    valueStack->reset();
    KAIgosubframe saved;
    while (state.gosubStack->pop(&saved, sizeof saved)) {
        FreeGosubFrame(state.frame);
        state.frame = saved;
    }
    state.frame.returnPosition = -1;
    state.frame.forLoops->Clear();
    state.frame.ifResults->clear();
    SetReadPosition(CodeOffset());
    return false;
}

// An included file simply ends and its includer goes on.
bool KAIrteng::mci_ENDMARKER(ZELstring*, int32_t&, bool) {
    if (includeStack_->count() == 0) pauseRequested = true;
    running = false;
    return false;
}

bool KAIrteng::mci_CHECK(ZELstring*, int32_t&, bool) {
    checkEnabled = valueStack->peekptr(0)->Equals("ON");
    valueStack->discard(1);
    if (!checkEnabled) ClearError(0);
    return false;
}

bool KAIrteng::mci_TRACE(ZELstring* line, int32_t& position, bool) {
    const int32_t at = AfterName(*line, position, "TRACE");
    if (at < 0) return false;
    int32_t n = 0, length = 0, failed = 0;
    if (!EvaluateOwnList(line, at, 0, 1, n, length, failed)) {
        if (failed > 0)
            ReportFormatted(ZELerror::KavaneParse, KAIseverity::Keyword,
                            "Unable to evaluate parameter %" PRId32 " of @TRACE", failed);
        else
            ReportError("Error processing parameter for @TRACE", ZELerror::KavaneParameterSyntax,
                        KAIseverity::Keyword);
        return false;
    }
    position = at + std::max(length, int32_t(0));
    if (n == 0) {
        host->Registers[0] = "OFF";
        host->Registers[1].Clear();
        host->Trace = false;
    } else {
        Warn("File output for @TRACE command NOT implemented");
        host->Registers[0] = "ON";
        host->Registers[1] = *valueStack->peekptr(0);
        valueStack->discard(1);
        host->Trace = true;
    }
    if (!host->HostRequest(ZELgroup::HostConnection, ZELrequest::Trace, 2)) SetError(ZELerror::General);
    return false;
}

// The values (count on top, the first value below it) joined into pieces of
// at most 255 characters; only the last piece ends the line.
void KAIrteng::WriteComment(int32_t target) {
    int32_t n = 0;
    valueStack->popvalue(n);
    ZELstring text;
    for (int32_t i = 0; i < n; ++i) {
        const ZELstring& value = *valueStack->peekptr(i);
        if (text.Length() + value.Length() > ZELstring::MaxLength) {
            host->Output(text, false, target);
            text.Clear();
        }
        text.Append(value);
    }
    host->Output(text, true, target);
    valueStack->discard(n);
}

bool KAIrteng::mci_COMMENT(ZELstring*, int32_t&, bool) {
    WriteComment(0);
    return false;
}

bool KAIrteng::mci_COMMENTTML(ZELstring*, int32_t&, bool) {
    WriteComment(1);
    return false;
}
