// Stands in for the main window on the MAIN queue of a bus, so that the
// communications program and the script thread run without a window. On its
// own thread it takes every MAIN message and
//   - forwards keyword and automation requests to COMM as the request
//     table says (each with a new identity, the completion to wait for
//     noted, a host command's a1 set to int -1, requests
//     forwarded-and-answered answered at once),
//   - answers the waiting script or automation side when the noted
//     completion arrives with the request's identity (result, error number
//     and registers as the table says), then signals USER or AUTO,
//   - answers a blocking event-script request (118) of the communications
//     program with "refused" (int 0), or with what SetEventAnswer set,
//   - releases the script thread from the notices it waits on (compile
//     error, file loaded, trace line, run-time error, script loaded, run
//     about to start, run ended), leaving the host's answer fields as they
//     are,
//   - keeps what it saw: every message with its cells, and the terminal
//     output (101) joined into one text.
// Window requests (REPLY, SCAN, dialogs ...) go to a handler the test sets;
// without one they are answered as failed.
//
// A test may also play the script thread itself with Request, which sends a
// keyword request on USER and waits for the answer like the script host.
#pragma once

#include "bus/ITmessage.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "bus/RequestTable.h"

#include "LittleEndian.h"
#include "WorkerThread.h"
#include "zel.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class MainStandIn {
public:
    // The answer of a script request, as the window writes it into the
    // script host before it signals USER.
    struct Answer {
        bool ok = false;
        int32_t error = 0;
        // Written only when the completion's rule names them.
        bool hasRegister0 = false, hasRegister1 = false;
        std::string register0, register1;
    };

    // A message the stand-in took from MAIN: its number and five cells.
    struct Seen {
        int32_t type = 0;
        std::array<std::string, ITmessage::kAttributeCount> cells;
        int32_t jobId = 0;
        int32_t Int(int32_t cell) const {
            unsigned char bytes[4] = {0, 0, 0, 0};
            const std::string& text = cells[size_t(cell)];
            for (size_t i = 0; i < 4 && i < text.size(); ++i) bytes[i] = static_cast<unsigned char>(text[i]);
            return platform::ReadInt32LE(bytes);
        }
    };

    // Where a script request's answer goes; the default keeps it for
    // Request. Runs on the stand-in's thread just before USER is signalled.
    using ScriptAnswerer = std::function<void(const Answer&)>;
    // A window request: fill the answer and return true, or return false to
    // answer it as failed. Runs on the stand-in's thread.
    using WindowHandler = std::function<bool(const Seen& request, Answer& answer)>;

    // An int cell for Request and PostToComm.
    static std::string Int(int32_t value) {
        unsigned char bytes[4];
        platform::WriteInt32LE(bytes, value);
        return std::string(reinterpret_cast<const char*>(bytes), 4);
    }

    explicit MainStandIn(MessageController& bus)
        : bus_(bus), thread_("mainstandin", [this](const std::atomic<bool>& terminate) { Serve(terminate); }) {
        thread_.Start();
    }

    ~MainStandIn() {
        thread_.RequestTerminate();
        thread_.Join(5000);
    }

    MainStandIn(const MainStandIn&) = delete;
    MainStandIn& operator=(const MainStandIn&) = delete;

    void SetScriptAnswerer(ScriptAnswerer answerer) {
        std::lock_guard guard(mutex_);
        scriptAnswerer_ = std::move(answerer);
    }
    void SetWindowHandler(WindowHandler handler) {
        std::lock_guard guard(mutex_);
        windowHandler_ = std::move(handler);
    }
    // The communications host: a blocking request of it is answered in its
    // register 0 (int 0, refused) before COMM is signalled.
    void SetCommsHost(ZEL* host) {
        std::lock_guard guard(mutex_);
        commsHost_ = host;
    }

    // As the script host does: sends MAIN `number` with the cells (at most
    // five) on USER and waits for the answer. An answer cut short by
    // shutdown or by timeoutMs reads as failed.
    Answer Request(int32_t number, const std::vector<std::string>& cells, int32_t timeoutMs = 30000) {
        MessageQueue* user = bus_.Queue(msg::UserQueue);
        ZELmessage* message = user->NewMessage(number);
        for (size_t i = 0; i < cells.size() && i < size_t(ITmessage::kAttributeCount); ++i)
            message->SetAttribute(int32_t(i), cells[i].data(), int32_t(cells[i].size()));
        {
            std::lock_guard guard(mutex_);
            lastAnswer_ = Answer{};
        }
        std::atomic<bool> done{false};
        platform::WorkerThread watchdog("standinwatch", [&](const std::atomic<bool>& terminate) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            while (!terminate && !done && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!done && !terminate) {
                timedOut_ = true;
                bus_.Signal(msg::UserQueue);
            }
        });
        timedOut_ = false;
        watchdog.Start();
        const int32_t sent = user->SendAndWait(message, msg::MainQueue);
        done = true;
        watchdog.Join(1000);
        if (message != nullptr) user->ReleaseMessage(message);
        std::lock_guard guard(mutex_);
        return sent == 0 && !timedOut_ ? lastAnswer_ : Answer{};
    }

    // The answer to the program's event-script requests: -1 accepted, 0 refused.
    void SetEventAnswer(int32_t answer) {
        std::lock_guard guard(mutex_);
        eventAnswer_ = answer;
    }

    // Posts a new message to COMM as the window's menus do (no completion
    // is noted).
    void PostToComm(int32_t code, const std::vector<std::string>& cells = {}) {
        ZELmessage* message = bus_.GetMessage(code);
        for (size_t i = 0; i < cells.size() && i < size_t(ITmessage::kAttributeCount); ++i)
            message->SetAttribute(int32_t(i), cells[i].data(), int32_t(cells[i].size()));
        if (!bus_.Post(msg::CommQueue, message, true)) bus_.ReleaseMessage(message);
    }

    // Off: terminal output (101) is only counted (TerminalBytes), neither
    // kept nor announced, so that a benchmark measures the program and not
    // its stand-in.
    void SetTerminalKept(bool kept) { keepTerminal_ = kept; }
    // The bytes of terminal output counted while it was not kept.
    size_t TerminalBytes() const { return terminalBytes_; }
    void ClearTerminalBytes() { terminalBytes_ = 0; }

    // Everything seen on MAIN so far, in order.
    std::vector<Seen> Messages() {
        std::lock_guard guard(mutex_);
        return seen_;
    }
    // How many MAIN messages of the number were seen.
    int32_t Count(int32_t type) {
        std::lock_guard guard(mutex_);
        return CountLocked(type);
    }
    // The terminal output (101) so far, joined.
    std::string Terminal() {
        std::lock_guard guard(mutex_);
        return terminal_;
    }
    void ClearTerminal() {
        std::lock_guard guard(mutex_);
        terminal_.clear();
    }
    // Forgets every message seen so far and the terminal output.
    void Forget() {
        std::lock_guard guard(mutex_);
        seen_.clear();
        terminal_.clear();
    }

    // True once `count` messages of the number were seen.
    bool WaitForCount(int32_t type, int32_t count, int32_t ms) {
        return WaitUntil([&] { return CountLocked(type) >= count; }, ms);
    }
    // True once the terminal output holds the text.
    bool WaitForTerminal(const std::string& text, int32_t ms) {
        return WaitUntil([&] { return terminal_.find(text) != std::string::npos; }, ms);
    }
    // Waits until the condition (called under the stand-in's lock, so it
    // may read nothing but what it is given) holds.
    bool WaitForMessages(const std::function<bool(const std::vector<Seen>&)>& condition, int32_t ms) {
        return WaitUntil([&] { return condition(seen_); }, ms);
    }

