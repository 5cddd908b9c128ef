// The help program's single window: the help panel and a menu. Closing it
// hides it and tells OnClosed, which decides whether the program ends.
#pragma once

#include <QMainWindow>
#include <functional>
#include <string>
#include <vector>

#include "BrowserPort.h"

class QAction;

namespace qorhelp {

class TWebUModuleHelp;

extern const char* const kHelpCaption;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // The arguments come without the program name. The program file decides
    // the program folder (HelpProgramFolder), which becomes the working
    // directory. Without a browser the embedded one is made.
    TForm1(const std::vector<std::string>& arguments, const std::string& programFile,
           BrowserPort* browser = nullptr, QWidget* browserView = nullptr);

    TWebUModuleHelp* WebUModuleHelp1 = nullptr;
    std::string INIFilePath;
    const std::string& ProgramFolder() const { return programFolder_; }
    // The folders of the installed help pages a client may have shown
    // (HelpPageFolders of the program folder).
    std::vector<std::string> PageFolders;

    // Every server object that has shown the window, each once.
    const std::vector<const void*>& HelpServers() const { return helpServers_; }
    void AddHelpServer(const void* server);

    // Shows the window at the front with the input focus.
    void ShowHelp();

    void Print1Click();
    void Save1Click();
    void Close1Click();
    // The window was closed (hidden) by its user.
    std::function<void()> OnClosed;
    // The panel needs the settings: the path of the command line, else
    // the user picks a file until every module has its settings.
    void WebUModuleHelp1INIFileRequired();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenu();

    BrowserPort* browser_;
    std::string programFolder_;
    std::vector<const void*> helpServers_;
};

}  // namespace qorhelp
