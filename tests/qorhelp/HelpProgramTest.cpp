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
        for (int tries = 0; tries < 100 && ::kill(pid_t(programPid), 0) == 0; ++tries) QTest::qWait(50);
        const bool stillRunning = ::kill(pid_t(programPid), 0) == 0;
        if (stillRunning) ::kill(pid_t(programPid), SIGKILL);
        EXPECT_FALSE(stillRunning);
    }
}
