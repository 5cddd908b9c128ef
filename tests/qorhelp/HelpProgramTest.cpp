// The help program itself: registered with a private session bus, started
// by the bus when a client asks for a server object, and ended when its last
// client lets go.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QElapsedTimer>

#include "HelpTestApp.h"
#include "PrivateBus.h"
#include "QorHelpBusNames.h"
#include "TempFolder.h"

namespace {

QDBusMessage CallHelp(QDBusConnection& client, const QString& path, const char* interface, const char* method,
                      const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(qorhelp::bus::kService, path, interface, method);
    call.setArguments(arguments);
    return client.call(call, QDBus::BlockWithGui, 60000);
}

class HelpProgramTest : public HelpGuiTest {};

}  // namespace

TEST_F(HelpProgramTest, TheBusStartsTheProgramForAClientAndItEndsWhenLetGo) {
    TempFolder home;
    const QString dataHome = QString::fromStdString(home / "data");
    QProcess regServer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", dataHome);
    regServer.setProcessEnvironment(environment);
    regServer.start(QORHELP_PROGRAM, {"-RegServer"});
    ASSERT_TRUE(regServer.waitForFinished(30000));
    EXPECT_EQ(regServer.exitCode(), 0);
    ASSERT_TRUE(QFileInfo::exists(dataHome + "/dbus-1/services/org.qorvane.QorHelp.service"));

    PrivateBus bus({"XDG_DATA_HOME=" + dataHome.toStdString(), "HOME=" + home.Path(),
                    "XDG_CONFIG_HOME=" + home / "config", "QT_QPA_PLATFORM=offscreen",
                    "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu", "QTWEBENGINE_DISABLE_SANDBOX=1"});
    ASSERT_FALSE(bus.Address().empty());
    uint programPid = 0;
    {
        QDBusConnection client = QDBusConnection::connectToBus(QString::fromStdString(bus.Address()), "qorhelp-program-client");
        const QDBusMessage made = CallHelp(client, qorhelp::bus::kFactoryPath, qorhelp::bus::kFactoryInterface, "CreateObject");
        ASSERT_EQ(made.type(), QDBusMessage::ReplyMessage) << made.errorMessage().toStdString();
        const QString object = qdbus_cast<QDBusObjectPath>(made.arguments().value(0)).path();
        programPid = client.interface()->servicePid(qorhelp::bus::kService).value();
        EXPECT_NE(programPid, 0u);

        const std::string ini = home.WriteFile("umodule.ini", "[ERICSSON]\nUMODULEBASEDIRMAP=http://127.0.0.1:1\n"
                                                              "[ERICSSONGSM]\nUMODULEBASEDIRMAP=http://127.0.0.1:1\n"
                                                              "[ALCATEL]\nUMODULEBASEDIRMAP=http://127.0.0.1:1\n");
        EXPECT_EQ(CallHelp(client, object, qorhelp::bus::kServerInterface, "NewINIFile", {QString::fromStdString(ini)}).type(),
                  QDBusMessage::ReplyMessage);
        EXPECT_EQ(CallHelp(client, object, qorhelp::bus::kServerInterface, "ShowHelp").type(), QDBusMessage::ReplyMessage);

        QDBusServiceWatcher watcher(qorhelp::bus::kService, client, QDBusServiceWatcher::WatchForUnregistration);
        QSignalSpy gone(&watcher, &QDBusServiceWatcher::serviceUnregistered);
        EXPECT_EQ(CallHelp(client, object, qorhelp::bus::kServerInterface, "Release").type(), QDBusMessage::ReplyMessage);
        EXPECT_TRUE(gone.count() > 0 || gone.wait(30000));
    }
    QDBusConnection::disconnectFromBus("qorhelp-program-client");
    // Whatever happened above, the program does not outlive the test.
    if (programPid != 0 && ::kill(pid_t(programPid), 0) == 0) {
        QElapsedTimer clock;
        clock.start();
        while (::kill(pid_t(programPid), 0) == 0 && clock.elapsed() < 60000) QTest::qWait(50);
        const bool stillRunning = ::kill(pid_t(programPid), 0) == 0;
        if (stillRunning) ::kill(pid_t(programPid), SIGKILL);
        EXPECT_FALSE(stillRunning);
    }
}

