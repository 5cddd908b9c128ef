// The automation server on a private session bus: a client made with
// QtDBus drives a bare main window through the real automation thread; the
// test plays the communications program on COMM.
#include "app/AutomationRegistration.h"
#include "app/AutomationServer.h"
#include "AppFolders.h"
#include "hosts/thread_qorauto.h"
#include "session/Qor_Session.h"
#include "session/Settings.h"

#include "PrivateBus.h"
#include "TempFolder.h"
#include "WindowRequestRig.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QScreen>
#include <QObject>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>

namespace {

using Job = std::array<int, 3>;  // JobID, Result, ErrorNumber

}  // namespace

// What one client connection hears of the server's events.
class EventSink : public QObject {
    Q_OBJECT
public:
    EventSink(QDBusConnection connection, const QString& server) {
        for (const char* name : {"QSJobCompleted", "QSData"}) {
            const QByteArray slot = QByteArray("1") + name + (name[2] == 'J' ? "(int,int,int)" : "(QString)");
            connection.connect(server, automation::kObjectPath, automation::kInterface, name, this, slot.constData());
        }
    }
    std::vector<Job> jobs;
    std::string data;

public slots:
    void QSJobCompleted(int job, int result, int error) { jobs.push_back({job, result, error}); }
    void QSData(const QString& text) { data += text.toStdString(); }
};

class AutomationServerTest : public BareWindowTest {
protected:
    void SetUp() override {
        BareWindowTest::SetUp();
        ASSERT_FALSE(bus_.Address().empty()) << "dbus-daemon did not start";
        const QString address = QString::fromStdString(bus_.Address());
        server_ = QDBusConnection::connectToBus(address, "qorvane-server");
        client_ = QDBusConnection::connectToBus(address, "client");
        foreign_ = QDBusConnection::connectToBus(address, "foreign");
        ASSERT_TRUE(server_.isConnected() && client_.isConnected() && foreign_.isConnected());
        autoStart_.Set();
        autoThread_ = std::make_unique<thread_qorauto>(autoStart_, *Bus().Queue(msg::AutoQueue));
        ASSERT_TRUE(autoThread_->Start());
        ASSERT_TRUE(form->Automation().Start(server_, true, &autoThread_->Section()));
    }
    void TearDown() override {
        clientEvents_.reset();
        foreignEvents_.reset();
        form->Shutdown();  // ends the bus, so the automation thread's wait ends
        autoThread_.reset();
        BareWindowTest::TearDown();
        for (const char* name : {"qorvane-server", "client", "foreign"}) QDBusConnection::disconnectFromBus(name);
    }

