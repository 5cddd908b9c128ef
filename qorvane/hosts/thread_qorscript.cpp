#include "hosts/thread_qorscript.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cctype>
#include <exception>
#include <string>

#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageQueue.h"
#include "PathNames.h"
#include "SafeFiles.h"
#include "hosts/ScriptKind.h"
#include "hosts/qorscriptzel.h"
#include "session/CommandLine.h"

namespace {

namespace M = msg::Main;
namespace U = msg::User;

ZELstring CellText(ZELmessage& message, int32_t cell) {
    return ZELstring(msg::GetText(message, cell).c_str());
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(uint8_t(text[i])) != std::tolower(uint8_t(prefix[i]))) return false;
    return true;
}

bool EqualsNoCase(std::string_view text, std::string_view word) {
    return text.size() == word.size() && StartsWithNoCase(text, word);
}

// Why a script name that is there is no script: a folder (EISDIR) or a
// device, FIFO or socket (the writer's "not a regular file"); 0 for a
// regular file or a name that is not there as given.
int32_t NotAFileError(const ZELstring& name) {
    struct stat info {};
    if (::stat(platform::ResolvePath(name.c_str()).c_str(), &info) != 0 || S_ISREG(info.st_mode)) return 0;
    return S_ISDIR(info.st_mode) ? EISDIR : platform::kNotRegularFileError;
}

}  // namespace

thread_qorscript::thread_qorscript(qorscriptzel& host, MessageQueue& userQueue)
    : host_(host),
      user_(userQueue),
      thread_("qorscript", [this](const std::atomic<bool>& terminate) { Execute(terminate); }) {
    host_.SetRequestQueue(&user_);
}

thread_qorscript::~thread_qorscript() {
    thread_.RequestTerminate();
    if (!thread_.Join(platform::WorkerThread::kDestructorJoinMs)) thread_.Detach();
}

void thread_qorscript::Execute(const std::atomic<bool>& terminate) {
    bool serving = true;
    while (serving && !terminate && !user_.Terminated()) {
        if (!user_.Wait(kWaitSliceMs)) continue;
        ZELmessage* message = nullptr;
        if (!user_.Pop(message)) continue;
        try {
            serving = Serve(*message);
        } catch (const std::exception& failure) {
            ReportFailure(failure.what());
        } catch (...) {
            ReportFailure("unknown exception");
        }
        user_.ReleaseMessage(message);
    }
}

bool thread_qorscript::Serve(ZELmessage& message) {
    owesLoaded_ = false;
    owedRunEnd_ = 0;
    switch (message.Type) {
    case U::LoadScript:
        LoadRequest(message);
        return true;
    case U::RunOrStep:
        RunRequest(message);
        return true;
    case U::RunCommandLine:
        RunCommandLine(message);
        return true;
    case U::Reset:
        host_.Stop();
        return true;
    case U::Shutdown:
        return false;
    default:
        return true;  // nothing else is posted to USER; it goes back to the pool
    }
}

// The engine that failed may be left in any state: a fresh one of the same
// kind serves the next request.
void thread_qorscript::ReportFailure(const char* what) {
    std::string text = "Qorscript thread: ";
    text += what;
    host_.Debug(1, ZELstring(text.c_str()), true);
    host_.Stop();
    host_.ReplaceEngine(host_.EngineKind());
    if (owesLoaded_) AnswerLoaded(false, loadName_);
    if (owedRunEnd_ != 0) AnswerRunEnded(owedRunEnd_, false);
}

// ---------------------------------------------------------------- requests

void thread_qorscript::LoadRequest(ZELmessage& message) {
    ZELstring name = CellText(message, 0);
    owesLoaded_ = true;
    loadName_ = name;
    // In the mixed mode the virtual machine is put back first: the Kavane
    // engine a command file left in place must not take the next script
    // unless that is a command file too.
    if (MixedMode() && host_.EngineKind() == ZEL::EngineKavane) UseVirtualMachine();
    ZELstring script;
    if (host_.ScriptFileOf(name, script)) name = script;
    loadName_ = name;
    host_.Stop();
    AnswerLoaded(LoadWithFallback(name), name);
}

void thread_qorscript::RunRequest(ZELmessage& message) {
    owedRunEnd_ = M::RunEnded;
    host_.stepOption = CellText(message, 4).ToInteger() != 0;
    host_.GotoLabel(CellText(message, 1), msg::GetInt(message, 2), msg::GetInt(message, 3));
    host_.Registers[0] = CellText(message, 0);
    const bool succeeded = host_.RunScript(1);
    ReturnToSessionFolder();
    AnswerRunEnded(M::RunEnded, succeeded);
}

