/*
 * Checks how arguments become options, how captions and exit statuses are formed, and how a
 * program takes a numbered session of its own. A Qor_Session object holds its session for as long
 * as it lives, so the tests steer what is free by keeping, resetting or dropping such objects.
 * Other programs are played by forked children that report through a pipe and hold their session
 * until killed. Taking a session also changes the current directory, which the whole process
 * shares, so the fixture puts it back.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "session/CommandLine.h"
#include "session/ExitStatus.h"
#include "session/Qor_Session.h"

using session::CommandLine;
using session::Qor_Session;
using session::SessionError;

namespace {

// The program's path goes in front because the parser gets its arguments as main does. The list is
// taken by value, so the insertion leaves the test tables as they are.
CommandLine Parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "/opt/qorvane/qorvane");
    return session::ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLine, Switches) {
    // A session of -1 means that none was asked for. A bare -session gives 0, while 1500 and a
    // number too long for 32 bits both give 1. When both scripting switches occur, the later one
    // sets the mode and bothModes records the clash; a script name between them does not hide the
    // second.
    struct Case {
        std::vector<const char*> arguments;
        int32_t session, mode;
        bool noLock, com, both;
    } cases[] = {
        {{}, -1, 0, false, false, false},
        {{"-session5"}, 5, 0, false, false, false},
        {{"-session"}, 0, 0, false, false, false},
        {{"-session12", "-session7"}, 7, 0, false, false, false},  // the last one counts
        {{"-session1500"}, 1, 0, false, false, false},
        {{"-session99999999999999"}, 1, 0, false, false, false},
        {{"-session0"}, 0, 0, false, false, false},
        {{"-kavane6"}, -1, 2, false, false, false},
        {{"-qorvane", "-nolock"}, -1, 1, true, false, false},
        {{"/Automation"}, -1, 0, false, true, false},
        {{"-Embedding"}, -1, 0, false, true, false},
        {{"-embedding", "-NOLOCK", "-Kavane6"}, -1, 0, false, false, false},  // case counts
        {{"-kavane6", "x.zls", "-qorvane"}, -1, 1, false, false, true},
    };
    for (const Case& c : cases) {
        const CommandLine line = Parse(c.arguments);
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(line.sessionAsked, c.session) << shown;
        EXPECT_EQ(line.scriptingMode, c.mode) << shown;
        EXPECT_EQ(line.noLock, c.noLock) << shown;
        EXPECT_EQ(line.startedByCom, c.com) << shown;
        EXPECT_EQ(line.bothModes, c.both) << shown;
    }
}

TEST(CommandLine, StartupScriptIsTheFirstArgumentThatIsNoSwitch) {
    // Everything from the first argument that is no switch belongs to the script, each part in
    // quotes, even one that looks like a switch. So "-nolock" after "x.zls" is passed on, while
    // switches before the script are left out.
    struct Case {
        std::vector<const char*> arguments;
        const char* scriptLine;
    } cases[] = {
        {{"-session2", "run.zls", "a", "b"}, "\"run.zls\" \"a\" \"b\""},
        {{"-nolock", "/Automation", "-Embedding", "-kavane6", "-qorvane"}, ""},
        {{"/session3", "x.zls", "-nolock"}, "\"x.zls\" \"-nolock\""},  // any first character marks a switch
        {{"", "y.zls"}, "\"\" \"y.zls\""},  // an empty argument is no switch
        {{"-session"}, ""},
        {{"run.zls", "with blank"}, "\"run.zls\" \"with blank\""},
    };
    for (const Case& c : cases) {
        const CommandLine line = Parse(c.arguments);
        EXPECT_EQ(session::BuildScriptCommandLine(line.arguments), c.scriptLine);
    }
}

TEST(SessionCaption, NamesNumberAndMode) {
    // The number is filled up to three digits, and automatic mode adds nothing after it.
    EXPECT_EQ(session::SessionCaption(12, session::kModeAutomatic), "Qorvane012");
    EXPECT_EQ(session::SessionCaption(2, session::kModeKavane6), "Qorvane002 (KAVANE6 SCRIPTING MODE)");
    EXPECT_EQ(session::SessionCaption(999, session::kModeZelOnly), "Qorvane999 (QORVANE SCRIPTING MODE)");
}

TEST(ExitStatus, FatalStartsAreNotZero) {
    // An exit status of 0 means success to whoever started the program. The bare 99 is there so
    // that a code outside the named ones is not reported as success either.
    for (int32_t code : {session::kSessionBelowMinimum, session::kSessionNoneFree, session::kSessionNotTheOneAsked,
                         session::kSessionDeclined, 99}) {
        EXPECT_NE(session::ExitStatusForSessionError(code), 0) << code;
    }
    EXPECT_NE(session::kExitBothModes, 0);
}

// A session root and roaming base in a temporary folder; the current
// directory is put back afterwards.
class Sessions : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = std::filesystem::current_path();
        std::filesystem::create_directories(root);
        std::filesystem::create_directories(roaming);
    }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time temp goes.
    void TearDown() override { std::filesystem::current_path(saved_); }

    std::unique_ptr<Qor_Session> Take(int32_t asked, bool anyAllowed = true, const session::SessionPrompts& prompts = {},
                                      bool noLock = false) {
        CommandLine options;
        options.noLock = noLock;
        // The constructor does the taking and throws SessionError when it fails; destroying the
        // result releases the session.
        return std::make_unique<Qor_Session>(root, roaming, asked, anyAllowed, options, prompts);
    }

    // A child process that holds session `number` until it is killed.
    pid_t HoldInChild(int32_t number) {
        // The child writes one byte once it holds the session, so the parent's read keeps it from
        // going on too early. The parent closes its own writing end first; if the child fails and
        // exits, the read then returns 0 and the check fails instead of waiting forever.
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            try {
                Qor_Session held(root, roaming, number, false, CommandLine{});
                char ok = 1;
                [[maybe_unused]] auto wrote = ::write(ready[1], &ok, 1);
                // The child must not go back into the test code, or it would run the remaining
                // tests a second time. pause returns after a handled signal, hence the loop; _exit
                // leaves without the cleanup that belongs to the parent.
                for (;;) ::pause();
            } catch (...) {
                ::_exit(3);
            }
        }
        ::close(ready[1]);
        char ok = 0;
        EXPECT_EQ(::read(ready[0], &ok, 1), 1) << "the child took its session";
        ::close(ready[0]);
        return pid;
    }

    // SIGKILL cannot be caught, so no destructor runs and the session is freed only by the system
    // ending the process. Waiting for the child makes sure that this has happened before the next
    // attempt.
    static void Stop(pid_t pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

    // Members are initialised in the order they are declared, so temp must stay ahead of the two
    // paths built from it.
    TempFolder temp;
    const std::string root = temp / "sessions";
    const std::string roaming = temp / "roaming";
    std::filesystem::path saved_;
};

// What saves killed in the last run left is removed when the session is
// taken with its lock; without the lock another program may be saving.
TEST_F(Sessions, InterruptedSavesAreRemovedOnlyUnderTheLock) {
    const std::string folder = roaming + "/Qorvane/001/";
    const std::vector<std::string> leftovers = {"session.ini.qorsave~", "events.dat.qorsave~", "events.dat.tmp",
                                                "hist.txt.qorsave~"};
    // The round without the lock comes first and leaves the files in place; the second writes them
    // again and must remove them. The session is released at the end of each round, which lets the
    // second one lock it.
    for (const bool noLock : {true, false}) {
        auto taken = Take(1, false, {}, noLock);
        for (const std::string& name : leftovers) temp.WriteFile("roaming/Qorvane/001/" + name, "half");
        temp.WriteFile("roaming/Qorvane/001/events.dat", "kept");
        // The name passed in adds its own unfinished save, hist.txt.qorsave~, to those removed.
        // The finished events.dat must survive in both rounds.
        taken->RemoveInterruptedSaves("hist.txt");
        for (const std::string& name : leftovers)
            EXPECT_EQ(std::filesystem::exists(folder + name), noLock) << name << (noLock ? " without" : " with") << " lock";
        EXPECT_EQ(ReadWholeFile(folder + "events.dat"), "kept");
    }
}

TEST_F(Sessions, FirstFreeSessionWithItsFoldersAndSettingsPath) {
    auto first = Take(-1);
    EXPECT_EQ(first->GetNumber(), 1);
    EXPECT_EQ(first->GetSessionFolder(), root + "/001");
    EXPECT_EQ(first->GetIniFileName(), roaming + "/Qorvane/001/session.ini");
    EXPECT_EQ(first->GetCaption(), "Qorvane001");
    EXPECT_TRUE(std::filesystem::is_directory(roaming + "/Qorvane/001"));
    EXPECT_TRUE(std::filesystem::exists(root + "/001/session.lock"));
    EXPECT_EQ(std::filesystem::current_path(), root + "/001");
    EXPECT_TRUE(first->GetDestination().empty());
    EXPECT_FALSE(first->GetTraceLines());

    auto second = Take(-1);
    EXPECT_EQ(second->GetNumber(), 2) << "a held session is in use, also within one process";
    first.reset();
    // Number 2 is still held by second, so getting 1 shows that the search begins at the lowest
    // number and does not go on from the last one given.
    auto again = Take(-1);
    EXPECT_EQ(again->GetNumber(), 1) << "a released session is free again";
}

TEST_F(Sessions, HeldByAnotherProcessIsInUseAndFreeOnceItEnds) {
    const pid_t holder = HoldInChild(1);
    // The session taken here is a temporary and is released at the end of the statement, so it
    // does not stand in the way of the later one.
    EXPECT_EQ(Take(-1)->GetNumber(), 2);
    Stop(holder);
    ASSERT_TRUE(std::filesystem::exists(root + "/001/session.lock")) << "the stale lock file stays";
    EXPECT_EQ(Take(-1)->GetNumber(), 1);
}

TEST_F(Sessions, SessionAskedForInUseAsksAndTakesTheFirstFree) {
    // With 1 held as well, the first free number is 2, which could not be mistaken for a fixed
    // fallback to session 1.
    const pid_t holder1 = HoldInChild(1);
    const pid_t holder5 = HoldInChild(5);
    std::string question, caption;
    session::SessionPrompts yes;
    yes.askUseFirstAvailable = [&](const std::string& text, const std::string& title) {
        question = text;
        caption = title;
        return true;
    };
    EXPECT_EQ(Take(5, true, yes)->GetNumber(), 2) << "the lowest free one, below the number asked for";
    EXPECT_EQ(question, "Session 005 already being used. Click Yes to use first available or No to abort");
    EXPECT_EQ(caption, "Session In Use");

    session::SessionPrompts no;
    no.askUseFirstAvailable = [](const std::string&, const std::string&) { return false; };
    try {
        Take(5, true, no);
        ADD_FAILURE() << "No must end the start";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.GetCode(), session::kSessionDeclined);
        EXPECT_NE(session::ExitStatusForSessionError(error.GetCode()), 0);
    }
    Stop(holder1);
    Stop(holder5);
}

TEST_F(Sessions, Errors) {
    std::string shown;
    session::SessionPrompts prompts;
    prompts.showError = [&](const std::string& text, const std::string& caption) { shown = caption + ": " + text; };
    // The boxed field tells whether the error was also shown to the user before the exception: a
    // missing folder is, a number below the minimum is not. An asked number of -1 means any
    // session and passes the minimum check, while 0 and -4 fail it.
    struct Case {
        std::string sessionRoot, roamingBase;
        int32_t asked;
        bool anyAllowed;
        int32_t code;
        std::string text;
        bool boxed;
    } cases[] = {
        {root, roaming, 0, true, 3, "Minimum session violation. Session Id = 0. Min sessions = 1", false},
        {root, roaming, -4, true, 3, "Minimum session violation. Session Id = -4. Min sessions = 1", false},
        {temp / "none", roaming, -1, true, 4, "Directory " + temp / "none" + " does not exist", true},
        {root, temp / "none", -1, true, 4, "Directory " + temp / "none" + " does not exist", true},
    };
    for (const Case& c : cases) {
        // Emptied for each case, or a text shown for an earlier one would count for the next.
        shown.clear();
        try {
            Qor_Session taken(c.sessionRoot, c.roamingBase, c.asked, c.anyAllowed, CommandLine{}, prompts);
            ADD_FAILURE() << c.text;
        } catch (const SessionError& error) {
            EXPECT_EQ(error.GetCode(), c.code);
            EXPECT_EQ(error.GetText(), c.text);
            EXPECT_EQ(!shown.empty(), c.boxed) << shown;
        }
    }

    const pid_t holder = HoldInChild(3);
    session::SessionPrompts yes;
    // The prompt would agree to another session, but anyAllowed is false and outranks it.
    yes.askUseFirstAvailable = [](const std::string&, const std::string&) { return true; };
    try {
        Take(3, false, yes);
        ADD_FAILURE() << "another session where none other is allowed";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.GetCode(), session::kSessionNotTheOneAsked);
        EXPECT_EQ(error.GetText(), "Unable to use specified session folder.");
    }
    Stop(holder);
    // Had the refused start locked the first free number and kept it, this would give 2.
    EXPECT_EQ(Take(-1)->GetNumber(), 1) << "the refused session was not kept locked";
}

TEST_F(Sessions, NoLockSharesASession) {
    auto first = Take(-1, true, {}, true);
    // Both objects are alive here, so the second gets number 1 while the first is still using it.
    auto second = Take(-1, true, {}, true);
    EXPECT_EQ(first->GetNumber(), 1);
    EXPECT_EQ(second->GetNumber(), 1);
}

// Programs started at the same moment each take a session of their own:
// finding a free number and locking it are one step.
TEST_F(Sessions, ProgramsStartedTogetherNeverShareASession) {
    constexpr int kPrograms = 8;
    // Nothing is ever written to the start pipe; its closing is the signal. The results pipe
    // carries one number from each child.
    int start[2], results[2];
    ASSERT_EQ(::pipe(start), 0);
    ASSERT_EQ(::pipe(results), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kPrograms; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(start[1]);
            ::close(results[0]);
            char go;
            // The read returns 0 only when no process has the writing end open any more. Each
            // child therefore closes its own copy first, or it would wait for itself.
            if (::read(start[0], &go, 1) != 0) ::_exit(2);  // released together when the pipe closes
            try {
                Qor_Session taken(root, roaming, -1, true, CommandLine{});
                const int32_t number = taken.GetNumber();
                // Writes this small go into a pipe in one piece, so numbers from several children
                // cannot mix.
                [[maybe_unused]] auto wrote = ::write(results[1], &number, sizeof number);
                for (;;) ::pause();  // holds the session until killed
            } catch (...) {
                // A failed child reports too, so the parent still gets one number for each program
                // and does not wait for one that never comes.
                const int32_t failed = -1;
                [[maybe_unused]] auto wrote = ::write(results[1], &failed, sizeof failed);
                ::_exit(3);
            }
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(results[1]);
    ::close(start[1]);  // go
    // The living children keep the writing end open, so the pipe does not end by itself; the loop
    // has to stop at the expected count. A multiset keeps duplicates, which a set would hide.
    std::multiset<int32_t> numbers;
    int32_t number;
    while (numbers.size() < kPrograms && ::read(results[0], &number, sizeof number) == sizeof number) numbers.insert(number);
    ::close(results[0]);
    // The children are stopped before the first ASSERT that follows, since a failure there leaves
    // the test at once and would leave them running.
    for (pid_t pid : children) Stop(pid);
    ASSERT_EQ(numbers.size(), static_cast<size_t>(kPrograms));
    const std::set<int32_t> distinct(numbers.begin(), numbers.end());
    EXPECT_EQ(distinct.size(), numbers.size());
    // Eight different numbers, starting from 1 at the lowest, with 8 as the largest can only be 1
    // to 8, so none was skipped.
    EXPECT_EQ(*distinct.rbegin(), kPrograms) << "the lowest numbers are taken";
}

}  // namespace
