/*
 * Holds the run control, error state, waits and script loading that the engines share. Run and
 * Stop compete for one atomic claim, so only one of them acts at a time. The public waits all end
 * in Block, which sleeps on one condition variable until the time is up, a pause or stop is
 * requested or, if asked for, stream data arrives. Pause and the streams end such a sleep through
 * Wake.
 */
#include "Rteng.h"

#include "Zelenginehost.h"

#include "Memblock.h"
#include "RegularFile.h"
#include "SteadyClock.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

int64_t AvailableMemory() {
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // Widened before multiplying: 2,000,000 pages of 4,096 bytes are 8,192,000,000, too many for
    // 32 bits.
    return pages < 0 || pageSize < 0 ? -1 : int64_t(pages) * int64_t(pageSize);
}

RTeng::RTeng(ZELenginehost* owner)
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

// The stop claims the engine as a run does, so a run that starts meanwhile
// is refused rather than have the script unloaded under it.
bool RTeng::Stop() {
    if (!ClaimRun()) return false;
    // Reset does nothing unless this flag is set, so it goes up first; the claim is given back
    // only after Reset is done.
    stopRequested = true;
    Reset();
    runInProgress = false;
    return true;
}

bool RTeng::ClaimRun() {
    bool idle = false;
    return runInProgress.compare_exchange_strong(idle, true);
}

bool RTeng::Pause() {
    pauseRequested = true;
    running = false;
    Wake(false);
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
    // Unlike SetError, this stores a code of 0 too, so ClearError(0) wipes the last error.
    host->LastError = code;
}

void RTeng::PopAsText(ZELstring& out) {
    out.Clear();
    int32_t type;
    if (!valueStack->popvalue(type)) return;
    if (type == TypeString) {
        // Copied before the discard, because the pointer leads into the stack's storage or the
        // data area. With 7 below tag 0, the other path pops both and gives "7".
        out = *valueStack->peekptr(0);
        valueStack->discard(1);
        return;
    }
    int32_t value = 0;
    valueStack->popvalue(value);
    if (type == TypeInteger) out.SetInteger(value);
    if (type == TypeBoolean) out = value != 0 ? "TRUE" : "FALSE";
}

bool RTeng::Wait(int32_t ms) { return Block(ms, false, 0); }

// Arrivals are counted from this call on, so bytes that came earlier do not end the wait.
bool RTeng::WaitForData(int32_t ms) { return Block(ms, true, DataArrivals()); }

uint64_t RTeng::DataArrivals() {
    std::lock_guard guard(wakeLock_);
    return arrivals_;
}

bool RTeng::WaitForDataSince(uint64_t since, int32_t ms) { return Block(ms, true, since); }

// The flag is raised before the wake-up, which is sent under the lock: a
// waiter either sees the flag before it blocks or is blocked and woken.
void RTeng::Wake(bool data) {
    {
        // Taken even when there is nothing to count. A waiter that has tested pauseRequested but
        // is not yet asleep still holds the lock; without this step it could miss the
        // notification.
        std::lock_guard guard(wakeLock_);
        if (data) ++arrivals_;
    }
    woken_.notify_all();
}

bool RTeng::Block(int32_t ms, bool forData, uint64_t since) {
    std::unique_lock lock(wakeLock_);
    waiting = true;
    // The condition is tested before sleeping: with since at 4 and arrivals_ already at 5, the
    // wait ends at once. A negative ms counts as 0.
    woken_.wait_for(lock, std::chrono::milliseconds(std::max(ms, int32_t(0))),
                    [&] { return pauseRequested || stopRequested || (forData && arrivals_ != since); });
    waiting = false;
    // Data, a stop and a time-out all answer false unless a pause is requested too.
    return pauseRequested;
}

bool RTeng::LoadScriptFile(memblock& file, ZELstring& name) {
    const int32_t limit = host->MaxScriptFileBytes();
    // The first file found that was refused says why, not the folders
    // searched after it that hold none.
    platform::FileRefusal refused = platform::FileRefusal::CannotOpen;
    auto load = [&](const ZELstring& path) {
        platform::FileRefusal why = platform::FileRefusal::CannotOpen;
        if (!path.IsEmpty() && file.loadfile(path.c_str(), limit, &why) >= 0) return true;
        // Only CannotOpen is replaced, so a file found too large in one folder stays the reason
        // when later folders hold none.
        if (refused == platform::FileRefusal::CannotOpen) refused = why;
        return false;
    };
    if (load(name)) return true;
    const auto& paths = host->SearchPaths;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (paths[i].IsEmpty()) continue;
        ZELstring candidate;
        // The parts are joined without a separator, so each path must end with its own. Path 0
        // "/a/", path "./b/" and name "x" give "/a/./b/x".
        if (i > 0 && paths[i].CharAt(0) == '.') candidate = paths[0];
        candidate.Append(paths[i]);
        candidate.Append(name);
        if (load(candidate)) {
            name = candidate;
            return true;
        }
    }
    std::string text = std::string("Couldn't load ") + name.c_str();
    if (refused == platform::FileRefusal::NotRegular || refused == platform::FileRefusal::TooLarge)
        text += ": the file " + platform::RefusalText(refused, uint64_t(limit));
    host->Debug(0, ZELstring(text.c_str()), true);
    return false;
}
