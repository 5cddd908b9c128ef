// The Help menu's handlers, which the help controller carries out
// (app/HelpController.h). The window keeps the names its menu calls them by.
#include "app/TForm1.h"

#include "app/ActionRegistry.h"
#include "app/HelpController.h"

#include <QAction>

// Creates the help controller and has it build its menu, then connects each menu action to a
// window method that passes the call straight back to the controller. The methods below
// dereference help_ unchecked, so this must run before any of them, and actions_ must already
// exist.
void TForm1::BuildHelpMenu() {
    help_ = new HelpController(*this, *actions_);
    help_->BuildMenu(menuBar());
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"NECommandDescription1", [this] { ShowCommandHelp(true); }},
        {"NEPrintoutDescription1", [this] { ShowCommandHelp(false); }},
        {"QorvaneUserManual1", [this] { QorvaneUserManual1Click(); }},
        {"LanguageGuide1", [this] { LanguageGuide1Click(); }},
        {"QorvaneHomePage1", [this] { QorvaneHomePage1Click(); }},
        {"KavaneHomePage1", [this] { KavaneHomePage1Click(); }},
        {"AboutQorvane1", [this] { AboutQorvane1Click(); }},
    };
    // connect copies each handler, so the local table may go when the method returns; with this as
    // context, the connections end with the window.
    for (const auto& [id, command] : commands) connect(&actions_->Get(id), &QAction::triggered, this, command);
}

// True comes from NECommandDescription1, false from NEPrintoutDescription1.
void TForm1::ShowCommandHelp(bool command) { help_->ShowCommandHelp(command); }
// Unlike its neighbours, bound to no menu action here; it returns the controller's answer to its
// caller.
bool TForm1::WebHelpReachable(const std::string& address) { return help_->WebHelpReachable(address); }
void TForm1::QorvaneUserManual1Click() { help_->OpenUserManual(); }
void TForm1::LanguageGuide1Click() { help_->OpenLanguageGuide(); }
void TForm1::QorvaneHomePage1Click() { help_->OpenQorvaneHomePage(); }
void TForm1::KavaneHomePage1Click() { help_->OpenKavaneHomePage(); }
void TForm1::AboutQorvane1Click() { help_->ShowAbout(); }
