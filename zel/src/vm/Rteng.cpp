#include "Rteng.h"

#include "zel.h"

#include "SteadyClock.h"

#include <algorithm>
#include <chrono>
#include <thread>

RTeng::RTeng(ZEL* owner)
    : host(owner),
      valueStack(std::make_unique<ZELstack>(owner, ValueStackCapacity)),
      checkEnabled(owner->CheckDefault),
      checkDefault(owner->CheckDefault) {
    host->QuitRequested = false;
    host->ExitStatus = 0;
    host->LastError = 0;
}

RTeng::~RTeng() = default;

bool RTeng::IsFileInScript(ZELstring, ZELstring&) { return false; }

bool RTeng::Stop() {
    if (runInProgress) return false;
    stopRequested = true;
    Reset();
    return true;
}

bool RTeng::Pause() {
    pauseRequested = true;
    running = false;
    return true;
}

bool RTeng::Resume() {
    pauseRequested = false;
    running = true;
    return true;
}

void RTeng::SetError(int32_t code) {
    if (code != 0) host->LastError = code;
    errorFlag = true;
    checkPending = true;
}

void RTeng::ClearError(int32_t code) {
    errorFlag = false;
    checkPending = false;
    host->LastError = code;
}

void RTeng::PopAsText(ZELstring& out) {
    out.Clear();
    int32_t type;
    if (!valueStack->popvalue(type)) return;
    if (type == TypeString) {
        out = *valueStack->peekptr(0);
        valueStack->discard(1);
        return;
    }
    int32_t value = 0;
    valueStack->popvalue(value);
    if (type == TypeInteger) out.SetInteger(value);
    if (type == TypeBoolean) out = value != 0 ? "TRUE" : "FALSE";
}

bool RTeng::Wait(int32_t ms) {
    const platform::Deadline deadline(ms);
    const int32_t step = std::clamp(ms / 10, 10, 999);
    for (;;) {
        if (pauseRequested) return true;
        const int32_t left = deadline.RemainingMs();
        if (left <= 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(step, left)));
    }
}