    QDBusMessage Call(QDBusConnection& connection, const QString& service, const char* method,
                      const QList<QVariant>& arguments = {}) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(service, automation::kObjectPath, automation::kInterface, method);
        call.setArguments(arguments);
        QDBusPendingCall pending = connection.asyncCall(call);
        EXPECT_TRUE(RunUntil([&] { return pending.isFinished(); })) << method;
        return pending.reply();
    }
    // The client's call; the server's answer must not be an error.
    QDBusMessage ClientCall(const char* method, const QList<QVariant>& arguments = {}) {
        QDBusMessage reply = Call(client_, serverName_, method, arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method << ": " << reply.errorMessage().toStdString();
        return reply;
    }
    // The client creates its server: the first call reaches it by the
    // well-known name, later calls by the name that answered.
    void Claim() {
        const QDBusMessage reply = Call(client_, automation::kServiceName, "QSGetSessionID");
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        serverName_ = reply.service();
        clientEvents_ = std::make_unique<EventSink>(client_, serverName_);
        foreignEvents_ = std::make_unique<EventSink>(foreign_, serverName_);
    }

    // The communications program's side.
    ZELmessage* TakeComm() {
        ZELmessage* message = nullptr;
        RunUntil([&] { return Bus().Queue(msg::CommQueue)->Pop(message) && message != nullptr; });
        // Settings posted around a request (the automatic log-on around a
        // connect) carry no identity: the completion answers the request.
        if (message != nullptr && static_cast<ITmessage*>(message)->JobID != 0)
            commIdentity_ = static_cast<ITmessage*>(message)->JobID;
        return message;
    }
    void PostMain(int32_t number, const std::vector<std::pair<int32_t, int32_t>>& ints, const std::string& a0 = {}) {
        ZELmessage* message = Bus().GetMessage(number);
        if (!a0.empty()) msg::SetText(*message, 0, a0);
        for (auto [cell, value] : ints) msg::SetInt(*message, cell, value);
        ASSERT_TRUE(Bus().Post(msg::MainQueue, message, true));
    }
    // A completion with the identity of the request last taken from COMM.
    void Complete(int32_t number, int32_t result, int32_t error) {
        ITmessage* message = Bus().GetMessage(number);
        msg::SetInt(*message, msg::kResultCell, result);
        msg::SetInt(*message, msg::kErrorCell, error);
        message->JobID = commIdentity_;
        ZELmessage* posted = message;
        ASSERT_TRUE(Bus().Post(msg::MainQueue, posted, true));
    }
    int32_t commIdentity_ = 0;
    // The client's next event.
    Job NextJob() {
        const size_t seen = taken_;
        EXPECT_TRUE(RunUntil([&] { return clientEvents_->jobs.size() > seen; }));
        return clientEvents_->jobs.size() > seen ? clientEvents_->jobs[taken_++] : Job{-9, -9, -9};
    }

    PrivateBus bus_;
    QDBusConnection server_{QString()}, client_{QString()}, foreign_{QString()};
    platform::Event autoStart_{platform::EventReset::Manual, false};
    std::unique_ptr<thread_qorauto> autoThread_;
    QString serverName_;
    std::unique_ptr<EventSink> clientEvents_, foreignEvents_;
    size_t taken_ = 0;
};

TEST_F(AutomationServerTest, HostCommandsRunOneAtATimeAndReportToTheirClientAlone) {
    Claim();
    ClientCall("QSHostCmd", {7, QString("ZZZ")});
    ClientCall("QSHostCmd", {8, QString("YYY")});

    ZELmessage* first = TakeComm();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Type, msg::Comm::HostCommand);
    EXPECT_EQ(msg::GetText(*first, 0), "ZZZ");
    Bus().ReleaseMessage(first);
    // The second waits in AUTO until the first is complete.
    EXPECT_FALSE(Bus().Queue(msg::AutoQueue)->IsEmpty());

    // Host output while the job is pending reaches the client.
    PostMain(msg::Main::TerminalOutput, {}, "<ZZZ;\r\nEXECUTED\r\n");
    EXPECT_TRUE(RunUntil([&] { return clientEvents_->data == "<ZZZ;\r\nEXECUTED\r\n"; }));

    Complete(msg::Main::HostCommandDone, -1, 0);
    EXPECT_EQ(NextJob(), (Job{7, -1, 0}));
    ZELmessage* second = TakeComm();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(msg::GetText(*second, 0), "YYY");
    Bus().ReleaseMessage(second);
    Complete(msg::Main::HostCommandDone, 0, 42);
    EXPECT_EQ(NextJob(), (Job{8, 0, 42}));

    // The events were addressed to the client: another connection's answer
    // from the server, which the bus delivers after anything the server sent
    // it before, finds it has heard nothing.
    Call(foreign_, serverName_, "QSGetSessionID");
    EXPECT_TRUE(foreignEvents_->jobs.empty());
    EXPECT_TRUE(foreignEvents_->data.empty());
}

