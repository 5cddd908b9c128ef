// The worker side's shell: its threads end before what they use, a thread
// that ignores its end request keeps the shell (and the program ends without
// destructors under it), and the session the hosts read changes whole.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "bus/MessageCatalogue.h"
#include "hosts/ThreadShell.h"
#include "session/SessionSnapshot.h"

namespace {

// A thread that ignores its end request and goes on using the shell's bus
// until the test lets it go; the shell's join on it always gives up.
class StubbornThread {
public:
    explicit StubbornThread(ThreadShell& shell) : bus_(shell.Bus()) {
        thread_ = std::thread([this] {
            while (!letGo_) {
                ZELmessage* message = bus_.GetMessage(msg::Main::DebugLine);
                if (bus_.Post(msg::MainQueue, message, true) && bus_.Queue(msg::MainQueue)->Pop(message)) {
                    bus_.ReleaseMessage(message);
                }
                ++rounds_;
            }
        });
        shell.AddShutdownTarget({"stubborn", [] {}, [](int32_t) { return false; }});
    }
    ~StubbornThread() {
        letGo_ = true;
        thread_.join();
    }
    // Waits until the thread has gone round `more` more times.
    bool GoesOn(int more) {
        const int target = rounds_ + more;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (rounds_ < target) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::yield();
        }
        return true;
    }

private:
    MessageController& bus_;
    std::atomic<bool> letGo_{false};
    std::atomic<int> rounds_{0};
    std::thread thread_;
};

// Disposed of as the window disposes of its own shell: the thread given up
// on goes on using the bus, which is still there (the sanitizer builds see
// any use of freed memory).
TEST(ThreadShell, AShellWhoseThreadWasGivenUpOnIsKeptForThatThread) {
    auto shell = std::make_unique<ThreadShell>(msg::kQueueCount, 4);
    StubbornThread stubborn(*shell);
    std::string logged;
    EXPECT_FALSE(shell->EndThreads(10, [&](const std::string& line) { logged += line; }));
    EXPECT_EQ(logged, "Shutdown gave up waiting for the stubborn thread after 10 ms");
    ThreadShell::Dispose(std::move(shell));
    EXPECT_TRUE(stubborn.GoesOn(200));
}

// The program ends at once with its status, its log line written, without
// running a destructor under the live thread.
TEST(ThreadShellDeathTest, AGivenUpThreadEndsTheProcessWithoutDestructors) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto* shell = new ThreadShell(msg::kQueueCount, 4);
            new StubbornThread(*shell);  // neither is ever destroyed
            shell->EndThreads(10, [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
            shell->EndProcessIfThreadsLive(7);
            std::fprintf(stderr, "went on\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(7), "gave up waiting for the stubborn thread");
}

// Every thread ended: the process goes on and the shell is destroyed.
TEST(ThreadShell, EndedThreadsLetTheProcessGoOn) {
    auto shell = std::make_unique<ThreadShell>(msg::kQueueCount, 4);
    std::atomic<bool> end{false};
    std::thread worker([&] {
        while (!end) std::this_thread::yield();
    });
    shell->AddShutdownTarget({"worker", [&] { end = true; }, [&](int32_t) {
                                  worker.join();
                                  return true;
                              }});
    EXPECT_TRUE(shell->EndThreads(1000, [](const std::string& line) { ADD_FAILURE() << line; }));
    shell->EndProcessIfThreadsLive(7);
    ThreadShell::Dispose(std::move(shell));
}

// A reader on another thread always sees one published session whole,
// never a mix of two, while the window thread replaces it.
TEST(CurrentSession, ReadersSeeEachPublishedSessionWhole) {
    session::CurrentSession current;
    current.Publish(std::make_shared<const session::SessionSnapshot>(session::SessionSnapshot{1, "/s/001/session.ini"}));
    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};
    std::thread reader([&] {
        while (!done) {
            const auto snapshot = current.Get();
            if (snapshot == nullptr) continue;
            char expected[32];
            std::snprintf(expected, sizeof expected, "/s/%03d/session.ini", int(snapshot->number));
            if (snapshot->settingsFile != expected) ++mixed;
        }
    });
    for (int32_t number = 2; number < 2000; ++number) {
        char file[32];
        std::snprintf(file, sizeof file, "/s/%03d/session.ini", int(number));
        current.Publish(number % 100 == 0 ? nullptr
                                          : std::make_shared<const session::SessionSnapshot>(
                                                session::SessionSnapshot{number, file}));
    }
    done = true;
    reader.join();
    EXPECT_EQ(mixed, 0);
}

}  // namespace
