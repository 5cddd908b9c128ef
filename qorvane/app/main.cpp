// The main program: the application, the main window (whose start-up brings
// the session, the settings and the worker threads up), the memory reserve
// and the event loop. The exit status is the one the program ended with:
// non-zero for a start that could not go on or a fatal end, the script's
// own status when a script asked the program to exit.
#include "app/MemoryReserve.h"
#include "app/ProgramIdentity.h"
#include "app/TForm1.h"
#include "app/TdlgCustomMsg.h"
#include "Process.h"
#include "QorApplication.h"
#include "session/CommandLine.h"
#include "session/ExitStatus.h"

#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>

#include <csignal>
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

}  // namespace

int main(int argc, char** argv) {
    platform::QorApplication app(argc, argv);
    QApplication::setApplicationName(identity::kTitle);
    platform::IgnoreBrokenPipeSignal();

    TForm1 form;
    mainForm = &form;
    memory_reserve::InstallHandler(&MemoryLow);
    if (!memory_reserve::Allocate()) {
        ShowMessageBox(&form, false, "Memory Too Low To Run Qorvane", "Message", msgbox::kAbortRetryIgnore);
        return session::kExitStartupFailed;
    }
    app.SetExceptionHandler([&form](std::exception_ptr error) { form.AppException(error); });

    const int32_t status = form.StartUp(session::ParseCommandLine(argc, argv));
    if (status != session::kExitOk) return status;
    CloseOnTerminationSignals(form);
    QApplication::setQuitOnLastWindowClosed(false);
    form.OnClosed = [] { QApplication::exit(); };
    form.show();
    app.exec();
    form.Shutdown();
    return form.ExitStatus();
}
