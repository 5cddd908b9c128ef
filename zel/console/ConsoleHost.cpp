/*
 * Serves a script's console requests on three C streams and remembers whether a run-time error
 * stopped the run. Requests arrive in HostRequest, which looks the keyword up in a table and calls
 * the matching member; arguments and results pass through Registers, and for the reading keywords
 * register 0 holds the prompt on the way in and the text read on the way out. Output is flushed
 * before a read or a return, so prompts and escape sequences show at once. RuntimeError reports an
 * error and sets runtimeError_, which RunFailed combines with the engine's own fault state, so
 * RunFailed is meant to be asked after the run.
 */
#include "ConsoleHost.h"

#include "Zelrteng.h"
#include "zel_codes.h"

#include <cinttypes>
#include <string>

namespace {

void WriteText(std::FILE* stream, const ZELstring& text) {
    std::fwrite(text.Data(), 1, size_t(text.Length()), stream);
}

}  // namespace

ConsoleHost::ConsoleHost(int32_t engineKind, int32_t registerCount) : ZEL(registerCount, engineKind) {}

void ConsoleHost::SetConsole(std::FILE* out, std::FILE* err, std::FILE* in) {
    ZEL::SetConsole(out, err);
    out_ = out;
    err_ = err;
    in_ = in;
}

// The console serves the keywords of the console group on its streams.
bool ConsoleHost::HostRequest(int32_t group, const ZELstring& keyword, int32_t /*count*/) {
    struct ConsoleRequest {
        const char* keyword;
        bool (ConsoleHost::*serve)();
    };
    // Prompt shares InputKey with InKey, so it too takes one character. A console keyword missing
    // from this table gets false, the same answer as a keyword of another group.
    static const ConsoleRequest requests[] = {
        {ZELrequest::ClrScr, &ConsoleHost::ClearScreen}, {ZELrequest::Input, &ConsoleHost::Input},
        {ZELrequest::InKey, &ConsoleHost::InputKey},     {ZELrequest::Prompt, &ConsoleHost::InputKey},
        {ZELrequest::Draw, &ConsoleHost::Draw},
    };
    if (group != ZELgroup::Console) return false;
    for (const ConsoleRequest& request : requests)
        if (keyword.Equals(request.keyword)) return (this->*request.serve)();
    return false;
}

void ConsoleHost::RuntimeError(int32_t fileId, int32_t line, bool check, bool trapArmed, bool& stop) {
    // The base call comes first because it may change `stop`, which the last line reads. Once set,
    // runtimeError_ stays set, so a later error that does not stop the script cannot hide an
    // earlier one.
    ZEL::RuntimeError(fileId, line, check, trapArmed, stop);
    int32_t currentFile = 0, currentLine = 0;
    ZELstring path;
    GetEngine()->GetPosition(currentFile, currentLine, path);
    std::fprintf(err_, "Runtime error %d '%s' occurred on line %05d in file %s\n", int(LastError),
                 GetMessageText(LastError).c_str(), int(line), path.c_str());
    std::fflush(err_);
    runtimeError_ = runtimeError_ || stop;
}

bool ConsoleHost::RunFailed() const {
    // An engine of another kind makes the cast null, and then runtimeError_ alone decides.
    const auto* engine = dynamic_cast<const ZELrteng*>(GetEngine());
    return runtimeError_ || (engine != nullptr && engine->Faulted());
}

bool ConsoleHost::ClearScreen() {
    std::fputs("\033[2J", out_);
    std::fflush(out_);
    return true;
}

// Reads a line into register 0; the end of input ends it as a line feed does.
// The console has no cancel: every line read is confirmed (register 1 = 1).
bool ConsoleHost::Input() {
    ZELstring& text = Registers[0];
    WriteText(out_, text);
    std::fflush(out_);
    text.Clear();
    // A line longer than MaxLength is cut there; its remaining characters stay in the stream for
    // the next read.
    while (text.Length() < ZELstring::MaxLength) {
        int c = std::fgetc(in_);
        if (c == EOF || c == '\n') break;
        text.AppendChar(char(c));
    }
    Registers[1].SetIntegerBytes(1);
    return true;
}

// One character, upper-cased, into register 0; none at the end of input.
bool ConsoleHost::InputKey() {
    ZELstring& text = Registers[0];
    WriteText(out_, text);
    std::fflush(out_);
    text.Clear();
    int c = std::fgetc(in_);
    if (c == EOF) return false;
    text.AppendChar(char(c));
    text.ToUpper();
    return true;
}

bool ConsoleHost::Draw() {
    static const struct {
        const char* mode;
        const char* sequence;
    } attributes[] = {{ZELrequest::DrawHigh, "\033[1m"},
                      {ZELrequest::DrawLow, "\033[0m"},
                      {ZELrequest::DrawInverse, "\033[7m"}};
    const ZELstring& mode = Registers[0];
    for (const auto& attribute : attributes) {
        if (!mode.Equals(attribute.mode)) continue;
        std::fputs(attribute.sequence, out_);
        std::fflush(out_);
        return true;
    }
    if (mode.Equals(ZELrequest::DrawCursor)) {
        // The sequence wants the row before the column, so register 2 goes first: column 10 in
        // register 1 and row 5 in register 2 give "5;10".
        std::fprintf(out_, "\033[%" PRId32 ";%" PRId32 "H", Registers[2].IntegerBytes(),
                     Registers[1].IntegerBytes());
        std::fflush(out_);
        return true;
    }
    if (mode.Equals(ZELrequest::DrawBox)) return DrawBox();
    return false;
}

// A frame of '#' between the corners in registers 1 (left), 2 (top), 3 (right)
// and 4 (bottom), drawn with the cursor saved and restored around it.
bool ConsoleHost::DrawBox() {
    constexpr int64_t MinSide = 3, MaxWidth = 132, MaxHeight = 60;
    const int32_t left = Registers[1].IntegerBytes();
    const int32_t top = Registers[2].IntegerBytes();
    // Worked in 64 bits so that far-apart corners cannot overflow. Both ends count: left 5 and
    // right 14 give width 10.
    const int64_t width = int64_t(Registers[3].IntegerBytes()) - left + 1;
    const int64_t height = int64_t(Registers[4].IntegerBytes()) - top + 1;
    if (width < MinSide || width > MaxWidth || height < MinSide || height > MaxHeight)
        return false;

    const std::string edge(size_t(width), '#');
    // The middle rows carry blanks, so the frame wipes what stood inside it: width 10 gives '#', 8
    // blanks and '#'.
    const std::string side = "#" + std::string(size_t(width - 2), ' ') + "#";
    std::fputs("\033[s", out_);
    for (int64_t row = 0; row < height; ++row) {
        const bool border = row == 0 || row == height - 1;
        std::fprintf(out_, "\033[%" PRId64 ";%" PRId32 "H%s", top + row, left,
                     (border ? edge : side).c_str());
    }
    std::fputs("\033[u", out_);
    std::fflush(out_);
    return true;
}
