/*
 * Carries what happens in a user script to the main window and brings the operator's decisions
 * back. Notices that need no answer are posted, while those that do are sent and waited for, after
 * which the script thread reads the answer from the atomic fields. HostRequest looks a keyword up
 * and sends it the same way through Request, apart from the few it settles itself. Loads and runs
 * mark the engine as in use without holding the engine lock, so other threads can still stop or
 * pause it but cannot replace it.
 */
#include "hosts/qorscriptzel.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "PathNames.h"
#include "Process.h"
#include "Rteng.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageQueue.h"
#include "bus/RequestTable.h"
#include "zel_codes.h"
#include "hosts/CommandWords.h"
#include "hosts/EditorCommand.h"

namespace {

namespace M = msg::Main;

// One cell for each of a0 to a4.
constexpr int32_t kRequestCells = 5;
// KEYPRESS waits this long before asking, so that a key typed just before
// the keyword is seen.
constexpr auto kKeypressPause = std::chrono::milliseconds(1);

// Kavane mode without a Kavane engine yields the Zel kind; LoadScript later notices that mode and
// kind disagree and refuses the script.
int32_t EngineKindForMode(int32_t scriptingMode) {
    return scriptingMode == ZEL::EngineKavane && ZEL::HasEngine(ZEL::EngineKavane)
               ? ZEL::EngineKavane
               : ZEL::EngineZel;
}

void SetCellText(ZELmessage& message, int32_t cell, const ZELstring& text) {
    message.SetAttribute(cell, text.Data(), text.Length());
}

}  // namespace

// The lock is held only while the flags change, not for the whole load or run, or Stop and Pause
// would block until the script ended. The destructor clears both flags outright, so two uses must
// not overlap.
class qorscriptzel::EngineUse {
public:
    EngineUse(qorscriptzel& host, bool loading) : host_(host) {
        std::lock_guard guard(host_.engineLock_);
        host_.engineInUse_ = true;
        host_.engineLoading_ = loading;
    }
    ~EngineUse() {
        std::lock_guard guard(host_.engineLock_);
        host_.engineInUse_ = false;
        host_.engineLoading_ = false;
    }
    EngineUse(const EngineUse&) = delete;
    EngineUse& operator=(const EngineUse&) = delete;

private:
    qorscriptzel& host_;
};

qorscriptzel::qorscriptzel(int32_t scriptingMode)
    : ZEL(kRegisterCount, EngineKindForMode(scriptingMode)),
      scriptingMode_(scriptingMode),
      engineKind_(EngineKindForMode(scriptingMode)) {
    KeywordGroups = ZELgroup::ScriptHost;
    Trace = true;
    Breakpoints = true;
}

qorscriptzel::~qorscriptzel() = default;

void qorscriptzel::SetEditorCommand(const std::string& command) {
    std::lock_guard guard(editorLock_);
    editorCommand_ = command;
}

// ---------------------------------------------------------------- bus

ZELmessage* qorscriptzel::NewMainMessage(int32_t type) {
    // Null without a queue; the notices then return early and the engine carries on.
    return requestQueue_ != nullptr ? requestQueue_->NewMessage(type) : nullptr;
}

void qorscriptzel::PostToMain(ZELmessage* message) {
    if (message == nullptr) return;
    // A message that is not null came from requestQueue_, so the queue needs no test of its own
    // here.
    if (requestQueue_->Post(message, msg::MainQueue) != 0) requestQueue_->ReleaseMessage(message);
}

bool qorscriptzel::SendToMain(ZELmessage* message) {
    if (message == nullptr) return false;
    // Zero means the main window answered; another result leaves the answer fields as they were
    // before the send.
    const bool answered = requestQueue_->SendAndWait(message, msg::MainQueue) == 0;
    requestQueue_->ReleaseMessage(message);  // a post that failed left it with us
    return answered;
}

// ---------------------------------------------------------------- notices

void qorscriptzel::CompileStarted(int32_t file, const ZELstring& name) {
    ZELmessage* message = NewMainMessage(M::CompileStarted);
    if (message == nullptr) return;
    msg::SetInt(*message, 0, file);
    SetCellText(*message, 1, name);
    PostToMain(message);
}

