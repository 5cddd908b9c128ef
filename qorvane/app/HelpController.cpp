#include "app/HelpController.h"

#include <QAction>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QUrl>

#include <filesystem>

#include "AppFolders.h"
#include "Latin1.h"
#include "app/ActionRegistry.h"
#include "app/TForm1.h"
#include "app/TQorHelpServer.h"
#include "app/TdlgAboutBox.h"
#include "app/TdlgCustomMsg.h"
#include "StatusCoolBar/TStatusCoolBar.h"

namespace {

// How long the probe of an intranet address may take.
constexpr int kProbeTimeoutMs = 10000;

// What the probe of an address found.
enum class Probe { Reachable, Refused, SocketError };

// A GET of the address: 200 is reachable; any other answer, or an address
// the client cannot fetch, is refused; no connection (or none in time) is a
// socket error. The probe ends early when the window asks its nested loops
// to end.
Probe ProbeAddress(const std::string& address, TForm1& window) {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(platform::FromLatin1(address), QUrl::TolerantMode));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kProbeTimeoutMs);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&window, &TForm1::NestedLoopsEnding, reply, &QNetworkReply::abort);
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

// The help program lies beside the main program (in the build tree and in
// an installed prefix's bin alike).
constexpr const char* kHelpProgram = "qorhelp";
constexpr int kRegistrationTimeoutMs = 30000;

// The help program's path; empty with the reason when it is missing.
std::string HelpProgramPath(std::string& problem) {
    const std::string program = platform::AppFolders::Path(platform::AppFolder::ProgramDirectory) + "/" + kHelpProgram;
    std::error_code error;
    if (std::filesystem::is_regular_file(program, error)) return program;
    problem = "The help program " + program + " is missing.";
    return {};
}

// The help program writes the service file by which the bus starts it, in
// the user's data folder that this program uses too.
bool RegisterHelpProgram(std::string& problem) {
    const std::string program = HelpProgramPath(problem);
    if (program.empty()) return false;
    QProcess registration;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", QString::fromStdString(platform::AppFolders::Path(
                                            platform::AppFolder::UserNonRoamingDirectory)));
    registration.setProcessEnvironment(environment);
    registration.start(QString::fromStdString(program), {"-RegServer"});
    const bool done = registration.waitForFinished(kRegistrationTimeoutMs) &&
                      registration.exitStatus() == QProcess::NormalExit && registration.exitCode() == 0;
    if (!done) {
        registration.kill();
        registration.waitForFinished(kRegistrationTimeoutMs);
        problem = "The help program " + program + " could not register itself with the session bus.";
    }
    return done;
}

// The help program started as the bus starts it (it ends when its client
// lets go), for a bus that reads its service files from a folder other than
// the one the program registered in.
bool StartHelpProgram(std::string& problem) {
    const std::string program = HelpProgramPath(problem);
    if (program.empty()) return false;
    if (QProcess::startDetached(QString::fromStdString(program), {"/Automation"})) return true;
    problem = "The help program " + program + " could not be started.";
    return false;
}

// The local copy of a manual exists (a path, not an address).
bool LocalPageExists(const std::string& path) {
    std::error_code error;
    return !path.empty() && path.front() == '/' && std::filesystem::is_regular_file(path, error);
}

}  // namespace

HelpController::HelpController(TForm1& window, ActionRegistry& actions)
    : QObject(&window), window_(window), actions_(actions),
      helpSettingsFile_(platform::AppFolders::QorvanePath(platform::AppFolder::MachineDataDirectory) + "/umodule.ini"),
      openPage_([this](const std::string& address) { OpenHelpPage(address); }), desktopOpen_(OpenWithDesktop) {}

