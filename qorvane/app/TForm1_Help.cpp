// The Help menu: the manuals and home pages opened with the desktop, the
// about box, and network-element commands and printouts looked up in the
// help program, which the window drives as a client of its automation
// server on the session bus.
#include <QAction>
#include <QDesktopServices>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include "AppFolders.h"
#include "Latin1.h"
#include "app/ActionRegistry.h"
#include "app/TForm1.h"
#include "app/TQorHelpServer.h"
#include "app/TdlgAboutBox.h"
#include "app/TdlgCustomMsg.h"

namespace {

// How long the probe of an intranet address may take.
constexpr int kProbeTimeoutMs = 10000;

// What the probe of an address found.
enum class Probe { Reachable, Refused, SocketError };

// A GET of the address: 200 is reachable; any other answer, or an address
// the client cannot fetch, is refused; no connection (or none in time) is a
// socket error. The probe ends early when the form asks its nested loops to
// end.
Probe ProbeAddress(const std::string& address, TForm1& form) {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(platform::FromLatin1(address), QUrl::TolerantMode));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kProbeTimeoutMs);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&form, &TForm1::NestedLoopsEnding, reply, &QNetworkReply::abort);
    if (!reply->isFinished()) loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    reply->deleteLater();
    if (error == QNetworkReply::NoError && status == 200) return Probe::Reachable;
    // Errors below 100 are those of the connection itself (a probe that
    // ran out of time is cancelled).
    const bool socketError = error != QNetworkReply::NoError && int(error) < 100;
    return socketError ? Probe::SocketError : Probe::Refused;
}

// A local file's path, or an address, as a URL.
QUrl AddressUrl(const std::string& address) {
    const QString text = platform::FromLatin1(address);
    return text.startsWith('/') ? QUrl::fromLocalFile(text) : QUrl(text, QUrl::TolerantMode);
}

bool OpenWithDesktop(const std::string& address) { return QDesktopServices::openUrl(AddressUrl(address)); }

}  // namespace

void TForm1::BuildHelpMenu() {
    QMenu* help = actions_->AddMenu(menuBar(), "Help1", "&Help");
    actions_->AddItems(help, {
                                 {"NECommandDescription1", "NE &Command Description"},
                                 {"NEPrintoutDescription1", "NE &Printout Description"},
                                 {},
                                 {"QorvaneUserManual1", "Qorvane &User Manual"},
                                 {"LanguageGuide1", "Qorvane / Qorix &Language Guide"},
                                 {},
                                 {"QorvaneHomePage1", "&Qorvane Home Page"},
                                 {"KavaneHomePage1", "&Kavane Home Page"},
                                 {},
                                 {"AboutQorvane1", "&About Qorvane"},
                             });
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"NECommandDescription1", [this] { ShowCommandHelp(true); }},
        {"NEPrintoutDescription1", [this] { ShowCommandHelp(false); }},
        {"QorvaneUserManual1", [this] { QorvaneUserManual1Click(); }},
        {"LanguageGuide1", [this] { LanguageGuide1Click(); }},
        {"QorvaneHomePage1", [this] { QorvaneHomePage1Click(); }},
        {"KavaneHomePage1", [this] { KavaneHomePage1Click(); }},
        {"AboutQorvane1", [this] { AboutQorvane1Click(); }},
    };
    for (const auto& [id, command] : commands) connect(&actions_->Get(id), &QAction::triggered, this, command);

    umoduleIni = platform::AppFolders::QorvanePath(platform::AppFolder::MachineDataDirectory) + "/umodule.ini";
    DesktopOpen = OpenWithDesktop;
    ShellOpen = [this](const std::string& address) { OpenHelpPage(address); };
}

// The client of the help program, made on first use. The caller keeps the
// pointer for its whole request: the client may be dropped while a call
// waits (the window is closing).
std::shared_ptr<TQorHelpServer> TForm1::HelpProgram() {
    if (!QorHelpServer1) {
        QorHelpServer1 = helpBus ? std::make_shared<TQorHelpServer>(*helpBus) : std::make_shared<TQorHelpServer>();
    }
    return QorHelpServer1;
}