TEST_F(AutomationServerTest, TheFirstCallerOwnsTheProcessAndOthersAreRefused) {
    EXPECT_TRUE(server_.interface()->isServiceRegistered(automation::kServiceName).value());
    Claim();
    // The name is given up, so the bus would start a new process for the
    // next client.
    EXPECT_FALSE(server_.interface()->isServiceRegistered(automation::kServiceName).value());

    for (const auto& [method, arguments] : std::vector<std::pair<const char*, QList<QVariant>>>{
             {"QSGetSessionID", {}}, {"QSHostCmd", {1, QString("RLCRP;")}}, {"QSReset", {2}}}) {
        const QDBusMessage reply = Call(foreign_, serverName_, method, arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << method;
        EXPECT_EQ(reply.errorName().toStdString(), "org.freedesktop.DBus.Error.AccessDenied") << method;
    }
    // Nothing of theirs was queued: the owner's next request is the only one.
    ClientCall("QSHostCmdTimeout", {3, 30, 10});
    EXPECT_EQ(NextJob(), (Job{3, -1, 0}));
    ZELmessage* timeouts = TakeComm();
    ASSERT_NE(timeouts, nullptr);
    EXPECT_EQ(timeouts->Type, msg::Comm::HostCmdTimeout);
    EXPECT_EQ(msg::GetInt(*timeouts, 0), 30);
    EXPECT_EQ(msg::GetInt(*timeouts, 1), 10);
    Bus().ReleaseMessage(timeouts);
    EXPECT_TRUE(Bus().Queue(msg::CommQueue)->IsEmpty());
    EXPECT_TRUE(clientEvents_->jobs.size() == 1 && foreignEvents_->jobs.empty());
}

// The server hears when its owner leaves the bus, once, and only of the
// owner: a refused client leaving is nothing to it.
TEST_F(AutomationServerTest, TheOwnerLeavingTheBusIsToldOnceAndNobodyElseLeavingIs) {
    Claim();
    int left = 0;
    form->Automation().Server()->OnOwnerLeft = [&left] { ++left; };
    EXPECT_EQ(Call(foreign_, serverName_, "QSGetSessionID").type(), QDBusMessage::ErrorMessage);
    foreign_ = QDBusConnection(QString());
    foreignEvents_.reset();
    QDBusConnection::disconnectFromBus("foreign");
    RunUntil([] { return false; }, 200);
    EXPECT_EQ(left, 0);
    ClientCall("QSGetSessionID");  // the owner is served as before

    client_ = QDBusConnection(QString());
    clientEvents_.reset();
    QDBusConnection::disconnectFromBus("client");
    EXPECT_TRUE(RunUntil([&left] { return left == 1; }));
    RunUntil([] { return false; }, 200);
    EXPECT_EQ(left, 1);
}

TEST_F(AutomationServerTest, ResetFailsThePendingJobAndTheWaitingOnesThenSucceedsAndLetsTheQueueGoOn) {
    Claim();
    ClientCall("QSRun", {1, QString("/scripts/job.zls")});
    ClientCall("QSLogoff", {2});
    ClientCall("QSBreak", {3});
    // The run goes to the script thread as a command line, the name as given.
    ZELmessage* run = nullptr;
    ASSERT_TRUE(RunUntil([&] { return Bus().Queue(msg::UserQueue)->Pop(run) && run != nullptr; }));
    EXPECT_EQ(run->Type, msg::User::RunCommandLine);
    EXPECT_EQ(msg::GetText(*run, 0), "/scripts/job.zls");
    Bus().ReleaseMessage(run);

    ClientCall("QSReset", {9});
    EXPECT_EQ(NextJob(), (Job{1, 0, 0}));
    EXPECT_EQ(NextJob(), (Job{2, 0, 0}));
    EXPECT_EQ(NextJob(), (Job{3, 0, 0}));
    EXPECT_EQ(NextJob(), (Job{9, -1, 0}));
    ZELmessage* reset = TakeComm();
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->Type, msg::Comm::Reset);
    Bus().ReleaseMessage(reset);
    // A completion that comes late for the failed job answers nothing.
    Complete(msg::Main::HostCommandDone, -1, 0);

    // The automation thread was let go: the next request is carried out.
    // A client's connect goes with the automatic log-on off around it (no
    // log-on box may wait for an operator), then the preference again.
    form->SetAutoLogon(true);
    ZELmessage* preference = TakeComm();
    ASSERT_NE(preference, nullptr);
    Bus().ReleaseMessage(preference);
    ClientCall("QSConnect", {4, QString("EX1"), QString("TELNET"), QString("op"), QString("pw"), QString()});
    const std::pair<int32_t, int32_t> autoLogon[] = {{msg::Comm::AutoLogon, 0}, {msg::Comm::Connect, 0},
                                                     {msg::Comm::AutoLogon, -1}};
    for (const auto& [type, setting] : autoLogon) {
        ZELmessage* posted = TakeComm();
        ASSERT_NE(posted, nullptr);
        EXPECT_EQ(posted->Type, type);
        if (type == msg::Comm::AutoLogon) {
            EXPECT_EQ(msg::GetInt(*posted, 0), setting);
        } else {
            EXPECT_EQ(msg::GetText(*posted, 0), "EX1");
            EXPECT_EQ(msg::GetText(*posted, 3), "pw");
        }
        Bus().ReleaseMessage(posted);
    }
    Complete(msg::Main::ConnectDone, -1, 0);
    EXPECT_EQ(NextJob(), (Job{4, -1, 0}));
}

