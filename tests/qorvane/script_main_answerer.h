// Stands in for the main window towards the user-script host: takes every
// MAIN message, keeps its number and cells, and answers the ones the script
// thread waits for the way the main window does: it writes the host's answer
// fields (by default requestOk) and signals USER.
#pragma once

#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "hosts/qorscriptzel.h"

struct SeenMessage {
    int32_t type = 0;
    std::array<std::string, 5> cells;
    int32_t Int(int32_t cell) const {
        int32_t value = 0;
        for (size_t i = 0; i < 4 && i < cells[size_t(cell)].size(); ++i)
            value |= int32_t(uint8_t(cells[size_t(cell)][i])) << (8 * i);
        return value;
    }
};

class ScriptMainAnswerer {
public:
    // Writes the answer fields for a message the script thread waits for.
    using Answer = std::function<void(const SeenMessage&, qorscriptzel&)>;

    ScriptMainAnswerer(MessageController& bus, qorscriptzel& host)
        : bus_(bus), host_(host), thread_([this] { Serve(); }) {}
    ~ScriptMainAnswerer() {
        stop_ = true;
        thread_.join();
    }

    void SetAnswer(Answer answer) {
        std::lock_guard guard(lock_);
        answer_ = std::move(answer);
    }

    // Waits (at most timeoutMs) until `count` messages of the type were seen.
    bool WaitFor(int32_t type, size_t count = 1, int32_t timeoutMs = 10000) {
        std::unique_lock guard(lock_);
        return seenChanged_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                     [&] { return OfTypeLocked(type).size() >= count; });
    }

    std::vector<SeenMessage> OfType(int32_t type) {
        std::lock_guard guard(lock_);
        return OfTypeLocked(type);
    }

    std::vector<SeenMessage> All() {
        std::lock_guard guard(lock_);
        return seen_;
    }

    // The texts of the debug lines (MAIN 204) so far.
    std::vector<std::string> DebugLines() {
        std::vector<std::string> lines;
        for (const SeenMessage& m : OfType(msg::Main::ScriptDebugLine)) lines.push_back(m.cells[0]);
        return lines;
    }

    // Requests and notices the script thread waits for; the others are posts.
    static bool Waits(int32_t type) {
        namespace M = msg::Main;
        for (int32_t posted : {M::CompileWarning, M::CompileFinished, M::ScriptOutput,
                               M::ScriptDebugLine, M::CompileStarted, M::PatternLevel, M::FileUnloaded})
            if (type == posted) return false;
        return true;
    }

private:
    std::vector<SeenMessage> OfTypeLocked(int32_t type) {
        std::vector<SeenMessage> found;
        for (const SeenMessage& m : seen_)
            if (m.type == type) found.push_back(m);
        return found;
    }

    void Serve() {
        MessageQueue& main = *bus_.Queue(msg::MainQueue);
        while (!stop_) {
            if (!main.Wait(20)) continue;
            ZELmessage* message = nullptr;
            if (!main.Pop(message)) continue;
            SeenMessage seen;
            seen.type = message->Type;
            for (int32_t i = 0; i < 5; ++i) seen.cells[size_t(i)] = msg::GetText(*message, i);
            main.ReleaseMessage(message);
            Answer answer;
            {
                std::lock_guard guard(lock_);
                seen_.push_back(seen);
                answer = answer_;
            }
            if (Waits(seen.type)) {
                host_.requestOk = true;
                if (answer) answer(seen, host_);
                bus_.Signal(msg::UserQueue);
            }
            seenChanged_.notify_all();
        }
    }

    MessageController& bus_;
    qorscriptzel& host_;
    std::mutex lock_;
    std::condition_variable seenChanged_;
    std::vector<SeenMessage> seen_;
    Answer answer_;
    std::atomic<bool> stop_{false};
    std::thread thread_;  // last: starts once the rest is built
};