void qorscriptzel::CompileError(int32_t file, int32_t line, const ZELstring& text) {
    // Set before the send, so that what the main window writes during the wait is the value that
    // stays.
    runtimeStop = true;
    ZELmessage* message = NewMainMessage(M::CompileError);
    if (message == nullptr) return;
    msg::SetInt(*message, 0, file);
    msg::SetInt(*message, 1, line);
    SetCellText(*message, 2, text);
    SendToMain(message);
}

void qorscriptzel::CompileWarning(int32_t file, int32_t line, const ZELstring& text) {
    ZELmessage* message = NewMainMessage(M::CompileWarning);
    if (message == nullptr) return;
    msg::SetInt(*message, 0, file);
    msg::SetInt(*message, 1, line);
    SetCellText(*message, 2, text);
    PostToMain(message);
}

void qorscriptzel::CompileFinished(int32_t file, const ZELstring& name, int32_t errors,
                                   int32_t warnings) {
    // Stored before the queue is looked at, so the counts are right even when no notice can go
    // out.
    compileErrors = errors;
    compileWarnings = warnings;
    ZELmessage* message = NewMainMessage(M::CompileFinished);
    if (message == nullptr) return;
    msg::SetInt(*message, 0, file);
    SetCellText(*message, 1, name);
    msg::SetInt(*message, 2, errors);
    msg::SetInt(*message, 3, warnings);
    PostToMain(message);
}

void qorscriptzel::Output(const ZELstring& text, bool lineEnd, int32_t target) {
    ZELmessage* message = NewMainMessage(M::ScriptOutput);
    if (message == nullptr) return;
    SetCellText(*message, 0, text);
    msg::SetByte(*message, 1, lineEnd ? 1 : 0);
    // The target travels as one byte, so just the values 0 to 255 arrive unchanged.
    msg::SetByte(*message, 2, uint8_t(target));
    PostToMain(message);
}

// Every level goes to the messages pane: the operator filters there.
void qorscriptzel::Debug(int32_t, const ZELstring& text, bool lineEnd) {
    ZELmessage* message = NewMainMessage(M::ScriptDebugLine);
    if (message == nullptr) return;
    SetCellText(*message, 0, text);
    msg::SetByte(*message, 1, lineEnd ? 1 : 0);
    PostToMain(message);
}

void qorscriptzel::FileLoaded(int32_t fileId, const ZELstring& name, bool first) {
    ZELmessage* message = NewMainMessage(M::FileLoaded);
    if (message == nullptr) return;
    msg::SetInt(*message, 0, fileId);
    SetCellText(*message, 1, name);
    msg::SetByte(*message, 2, first ? 1 : 0);
    // Waits, unlike FileUnloaded: the main window has dealt with the file before the script thread
    // goes on to name its id in trace lines.
    SendToMain(message);
}

void qorscriptzel::FileUnloaded(int32_t fileId, const ZELstring& name, bool last) {
    ZELmessage* message = NewMainMessage(M::FileUnloaded);
    if (message == nullptr) return;
    msg::SetInt(*message, 0, fileId);
    SetCellText(*message, 1, name);
    msg::SetByte(*message, 2, last ? 1 : 0);
    PostToMain(message);
}

// The engine's own wish to stop goes out in cell 2, and traceStop replaces it after the wait.
// Without a queue, stop stays as the engine passed it.
void qorscriptzel::TraceLine(int32_t fileId, int32_t line, bool& stop) {
    ZELmessage* message = NewMainMessage(M::TraceLine);
    if (message == nullptr) return;
    msg::SetInt(*message, 0, fileId);
    msg::SetInt(*message, 1, line);
    msg::SetByte(*message, 2, stop ? 1 : 0);
    SendToMain(message);
    stop = traceStop;
}