private:
    template <typename Condition>
    bool WaitUntil(Condition condition, int32_t ms) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms), condition);
    }

    int32_t CountLocked(int32_t type) const {
        int32_t n = 0;
        for (const Seen& s : seen_) n += s.type == type ? 1 : 0;
        return n;
    }

    void Serve(const std::atomic<bool>& terminate) {
        MessageQueue* main = bus_.Queue(msg::MainQueue);
        while (!terminate) {
            if (!main->Wait(100)) continue;
            ZELmessage* popped = nullptr;
            while (main->Pop(popped)) {
                auto* message = static_cast<ITmessage*>(popped);
                Handle(message);
                popped = message;
                if (popped != nullptr) bus_.ReleaseMessage(popped);
            }
        }
    }

    static Seen Record(ITmessage& message) {
        Seen seen;
        seen.type = message.Type;
        seen.jobId = message.JobID;
        for (int32_t i = 0; i < ITmessage::kAttributeCount; ++i) seen.cells[size_t(i)] = msg::GetText(message, i);
        return seen;
    }

    // Takes the message over (null afterwards) when it is forwarded.
    void Handle(ITmessage*& message) {
        if (message->Type == msg::Main::TerminalOutput && !keepTerminal_) {
            terminalBytes_ += size_t(message->AttributeLength(0));
            return;
        }
        Seen seen = Record(*message);
        // Terminal output is only kept: moved in, not copied.
        if (seen.type == msg::Main::TerminalOutput) {
            {
                std::lock_guard guard(mutex_);
                terminal_ += seen.cells[0];
                seen_.push_back(std::move(seen));
            }
            changed_.notify_all();
            return;
        }
        {
            std::lock_guard guard(mutex_);
            seen_.push_back(seen);
        }
        changed_.notify_all();

        if (const msg::Request* rule = msg::FindCompletion(seen.type)) {
            Complete(*rule, seen);
        } else if (const msg::Request* route = msg::FindRequest(seen.type)) {
            Route(*route, message, seen);
        } else if (seen.type == msg::Main::RunEventScript) {
            std::lock_guard guard(mutex_);
            if (commsHost_ != nullptr) commsHost_->Registers[0].SetIntegerBytes(eventAnswer_);
            bus_.Signal(msg::CommQueue);
        } else if (IsWaitingScriptNotice(seen.type)) {
            bus_.Signal(msg::UserQueue);
        }
    }

    static bool IsWaitingScriptNotice(int32_t type) {
        namespace M = msg::Main;
        for (const int32_t notice : {M::CompileError, M::RunEnded, M::TraceLine, M::FileLoaded, M::RuntimeError,
                                     M::ScriptLoaded, M::CommandLineRunEnded, M::RunAboutToStart})
            if (type == notice) return true;
        return false;
    }

    void Route(const msg::Request& route, ITmessage*& message, const Seen& seen) {
        const bool automation = route.FromAutomationOnly();
        switch (route.handling) {
            case msg::Handling::ForwardWithCompletion:
            case msg::Handling::ArmCompletion:
                (automation ? pendingAuto_ : pendingScript_) = route.completion;
                (automation ? pendingAutoId_ : pendingScriptId_) =
                    route.handling == msg::Handling::ArmCompletion ? 0 : ++lastId_;
                if (route.handling == msg::Handling::ArmCompletion) return;
                message->JobID = lastId_;
                Forward(route, message);
                return;
            case msg::Handling::ForwardAnswered:
                Forward(route, message);
                if (automation) {
                    bus_.Signal(msg::AutoQueue);
                } else {
                    Answer answer;
                    answer.ok = true;
                    AnswerScript(answer);
                }
                return;
            case msg::Handling::ScriptRun:
            case msg::Handling::ScriptHost:
            case msg::Handling::Window: {
                Answer answer;
                WindowHandler handler;
                {
                    std::lock_guard guard(mutex_);
                    handler = windowHandler_;
                }
                if (!handler || !handler(seen, answer)) answer = Answer{};
                if (automation) {
                    bus_.Signal(msg::AutoQueue);
                } else {
                    AnswerScript(answer);
                }
                return;
            }
        }
    }

    void Forward(const msg::Request& route, ITmessage*& message) {
        message->Type = route.commCode;
        if (route.hostCommand) msg::SetInt(*message, 1, -1);
        ZELmessage* forwarded = message;
        message = nullptr;
        if (!bus_.Post(msg::CommQueue, forwarded, true)) bus_.ReleaseMessage(forwarded);
    }

    static bool Answers(int32_t pending, int32_t pendingId, const Seen& seen) {
        return pending != 0 && pending == seen.type && (pendingId == 0 || pendingId == seen.jobId);
    }

    void Complete(const msg::Request& rule, const Seen& seen) {
        if (Answers(pendingAuto_, pendingAutoId_, seen)) {
            pendingAuto_ = 0;
            bus_.Signal(msg::AutoQueue);
        }
        if (Answers(pendingScript_, pendingScriptId_, seen)) {
            pendingScript_ = 0;
            Answer answer;
            answer.ok = seen.Int(msg::kResultCell) != 0;
            answer.error = seen.Int(msg::kErrorCell);
            answer.hasRegister0 = rule.registers >= 1;
            answer.hasRegister1 = rule.registers >= 2;
            if (answer.hasRegister0) answer.register0 = seen.cells[msg::kFirstResultCell];
            if (answer.hasRegister1) answer.register1 = seen.cells[msg::kSecondResultCell];
            AnswerScript(answer);
        }
    }

    void AnswerScript(const Answer& answer) {
        {
            std::lock_guard guard(mutex_);
            lastAnswer_ = answer;
            if (scriptAnswerer_) scriptAnswerer_(answer);
        }
        bus_.Signal(msg::UserQueue);
    }

    MessageController& bus_;
    // The completions the script and the automation side wait for; only the
    // stand-in's thread touches them.
    int32_t pendingScript_ = 0;
    int32_t pendingAuto_ = 0;
    int32_t pendingScriptId_ = 0;
    int32_t pendingAutoId_ = 0;
    int32_t lastId_ = 0;
    std::atomic<bool> timedOut_{false};
    std::atomic<bool> keepTerminal_{true};
    std::atomic<size_t> terminalBytes_{0};

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Seen> seen_;
    std::string terminal_;
    Answer lastAnswer_;
    ScriptAnswerer scriptAnswerer_;
    WindowHandler windowHandler_;
    ZEL* commsHost_ = nullptr;
    int32_t eventAnswer_ = 0;

    platform::WorkerThread thread_;
};
