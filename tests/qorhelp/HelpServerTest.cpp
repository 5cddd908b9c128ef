// The automation server on a private session bus: clients get server
// objects of their own, errors come back as bus errors after their message
// box, and objects go when their client lets go or leaves.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QMessageBox>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <unistd.h>

#include "DialogAnswerer.h"
#include "FakeBrowser.h"
#include "HelpTestApp.h"
#include "PrivateBus.h"
#include "QorHelpBusNames.h"
#include "QorHelpForm.h"
#include "QorHelpServer.h"
#include "TWebUModuleHelp.h"
#include "TempFolder.h"

using namespace qorhelp;

namespace {

// The server and its form run inside the test process with a fake browser, while each client is a
// separate bus connection, as another program would be. SetUp starts the server on a connection of
// its own; a test then connects a client, asks the factory for an object and sends its calls to
// the path that comes back. Results are checked from both ends: the reply the client receives, and
// the form, browser and object count read directly. Server and clients share one thread, so
// waiting for a reply must keep the event loop running.
const std::string kHost = "http://docs.example";

class HelpServerTest : public HelpGuiTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus.Address().empty());
        // The one link gives the Ericsson vendor a subset "Axe One" with database AXE1, which the
        // tests then choose by name.
        browser.pages[kHost + "/alexserv"].links = {PageLink(kHost + "/a?DB=AXE1", "Axe One")};
        // All three vendors get a server here, because a later NewINIFile call is ignored only
        // once none of them lacks its settings. Only Ericsson has a script, so its searches start
        // with the host and "/axe?".
        ini = folder.WriteFile("umodule.ini", "[ERICSSON]\nUMODULEBASEDIRMAP=" + kHost + "\nUMODULEDEFAULTSCRIPT=/axe?\n"
                                              "[ERICSSONGSM]\nUMODULEBASEDIRMAP=" + kHost + "\n"
                                              "[ALCATEL]\nUMODULEBASEDIRMAP=" + kHost + "\n");
        form = std::make_unique<TForm1>(std::vector<std::string>{bus::kAutomationSwitch}, "/x/test", &browser,
                                        new QWidget);
        server = std::make_unique<QorHelpServer>(*form, Connect("server"));
        ASSERT_TRUE(server->Start());
    }
    // The server goes first, while the connection it was given is still open; its own name is in
    // the list too. Closing every name lets the next test, whose counter starts again at 1, use
    // the same names for a new bus.
    void TearDown() override {
        server.reset();
        for (const QString& name : names) QDBusConnection::disconnectFromBus(name);
    }

    // Qt keeps connections by name and hands back the existing one when a name is used again. The
    // counter makes each name new, such as qorhelp-test-server-1 and then qorhelp-test-client-2,
    // so every call yields a separate client on the bus.
    QDBusConnection Connect(const QString& role) {
        const QString name = QString("qorhelp-test-%1-%2").arg(role).arg(++counter);
        names.push_back(name);
        return QDBusConnection::connectToBus(QString::fromStdString(bus.Address()), name);
    }

    // BlockWithGui runs the event loop during the wait, which lets the server in this same thread
    // handle the call and any message box be answered. A plain block would leave the call
    // unhandled until the 10 seconds ran out.
    static QDBusMessage Call(QDBusConnection& client, const QString& path, const QString& interface,
                             const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(bus::kService, path, interface, method);
        call.setArguments(arguments);
        return client.call(call, QDBus::BlockWithGui, 10000);
    }
    // An error reply gives an empty path, so a test that needs the object should check for that
    // before going on.
    static QString CreateObject(QDBusConnection& client) {
        const QDBusMessage reply = Call(client, bus::kFactoryPath, bus::kFactoryInterface, "CreateObject");
        return reply.type() == QDBusMessage::ReplyMessage ? qdbus_cast<QDBusObjectPath>(reply.arguments().value(0)).path()
                                                          : QString();
    }
    static QDBusMessage Method(QDBusConnection& client, const QString& object, const QString& method,
                               const QVariantList& arguments = {}) {
        return Call(client, object, bus::kServerInterface, method, arguments);
    }

    // The order of these members matters: they are destroyed from last to first, so the form goes
    // before the browser it points to, and the bus outlives everything that uses it.
    PrivateBus bus;
    std::vector<QString> names;
    int counter = 0;
    TempFolder folder;
    std::string ini;
    FakeBrowser browser;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<QorHelpServer> server;
};

// The error name is compared as well as the reply type, so a timeout or some other bus error does
// not pass for the expected refusal.
bool IsError(const QDBusMessage& reply, QDBusError::ErrorType type) {
    return reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == QDBusError::errorString(type);
}

}  // namespace