void thread_qorscript::RunCommandLine(ZELmessage& message) {
    owesLoaded_ = true;
    owedRunEnd_ = M::CommandLineRunEnded;
    loadName_.Clear();
    if (MixedMode() && host_.EngineKind() == ZEL::EngineKavane) UseVirtualMachine();
    // An unquoted run text is one argument; callers quote a script path that
    // is followed by arguments.
    std::string text = msg::GetText(message, 0);
    if (text.empty() || text.front() != '"') text.insert(text.begin(), '"');
    if (text.back() != '"') text.push_back('"');

    host_.Stop();
    SplitArguments(text);
    const ZELstring name = host_.Registers[0];
    loadName_ = name;
    bool loaded = false;
    if (name.IsEmpty())
        host_.Debug(1, ZELstring("No script named in the run request"), true);
    else
        loaded = LoadWithFallback(name);
    // The client of a run is told why a name that is there did not load.
    if (const int32_t notAFile = loaded ? 0 : NotAFileError(name); notAFile != 0) host_.LastError = notAFile;
    AnswerLoaded(loaded, name);

    bool succeeded = false;
    if (loaded) {
        // The load may have used the registers: the arguments again.
        succeeded = host_.RunScript(SplitArguments(text));
        ReturnToSessionFolder();
    }
    AnswerRunEnded(M::CommandLineRunEnded, loaded && succeeded);
}

// ---------------------------------------------------------------- loading

bool thread_qorscript::MixedMode() const {
    return host_.ScriptingMode() == session::kModeAutomatic;
}

bool thread_qorscript::LoadWithFallback(const ZELstring& name) {
    if (!MixedMode()) return host_.LoadScript(name);
    switch (ScriptKindOf(name.c_str())) {
    case ScriptKind::Zel:
        // Its errors are the Zel compiler's: no other engine gets it.
        return host_.LoadScript(name);
    case ScriptKind::Kavane:
        return UseKavaneEngine(name) && host_.LoadScript(name);
    case ScriptKind::Either:
        break;
    }
    if (host_.LoadScript(name)) return true;
    if (!UseKavaneEngine(name) || !host_.LoadScript(name)) return false;
    // The Zel errors above stay in the messages pane; this says why the
    // script loaded all the same.
    std::string text = name.c_str();
    text += " is not a Zel script (see the errors above): loaded as a Kavane command file";
    host_.Debug(1, ZELstring(text.c_str()), true);
    return true;
}

bool thread_qorscript::UseKavaneEngine(const ZELstring& name) {
    if (host_.ReplaceEngine(ZEL::EngineKavane)) return true;
    std::string text = "KAI: the Kavane engine is not available in this program; ";
    text += name.c_str();
    text += " was not tried as a Kavane command file";
    host_.Debug(1, ZELstring(text.c_str()), true);
    return false;
}

void thread_qorscript::UseVirtualMachine() { host_.ReplaceEngine(ZEL::EngineZel); }

void thread_qorscript::ReturnToSessionFolder() {
    const ZELstring& folder = host_.HostStrings[2];
    if (!folder.IsEmpty() && ::chdir(folder.c_str()) != 0) {
        std::string text = "Could not return to the session folder ";
        text += folder.c_str();
        host_.Debug(1, ZELstring(text.c_str()), true);
    }
}

// ---------------------------------------------------------------- answers

void thread_qorscript::AnswerLoaded(bool loaded, const ZELstring& name) {
    owesLoaded_ = false;
    ZELmessage* message = user_.NewMessage(M::ScriptLoaded);
    msg::SetByte(*message, 0, loaded ? 1 : 0);
    message->SetAttribute(1, name.Data(), name.Length());
    user_.SendAndWait(message, msg::MainQueue);
    user_.ReleaseMessage(message);
}

void thread_qorscript::AnswerRunEnded(int32_t type, bool succeeded) {
    owedRunEnd_ = 0;
    ZELmessage* message = user_.NewMessage(type);
    msg::SetInt(*message, 0, succeeded ? -1 : 0);
    msg::SetInt(*message, 1, host_.LastError);
    user_.SendAndWait(message, msg::MainQueue);
    user_.ReleaseMessage(message);
}

// ---------------------------------------------------------------- arguments

bool thread_qorscript::IsReservedArgument(std::string_view argument) {
    for (std::string_view prefix : {"-session", "-kavane6", "/Automation", "-Embedding"})
        if (StartsWithNoCase(argument, prefix)) return true;
    return EqualsNoCase(argument, "qorvane");
}

void thread_qorscript::StoreArgument(int32_t& count, const std::string& argument) {
    host_.Registers[size_t(count)] = ZELstring(argument.c_str());
    ++count;
}

int32_t thread_qorscript::SplitArguments(std::string_view text) {
    for (ZELstring& reg : host_.Registers) reg.Clear();
    const int32_t limit = host_.RegisterCount;
    int32_t count = 0;
    std::string argument;
    bool quoted = false;
    for (const char c : text) {
        if (count >= limit) break;
        if (c == '"') {
            if (quoted) {
                if (!IsReservedArgument(argument)) StoreArgument(count, argument);
                argument.clear();
            }
            quoted = !quoted;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (argument.empty()) continue;
            if (IsReservedArgument(argument)) {
                host_.Debug(1, ZELstring("qorvane reserved arg passed over"), true);
            } else {
                StoreArgument(count, argument);
                host_.Debug(1, ZELstring("script argument passed on"), true);
            }
            argument.clear();
        } else {
            argument += c;
        }
    }
    if (!argument.empty() && count < limit && !IsReservedArgument(argument))
        StoreArgument(count, argument);
    return count;
}
