// RTeng: the abstract script engine. A host (ZEL) owns exactly one; the base
// holds what the Zel virtual machine and the Kavane interpreter share: the
// owning host, the value stack, the include stack, the run-state flags and the
// error state that every keyword handler sets. Failures of instructions never
// throw: they raise the error flag through SetError and the script goes on.
//
// An engine runs on the thread that calls Run. Other threads only call Stop,
// Pause and Resume (and the host's Break), which set the atomic flags that the
// loops poll between instructions.
#pragma once

#include "Zelcomon_string.h"
#include "Zelfiles.h"
#include "zelstack.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

class memblock;

class ZELenginehost;
class RTeng;
class ZELvariable;

// The Zel virtual machine for a host: the engine of every kind but the
// Kavane interpreter's, unless another engine was registered for the kind.
RTeng* CreateVirtualMachine(ZELenginehost* host);

// Available physical memory in bytes; -1 when the system does not say.
int64_t AvailableMemory();

class RTeng {
public:
    static constexpr int32_t ValueStackCapacity = 300;
    // The run-time type tags that sit above a value of run-time type.
    static constexpr int32_t TypeInteger = 0;
    static constexpr int32_t TypeBoolean = 1;
    static constexpr int32_t TypeString = 2;

    explicit RTeng(ZELenginehost* host);
    virtual ~RTeng();
    RTeng(const RTeng&) = delete;
    RTeng& operator=(const RTeng&) = delete;

    virtual bool LoadScript(ZELstring name) = 0;
    virtual bool GetPosition(int32_t& fileId, int32_t& line, ZELstring& path) = 0;
    // Whether a file belongs to the loaded script; the base knows none and
    // leaves firstPath unchanged.
    virtual bool IsFileInScript(ZELstring name, ZELstring& firstPath);
    virtual bool Run(int32_t count) = 0;
    virtual bool SetBreakpoint(int32_t fileId, int32_t line, bool on) = 0;
    // Continue at a label, or at a line when the label is empty.
    virtual bool GotoLabel(ZELstring label, int32_t fileId, int32_t line) = 0;
    // A new watch object for a variable of the loaded script; the caller owns it.
    virtual ZELvariable* GetWatchVariable(int32_t index) = 0;
    // Step back onto the current instruction and pause.
    virtual bool RewindLine() = 0;
    virtual void Start() = 0;
    virtual void TakeArguments() = 0;
    virtual void Execute() = 0;
    virtual void Unload() = 0;
    // Back to idle after a stop; acts only when stopRequested is set.
    virtual void Reset() = 0;

    // Refused while a run is in progress: pause the script first and stop it
    // once Run has returned.
    bool Stop();
    // Sets runInProgress when it was clear, in one step: Run and Stop each
    // hold the engine that way, so neither starts while the other acts.
    bool ClaimRun();
    // The execute loop leaves after the current instruction; the script stays
    // loaded and positioned.
    bool Pause();
    bool Resume();
    bool IsPaused() const { return pauseRequested; }
    // The host's Break, after the pause and the raised error flags. The
    // Kavane engine then halts after its current line even when a later
    // answer resumes it; the virtual machine needs nothing more.
    virtual void RequestBreak() {}

    // Reads a script file whole into `file`: `name` as given, else in each
    // of the host's search paths in turn (a path starting with '.' below
    // path 0). Only a regular file of at most the host's MaxScriptFileKb is
    // read. True with `name` set to the path read; false with the host told
    // why ("Couldn't load %s", and what was wrong with the first file found).
    bool LoadScriptFile(memblock& file, ZELstring& name);

    // A code of 0 keeps the host's stored code; the error flag and the
    // pending check are raised either way.
    void SetError(int32_t code);
    void ClearError(int32_t code);
    // Pops a type tag and the value under it, as text: an integer in decimal,
    // a boolean as "TRUE" or "FALSE", a string unchanged. A tag of no known
    // type gives an empty text; its value is dropped all the same.
    void PopAsText(ZELstring& out);
    // Sleeps for ms milliseconds on the steady clock, blocked on the engine's
    // wake-up; true, early, as soon as a pause (or a break) is requested.
    bool Wait(int32_t ms);
    // As Wait, and ends as well when bytes arrive on a stream of the engine.
    bool WaitForData(int32_t ms);
    // The number of data arrivals so far. A wait that takes it before it
    // looks for bytes and then calls WaitForDataSince misses no arrival.
    uint64_t DataArrivals();
    // As WaitForData, ending at once when data arrived after `since` was taken.
    bool WaitForDataSince(uint64_t since, int32_t ms);
    // Wakes the engine's waits: Pause calls it after raising its flag, and a
    // stream of the engine when bytes arrive (data).
    void Wake(bool data);

    ZELenginehost* const host;
    const std::unique_ptr<ZELstack> valueStack;
    // The script's twenty data files, addressed by name.
    ZELfiles dataFiles;
    ZELstring openReadName;
    ZELstring startLabel;
    int32_t pendingArgumentCount = 0;

    // Polled by the loops, set from other threads.
    std::atomic<bool> runInProgress{false};
    std::atomic<bool> inExecuteLoop{false};
    // Raised while Wait or WaitForData blocks, so another thread can tell
    // that a wait has begun.
    std::atomic<bool> waiting{false};
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> pauseRequested{false};
    // Raised by the host's Break from another thread as well.
    std::atomic<bool> errorFlag{false};
    std::atomic<bool> checkPending{false};

    bool includePending = false;
    bool runPending = false;
    bool checkEnabled;
    bool checkDefault;
    bool upperCaseInput = true;
    bool skipNextCheck = false;
    // The level (0 plain text, 1 wild cards) and case flag that new patterns
    // and the stream waits and scans compile with; PTTRNLEVEL sets them.
    int32_t patternLevel = 0;
    int32_t patternCaseFlag = -1;
    char textBuffer[511] = {};

private:
    bool Block(int32_t ms, bool forData, uint64_t since);

    std::mutex wakeLock_;
    std::condition_variable woken_;
    // Counts the arrivals of stream data, under wakeLock_.
    uint64_t arrivals_ = 0;
};
