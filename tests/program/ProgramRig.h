// Runs the real qorvane program for whole-program tests: an X display of its
// own (Xvfb on a display number the server picks), a temporary home whose
// configuration, data and machine folders the program uses, and the program
// started as a process with that environment. Windows are found and typed
// into with xdotool, as an operator would; pictures of the display are
// taken with ImageMagick's import.
#pragma once

#include "Process.h"
#include "SharedTableBlock.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

class XDisplay {
public:
    static bool Available() { return std::filesystem::exists("/usr/bin/Xvfb") && std::filesystem::exists("/usr/bin/xdotool"); }

    XDisplay() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                    "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~XDisplay() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // ":N", empty when the server did not start.
    const std::string& Name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

class ProgramRig {
public:
    static constexpr int kWaitMs = 60000;

    explicit ProgramRig(const std::string& display) : display_(display) {
        std::filesystem::create_directories(home / "run");
        ::chmod((home / "run").c_str(), 0700);
        sharedBlock_ = MakeSharedTableBlockIn(home / "run");
    }
    ~ProgramRig() {
        for (pid_t pid : pids_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    std::vector<std::string> Environment() const {
        std::vector<std::string> environment{"HOME=" + home.Path(),
                                             "XDG_CONFIG_HOME=" + home / "config",
                                             "XDG_DATA_HOME=" + home / "data",
                                             "XDG_CONFIG_DIRS=" + home / "machine",
                                             "XDG_RUNTIME_DIR=" + home / "run",
                                             "DISPLAY=" + display_,
                                             "QT_QPA_PLATFORM=xcb"};
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        return environment;
    }
    // More "NAME=value" entries for the programs the rig starts.
    std::vector<std::string> extraEnvironment;

    // Presses the close button of the window (its decimal id, as xdotool
    // gives it) as a window manager does: WM_DELETE_WINDOW. False when the
    // display could not be reached.
    bool PressCloseButton(const std::string& window) const {
        xcb_connection_t* connection = xcb_connect(display_.c_str(), nullptr);
        if (connection == nullptr || xcb_connection_has_error(connection)) {
            if (connection != nullptr) xcb_disconnect(connection);
            return false;
        }
        const auto atom = [connection](const char* name) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
            const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(reply);
            return found;
        };
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = xcb_window_t(std::stoul(window));
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        // Checked: the server has taken the event before the connection goes.
        xcb_generic_error_t* sendError = xcb_request_check(
            connection, xcb_send_event_checked(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                                               reinterpret_cast<const char*>(&event)));
        const bool sent = sendError == nullptr;
        std::free(sendError);
        xcb_disconnect(connection);
        return sent;
    }

    // Starts the program with the arguments; its process id.
    pid_t Start(const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> argv{"/usr/bin/env"};
        for (const std::string& setting : Environment()) argv.push_back(setting);
        argv.push_back(QORVANE_PROGRAM);
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const platform::StartedProcess started = platform::StartProcess(argv);
        if (started.Started()) pids_.push_back(started.pid);
        return started.pid;
    }

    // Closes the program's window through its orderly end (SIGTERM closes
    // it) and waits for the process: its exit status, or -1 when it did not
    // end within the time.
    int Close(pid_t pid, int timeoutMs = kWaitMs) {
        ::kill(pid, SIGTERM);
        return Wait(pid, timeoutMs);
    }
    int Wait(pid_t pid, int timeoutMs = kWaitMs) {
        const platform::ProcessStatus status = platform::WaitForProcess(pid, timeoutMs);
        if (status.state == platform::ProcessState::Running) return -1;
        std::erase(pids_, pid);
        return status.state == platform::ProcessState::Exited ? status.code : 128 + status.code;
    }

    // Runs a tool against the display; its standard output.
    std::string Tool(const std::string& commandLine) const {
        const std::string full = "DISPLAY=" + display_ + " " + commandLine + " 2>/dev/null";
        std::string output;
        if (FILE* pipe = ::popen(full.c_str(), "r")) {
            char buffer[512];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
            ::pclose(pipe);
        }
        return output;
    }

    // A picture of the whole display, kept beside the build as an artefact;
    // its path.
    std::string Screenshot(const std::string& name) const {
        const std::string folder = QORVANE_ARTEFACT_DIR;
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/" + name;
        Tool("import -window root '" + path + "'");
        return path;
    }

    // The id of the first window whose title matches, waiting for it.
    std::string WaitForWindow(const std::string& titlePattern, int timeoutMs = kWaitMs) const {
        std::string id;
        WaitUntil([&] { return !(id = FirstLine(Tool("xdotool search --onlyvisible --name '" + titlePattern + "'"))).empty(); },
                  timeoutMs);
        return id;
    }

    // The programs (the main program unless another is named) running with
    // this rig's home, started by the rig or by a bus for a client: their
    // process ids.
    std::vector<pid_t> ProgramsRunning(const std::string& programFile = QORVANE_PROGRAM) const {
        std::vector<pid_t> found;
        std::error_code error;
        const std::filesystem::path program = std::filesystem::canonical(programFile, error);
        const std::string homeEntry = std::string("HOME=") + home.Path() + '\0';
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            if (std::filesystem::read_symlink(entry.path() / "exe", error) != program) continue;
            if (('\0' + ReadFile(entry.path() / "environ")).find('\0' + homeEntry) != std::string::npos)
                found.push_back(std::stoi(name));
        }
        return found;
    }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Polls until done() holds or the time is up.
    template <typename Done>
    static bool WaitUntil(Done done, int timeoutMs = kWaitMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    bool FileContains(const std::string& path, const std::string& text, int timeoutMs = kWaitMs) const {
        return WaitUntil([&] { return ReadFile(path).find(text) != std::string::npos; }, timeoutMs);
    }

    std::string SessionFolder(int number) const {
        char name[8];
        std::snprintf(name, sizeof name, "%03d", number);
        return home / ("data/Qorvane/" + std::string(name));
    }
    std::string RoamingSessionFolder(int number) const {
        char name[8];
        std::snprintf(name, sizeof name, "%03d", number);
        return home / ("config/Qorvane/" + std::string(name));
    }

    TempFolder home;

private:
    static std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

    std::string display_;
    std::vector<pid_t> pids_;
    std::unique_ptr<platform::SharedBlock> sharedBlock_;
};

// Tests of the whole program: one display for the tests of a suite, a rig
// of its own for each test, and on a failure what the first session logged.
class ProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (XDisplay::Available()) display = new XDisplay;
    }
    static void TearDownTestSuite() {
        delete display;
        display = nullptr;
    }
    void SetUp() override {
        if (display == nullptr || display->Name().empty()) GTEST_SKIP() << "no Xvfb or xdotool";
        rig = std::make_unique<ProgramRig>(display->Name());
    }
    void TearDown() override {
        if (rig == nullptr || !HasFailure()) return;
        for (const char* log : {"/Messages.log", "/qordebugThis.log"}) {
            std::fprintf(stderr, "--- %s\n%s\n", log, ProgramRig::ReadFile(rig->SessionFolder(1) + log).c_str());
        }
    }

    static inline XDisplay* display = nullptr;
    std::unique_ptr<ProgramRig> rig;
};
