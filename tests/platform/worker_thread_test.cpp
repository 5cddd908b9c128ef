/*
 * Runs small bodies on a WorkerThread and checks what its owner sees: the thread's name, its stack
 * size, how it stops and what it threw. Bodies report through locals captured by reference, read
 * once the thread is joined, while Events mark moments in between. Stopping is cooperative: a
 * request raises the flag passed to the body, which has to look at it.
 */
#include "WorkerThread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>
#include <string>

#include "Event.h"

using platform::Event;
using platform::EventReset;
using platform::WorkerThread;

namespace {

// A body that polls its flag the way worker threads do: waiting in slices.
void PollUntilTerminated(const std::atomic<bool>& terminate, Event& started) {
    started.Set();
    // Nothing sets this event, so Wait(5) is a pause that times out before the flag is looked at
    // again.
    Event nothing(EventReset::Manual);
    while (!terminate) nothing.Wait(5);
}

}  // namespace

TEST(WorkerThread, RunsUnderItsNameCutToFifteenCharacters) {
    std::string seen;
    // Linux allows a thread name 15 characters and a closing zero, so these 24 lose "_and_more".
    WorkerThread worker("thread_qorcomms_and_more", [&](const std::atomic<bool>&) {
        char name[32] = {};
        ::pthread_getname_np(::pthread_self(), name, sizeof name);
        seen = name;
    });
    EXPECT_EQ(worker.Name(), "thread_qorcomms");
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(worker.Join(10000));
    EXPECT_EQ(seen, "thread_qorcomms");
}

// Scripts are compiled on worker threads: their stack is the program's own
// choice, never the process limit's (`ulimit -s`) default.
TEST(WorkerThread, HasTheStackTheCompilerIsBoundedFor) {
    size_t stack = 0;
    WorkerThread worker("stack", [&](const std::atomic<bool>&) {
        pthread_attr_t attributes;
        // On failure stack stays 0, so the size check below fails instead of passing unmeasured.
        if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return;
        ::pthread_attr_getstacksize(&attributes, &stack);
        ::pthread_attr_destroy(&attributes);
    });
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(worker.Join(10000));
    EXPECT_GE(stack, WorkerThread::kStackBytes);
}

TEST(WorkerThread, EndsWhenAskedToTerminate) {
    Event started(EventReset::Manual);
    WorkerThread worker("poller", [&](const std::atomic<bool>& terminate) { PollUntilTerminated(terminate, started); });
    EXPECT_TRUE(worker.Join(0));  // never started: nothing to wait for
    ASSERT_TRUE(worker.Start());
    // A second Start is refused while the first thread keeps running.
    EXPECT_FALSE(worker.Start());
    ASSERT_TRUE(started.Wait(10000));
    EXPECT_FALSE(worker.Join(20));  // still polling
    EXPECT_FALSE(worker.TerminateRequested());
    worker.RequestTerminate();
    EXPECT_TRUE(worker.TerminateRequested());
    EXPECT_TRUE(worker.Join(10000));
    EXPECT_EQ(worker.Failure(), nullptr);
}

TEST(WorkerThread, JoinThatTimesOutLeavesTheThreadRunning) {
    // Both events are declared before the worker and so outlive it; its body uses them by
    // reference.
    Event release(EventReset::Manual);
    Event started(EventReset::Manual);
    WorkerThread worker("stubborn", [&](const std::atomic<bool>&) {
        started.Set();
        release.Wait(10000);  // ignores the flag until released
    });
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(started.Wait(10000));
    worker.RequestTerminate();
    EXPECT_FALSE(worker.Join(20));
    release.Set();
    EXPECT_TRUE(worker.Join(10000));
}

TEST(WorkerThread, DestructorTerminatesAndJoins) {
    Event started(EventReset::Manual);
    // A plain bool is enough, as joining orders the body's write before the read below.
    bool ended = false;
    {
        WorkerThread worker("short-lived", [&](const std::atomic<bool>& terminate) {
            PollUntilTerminated(terminate, started);
            ended = true;
        });
        ASSERT_TRUE(worker.Start());
        ASSERT_TRUE(started.Wait(10000));
    }
    // True only if the destructor both raised the flag and waited for the body to finish.
    EXPECT_TRUE(ended);
}

TEST(WorkerThread, ExceptionFromTheBodyIsKeptNotFatal) {
    WorkerThread worker("thrower", [](const std::atomic<bool>&) { throw std::runtime_error("port gone"); });
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(worker.Join(10000));
    ASSERT_NE(worker.Failure(), nullptr);
    try {
        // Rethrowing shows the original type survived; another type would escape the catch and
        // fail the test.
        std::rethrow_exception(worker.Failure());
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "port gone");
    }
}