TEST_F(HelpServerTest, TheClientDrivesThePanel) {
    QDBusConnection client = Connect("client");
    const QString object = CreateObject(client);
    ASSERT_FALSE(object.isEmpty());

    // Both an empty name and a file that does not exist are refused while no settings are loaded
    // yet.
    EXPECT_TRUE(IsError(Method(client, object, "NewINIFile", {QString("")}), QDBusError::InvalidArgs));
    EXPECT_TRUE(IsError(Method(client, object, "NewINIFile", {QString::fromStdString(folder / "none.ini")}), QDBusError::InvalidArgs));
    EXPECT_EQ(Method(client, object, "NewINIFile", {QString::fromStdString(ini)}).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(form->WebUModuleHelp1->CheckINILoaded());
    // Once every vendor has its settings, a new file changes nothing.
    EXPECT_EQ(Method(client, object, "NewINIFile", {QString("")}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(form->WebUModuleHelp1->HelpINIFile(), ini);

    // The vendor is found although its section is written in capitals.
    EXPECT_EQ(Method(client, object, "SetExchangeVendor", {QString("Ericsson")}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Method(client, object, "SetExchangeSubset", {QString("Axe One")}).type(), QDBusMessage::ReplyMessage);
    // The closing semicolon is dropped, so "ALLIP;" is sent as PA=ALLIP, and DB=AXE1 comes from
    // the link behind "Axe One".
    EXPECT_EQ(Method(client, object, "Search", {QString("ALLIP;")}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(browser.LastUrl(), kHost + "/axe?AC=Search&ST=Combined&PA=ALLIP&SS=Database&UZ=127.0.0.1:9229&DB=AXE1");
    EXPECT_TRUE(IsError(Method(client, object, "Search", {QString("")}), QDBusError::InvalidArgs));
    // A page of its own, such as the local user manual, in the whole browser.
    const std::string page = folder.WriteFile("help/language/index.html", "<html></html>");
    form->PageFolders = {folder / "help"};
    EXPECT_EQ(Method(client, object, "ShowPage", {QString::fromStdString("file://" + page)}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(browser.LastUrl(), "file://" + page);
    EXPECT_TRUE(IsError(Method(client, object, "ShowPage", {QString(" ")}), QDBusError::InvalidArgs));

    // Showing the help twice for one object must register its client only once.
    EXPECT_EQ(Method(client, object, "ShowHelp").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Method(client, object, "ShowHelp").type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->HelpServers().size(), 1u);
    EXPECT_EQ(Method(client, object, "HideHelp").type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(form->isVisible());
}

// The client may have the window show the installed help pages and the
// pages of the help servers in the settings file; any other address (a
// private file, script in the page, another server, a huge address) is
// refused with a bus error and the browser does not move.
TEST_F(HelpServerTest, ShowPageShowsOnlyHelpPagesAndHelpServers) {
    QDBusConnection client = Connect("client");
    const QString object = CreateObject(client);
    ASSERT_EQ(Method(client, object, "NewINIFile", {QString::fromStdString(ini)}).type(), QDBusMessage::ReplyMessage);
    const std::string manual = folder.WriteFile("help/qorvane/usermanual/index.html", "<html></html>");
    const std::string secret = folder.WriteFile("secret.txt", "private");
    // The link lies inside the permitted folder but leads out of it, so a check of the written
    // path alone would let the private file through.
    ASSERT_EQ(::symlink(secret.c_str(), (folder / "help/link.html").c_str()), 0);
    form->PageFolders = {folder / "help"};

    struct Case {
        std::string address;
        bool shown;
    };
    const Case cases[] = {
        {"file://" + manual, true},
        {"file://" + manual + "#keywords", true},
        {kHost + "/alexserv?DB=AXE1", true},
        {"HTTP://DOCS.example:80/page", true},
        {"file:///etc/shadow", false},
        {"file://" + secret, false},
        {"file://" + folder / "help/../secret.txt", false},
        {"file://" + folder / "help/link.html", false},
        {"file://" + folder / "help", false},
        {"file://otherhost" + manual, false},
        {"javascript:alert(document.cookie)", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"https://docs.example/page", false},
        {"http://docs.example:8080/page", false},
        {"http://docs.example@evil.example/page", false},
        {"http://evil.example/page", false},
        {"ftp://docs.example/page", false},
        {kHost + "/?q=" + std::string(5000, 'x'), false},
        {kHost + "/?q=" + std::string(1 << 20, 'x'), false},
    };
    for (const Case& c : cases) {
        // Going to a blank page first means an address left from the previous case cannot be taken
        // for this one's result.
        browser.Navigate("about:blank");
        const QDBusMessage reply = Method(client, object, "ShowPage", {QString::fromStdString(c.address)});
        // Only the first 80 characters go into a failure message, since one address is over a
        // megabyte long.
        const std::string shown = c.address.substr(0, 80);
        if (c.shown) {
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << shown;
            EXPECT_EQ(browser.LastUrl(), c.address) << shown;
        } else {
            EXPECT_TRUE(IsError(reply, QDBusError::InvalidArgs)) << shown;
            EXPECT_EQ(browser.LastUrl(), "about:blank") << shown;
        }
    }
}

TEST_F(HelpServerTest, UnknownVendorOrSubsetIsReportedInABoxThenAsAnError) {
    QDBusConnection client = Connect("client");
    const QString object = CreateObject(client);
    // One answer is prepared for each expected box; the call that opens a box gets its reply only
    // after the box is closed.
    DialogAnswerer answerer({DialogAnswerer::Click(QMessageBox::Ok), DialogAnswerer::Click(QMessageBox::Ok)});
    EXPECT_TRUE(IsError(Method(client, object, "SetExchangeVendor", {QString("XYZ")}), QDBusError::InvalidArgs));
    Method(client, object, "NewINIFile", {QString::fromStdString(ini)});
    Method(client, object, "SetExchangeVendor", {QString("ERICSSON")});
    EXPECT_TRUE(IsError(Method(client, object, "SetExchangeSubset", {QString("Nope")}), QDBusError::InvalidArgs));
    // Exactly two boxes also shows that loading the file and choosing a known vendor opened none.
    // The check is fatal because the lines below index both texts.
    ASSERT_EQ(answerer.Texts().size(), 2u);
    EXPECT_EQ(answerer.Seen()[0], "Qorhelp (Qorvane Help)");
    EXPECT_EQ(answerer.Texts()[0], "Exchange vendor \"XYZ\" not found.");
    EXPECT_EQ(answerer.Texts()[1], "Exchange subset \"Nope\" not found.");
    // A refused subset leaves the vendor chosen before it in place.
    EXPECT_EQ(form->WebUModuleHelp1->CurrentWebSearch()->ExchangeVendor, "ERICSSON");
}

TEST_F(HelpServerTest, AnObjectAnswersOnlyItsOwnClient) {
    QDBusConnection owner = Connect("owner");
    QDBusConnection stranger = Connect("stranger");
    const QString object = CreateObject(owner);
    // The stranger knows the right path, so it is the caller's identity that is refused and not
    // the address.
    EXPECT_TRUE(IsError(Method(stranger, object, "ShowHelp"), QDBusError::AccessDenied));
    EXPECT_TRUE(IsError(Method(stranger, object, "Release"), QDBusError::AccessDenied));
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(server->ObjectCount(), 1);
}

TEST_F(HelpServerTest, ObjectsGoWithTheirClients) {
    // The spy is set up before any object exists, so a signal sent too early would be counted as
    // well.
    QSignalSpy lastReleased(server.get(), &QorHelpServer::LastObjectReleased);
    QDBusConnection first = Connect("first");
    const QString kept = CreateObject(first);
    {
        // This handle must go out of scope before the name is disconnected below, because a
        // remaining copy would keep the connection open.
        QDBusConnection second = Connect("second");
        CreateObject(second);
        CreateObject(second);
        ASSERT_EQ(server->ObjectCount(), 3);
    }
    QDBusConnection::disconnectFromBus(names.back());  // the second client leaves
    // News of the departure arrives through the event loop, so the spy's wait is used here just to
    // run it, for up to 50 times 100 ms. The signal itself is not expected, as the first client
    // still holds an object.
    for (int tries = 0; tries < 50 && server->ObjectCount() > 1; ++tries) lastReleased.wait(100);
    EXPECT_EQ(server->ObjectCount(), 1);
    EXPECT_EQ(lastReleased.count(), 0);

    EXPECT_EQ(Method(first, kept, "Release").type(), QDBusMessage::ReplyMessage);
    // The signal may come before or after the reply to Release, so both orders are accepted.
    ASSERT_TRUE(lastReleased.count() == 1 || lastReleased.wait(5000));
    EXPECT_EQ(server->ObjectCount(), 0);
    // Once released, the path is no longer on the bus, so even its former owner gets UnknownObject
    // and not AccessDenied.
    EXPECT_TRUE(IsError(Method(first, kept, "ShowHelp"), QDBusError::UnknownObject));
}

TEST_F(HelpServerTest, TheCloseEventTakesAtMostFiveConnections) {
    QDBusConnection client = Connect("client");
    const QString object = CreateObject(client);
    std::vector<uint> cookies;
    // The loop fills every place up to the server's own limit, so the next request must fail.
    for (int i = 0; i < TQorHelpServerImpl::kMaxEventConnections; ++i) {
        const QDBusReply<uint> reply = Method(client, object, "AdviseCloseHelp");
        ASSERT_TRUE(reply.isValid()) << i;
        cookies.push_back(reply.value());
    }
    EXPECT_TRUE(IsError(Method(client, object, "AdviseCloseHelp"), QDBusError::InvalidArgs));
    // Giving up a connection from the middle must free its place, not just the last one taken.
    EXPECT_EQ(Method(client, object, "UnadviseCloseHelp", {cookies[2]}).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(QDBusReply<uint>(Method(client, object, "AdviseCloseHelp")).isValid());
}
