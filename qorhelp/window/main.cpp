// qorhelp: looks network-element commands up on the vendors' documentation
// servers. Started by hand, or by the session bus for a client of its
// automation server (the main program's Help menu).
#include <QCoreApplication>
#include <QDBusConnection>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "HelpCommandLine.h"
#include "MessageService.h"
#include "QorApplication.h"
#include "QorHelpForm.h"
#include "QorHelpServer.h"
#include "WebEngineStart.h"

namespace {

std::string ProgramFile(const char* argv0) {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return argv0;
    return std::string(path, std::size_t(length));
}

// A reason the program cannot start, in a box and on stderr; the exit status.
int CannotStart(const std::string& reason) {
    std::fprintf(stderr, "qorhelp: %s\n", reason.c_str());
    platform::MessageService::Show(nullptr, qorhelp::kHelpCaption, reason, platform::MessageButtons::Ok,
                                   platform::MessageIcon::Error);
    return 1;
}

int Run(int argc, char** argv, const qorhelp::HelpCommandLine& commandLine, const std::string& programFile) {
    qorhelp::AllowWebEngineAsRoot();
    // The embedded browser shares its drawing contexts with the window.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    platform::QorApplication app(argc, argv);
    app.SetExceptionHandler([](std::exception_ptr error) {
        platform::MessageService::Show(nullptr, qorhelp::kHelpCaption,
                                       platform::QorApplication::DescribeException(error),
                                       platform::MessageButtons::Ok, platform::MessageIcon::Error);
    });
    const std::string problem = qorhelp::WebEngineStartProblem();
    if (!problem.empty()) return CannotStart(problem);
    std::unique_ptr<qorhelp::TForm1> form;
    try {
        form = std::make_unique<qorhelp::TForm1>(commandLine.arguments, programFile);
    } catch (...) {
        return CannotStart(platform::QorApplication::DescribeException(std::current_exception()));
    }
    qorhelp::QorHelpServer server(*form, QDBusConnection::sessionBus());
    if (!server.Start()) std::fprintf(stderr, "qorhelp: not serving clients on the session bus\n");
    // Started by the bus, the program ends with its last client; started by
    // hand, when its window is closed, or, while clients still hold it, once
    // the last of them lets go of the closed window.
    // The quit is queued: a window closed while the browser still starts
    // (before the event loop runs) would otherwise be a quit that is lost.
    const auto quit = [&app] { QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection); };
    if (commandLine.automation) {
        QObject::connect(&server, &qorhelp::QorHelpServer::LastObjectReleased, &app, quit);
    } else {
        form->OnClosed = [&server, quit] {
            if (server.ObjectCount() == 0) quit();
        };
        QObject::connect(&server, &qorhelp::QorHelpServer::LastObjectReleased, &app, [&form, quit] {
            if (!form->isVisible()) quit();
        });
    }
    form->show();
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    const qorhelp::HelpCommandLine commandLine =
        qorhelp::HelpCommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
    const std::string programFile = ProgramFile(argv[0]);
    if (commandLine.regServer) return qorhelp::RegisterServer(programFile) ? 0 : 1;
    if (commandLine.unregServer) return qorhelp::UnregisterServer() ? 0 : 1;
    if (!commandLine.StartedByClient()) qorhelp::RegisterServer(programFile);
    try {
        return Run(argc, argv, commandLine, programFile);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qorhelp: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "qorhelp: an unknown error ended the program\n");
    }
    return 1;
}
