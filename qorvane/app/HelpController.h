// The Help menu: the manuals and home pages opened with the desktop, the
// about box, and network-element commands and printouts looked up in the
// help program, which the window drives as a client of its automation
// server on the session bus. The window's help inputs (the last command and
// printout, the exchange's vendor and subset) and the program's settings
// are read from the window when a command runs.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class ActionRegistry;
class QDBusConnection;
class QMenuBar;
class TForm1;
class TQorHelpServer;

class HelpController : public QObject {
public:
    HelpController(TForm1& window, ActionRegistry& actions);

    // The Help menu, appended to the bar; the window connects its items.
    void BuildMenu(QMenuBar* bar);

    // Looks the last command (or printout) up in the help program.
    void ShowCommandHelp(bool command);
    // An HTTP GET of the address answers 200; otherwise the operator is told
    // (unless told not to) that the local copy will be used.
    bool WebHelpReachable(const std::string& address);
    // The web copy when its server answers, else the local copy.
    void OpenUserManual();
    void OpenLanguageGuide();
    void OpenQorvaneHomePage();
    void OpenKavaneHomePage();
    void ShowAbout();

    // A page with the desktop's browser; a local page the desktop cannot
    // open (a machine without a browser) in the help program's browser;
    // a box when neither shows it.
    void OpenHelpPage(const std::string& address);

    // The bus the help program is reached on (the session bus when none is
    // given); a client made on the bus before is let go.
    void SetHelpBus(std::shared_ptr<QDBusConnection> bus);
    // The machine's help settings file the help program is given.
    void SetHelpSettingsFile(std::string path) { helpSettingsFile_ = std::move(path); }
    // How an address is opened: OpenHelpPage unless replaced (a test
    // records the addresses instead).
    void SetPageOpener(std::function<void(const std::string& address)> open) { openPage_ = std::move(open); }
    // The desktop's opening of an address: false when no program took it.
    void SetDesktopOpener(std::function<bool(const std::string& address)> open) { desktopOpen_ = std::move(open); }

private:
    struct Manual;
    void OpenManual(const Manual& manual);
    void OpenHomePage(const std::string& address, const char* notFoundText, const char* notFoundCaption);
    // The client of the help program, made on first use.
    std::shared_ptr<TQorHelpServer> HelpProgram();

    TForm1& window_;
    ActionRegistry& actions_;
    std::string helpSettingsFile_;
    std::shared_ptr<QDBusConnection> helpBus_;
    std::shared_ptr<TQorHelpServer> QorHelpServer1;  // made on first use
    std::function<void(const std::string& address)> openPage_;
    std::function<bool(const std::string& address)> desktopOpen_;
};
