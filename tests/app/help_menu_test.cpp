// The Help menu: the help program driven over a private session bus (a
// stand-in serves its names and records the calls), the intranet probe
// against pages served on 127.0.0.1, and the manuals and home pages.
#include <QCheckBox>
#include <QLabel>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QPushButton>
#include <gtest/gtest.h>

#include "DialogAnswerer.h"
#include "PageServer.h"
#include "PrivateBus.h"
#include "QorHelpBusNames.h"
#include "TempFolder.h"
#include "WindowRequestRig.h"
#include "app/ActionRegistry.h"
#include "app/HelpController.h"
#include "app/TdlgCustomMsg.h"

namespace {

// The help program as its clients see it: the class factory hands out one
// server object, whose calls are recorded; a refused method answers with
// the error the help program gives for a bad argument.
class HelpProgramStandIn : public QDBusVirtualObject {
public:
    std::vector<std::string> calls;  // "Method(argument)"
    std::string refused;             // a method answered "invalid argument"
    int objectsMade = 0;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QDBusConnection bus(connection);
        if (message.path() == qorhelp::bus::kFactoryPath && message.member() == "CreateObject") {
            ++objectsMade;
            bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath("/QorHelpServer/1"))));
            return true;
        }
        std::string call = message.member().toStdString() + "(";
        if (!message.arguments().isEmpty()) call += message.arguments().front().toString().toStdString();
        calls.push_back(call + ")");
        bus.send(message.member().toStdString() == refused
                     ? message.createErrorReply(QDBusError::InvalidArgs, "Invalid argument.")
                     : message.createReply());
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

class HelpMenuTest : public BareWindowTest {
protected:
    void SetUp() override {
        BareWindowTest::SetUp();
        ASSERT_FALSE(bus.Address().empty());
        form->Help().SetHelpBus(std::make_shared<QDBusConnection>(Connect("window")));
        form->Help().SetPageOpener([this](const std::string& address) { opened.push_back(address); });
        form->Help().SetHelpSettingsFile("/etc/xdg/Qorvane/umodule.ini");
    }
    void TearDown() override {
        form->Help().SetHelpBus(nullptr);
        if (helpProgram) helpProgram->unregisterObject(qorhelp::bus::kFactoryPath, QDBusConnection::UnregisterTree);
        helpProgram.reset();
        BareWindowTest::TearDown();
        for (const QString& name : names) QDBusConnection::disconnectFromBus(name);
    }

    QDBusConnection Connect(const QString& role) {
        static int counter = 0;
        const QString name = QString("help-menu-test-%1-%2").arg(role).arg(++counter);
        names.push_back(name);
        return QDBusConnection::connectToBus(QString::fromStdString(bus.Address()), name);
    }
    // The help program comes onto the bus.
    void StartHelpProgram() {
        helpProgram = std::make_unique<QDBusConnection>(Connect("help"));
        ASSERT_TRUE(helpProgram->registerVirtualObject(qorhelp::bus::kFactoryPath, &standIn,
                                                       QDBusConnection::SubPath));
        ASSERT_TRUE(helpProgram->registerService(qorhelp::bus::kService));
    }

    PrivateBus bus;
    std::vector<QString> names;
    std::unique_ptr<QDBusConnection> helpProgram;
    HelpProgramStandIn standIn;
    std::vector<std::string> opened;
};

// Ticks "Do not show these messages again", then OK.
DialogAnswerer::Answer TickNoShowAndOk() {
    return [](QDialog* dialog) {
        if (auto* box = qobject_cast<TdlgCustomMsg*>(dialog)) {
            box->chkNoShow->setChecked(true);
            box->btnOK->click();
        }
    };
}

}  // namespace

TEST_F(HelpMenuTest, CommandHelpPassesWhatTheWindowKnowsThenShowsTheHelp) {
    StartHelpProgram();
    // No command reported yet: settings, vendor and subset, shown without a search.
    form->exchangeVendor = "ERICSSON";
    form->exchangeSubset = "AXE 10";
    form->Actions().Get("NECommandDescription1").trigger();
    EXPECT_EQ(standIn.calls, (std::vector<std::string>{"NewINIFile(/etc/xdg/Qorvane/umodule.ini)",
                                                       "SetExchangeVendor(ERICSSON)", "SetExchangeSubset(AXE 10)",
                                                       "ShowHelp()"}));

    // A refused vendor is the help program's business; the request goes on.
    standIn.calls.clear();
    standIn.refused = "SetExchangeVendor";
    form->exchangeSubset.clear();
    form->helpCommand = "ALLIP;";
    form->helpPrintout = "ALARM LIST";
    form->Actions().Get("NECommandDescription1").trigger();
    form->Actions().Get("NEPrintoutDescription1").trigger();
    EXPECT_EQ(standIn.calls,
              (std::vector<std::string>{"NewINIFile(/etc/xdg/Qorvane/umodule.ini)", "SetExchangeVendor(ERICSSON)",
                                        "Search(ALLIP;)", "ShowHelp()", "NewINIFile(/etc/xdg/Qorvane/umodule.ini)",
                                        "SetExchangeVendor(ERICSSON)", "Search(ALARM LIST)", "ShowHelp()"}));
    EXPECT_EQ(standIn.objectsMade, 1);
}

