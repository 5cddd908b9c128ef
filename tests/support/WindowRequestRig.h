// Plays the script thread against a bare main window (no worker threads):
// the answer fields of a real base host behind the window's script port,
// and requests sent on USER and waited for on a thread of their own while
// the test's GUI thread runs the window.
#pragma once

#include "app/TForm1.h"
#include "app/UserScriptPort.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "zel.h"

#include "GuiTestApp.h"

#include <QCoreApplication>

#include <chrono>
#include <memory>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// The answer fields of a real base host, as the user-script host keeps them.
class TestScriptPort : public UserScriptPort {
public:
    TestScriptPort() : host_(10, ZEL::EngineZel) {}
    ZEL& Host() override { return host_; }
    void SetRequestOk(bool ok) override {
        requestOk = ok;
        ++answers;
    }
    void RewindLine() override { ++rewinds; }
    std::atomic<bool> requestOk{false};
    std::atomic<int> rewinds{0};
    // How many answers the window gave (each sets requestOk once).
    std::atomic<int> answers{0};
    std::string Register(int i) { return std::string(host_.Registers[size_t(i)].c_str(), size_t(host_.Registers[size_t(i)].Length())); }
    int32_t IntRegister(int i) { return host_.Registers[size_t(i)].IntegerBytes(); }

private:
    ZEL host_;
};

// The script thread's side of one request: sent on USER, waited for.
class ScriptRequest {
public:
    ScriptRequest(MessageController& bus, int32_t number, const std::vector<std::string>& cells) {
        MessageQueue* user = bus.Queue(msg::UserQueue);
        ZELmessage* message = user->NewMessage(number);
        for (size_t i = 0; i < cells.size(); ++i) msg::SetText(*message, int32_t(i), cells[i]);
        thread_ = std::thread([this, user, message]() mutable {
            result_ = user->SendAndWait(message, msg::MainQueue);
            done_ = true;
        });
    }
    ~ScriptRequest() {
        if (thread_.joinable()) thread_.join();
    }
    bool Done() const { return done_; }
    int32_t Result() const { return result_; }

private:
    std::atomic<bool> done_{false};
    std::atomic<int32_t> result_{-2};
    std::thread thread_;
};

// An int cell's text.
inline std::string IntCell(int32_t v) {
    ZELmessage m(0, 1);
    msg::SetInt(m, 0, v);
    return msg::GetText(m, 0);
}

// A bare main window (no worker threads) whose script port is a
// TestScriptPort; the test's GUI thread runs it with RunUntil.
class BareWindowTest : public GuiTest {
protected:
    void SetUp() override {
        form = std::make_unique<TForm1>();
        form->SetScriptPort(&port);
        form->SetFormReady(true);
    }
    void TearDown() override {
        form->SetScriptPort(nullptr);
        form.reset();
    }
    MessageController& Bus() { return form->Bus(); }

    // What went to a queue: each message's number and its first cells,
    // joined by "|".
    std::vector<std::string> Take(int32_t queue, int32_t cells = 4) {
        std::vector<std::string> seen;
        ZELmessage* m = nullptr;
        while (Bus().Queue(queue)->Pop(m) && m != nullptr) {
            std::string line = std::to_string(m->Type);
            for (int32_t cell = 0; cell < cells; ++cell) line += "|" + msg::GetText(*m, cell);
            seen.push_back(line);
            Bus().ReleaseMessage(m);
        }
        return seen;
    }

    template <typename Pred>
    bool RunUntil(Pred done, int ms = 60000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    TestScriptPort port;
    std::unique_ptr<TForm1> form;
};