namespace {

// The help program started by hand on a private bus, with the settings file
// as its argument and the environment of an operator's desktop: no switch of
// the browser's own. The caller adds to the environment.
class HandStartedHelp {
public:
    HandStartedHelp(const TempFolder& home, const PrivateBus& bus, const QStringList& extraEnvironment = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QTWEBENGINE_CHROMIUM_FLAGS");
        environment.remove("QTWEBENGINE_DISABLE_SANDBOX");
        environment.insert("HOME", QString::fromStdString(home.Path()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(home / "data"));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home / "config"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(bus.Address()));
        for (const QString& setting : extraEnvironment) environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
        program.setProcessEnvironment(environment);
        program.start(QORHELP_PROGRAM, {QString::fromStdString(home.WriteFile("umodule.ini", "[ERICSSON]\n"))});
        program.waitForStarted(30000);
    }
    ~HandStartedHelp() {
        program.kill();
        program.waitForFinished(10000);
    }

    // Everything the program wrote on stderr, once text is there or it ended.
    QString ErrorOutputOnce(const QString& text) {
        QElapsedTimer clock;
        clock.start();
        while (!errors.contains(text) && program.state() == QProcess::Running && clock.elapsed() < 30000) {
            program.waitForReadyRead(200);
            errors += QString::fromLocal8Bit(program.readAllStandardError());
        }
        return errors;
    }

    QProcess program;
    QString errors;
};

}  // namespace

// As root, which the README's commands are run as, the browser's helpers
// refuse to start inside their sandbox; the program starts them without it,
// says so, and serves its clients.
TEST_F(HelpProgramTest, AsRootTheBrowserStartsWithoutItsSandboxAndTheProgramSaysSo) {
    if (::geteuid() != 0) GTEST_SKIP() << "the test does not run as root";
    TempFolder home;
    PrivateBus bus;
    ASSERT_FALSE(bus.Address().empty());
    HandStartedHelp help(home, bus);
    {
        QDBusConnection client = QDBusConnection::connectToBus(QString::fromStdString(bus.Address()), "qorhelp-root-client");
        QElapsedTimer clock;
        clock.start();
        while (!client.interface()->isServiceRegistered(qorhelp::bus::kService) &&
               help.program.state() != QProcess::NotRunning && clock.elapsed() < 60000)
            QTest::qWait(50);
        EXPECT_TRUE(client.interface()->isServiceRegistered(qorhelp::bus::kService).value());
    }
    QDBusConnection::disconnectFromBus("qorhelp-root-client");
    EXPECT_EQ(help.program.state(), QProcess::Running) << help.ErrorOutputOnce("").toStdString();
    EXPECT_TRUE(help.ErrorOutputOnce("--no-sandbox").contains("running as root: the embedded browser starts without its sandbox"));
}

// When the browser's helper program is missing, the program says so (in a
// box and on stderr) instead of vanishing.
TEST_F(HelpProgramTest, AMissingBrowserHelperIsToldNotASilentExit) {
    TempFolder home;
    PrivateBus bus;
    HandStartedHelp help(home, bus, {"QTWEBENGINEPROCESS_PATH=" + QString::fromStdString(home / "none/QtWebEngineProcess")});
    const QString errors = help.ErrorOutputOnce("cannot be run");
    EXPECT_TRUE(errors.contains("The embedded browser cannot start: its helper program")) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QString::fromStdString(home / "none/QtWebEngineProcess")));
    // The box waits for the operator.
    EXPECT_EQ(help.program.state(), QProcess::Running);
}
