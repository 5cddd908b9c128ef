// The main window started in the test process as the program starts it:
// a temporary home for every folder, the communications program the build
// compiled beside a program folder of its own, the shared table's block in
// place (as the keeper makes it), and the real communications, script and
// automation threads. The test's GUI thread runs the window; WaitUntil keeps
// its event loop going while a condition is awaited. The destructor shuts
// the window down as closing it does and joins every thread.
//
// Needs QORVANE_COMMS_IMAGE (the compiled communications program) and a
// GuiTest fixture (one application object for the test program).
#pragma once

#include "AppFolders.h"
#include "Terminal/TKelm.h"
#include "Terminal/VT100Decoder.h"
#include "CFView/TTabbedCMDFileView.h"
#include "app/ActionRegistry.h"
#include "app/TForm1.h"
#include "session/CommandLine.h"
#include "session/Settings.h"

#include "GuiTestApp.h"
#include "SharedTableBlock.h"
#include "TempFolder.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class WindowRig {
public:
    // Starts the window. iniText, when given, is written as qorvane.ini
    // before the start (settings of the user folder); the command line's
    // arguments follow the program name. programFiles (name, text) are
    // written into the program folder as executables (companion programs).
    // Without sharedBlock no block is made: the program finds what its
    // keeper, if any, makes.
    explicit WindowRig(std::vector<std::string> arguments = {}, const std::string& iniText = {},
                       const std::vector<std::pair<std::string, std::string>>& programFiles = {},
                       bool sharedBlock = true) {
        platform::AppFolders::OverrideRootForTests(home_.Path());
        const std::string programFolder = platform::AppFolders::Path(platform::AppFolder::ProgramDirectory);
        std::filesystem::create_directories(programFolder);
        std::filesystem::copy_file(QORVANE_COMMS_IMAGE, programFolder + "/qorvane.zel",
                                   std::filesystem::copy_options::overwrite_existing);
        for (const auto& [name, text] : programFiles) {
            const std::string path = home_.WriteFile(std::filesystem::relative(programFolder + "/" + name, home_.Path()).string(), text);
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        }
        if (!iniText.empty()) {
            home_.WriteFile(std::filesystem::relative(session::QorvaneIniPath(), home_.Path()).string(), iniText);
        }
        if (sharedBlock) sharedBlock_ = MakeSharedTableBlock();

        session::CommandLine commandLine;
        commandLine.arguments.push_back(programFolder + "/qorvane");
        for (auto& argument : arguments) commandLine.arguments.push_back(std::move(argument));
        commandLine.noLock = true;

        form_ = std::make_unique<TForm1>();
        startStatus_ = form_->StartUp(commandLine);
        // The ready notice is handled by a later turn of the event loop, so
        // the hook sees it even though it is set after the start.
        if (auto started = form_->OnCommsReady) {
            form_->OnCommsReady = [this, started] {
                started();
                commsReady_ = true;
            };
        }
        form_->show();
    }

    ~WindowRig() {
        if (form_) form_->Shutdown();
        form_.reset();
        QCoreApplication::processEvents();
        platform::AppFolders::OverrideRootForTests({});
    }

    WindowRig(const WindowRig&) = delete;
    WindowRig& operator=(const WindowRig&) = delete;

    TForm1& Window() { return *form_; }
    // 0 when the start went on to the worker threads.
    int32_t StartStatus() const { return startStatus_; }
    const TempFolder& Home() const { return home_; }

    // Runs the event loop until the condition holds (true) or the time is
    // up (false). The default limit only guards against a hang: on a busy
    // machine a thread may take many seconds to be scheduled.
    static constexpr int kPatienceMs = 60000;
    static bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kPatienceMs) {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(1);
        }
        return true;
    }

    // The communications program has posted its ready notice.
    bool WaitForComms(int timeoutMs = kPatienceMs) {
        return WaitUntil([this] { return commsReady_; }, timeoutMs);
    }

    // The terminal's buffer as text, one line per row (attributes dropped).
    std::string TerminalText() const {
        const TermLines& rows = form_->Kelm->GetTermBuff();
        std::string text;
        for (int r = 0; r < rows.size(); ++r) {
            for (const TermChar& cell : rows[r]) text += char(cell.ch);
            text += '\n';
        }
        return text;
    }

    bool WaitForTerminalText(const std::string& text, int timeoutMs = kPatienceMs) const {
        return WaitUntil([&] { return TerminalText().find(text) != std::string::npos; }, timeoutMs);
    }

private:
    TempFolder home_;
    std::unique_ptr<platform::SharedBlock> sharedBlock_;
    std::unique_ptr<TForm1> form_;
    int32_t startStatus_ = -1;
    bool commsReady_ = false;
};

// A test of the started window: it is running, with its communications
// program ready, before the test body begins.
class StartedWindowTest : public GuiTest {
protected:
    void SetUp() override {
        ASSERT_EQ(rig.StartStatus(), 0);
        ASSERT_TRUE(rig.WaitForComms());
    }
    TForm1& Form() { return rig.Window(); }
    TTabbedCMDFileView& Editor() { return *Form().Editor(); }
    // The window's menu item or tool button of the id.
    QAction& Item(const char* id) { return Form().Actions().Get(id); }

    WindowRig rig;
};
