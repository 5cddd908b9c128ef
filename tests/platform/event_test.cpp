/*
 * Checks platform::Event in its two forms: a manual event stays set until Reset, an automatic one
 * is cleared by the wait it releases. Wait(0) is used throughout to look at the state, which on an
 * automatic event also uses it up. The threaded tests give their waits a limit of ten seconds, so
 * a lost wake-up shows as a failure and not as a hang, except in the test of the endless wait.
 */
#include "Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "SteadyClock.h"

using platform::Event;
using platform::EventReset;

TEST(Event, ManualResetStaysSetUntilReset) {
    Event event(EventReset::Manual);
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0));
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
}

TEST(Event, AutoResetIsClearedByTheWaitItReleases) {
    Event event(EventReset::Auto, true);
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    event.Set();  // setting twice still releases one wait
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
}

TEST(Event, TimedWaitOnAnUnsetEventTimesOutAfterItsTime) {
    Event event(EventReset::Manual);
    const int64_t start = platform::SteadyMilliseconds();
    EXPECT_FALSE(event.Wait(60));
    // Only the lower limit is checked, since a busy machine can make the wait longer.
    EXPECT_GE(platform::SteadyMilliseconds() - start, 60);
    EXPECT_FALSE(event.Wait(-5));  // a negative time only tests the state
}

TEST(Event, SetFromAnotherThreadWakesTheWaiter) {
    for (EventReset reset : {EventReset::Manual, EventReset::Auto}) {
        Event event(reset);
        std::thread setter([&] {
            // Gives the main thread time to be waiting already when the event is set.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            event.Set();
        });
        EXPECT_TRUE(event.Wait(10000));
        setter.join();
    }
}

// Starts two threads that each wait once, and counts the ones released.
class TwoWaiters {
public:
    // The threads keep references to the event and to this object, so both must stay in place
    // until Join has returned. Join must be called, because destroying a running std::thread ends
    // the program.
    explicit TwoWaiters(Event& event) {
        for (int i = 0; i < 2; ++i) {
            threads_.emplace_back([this, &event] {
                if (event.Wait(10000)) ++released;
            });
        }
    }
    void Join() {
        for (std::thread& thread : threads_) thread.join();
    }
    std::atomic<int> released{0};

private:
    std::vector<std::thread> threads_;
};

// Holds even if a thread starts late: the event is still set when it begins to wait.
TEST(Event, ManualSetReleasesEveryWaiter) {
    Event event(EventReset::Manual);
    TwoWaiters waiters(event);
    event.Set();
    waiters.Join();
    EXPECT_EQ(waiters.released, 2);
}

TEST(Event, AutoSetReleasesOneWaiterPerSet) {
    Event event(EventReset::Auto);
    TwoWaiters waiters(event);
    event.Set();
    while (waiters.released == 0) std::this_thread::yield();
    // Time for a second waiter, released by mistake, to be counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(waiters.released, 1);
    event.Set();
    waiters.Join();
    EXPECT_EQ(waiters.released, 2);
    // Two sets released two waits, so nothing is left over.
    EXPECT_FALSE(event.Wait(0));
}

TEST(Event, InfiniteWaitReturnsOnceSet) {
    Event event(EventReset::Auto);
    std::thread setter([&] { event.Set(); });
    event.WaitInfinite();
    setter.join();
    EXPECT_FALSE(event.Wait(0));
}
