/*
 * Builds the window around the help panel, settles the folder and settings paths at the start, and
 * links the File menu to the browser. The constructor's order matters, because the working
 * directory changes partway through. The panel asks for its settings through
 * WebUModuleHelp1INIFileRequired, and both ways of closing end in Close1Click, which hides the
 * window and does not destroy it.
 */
#include "QorHelpForm.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QMenuBar>
#include <algorithm>
#include <unistd.h>

#include "AppFolders.h"
#include "HelpCommandLine.h"
#include "HelpPageAddress.h"
#include "Latin1.h"
#include "MessageService.h"
#include "TWebUModuleHelp.h"
#include "WebEngineBrowser.h"

namespace qorhelp {

const char* const kHelpCaption = "Qorhelp (Qorvane Help)";

TForm1::TForm1(const std::vector<std::string>& arguments, const std::string& programFile, BrowserPort* browser,
               QWidget* browserView)
    : QMainWindow(nullptr) {
    setWindowTitle(kHelpCaption);
    setGeometry(135, 81, 870, 640);
    // The embedded browser is port and widget in one, so a view passed without a browser is not
    // used.
    if (browser == nullptr) {
        auto* embedded = new WebEngineBrowser;
        browser = embedded;
        browserView = embedded;
    }
    browser_ = browser;
    WebUModuleHelp1 = new TWebUModuleHelp(this, *browser, browserView);
    setCentralWidget(WebUModuleHelp1);
    WebUModuleHelp1->INIFileRequired = [this](TWebUModuleHelp&) { WebUModuleHelp1INIFileRequired(); };
    // The window's preset settings file, in the working directory the
    // program was started in.
    WebUModuleHelp1->SetHelpINIFile(platform::ToLatin1(QDir::current().absoluteFilePath("qorvane.ini")));
    BuildMenu();

    programFolder_ = HelpProgramFolder(programFile);
    // The preset settings path above is made absolute before this change of directory; afterwards
    // it would name a file in the program folder. If the change fails, the folder is cleared and
    // PageFolders stays empty.
    if (!programFolder_.empty() && ::chdir(programFolder_.c_str()) != 0) programFolder_.clear();
    PageFolders = HelpPageFolders(programFolder_);
    // An empty first argument leaves this empty, which makes WebUModuleHelp1INIFileRequired ask
    // the user for a file.
    INIFilePath = !arguments.empty()
                      ? arguments.front()
                      : platform::AppFolders::QorvanePath(platform::AppFolder::MachineDataDirectory) + "/umodule.ini";
}

void TForm1::BuildMenu() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    connect(file->addAction(tr("&Print")), &QAction::triggered, this, &TForm1::Print1Click);
    connect(file->addAction(tr("&Save")), &QAction::triggered, this, &TForm1::Save1Click);
    file->addSeparator();
    connect(file->addAction(tr("&Close")), &QAction::triggered, this, &TForm1::Close1Click);
    // The help items have no actions yet.
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    for (const char* caption : {"NE &Command Description", "NE &Printout Description", "-", "Qorvane User Manual",
                                "Qorvane / Qorix Language Guide", "-", "Qorvane Home Page", "Kavane Home Page", "-",
                                "About Qorhelp"}) {
        if (std::string(caption) == "-") {
            help->addSeparator();
        } else {
            help->addAction(tr(caption));
        }
    }
}

void TForm1::AddHelpServer(const void* server) {
    if (std::find(helpServers_.begin(), helpServers_.end(), server) == helpServers_.end()) {
        helpServers_.push_back(server);
    }
}

void TForm1::ShowHelp() {
    show();
    // Only the minimized flag is taken away, so a maximized window comes back maximized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    setFocus();
}

void TForm1::Print1Click() { browser_->Print(); }

void TForm1::Save1Click() { browser_->SaveAs(); }

void TForm1::Close1Click() {
    hide();
    // The window is already hidden if OnClosed ends the program. Calling an empty std::function
    // would throw, hence the test.
    if (OnClosed) OnClosed();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps Qt from closing the window itself; Close1Click hides it, so
    // OnClosed hears of the window button and the menu alike.
    event->ignore();
    Close1Click();
}

void TForm1::WebUModuleHelp1INIFileRequired() {
    // The dialog loop below is reached only with an empty INIFilePath; the default path, too, is
    // handed over here.
    if (!INIFilePath.empty()) {
        WebUModuleHelp1->SetHelpINIFile(INIFilePath);
        return;
    }
    const std::string title = std::string(kHelpCaption) + " - INI file error";
    // Each turn tests the file set last: a good one ends the loop, while cancelling leaves it with
    // a second message and the settings path unchanged.
    while (!WebUModuleHelp1->CheckINILoaded()) {
        platform::MessageService::Show(this, title,
                                       "Unable to retrieve help configuration data from INI file \"" +
                                           WebUModuleHelp1->HelpINIFile() + "\"",
                                       platform::MessageButtons::Ok, platform::MessageIcon::Error);
        QFileDialog dialog(this, tr("Plese select help INI file to use"), platform::FromLatin1(programFolder_),
                           tr(".ini files (*.ini *.INI)"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            platform::MessageService::Show(this, title, "Unable to load configuration file",
                                           platform::MessageButtons::Ok, platform::MessageIcon::Error);
            return;
        }
        WebUModuleHelp1->SetHelpINIFile(platform::ToLatin1(dialog.selectedFiles().front()));
    }
}

}  // namespace qorhelp