TEST_F(HelpMenuTest, AMissingHelpProgramIsReportedAndTheNextRequestTriesAgain) {
    {
        QString told;
        DialogAnswerer answerer({[&](QDialog* dialog) {
            if (auto* box = qobject_cast<TdlgCustomMsg*>(dialog)) told = box->lblMsg->text();
            dialog->accept();
        }});
        form->Actions().Get("NECommandDescription1").trigger();
        ASSERT_EQ(answerer.Seen().size(), 1u);
        // Said in the program's own words: the bus's error stays out of the title.
        EXPECT_EQ(answerer.Seen()[0], "Qorvane - Help Program Unavailable");
        EXPECT_TRUE(told.startsWith("The help program qorhelp could not be reached.\nThe help program "))
            << told.toStdString();
    }
    StartHelpProgram();
    form->Actions().Get("NECommandDescription1").trigger();
    EXPECT_EQ(standIn.calls.back(), "ShowHelp()");
}

TEST_F(HelpMenuTest, ManualsOpenTheWebCopyWhenItsServerAnswers) {
    TempFolder site;
    site.WriteFile("manual/index.html", "<html>manual</html>");
    PageServer server(site.Path());
    ASSERT_NE(server.Port(), 0);
    auto& settings = form->ProgramSettings();
    settings.userManualWeb = server.Url("/manual/index.html");
    settings.userManualLocal = "/opt/qorvane/help/index.html";
    settings.showNetHelpUnavail = true;

    DialogAnswerer answerer({TickNoShowAndOk()});
    form->Actions().Get("QorvaneUserManual1").trigger();
    EXPECT_TRUE(answerer.Seen().empty());
    // A page the server lacks: the local copy, after the message.
    settings.userManualWeb = server.Url("/manual/missing.html");
    form->Actions().Get("QorvaneUserManual1").trigger();
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0], "Online Help Unavailable");
    EXPECT_EQ(opened, (std::vector<std::string>{server.Url("/manual/index.html"), "/opt/qorvane/help/index.html"}));
    // Ticked: never again.
    EXPECT_FALSE(settings.showNetHelpUnavail);
    form->Actions().Get("QorvaneUserManual1").trigger();
    EXPECT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(opened.back(), "/opt/qorvane/help/index.html");
}

TEST_F(HelpMenuTest, AnUnreachableServerIsReportedAsAPossibleLanFailure) {
    auto& settings = form->ProgramSettings();
    settings.showNetHelpUnavail = true;
    // A port nothing listens on.
    settings.languageGuideWeb = "http://127.0.0.1:1/guide/index.html";
    settings.languageGuideLocal = "/opt/qorvane/guide/index.html";
    DialogAnswerer answerer({[](QDialog* dialog) { dialog->accept(); }});
    QString shownText;
    answerer.Add([&](QDialog* dialog) {
        if (auto* box = qobject_cast<TdlgCustomMsg*>(dialog)) shownText = box->lblMsg->text();
        dialog->accept();
    });
    // With no web setting the local path is probed and the local copy opens.
    settings.languageGuideWeb.clear();
    form->Actions().Get("LanguageGuide1").trigger();
    settings.languageGuideWeb = "http://127.0.0.1:1/guide/index.html";
    form->Actions().Get("LanguageGuide1").trigger();
    ASSERT_EQ(answerer.Seen().size(), 2u);
    EXPECT_EQ(shownText, "Intranet help unavailable - will use local help files\n\nPossible LAN failure");
    EXPECT_EQ(opened, (std::vector<std::string>{"/opt/qorvane/guide/index.html", "/opt/qorvane/guide/index.html"}));
    EXPECT_TRUE(settings.showNetHelpUnavail);
}

TEST_F(HelpMenuTest, EmptySettingsGiveTheirNotFoundBoxes) {
    auto& settings = form->ProgramSettings();
    settings.userManualWeb.clear();
    settings.userManualLocal.clear();
    settings.qorvaneHomePage.clear();
    settings.kavaneHomePage = "http://intranet/kavane/";
    DialogAnswerer answerer;
    form->Actions().Get("QorvaneUserManual1").trigger();
    form->Actions().Get("QorvaneHomePage1").trigger();
    form->Actions().Get("KavaneHomePage1").trigger();
    // The program's boxes put the window's caption in front.
    EXPECT_EQ(answerer.Seen(),
              (std::vector<QString>{"Qorvane - User Manual Not Found", "Qorvane - Qorvane Homepage Not Found"}));
    EXPECT_EQ(opened, std::vector<std::string>{"http://intranet/kavane/"});
}

// Without a browser of the desktop (a machine with none), a local manual
// shows in the help program's browser; a page nothing can show is told.
TEST_F(HelpMenuTest, ALocalPageTheDesktopCannotOpenShowsInTheHelpProgram) {
    std::vector<std::string> offered;
    form->Help().SetDesktopOpener([&](const std::string& address) {
        offered.push_back(address);
        return false;
    });
    StartHelpProgram();
    form->Help().OpenHelpPage("/opt/qorvane/help/language/index.html");
    EXPECT_EQ(offered, (std::vector<std::string>{"/opt/qorvane/help/language/index.html"}));
    EXPECT_EQ(standIn.calls,
              (std::vector<std::string>{"ShowPage(file:///opt/qorvane/help/language/index.html)", "ShowHelp()"}));

    DialogAnswerer answerer;
    form->Help().OpenHelpPage("http://qorvane.intranet/qorvane/index.html");
    EXPECT_EQ(answerer.Seen(), (std::vector<QString>{"Qorvane - Help Page Not Shown"}));
    EXPECT_EQ(standIn.calls.size(), 2u) << "a web page is the desktop's";
}