void HelpController::BuildMenu(QMenuBar* bar) {
    QMenu* help = actions_.AddMenu(bar, "Help1", "&Help");
    actions_.AddItems(help, {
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
}

void HelpController::SetHelpBus(std::shared_ptr<QDBusConnection> bus) {
    QorHelpServer1.reset();
    helpBus_ = std::move(bus);
}

// The caller keeps the pointer for its whole request: the client may be
// dropped while a call waits (the window is closing).
std::shared_ptr<TQorHelpServer> HelpController::HelpProgram() {
    if (!QorHelpServer1) {
        QorHelpServer1 = helpBus_ ? std::make_shared<TQorHelpServer>(*helpBus_) : std::make_shared<TQorHelpServer>();
        QorHelpServer1->OnServiceMissing = RegisterHelpProgram;
        QorHelpServer1->OnServiceNotStarted = StartHelpProgram;
    }
    return QorHelpServer1;
}

void HelpController::OpenHelpPage(const std::string& address) {
    if (desktopOpen_(address)) return;
    std::string why;
    if (!address.empty() && address.front() == '/') {
        try {
            const std::shared_ptr<TQorHelpServer> help = HelpProgram();
            help->ShowPage(platform::ToLatin1(AddressUrl(address).toString()));
            help->ShowHelp();
            return;
        } catch (const QorHelpComError& error) {
            why = std::string("\n") + error.what();
        }
    }
    window_.AppMessageBox("No program could show " + address + "." + why + "\nOpen it in a web browser.",
                          "Help Page Not Shown", msgbox::kOk);
}

void HelpController::ShowCommandHelp(bool command) {
    try {
        const std::shared_ptr<TQorHelpServer> help = HelpProgram();
        help->NewINIFile(helpSettingsFile_);
        if (!window_.exchangeVendor.empty()) help->SetExchangeVendor(window_.exchangeVendor);
        if (!window_.exchangeSubset.empty()) help->SetExchangeSubset(window_.exchangeSubset);
        const std::string& lookUp = command ? window_.helpCommand : window_.helpPrintout;
        if (!lookUp.empty()) help->Search(lookUp);
        help->ShowHelp();
    } catch (const QorHelpComError& error) {
        window_.AppMessageBox(std::string("The help program qorhelp could not be reached.\n") + error.what(),
                              "Help Program Unavailable", msgbox::kOk);
    }
}

bool HelpController::WebHelpReachable(const std::string& address) {
    const TForm1::CloseHold hold(window_);
    const Probe probe = ProbeAddress(address, window_);
    if (probe == Probe::Reachable) return true;
    session::QorvaneSettings& settings = window_.ProgramSettings();
    if (settings.showNetHelpUnavail && !window_.CloseWanted()) {
        std::string text = "Intranet help unavailable - will use local help files";
        if (probe == Probe::SocketError) text += "\n\nPossible LAN failure";
        bool noShow = false;
        window_.dlgCustomMsg->Execute(text, "Online Help Unavailable", msgbox::kOk | msgbox::kNoShowCheck, &noShow);
        settings.showNetHelpUnavail = !noShow;
    }
    return false;
}

struct HelpController::Manual {
    std::string session::QorvaneSettings::*web;
    std::string session::QorvaneSettings::*local;
    const char* notFoundText;
    const char* notFoundCaption;
};

void HelpController::OpenManual(const Manual& manual) {
    const session::QorvaneSettings& settings = window_.ProgramSettings();
    const std::string& web = settings.*manual.web;
    const std::string& local = settings.*manual.local;
    const std::string address = web.empty() ? local : web;
    if (address.empty()) {
        window_.AppMessageBox(manual.notFoundText, manual.notFoundCaption, msgbox::kOk);
        return;
    }
    // With the local pages at hand an unreachable intranet is no news
    // worth a box: the status bar says which copy opens.
    if (LocalPageExists(local)) {
        const TForm1::CloseHold hold(window_);
        const bool web = address != local && ProbeAddress(address, window_) == Probe::Reachable;
        if (!web && address != local) window_.StatusBar->SetStatus("Intranet help unavailable - showing the local help files");
        openPage_(web ? address : local);
        return;
    }
    openPage_(WebHelpReachable(address) ? address : local);
}

void HelpController::OpenUserManual() {
    OpenManual({&session::QorvaneSettings::userManualWeb, &session::QorvaneSettings::userManualLocal,
                "User manual not found, check the [application] usermanual entries in qorvane.ini.",
                "User Manual Not Found"});
}

void HelpController::OpenLanguageGuide() {
    OpenManual({&session::QorvaneSettings::languageGuideWeb, &session::QorvaneSettings::languageGuideLocal,
                "Language guide not found, check [application] languageguide entries in qorvane.ini.",
                "Language Guide Not Found"});
}

// A home page opens without a probe.
void HelpController::OpenHomePage(const std::string& address, const char* notFoundText, const char* notFoundCaption) {
    if (address.empty()) {
        window_.AppMessageBox(notFoundText, notFoundCaption, msgbox::kOk);
        return;
    }
    openPage_(address);
}

void HelpController::OpenQorvaneHomePage() {
    OpenHomePage(window_.ProgramSettings().qorvaneHomePage,
                 "Qorvane Homepage not found, check [application] qorvanehomepage entry in qorvane.ini.",
                 "Qorvane Homepage Not Found");
}

void HelpController::OpenKavaneHomePage() {
    OpenHomePage(window_.ProgramSettings().kavaneHomePage,
                 "Kavane homepage not found, check [application] kavanehomepage entry in qorvane.ini.",
                 "Kavane Homepage Not Found");
}

void HelpController::ShowAbout() {
    window_.dlgAboutBox->Execute(platform::ToLatin1(window_.windowTitle()), window_.ProgramSettings().supportContact,
                                 window_.backEndVersion);
}
