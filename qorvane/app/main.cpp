// The main program: the application, the main window (whose start-up brings
// the session, the settings and the worker threads up), the memory reserve
// and the event loop. The exit status is the one the program ended with:
// non-zero for a start that could not go on or a fatal end, the script's
// own status when a script asked the program to exit.
#include "app/AutomationRegistration.h"
#include "app/BlockedCloseRequests.h"
#include "app/MemoryReserve.h"
#include "app/ProgramIdentity.h"
#include "app/TForm1.h"
#include "app/TdlgCustomMsg.h"
#include "bus/MessageCatalogue.h"
#include "hosts/ThreadShell.h"
#include "Process.h"
#include "QorApplication.h"
#include "session/CommandLine.h"
#include "session/ExitStatus.h"

#include <QDBusConnection>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

namespace {

QPointer<TForm1> mainForm;
int signalPipe[2] = {-1, -1};

// Runs on the thread whose allocation failed: the box is shown later by the
// GUI thread.
void MemoryLow() {
    QMetaObject::invokeMethod(
        mainForm.data(),
        [] {
            if (mainForm) mainForm->AppMessageBox("Memory Low -  System Unstable", "Message", msgbox::kOk);
        },
        Qt::QueuedConnection);
}

void OnTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT close the window, so the program ends through its
// orderly shutdown.
void CloseOnTerminationSignals(TForm1& form) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &form);
    QObject::connect(notifier, &QSocketNotifier::activated, &form, [&form] {
        char byte;
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        form.close();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

std::string ProgramPath() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

// REGSERVER and UNREGSERVER install or remove the bus's service file and end
// the program; -1 when neither was given.
int RegistrationOnly(automation::StartSwitch startSwitch) {
    std::string error;
    bool done = true;
    if (startSwitch == automation::StartSwitch::RegServer) {
        done = automation::RegisterServer(ProgramPath(), error);
    } else if (startSwitch == automation::StartSwitch::UnregServer) {
        done = automation::UnregisterServer(error);
    } else {
        return -1;
    }
    if (done) return session::kExitOk;
    std::fprintf(stderr, "qorvane: %s\n", error.c_str());
    return session::kExitStartupFailed;
}

// The automation server joins the session bus when there is one. A start by
// the bus must find it; an ordinary start goes on without it.
void StartAutomationServer(TForm1& form, bool startedByBus) {
    const bool busKnown = std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr ||
                          std::getenv("DBUS_STARTER_ADDRESS") != nullptr;
    if (!busKnown && !startedByBus) return;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        form.LogLine("No session bus: automation clients cannot reach this program");
        return;
    }
    form.Automation().Start(bus, true);
}

}  // namespace

int main(int argc, char** argv) {
    const automation::StartSwitch startSwitch = automation::FindStartSwitch(argc, argv);
    if (const int status = RegistrationOnly(startSwitch); status >= 0) return status;
    // An ordinary start by a user keeps the service file up to date.
    if (startSwitch == automation::StartSwitch::None) {
        std::string error;
        if (!automation::RegisterServer(ProgramPath(), error)) std::fprintf(stderr, "qorvane: %s\n", error.c_str());
    }
    platform::QorApplication app(argc, argv);
    QApplication::setApplicationName(identity::kTitle);
    platform::IgnoreBrokenPipeSignal();

    // The bus, the hosts and the worker threads outlive the window.
    const auto shell = std::make_unique<ThreadShell>(msg::kQueueCount, msg::kPoolSize);
    TForm1 form(*shell);
    mainForm = &form;
    memory_reserve::InstallHandler(&MemoryLow);
    if (!memory_reserve::Allocate()) {
        ShowMessageBox(&form, false, "Memory Too Low To Run Qorvane", "Message", msgbox::kAbortRetryIgnore);
        return session::kExitStartupFailed;
    }
    app.SetExceptionHandler([&form](std::exception_ptr error) { form.AppException(error); });

    const int32_t status = form.StartUp(session::ParseCommandLine(argc, argv));
    if (status != session::kExitOk) return status;
    StartAutomationServer(form, startSwitch == automation::StartSwitch::ByBus);
    CloseOnTerminationSignals(form);
    ForwardBlockedCloseRequests(form);
    QApplication::setQuitOnLastWindowClosed(false);
    form.OnClosed = [] { QApplication::exit(); };
    form.show();
    app.exec();
    form.Shutdown();
    // A thread that ignored its end may still use the shell or the window:
    // the program ends here, without a destructor run under it (the
    // shutdown has logged what it gave up on).
    shell->EndProcessIfThreadsLive(form.ExitStatus());
    return form.ExitStatus();
}