// The window serves clients on its own thread and never waits there for the
// bus's pool: with room for two messages left, of four host commands sent
// at once the first two are queued and carried out, the other two are
// refused at once with an error the client sees, and none is left without
// an answer. Once messages are back, requests are queued again.
TEST_F(AutomationServerTest, ARequestThatCannotBeQueuedIsRefusedAtOnce) {
    Claim();
    std::vector<ZELmessage*> held;
    while (ZELmessage* message = Bus().TryGetMessage(0)) held.push_back(message);
    for (int i = 0; i < 2; ++i) {
        Bus().ReleaseMessage(held.back());
        held.pop_back();
    }
    std::vector<QDBusPendingCall> calls;
    for (int job = 1; job <= 4; ++job) {
        QDBusMessage call = QDBusMessage::createMethodCall(serverName_, automation::kObjectPath,
                                                           automation::kInterface, "QSHostCmd");
        call.setArguments({job, QString("CMD%1").arg(job)});
        calls.push_back(client_.asyncCall(call));
    }
    ASSERT_TRUE(RunUntil([&] {
        return std::all_of(calls.begin(), calls.end(), [](const QDBusPendingCall& c) { return c.isFinished(); });
    }));
    for (int job = 1; job <= 4; ++job) {
        const QDBusMessage reply = calls[size_t(job - 1)].reply();
        if (job <= 2) {
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << job << reply.errorMessage().toStdString();
        } else {
            EXPECT_EQ(reply.errorName().toStdString(), "org.freedesktop.DBus.Error.LimitsExceeded") << job;
        }
    }
    for (ZELmessage* message : held) Bus().ReleaseMessage(message);

    for (int job = 1; job <= 2; ++job) {
        ZELmessage* command = TakeComm();
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(msg::GetText(*command, 0), "CMD" + std::to_string(job));
        Bus().ReleaseMessage(command);
        Complete(msg::Main::HostCommandDone, -1, 0);
        EXPECT_EQ(NextJob(), (Job{job, -1, 0}));
    }
    ClientCall("QSHostCmd", {5, QString("CMD5")});
    ZELmessage* next = TakeComm();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(msg::GetText(*next, 0), "CMD5");
    Bus().ReleaseMessage(next);
    Complete(msg::Main::HostCommandDone, -1, 0);
    EXPECT_EQ(NextJob(), (Job{5, -1, 0}));
}

