// A named worker thread that ends through its terminate flag. The body polls
// the flag (waiting on events in slices, never without a time limit), so a
// request to terminate is answered within one slice.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <pthread.h>

#include "Event.h"

namespace platform {

class WorkerThread {
public:
    // The body runs on the new thread; it returns once terminate is true.
    using Body = std::function<void(const std::atomic<bool>& terminate)>;

    // The system shows at most this many characters of a thread name.
    static constexpr size_t kMaxNameLength = 15;

    // How long the destructor waits for a thread still running.
    static constexpr int32_t kDestructorJoinMs = 5000;

    // The stack of every worker thread, whatever the process's stack limit
    // (a thread's default follows `ulimit -s`, which may be small). Scripts
    // are compiled and run on worker threads, and the compiler's and the
    // Kavane evaluator's nesting limits are chosen to stay well inside it.
    static constexpr size_t kStackBytes = size_t(16) * 1024 * 1024;

    WorkerThread(std::string name, Body body);
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Requests termination and joins with kDestructorJoinMs; a thread that
    // is still running then is detached (see Join).
    ~WorkerThread();

    // Starts the thread once; false when it was started before or the
    // system refused a thread.
    bool Start();

    void RequestTerminate();
    bool TerminateRequested() const;

    // Waits at most timeoutMs for the body to return and joins the thread:
    // true when it has ended (or was never started). When the time is up
    // the answer is false and the thread keeps running; the caller may ask
    // again, or give up on it with Detach. Called by the owner only.
    bool Join(int32_t timeoutMs);

    // Lets a thread that does not end run on unowned: its flag, name and
    // body stay alive with it, and the end of the process ends it.
    void Detach();

    // Once the body has returned: the exception that escaped the body, if any
    // (caught there so that it cannot end the process).
    std::exception_ptr Failure() const;

    const std::string& Name() const { return name_; }

private:
    // What the thread itself uses; shared so that a detached thread never
    // touches freed memory.
    struct Shared {
        Body body;
        std::string name;
        std::atomic<bool> terminate{false};
        Event finished{EventReset::Manual};
        std::exception_ptr failure;
    };

    static void Run(std::shared_ptr<Shared> shared);
    // The thread's start routine: takes over the Shared pointer it is given.
    static void* Entry(void* shared);

    const std::string name_;
    std::shared_ptr<Shared> shared_;
    pthread_t thread_{};
    bool started_ = false;
    bool joinable_ = false;
};

}  // namespace platform