void qorscriptzel::RuntimeError(int32_t fileId, int32_t line, bool ask, bool, bool& stop) {
    // The default answer: if shutdown ends the wait with ask true, runtimeStop is still true and
    // the script is told to stop.
    runtimeStop = ask;
    ZELmessage* message = NewMainMessage(M::RuntimeError);
    if (message == nullptr) return;
    msg::SetInt(*message, 0, fileId);
    msg::SetInt(*message, 1, line);
    msg::SetByte(*message, 2, ask ? 1 : 0);
    msg::SetInt(*message, 3, LastError);
    SetCellText(*message, 4, GetMessageText(LastError));
    SendToMain(message);
    stop = runtimeStop;
}

void qorscriptzel::SetPatternLevel(int32_t level, bool caseFlag) {
    ZELmessage* message = NewMainMessage(M::PatternLevel);
    if (message == nullptr) return;
    msg::SetInt(*message, 0, level);
    msg::SetInt(*message, 1, caseFlag ? -1 : 0);
    PostToMain(message);
}

void qorscriptzel::ShowBox(const ZELstring& caption, const ZELstring& text) {
    // The engine gives the caption first, the shower takes the text first.
    ShowOperatorBox(text.c_str(), caption.c_str());
}

void qorscriptzel::ShowOperatorBox(const std::string& text, const std::string& caption) {
    // Without a shower, caption "Error" and text "No file" become the debug line "Error: No file".
    if (showBox_)
        showBox_(text, caption);
    else
        Debug(0, ZELstring((caption + ": " + text).c_str()), true);
}

// ---------------------------------------------------------------- requests

bool qorscriptzel::HostRequest(int32_t keywordClass, const ZELstring& keyword, int32_t count) {
    // A keyword the table does not hold is refused here, at once: no request
    // goes out that nobody would answer.
    const msg::Request* request = msg::FindKeywordRequest(keywordClass, keyword);
    // False tells the engine that the keyword was not carried out.
    if (request == nullptr) return false;
    switch (request->call) {
    case msg::KeywordCall::Registers:
        return Request(request->number, count);
    case msg::KeywordCall::NoArguments:
        // A count of 0 leaves the cells unfilled, whatever number of registers the script gave.
        return Request(request->number, 0);
    case msg::KeywordCall::AfterPause:
        std::this_thread::sleep_for(kKeypressPause);
        return Request(request->number, count);
    case msg::KeywordCall::AnswerTrue:
        return true;
    case msg::KeywordCall::EditFile:
        return EditFile();
    }
    // Reached only by a call value that no case above names.
    return false;
}

bool qorscriptzel::Request(int32_t request, int32_t count) {
    // Has to come before the send: cleared later it could wipe out the new answer, and not cleared
    // it could pass on the last one.
    requestOk = false;
    ZELmessage* message = NewMainMessage(request);
    if (message == nullptr) return false;
    // A count of 7 sends five registers, 2 sends registers 0 and 1, and a negative count sends
    // none.
    const int32_t cells = std::clamp(count, 0, std::min(kRequestCells, RegisterCount));
    for (int32_t i = 0; i < cells; ++i) SetCellText(*message, i, Registers[size_t(i)]);
    // The order matters: requestOk is read only after the wait has ended with an answer.
    return SendToMain(message) && requestOk;
}

bool qorscriptzel::EditFile() {
    std::string command;
    {
        // Copied out, so that SetEditorCommand never has to wait for an open editor.
        std::lock_guard guard(editorLock_);
        command = editorCommand_;
    }
    const std::string file = platform::ResolvePath(Registers[0].c_str());
    const platform::StartedProcess editor = hosts::StartEditor(command, file);
    if (!editor.Started()) {
        ShowOperatorBox(hosts::NoEditorText(file), hosts::kNoEditorCaption);
        return false;
    }

    // The operator may keep the editor open after the script is stopped or
    // the program ends: only the wait for it ends then.
    editWaitAbort = false;
    // Each pass waits for the editor at most kEditorPollMs, so a stop or shutdown is noticed after
    // about 100 ms.
    while (!editWaitAbort && !(requestQueue_ != nullptr && requestQueue_->Terminated())) {
        if (platform::WaitForProcess(editor.pid, kEditorPollMs).state != platform::ProcessState::Running)
            break;
    }
    // True also when the wait was cut short: it says that an editor was started, not that it has
    // closed.
    return true;
}

// ---------------------------------------------------------------- engine