TEST_F(AutomationServerTest, ResizeChangesOnlyWhatItIsGiven) {
    Claim();
    form->show();
    form->setGeometry(100, 120, 500, 500);
    QCoreApplication::processEvents();
    const QPoint at = form->pos();
    ClientCall("QSResize", {1, 1, -1, 20, 0, 300});
    EXPECT_EQ(NextJob(), (Job{1, -1, 0}));
    EXPECT_EQ(form->pos(), QPoint(20, at.y()));
    EXPECT_EQ(form->size(), QSize(300, 500));

    ClientCall("QSResize", {2, 1, 30, -5, 450, -1});
    EXPECT_EQ(NextJob(), (Job{2, -1, 0}));
    EXPECT_EQ(form->pos(), QPoint(20, 30));
    EXPECT_EQ(form->size(), QSize(300, 450));

    ClientCall("QSResize", {3, 7, 0, 0, 100, 100});
    EXPECT_EQ(NextJob(), (Job{3, 0, 0}));
    EXPECT_EQ(form->size(), QSize(300, 450));

    ClientCall("QSResize", {4, 2, 0, 0, 0, 0});
    EXPECT_EQ(NextJob(), (Job{4, -1, 0}));
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
}

// A size beyond every screen (it froze the window for minutes) is cut to
// what the screens offer.
TEST_F(AutomationServerTest, ResizeBeyondTheScreensIsCutToThem) {
    const QSize room = QGuiApplication::primaryScreen()->availableVirtualSize();
    Claim();
    form->show();
    ClientCall("QSResize", {1, 1, -1, -1, 2147483647, 2147483647});
    EXPECT_EQ(NextJob(), (Job{1, -1, 0}));
    EXPECT_EQ(form->size(), room);
    ClientCall("QSResize", {2, 1, -1, -1, 400, 2147483647});
    EXPECT_EQ(NextJob(), (Job{2, -1, 0}));
    EXPECT_EQ(form->size(), QSize(room.width(), 400));
}

// A position off every screen is moved back onto them, no further than
// needed to show the whole window.
TEST_F(AutomationServerTest, ResizeOffTheScreensIsMovedOntoThem) {
    const QRect area = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    Claim();
    form->show();
    ClientCall("QSResize", {1, 1, 32767, 32767, 400, 300});
    EXPECT_EQ(NextJob(), (Job{1, -1, 0}));
    EXPECT_EQ(form->size(), QSize(300, 400));
    EXPECT_EQ(form->frameGeometry().bottomRight(), area.bottomRight());
    ClientCall("QSResize", {2, 1, 10, area.right() - 100, -1, -1});
    EXPECT_EQ(NextJob(), (Job{2, -1, 0}));
    EXPECT_EQ(form->pos(), QPoint(area.right() + 1 - form->frameGeometry().width(), 10));
}

// A file name longer than a message cell holds is refused, not cut to
// another name that is then opened or run.
TEST_F(AutomationServerTest, FileNamesTooLongForACellAreRefused) {
    TempFolder folder;
    const std::string base = folder.Path() + "/";
    const std::string fits = base + std::string(255 - base.size(), 'a');
    const QString over = QString::fromStdString(fits + "b");
    Claim();
    ClientCall("QSLog", {1, over});
    EXPECT_EQ(NextJob(), (Job{1, 0, ENAMETOOLONG}));
    ClientCall("QSRun", {2, over});
    EXPECT_EQ(NextJob(), (Job{2, 0, ENAMETOOLONG}));
    EXPECT_FALSE(std::filesystem::exists(fits));

    ClientCall("QSLog", {3, QString::fromStdString(fits)});
    EXPECT_EQ(NextJob(), (Job{3, -1, 0}));
    EXPECT_TRUE(std::filesystem::exists(fits));
    ClientCall("QSClose", {4});
    EXPECT_EQ(NextJob(), (Job{4, -1, 0}));
}

// A host command or password cut to a cell would be another one: the job
// fails and nothing reaches the communications program.
TEST_F(AutomationServerTest, TextsTooLongForACellFailTheJob) {
    const QString over(256, 'C');
    Claim();
    ClientCall("QSHostCmd", {1, over});
    EXPECT_EQ(NextJob(), (Job{1, 0, E2BIG}));
    ClientCall("QSLogon", {2, QString("USER"), over, QString()});
    EXPECT_EQ(NextJob(), (Job{2, 0, E2BIG}));
    EXPECT_TRUE(Bus().Queue(msg::AutoQueue)->IsEmpty());
    EXPECT_TRUE(Bus().Queue(msg::CommQueue)->IsEmpty());

    ClientCall("QSHostCmd", {3, QString(255, 'C')});
    ZELmessage* command = TakeComm();
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(msg::GetText(*command, 0), std::string(255, 'C'));
    Bus().ReleaseMessage(command);
}