void TForm1::OpenHelpPage(const std::string& address) {
    if (DesktopOpen(address)) return;
    if (!address.empty() && address.front() == '/') {
        try {
            const std::shared_ptr<TQorHelpServer> help = HelpProgram();
            help->ShowPage(platform::ToLatin1(AddressUrl(address).toString()));
            help->ShowHelp();
            return;
        } catch (const QorHelpComError&) {
            // Said in the box below.
        }
    }
    AppMessageBox("No program could show " + address + ".\nOpen it in a web browser.", "Help Page Not Shown",
                  msgbox::kOk);
}

void TForm1::ShowCommandHelp(bool command) {
    try {
        const std::shared_ptr<TQorHelpServer> help = HelpProgram();
        help->NewINIFile(umoduleIni);
        if (!exchangeVendor.empty()) help->SetExchangeVendor(exchangeVendor);
        if (!exchangeSubset.empty()) help->SetExchangeSubset(exchangeSubset);
        const std::string& lookUp = command ? helpCommand : helpPrintout;
        if (!lookUp.empty()) help->Search(lookUp);
        help->ShowHelp();
    } catch (const QorHelpComError& error) {
        AppMessageBox("Unable to connect to QorHelp COM Interface.\n Please ensure qorhelp.exe has been registered.",
                      std::string("QorHelp COM Error (") + error.what() + ")", msgbox::kOk);
    }
}

bool TForm1::WebHelpReachable(const std::string& address) {
    const CloseHold hold(*this);
    const Probe probe = ProbeAddress(address, *this);
    if (probe == Probe::Reachable) return true;
    if (settings_.showNetHelpUnavail && !closeWanted_) {
        std::string text = "Intranet help unavailable - will use local help files";
        if (probe == Probe::SocketError) text += "\n\nPossible LAN failure";
        bool noShow = false;
        dlgCustomMsg->Execute(text, "Online Help Unavailable", msgbox::kOk | msgbox::kNoShowCheck, &noShow);
        settings_.showNetHelpUnavail = !noShow;
    }
    return false;
}

namespace {

struct ManualEntry {
    std::string session::QorvaneSettings::*web;
    std::string session::QorvaneSettings::*local;
    const char* notFoundText;
    const char* notFoundCaption;
};

const ManualEntry kUserManual{&session::QorvaneSettings::userManualWeb, &session::QorvaneSettings::userManualLocal,
                              "User manual not found, check the [application] usermanual entries in qorvane.ini.",
                              "User Manual Not Found"};
const ManualEntry kLanguageGuide{
    &session::QorvaneSettings::languageGuideWeb, &session::QorvaneSettings::languageGuideLocal,
    "Language guide not found, check [application] languageguide entries in qorvane.ini.", "Language Guide Not Found"};

}  // namespace

// The web copy when its server answers, else the local copy.
static void OpenManual(TForm1& form, session::QorvaneSettings& settings, const ManualEntry& manual) {
    const std::string& web = settings.*manual.web;
    const std::string& local = settings.*manual.local;
    const std::string address = web.empty() ? local : web;
    if (address.empty()) {
        form.AppMessageBox(manual.notFoundText, manual.notFoundCaption, msgbox::kOk);
        return;
    }
    form.ShellOpen(form.WebHelpReachable(address) ? address : settings.*manual.local);
}

void TForm1::QorvaneUserManual1Click() { OpenManual(*this, settings_, kUserManual); }

void TForm1::LanguageGuide1Click() { OpenManual(*this, settings_, kLanguageGuide); }

void TForm1::QorvaneHomePage1Click() {
    if (settings_.qorvaneHomePage.empty()) {
        AppMessageBox("Qorvane Homepage not found, check [application] qorvanehomepage entry in qorvane.ini.",
                      "Qorvane Homepage Not Found", msgbox::kOk);
        return;
    }
    ShellOpen(settings_.qorvaneHomePage);
}

void TForm1::KavaneHomePage1Click() {
    if (settings_.kavaneHomePage.empty()) {
        AppMessageBox("Kavane homepage not found, check [application] kavanehomepage entry in qorvane.ini.",
                      "Kavane Homepage Not Found", msgbox::kOk);
        return;
    }
    ShellOpen(settings_.kavaneHomePage);
}

void TForm1::AboutQorvane1Click() {
    dlgAboutBox->Execute(platform::ToLatin1(windowTitle()), settings_.supportContact, backEndVersion);
}