bool qorscriptzel::LoadScript(const ZELstring& name) {
    // Running a Kavane command file on the virtual machine is refused here, with a debug line
    // naming the script.
    if (scriptingMode_ == EngineKavane && engineKind_ != EngineKavane) {
        std::string text = "KAI: the Kavane engine is not available in this program; ";
        text += name.c_str();
        text += " was not loaded";
        Debug(1, ZELstring(text.c_str()), true);
        return false;
    }
    if (name.IsEmpty()) return false;
    // Marked as loading too, which makes GotoLabel, SetBreakpoint and GetCurrentFile answer false
    // until Load returns.
    EngineUse use(*this, true);
    return ZEL::Load(name);
}

bool qorscriptzel::RunScript(int32_t count) {
    // The result is ignored: the script runs even if no queue is set or the wait ends without an
    // answer.
    SendToMain(NewMainMessage(M::RunAboutToStart));
    EngineUse use(*this, false);
    return ZEL::Run(count) != 0;
}

bool qorscriptzel::ScriptFileOf(const ZELstring& name, ZELstring& script) {
    std::lock_guard guard(engineLock_);
    return GetEngine()->IsFileInScript(name, script);
}

bool qorscriptzel::ReplaceEngine(int32_t kind) {
    std::lock_guard guard(engineLock_);
    // Tested under the same hold of the lock as the swap, so a load or run cannot mark the engine
    // between the two.
    if (engineInUse_) return false;
    // Made before the old engine is touched, so a kind the program lacks leaves the host as it
    // was.
    RTeng* engine = NewEngine(kind, this);
    if (engine == nullptr) return false;
    // SetEngine hands back the engine it replaces, and that one is deleted here, still under the
    // lock.
    delete SetEngine(engine);
    engineKind_ = kind == EngineKavane ? EngineKavane : EngineZel;
    return true;
}

bool qorscriptzel::SwitchScriptingMode(int32_t scriptingMode) {
    // ReplaceEngine takes this lock again on the same thread, which is why it must be a recursive
    // one. Holding it throughout keeps engine and mode in step for callers under the lock.
    std::lock_guard guard(engineLock_);
    if (!ReplaceEngine(EngineKindForMode(scriptingMode))) return false;
    scriptingMode_ = scriptingMode;
    return true;
}

// Allowed during a load as well, unlike the calls that need a position in the script.
bool qorscriptzel::Stop() {
    std::lock_guard guard(engineLock_);
    return ZEL::Stop();
}

bool qorscriptzel::Pause() {
    std::lock_guard guard(engineLock_);
    return ZEL::Pause();
}

bool qorscriptzel::Resume() {
    std::lock_guard guard(engineLock_);
    return ZEL::Resume();
}

bool qorscriptzel::Break() {
    std::lock_guard guard(engineLock_);
    return ZEL::Break();
}

bool qorscriptzel::GotoLabel(const ZELstring& label, int32_t fileId, int32_t line) {
    std::lock_guard guard(engineLock_);
    // The flag is tested first, so the base call is not made while the image is being replaced.
    return !engineLoading_ && ZEL::GotoLabel(label, fileId, line);
}

bool qorscriptzel::SetBreakpoint(int32_t fileId, int32_t line, bool on) {
    std::lock_guard guard(engineLock_);
    return !engineLoading_ && ZEL::SetBreakpoint(fileId, line, on);
}

bool qorscriptzel::RewindLine() {
    std::lock_guard guard(engineLock_);
    return GetEngine()->RewindLine();
}

bool qorscriptzel::GetCurrentFile(int32_t& fileId, int32_t& line, ZELstring& path) {
    std::lock_guard guard(engineLock_);
    if (engineLoading_) {
        // Cleared so that the caller does not take values from an earlier call for the current
        // position.
        fileId = 0;
        line = 0;
        path.Clear();
        return false;
    }
    return ZEL::GetCurrentFile(fileId, line, path);
}

bool qorscriptzel::IsPaused() {
    std::lock_guard guard(engineLock_);
    // Asks the engine itself, and needs the lock because GetEngine's pointer is good only until
    // the next replacement.
    return GetEngine()->IsPaused();
}