TEST_F(AutomationServerTest, ChangeSessionTakesTheNewSessionOrKeepsTheOldOne) {
    const std::filesystem::path workingFolder = std::filesystem::current_path();
    TempFolder home;
    platform::AppFolders::OverrideRootForTests(home.Path());
    const std::string root = session::SessionRootFor(session::QorvaneSettings{});
    const std::string roaming = platform::AppFolders::Path(platform::AppFolder::UserRoamingDirectory);
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(roaming);
    Claim();

    ClientCall("QSChangeSession", {1, 5});
    EXPECT_EQ(NextJob(), (Job{1, -1, 0}));
    EXPECT_EQ(ClientCall("QSGetSessionID").arguments().value(0).toInt(), 5);
    EXPECT_TRUE(form->windowTitle().startsWith("Qorvane005"));

    {
        // Session 6 is held by another program; session 0 does not exist.
        const session::Qor_Session other(root, roaming, 6, false, session::CommandLine{});
        ClientCall("QSChangeSession", {2, 6});
        EXPECT_EQ(NextJob(), (Job{2, 0, session::kSessionDeclined}));
        ClientCall("QSChangeSession", {3, 0});
        EXPECT_EQ(NextJob(), (Job{3, 0, session::kSessionBelowMinimum}));
        EXPECT_EQ(ClientCall("QSGetSessionID").arguments().value(0).toInt(), 5);
    }

    ClientCall("QSChangeSession", {4, 7});
    EXPECT_EQ(NextJob(), (Job{4, -1, 0}));
    EXPECT_EQ(form->SessionNumber(), 7);
    // Session 5 was let go with the change.
    EXPECT_NO_THROW(session::Qor_Session(root, roaming, 5, false, session::CommandLine{}));

    form->Shutdown();  // writes the session's settings while the home is still there
    std::filesystem::current_path(workingFolder);
    platform::AppFolders::OverrideRootForTests({});
}

TEST(AutomationStart, SwitchesAndServiceFile) {
    using automation::StartSwitch;
    const struct {
        std::vector<const char*> arguments;
        StartSwitch found;
    } cases[] = {
        {{"qorvane"}, StartSwitch::None},
        {{"qorvane", "/RegServer"}, StartSwitch::RegServer},
        {{"qorvane", "-unregserver"}, StartSwitch::UnregServer},
        {{"qorvane", "-Embedding", "-REGSERVER"}, StartSwitch::RegServer},
        {{"qorvane", "/automation", "script.zls"}, StartSwitch::ByBus},
        {{"qorvane", "-EMBEDDING"}, StartSwitch::ByBus},
        {{"qorvane", "regserver", "--embedding", "-embeddingx", "script.zls"}, StartSwitch::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(automation::FindStartSwitch(int(c.arguments.size()), c.arguments.data()), c.found)
            << c.arguments.back();
    }
    EXPECT_EQ(automation::ServiceFileText("/opt/it's here/qorvane"),
              "[D-BUS Service]\nName=qorvane.QorvaneServer\nExec='/opt/it'\\''s here/qorvane' -Embedding\n");

    TempFolder home;
    platform::AppFolders::OverrideRootForTests(home.Path());
    std::string error;
    EXPECT_TRUE(automation::RegisterServer("/usr/bin/qorvane", error)) << error;
    EXPECT_TRUE(std::filesystem::exists(automation::ServiceFilePath()));
    EXPECT_TRUE(automation::UnregisterServer(error)) << error;
    EXPECT_FALSE(std::filesystem::exists(automation::ServiceFilePath()));
    EXPECT_TRUE(automation::UnregisterServer(error)) << error;
    platform::AppFolders::OverrideRootForTests({});
}

#include "automation_server_test.moc"
