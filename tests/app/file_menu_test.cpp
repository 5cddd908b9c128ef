// The File menu of the main window: its items and their enabling, new and
// saved script files, the stop question, closing the user script's tab, the
// reopen list and the favourites kept in session.ini, a second program, and
// the capture log opened and closed by the menu, by scripts (LOG, CLOSE) and
// by automation requests.
#include "AppFolders.h"
#include "app/TdlgCustomMsg.h"
#include "app/TForm1.h"
#include "app/ActionRegistry.h"
#include "app/CaptureLogController.h"
#include "app/FileMenuController.h"
#include "bus/ITmessage.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "CFView/TTabbedCMDFileView.h"
#include "DebugMessages/TDebugMessages.h"
#include "StatusCoolBar/TStatusCoolBar.h"
#include "Terminal/TKelm.h"
#include "session/Settings.h"

#include "DialogAnswerer.h"
#include "GuiTestApp.h"
#include "ProgramDialogAnswers.h"
#include "SimElementServer.h"
#include "TempFolder.h"
#include "WindowRequestRig.h"
#include "WindowRig.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

// Connects the started window to the element from the Actions menu
// (connection_commands_test.cpp).
bool ConnectFromTheMenu(WindowRig& rig, SimElementServer& element);

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program that writes its arguments, one a line, to the file `out`.
std::string WriteArgumentRecorder(const std::string& path, const std::string& out) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << out << ".part'\nmv '" << out
                        << ".part' '" << out << "'\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

// The window's menu item or tool button of the id.
QAction* Item(TForm1& window, const std::string& id) { return &window.Actions().Get(id); }

std::string Caption(const QAction* item) { return item->text().replace("&&", "&").toStdString(); }

// ------------------------------------------------------------ capture-log requests on a bare window

class CaptureLogRequestsTest : public BareWindowTest {
protected:
    void SetUp() override {
        BareWindowTest::SetUp();
        form->Automation().OnJobCompleted = [this](void* server, int32_t job, int32_t result, int32_t error) {
            jobs.push_back({server, job, result, error});
        };
    }

    // A script's request; the answer it read.
    bool Script(int32_t number, const std::string& name) {
        port.requestOk = false;
        ScriptRequest request(Bus(), number, {name});
        EXPECT_TRUE(WindowRig::WaitUntil([&] { return request.Done(); }, 5000));
        return port.requestOk;
    }
    // An automation request; the job's result.
    int32_t Automation(int32_t number, const std::string& name) {
        auto* request = static_cast<ITmessage*>(Bus().GetMessage(number));
        request->server = &client;
        request->JobID = ++lastJob;
        msg::SetText(*request, 0, name);
        ZELmessage* posted = request;
        EXPECT_TRUE(Bus().Post(msg::MainQueue, posted, true));
        const size_t before = jobs.size();
        EXPECT_TRUE(WindowRig::WaitUntil([&] { return jobs.size() > before; }, 5000));
        if (jobs.size() == before) return 1;
        EXPECT_EQ(jobs.back().server, &client);
        EXPECT_EQ(jobs.back().job, lastJob);
        EXPECT_EQ(jobs.back().error, 0);
        EXPECT_FALSE(form->Automation().JobPending());
        return jobs.back().result;
    }
    // What went to COMM since, as number and a0.
    std::vector<std::pair<int32_t, std::string>> TakeComm() {
        std::vector<std::pair<int32_t, std::string>> seen;
        for (ZELmessage* m = nullptr; Bus().Queue(msg::CommQueue)->Pop(m) && m != nullptr; m = nullptr) {
            seen.emplace_back(m->Type, msg::GetText(*m, 0));
            Bus().ReleaseMessage(m);
        }
        return seen;
    }
    std::string OpenLog() const { return form->Kelm->GetLogFile(); }

    struct Job {
        void* server;
        int32_t job, result, error;
    };
    TempFolder folder;
    std::vector<Job> jobs;
    int client = 0;
    int32_t lastJob = 0;
};

// LOG and CLOSE from a script, in the order an operator's script might use
// them; the answer says whether the log is what was asked.
TEST_F(CaptureLogRequestsTest, ScriptLogAndCloseAnswerWhetherTheLogIsAsAsked) {
    const std::string log = folder / "capture.log";
    const std::string unopenable = folder / "no-such-folder/capture.log";
    // No log name kept yet: a log that cannot be opened is still a failure.
    EXPECT_FALSE(Script(218, unopenable));
    EXPECT_EQ(OpenLog(), "");
    EXPECT_TRUE(Script(218, ""));  // nothing open, nothing kept: as asked

    EXPECT_TRUE(Script(218, log));
    EXPECT_EQ(OpenLog(), log);
    EXPECT_EQ(form->CaptureLog().Name(), log);
    EXPECT_EQ(form->StatusBar->LogFile(), log);
    EXPECT_TRUE(Item(*form, "ViewLogFile1")->isEnabled());

    // Another file's name goes to the communications program; the log stays.
    EXPECT_TRUE(Script(221, "other.txt"));
    EXPECT_EQ(TakeComm(), (std::vector<std::pair<int32_t, std::string>>{{30, "other.txt"}}));
    EXPECT_EQ(OpenLog(), log);

    EXPECT_TRUE(Script(221, log));
    EXPECT_EQ(OpenLog(), "");
    EXPECT_FALSE(Item(*form, "ViewLogFile1")->isEnabled());
    EXPECT_EQ(form->StatusBar->LogFile(), "");

    // With a log name kept, an empty LOG closes but answers false; the name
    // stays for GETLOG and the next Enable Logging.
    EXPECT_TRUE(Script(218, log));
    EXPECT_FALSE(Script(218, ""));
    EXPECT_EQ(OpenLog(), "");
    EXPECT_EQ(form->CaptureLog().Name(), log);
    EXPECT_FALSE(Script(218, unopenable));

    EXPECT_TRUE(Script(218, log));
    EXPECT_TRUE(Script(221, ""));
    EXPECT_EQ(OpenLog(), "");
    EXPECT_TRUE(TakeComm().empty());
}

// A script written for a case-blind file system names the log's folder in
// another letter case and with backslashes; the log lands in that folder.
TEST_F(CaptureLogRequestsTest, AScriptsLogNameIsResolvedLikeItsOtherFileNames) {
    std::filesystem::create_directories(folder / "Logs");
    EXPECT_TRUE(Script(218, folder.Path() + "\\LOGS\\day.log"));
    EXPECT_EQ(OpenLog(), folder / "Logs/day.log");
    EXPECT_TRUE(Script(221, folder.Path() + "\\logs\\DAY.LOG"));
    EXPECT_EQ(OpenLog(), "");
    EXPECT_TRUE(TakeComm().empty());
}

TEST_F(CaptureLogRequestsTest, AutomationLogRequestsCompleteTheirJobsAtOnce) {
    const std::string log = folder / "auto.log";
    EXPECT_EQ(Automation(308, log), -1);
    EXPECT_EQ(OpenLog(), log);
    EXPECT_EQ(Automation(308, folder / "missing/auto.log"), 0);
    EXPECT_EQ(OpenLog(), "");
    EXPECT_EQ(Automation(308, log), -1);
    EXPECT_EQ(Automation(309, "elsewhere.txt"), -1);
    EXPECT_EQ(TakeComm(), (std::vector<std::pair<int32_t, std::string>>{{30, "elsewhere.txt"}}));
    EXPECT_EQ(OpenLog(), log);
    EXPECT_EQ(Automation(309, ""), -1);
    EXPECT_EQ(OpenLog(), "");
}

// ------------------------------------------------------------ the started window

class FileMenuTest : public GuiTest {
protected:
    void SetUp() override {
        ASSERT_EQ(rig->StartStatus(), 0);
        ASSERT_TRUE(rig->WaitForComms());
    }
    TForm1& Form() { return rig->Window(); }
    TTabbedCMDFileView& Editor() { return *Form().Editor(); }
    std::string WriteScript(const std::string& name, const std::string& text) {
        return rig->Home().WriteFile(name, text);
    }
    bool Loaded(const std::string& path) {
        return WindowRig::WaitUntil(
            [&] { return Form().StatusBar->ScriptStatus() == path && Form().Actions().Get("Run1").isEnabled(); });
    }
    bool LoadAndWait(const std::string& path) {
        Form().LoadScript(path);
        return Loaded(path);
    }
    // The enabled state of the file commands, in a fixed order.
    std::vector<bool> FileCommandStates() {
        std::vector<bool> states;
        for (const char* id : {"New1", "BNew1", "Open1", "BOpen1", "Reopen1", "Save1", "BSave1", "SaveAll1", "BSaveAll1",
                               "SaveAs1", "Close1", "BClose1", "CloseAll1"})
            states.push_back(Item(Form(), id)->isEnabled());
        return states;
    }

    std::unique_ptr<WindowRig> rig = std::make_unique<WindowRig>();
};

TEST_F(FileMenuTest, MenuItemsInOrderAndTheCommandsEnabledAsTheEditorStands) {
    std::vector<std::string> items;
    for (QAction* item : Form().Actions().Menu("File1").actions())
        items.push_back(item->isSeparator() ? "-" : Caption(item) + " " + item->shortcut().toString().toStdString());
    const std::vector<std::string> expected{
        "&New Script File Alt+Shift+N", "New &Qorvane ",    "-",
        "&Open Script File ",     "&Reopen Script File ",   "&Favourite Script Files ",
        "Add to Favourites ",     "-",                      "&Save Script File ",
        "Save Script File &As ",  "Save All Script Files ", "-",
        "&Close Script File ",    "Close All Script Files ", "-",
        "Enable &Logging ",       "&View Log File ",        "&Disable Logging ",
        "-",                      "E&xit Alt+F4"};
    EXPECT_EQ(items, expected);
    EXPECT_EQ(Item(Form(), "UScript1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_EQ(Item(Form(), "UScript10")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
    EXPECT_FALSE(Item(Form(), "ViewLogFile1")->isEnabled());
    // At the start no file is open: nothing to save or close.
    EXPECT_FALSE(Item(Form(), "BSave1")->isEnabled() || Item(Form(), "BSaveAll1")->isEnabled() ||
                 Item(Form(), "BClose1")->isEnabled());

    // Two tabs: the first modified, the second (active) not.
    Form().scriptingMode = 1;
    Item(Form(), "New1")->trigger();
    Editor().ActiveView()->Editor()->insertPlainText("@integer a\n");
    Item(Form(), "New1")->trigger();
    ASSERT_EQ(Editor().GetFileCount(), 2);

    struct Case {
        const char* what;
        bool newFile, open, save, close;
        bool activeModified;
        std::vector<bool> expected;  // in FileCommandStates' order
    };
    //                                 New     Open       Save    SaveAll  As  Close
    const std::vector<Case> cases = {
        {"all, other file modified", true, true, true, true, false,
         {1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1}},
        {"all, active modified", true, true, true, true, true,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"running: nothing", false, false, false, false, true,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"new and close only", true, false, false, true, true,
         {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor().ActiveView()->SetModified(c.activeModified);
        Form().EnableFileCommands(c.newFile, c.open, c.save, c.close);
        EXPECT_EQ(FileCommandStates(), c.expected);
    }
}

// In the Auto scripting mode New asks to switch the scripting mode first,
// and opens a tab only once the operator has chosen a mode to write in.
TEST_F(FileMenuTest, NewOpensATabOnlyOnceTheAutoModeIsLeft) {
    ASSERT_EQ(Form().scriptingMode, 0);
    DialogAnswerer answers;
    answers.Add(PressBoxButton(&TdlgCustomMsg::btnNo));
    Item(Form(), "New1")->trigger();
    EXPECT_EQ(Editor().GetFileCount(), 0);

    answers.Add(PressBoxButton(&TdlgCustomMsg::btnYes));
    answers.Add(ChooseScriptingMode(1));
    Item(Form(), "BNew1")->trigger();
    EXPECT_EQ(Form().scriptingMode, 1);
    EXPECT_EQ(Editor().GetFileCount(), 1);
    EXPECT_TRUE(Item(Form(), "Close1")->isEnabled() && Item(Form(), "SaveAs1")->isEnabled());
    EXPECT_FALSE(Item(Form(), "Save1")->isEnabled());
}

// An edit enables Save and Save All; Save writes the file and loads it
// again as the user script, after which there is nothing left to save.
TEST_F(FileMenuTest, SaveFollowsTheEditsAndLoadsTheSavedScript) {
    const std::string path = WriteScript("edited.zls", "@integer a\n");
    ASSERT_TRUE(LoadAndWait(path));
    EXPECT_FALSE(Item(Form(), "Save1")->isEnabled() || Item(Form(), "SaveAll1")->isEnabled());

    QPlainTextEdit* text = Editor().ActiveView()->Editor();
    text->moveCursor(QTextCursor::Start);
    text->insertPlainText("@integer b\n");
    EXPECT_TRUE(Item(Form(), "Save1")->isEnabled() && Item(Form(), "BSave1")->isEnabled());
    EXPECT_TRUE(Item(Form(), "SaveAll1")->isEnabled() && Item(Form(), "BSaveAll1")->isEnabled());

    Form().StatusBar->SetScriptStatus("");
    Item(Form(), "BSave1")->trigger();
    EXPECT_EQ(ReadText(path).substr(0, 22), "@integer b\n@integer a\n");
    ASSERT_TRUE(Loaded(path));
    EXPECT_FALSE(Item(Form(), "Save1")->isEnabled() || Item(Form(), "SaveAll1")->isEnabled());
    EXPECT_EQ(Caption(Item(Form(), "UScript1")), path);
}

// Opening while a script runs asks first: No leaves it running and opens
// nothing, Yes pauses it and goes on to the file dialog.
TEST_F(FileMenuTest, TheStopQuestionNoKeepsTheScriptRunningYesPausesIt) {
    const std::string loop = WriteScript("loop.zls", "@integer n\n@while true do @begin\n   @n = n + 1\n@end\n");
    ASSERT_TRUE(LoadAndWait(loop));
    Form().Actions().Get("Run1").trigger();
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Form().Actions().Get("Pause1").isEnabled(); }));
    Form().EnableFileCommands(true, true, true, true);  // as if reached another way

    std::string question;
    {
        DialogAnswerer answers({PressBoxButton(&TdlgCustomMsg::btnNo, &question)});
        Item(Form(), "Open1")->trigger();
        EXPECT_EQ(answers.Seen().size(), 1u);  // no file dialog followed
    }
    EXPECT_EQ(question, "Do you wish to stop execution?");
    EXPECT_TRUE(Form().Run().Running());

    const std::string other = WriteScript("other.zls", "@integer b\n");
    {
        DialogAnswerer answers({PressBoxButton(&TdlgCustomMsg::btnYes), DialogAnswerer::ChooseFile(QString::fromStdString(other))});
        Item(Form(), "Open1")->trigger();
        ASSERT_EQ(answers.Seen().size(), 2u);
        EXPECT_TRUE(answers.Seen()[0].endsWith("Script Running")) << answers.Seen()[0].toStdString();
    }
    EXPECT_FALSE(Form().Run().Running());
    EXPECT_TRUE(Form().Run().Paused());
    EXPECT_TRUE(Loaded(other));
}

// Closing the user script's tab while a library's tab remains makes that
// file the user script, without loading it; Close All leaves none.
TEST_F(FileMenuTest, ClosingTheUserScriptsTabHandsTheScriptToTheTabLeft) {
    const std::string lib = WriteScript("tools.lib", "@library tools\n@integer counter\n");
    const std::string main = WriteScript("main.zls", "@uselibraryfile(\"" + lib + "\")\n@inc(counter)\n");
    DialogAnswerer noBoxExpected;
    ASSERT_TRUE(LoadAndWait(main));
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Editor().GetFileCount() == 2; }));
    int32_t index = 0;
    std::string active;
    ASSERT_TRUE(Editor().GetActive(index, active));
    ASSERT_EQ(active, main);

    Form().StatusBar->SetScriptStatus("");
    Item(Form(), "Close1")->trigger();
    EXPECT_EQ(Form().userScriptFile, lib);
    EXPECT_EQ(Editor().GetFileCount(), 1);

    Item(Form(), "CloseAll1")->trigger();
    EXPECT_EQ(Form().userScriptFile, "");
    EXPECT_EQ(Editor().GetFileCount(), 0);
    EXPECT_FALSE(Item(Form(), "Close1")->isEnabled() || Item(Form(), "CloseAll1")->isEnabled() ||
                 Item(Form(), "SaveAs1")->isEnabled());
}

// Loaded scripts head the reopen list and favourites fill the first free
// slot; both are written to session.ini at shutdown and shown again by the
// next start in that home.
TEST_F(FileMenuTest, ReopenListAndFavouritesRoundTripThroughSessionIni) {
    const std::string first = WriteScript("first.zls", "@integer a\n");
    const std::string second = WriteScript("dir & co/second.zls", "@integer b\n");
    ASSERT_TRUE(LoadAndWait(first));
    ASSERT_TRUE(LoadAndWait(second));
    EXPECT_EQ(Caption(Item(Form(), "UScript1")), second);
    EXPECT_EQ(Caption(Item(Form(), "UScript2")), first);
    EXPECT_FALSE(Item(Form(), "UScript3")->isVisible());

    {
        DialogAnswerer answers({DialogAnswerer::ChooseFile(QString::fromStdString(second))});
        Item(Form(), "AddtoFavourites1")->trigger();
        ASSERT_EQ(answers.Seen().size(), 1u);
        EXPECT_EQ(answers.Seen()[0], "Select script file");
    }
    EXPECT_EQ(Form().Favourites().Get(0), second);
    EXPECT_EQ(Caption(Item(Form(), "Favourites1")), "second.zls");
    EXPECT_FALSE(Item(Form(), "Favourites2")->isVisible());

    Item(Form(), "UScript2")->trigger();
    ASSERT_TRUE(Loaded(first));
    Item(Form(), "Favourites1")->trigger();
    ASSERT_TRUE(Loaded(second));

    // The session's settings sit in the roaming folder under the session's number.
    const std::string number = std::filesystem::path(Form().SessionFolder()).filename().string();
    Form().Shutdown();
    const std::string ini = ReadText(platform::AppFolders::Path(platform::AppFolder::UserRoamingDirectory) + "/" +
                                     platform::AppFolders::kSubfolder + "/" + number + "/session.ini");
    EXPECT_NE(ini.find("reopen1=" + second), std::string::npos) << ini;
    EXPECT_NE(ini.find("reopen2=" + first), std::string::npos) << ini;
    EXPECT_NE(ini.find("Favourites1=" + second), std::string::npos) << ini;

    // The next start in the same home.
    session::CommandLine commandLine;
    commandLine.arguments = {platform::AppFolders::Path(platform::AppFolder::ProgramDirectory) + "/qorvane"};
    commandLine.noLock = true;
    TForm1 next;
    ASSERT_EQ(next.StartUp(commandLine), 0);
    EXPECT_EQ(Caption(Item(next, "UScript1")), second);
    EXPECT_EQ(Caption(Item(next, "UScript2")), first);
    EXPECT_EQ(Caption(Item(next, "Favourites1")), "second.zls");
    EXPECT_TRUE(Item(next, "Favourites1")->isVisible());
    next.Shutdown();
}

// With all fifteen slots taken the operator is told and offered the
// favourite to replace; a cancelled file dialog keeps all fifteen.
TEST_F(FileMenuTest, ASixteenthFavouriteOffersOneToReplace) {
    std::vector<std::string> paths;
    for (int i = 1; i <= 15; ++i) paths.push_back(WriteScript("fav" + std::to_string(i) + ".cmd", "\n"));
    for (const std::string& path : paths) {
        DialogAnswerer answers({DialogAnswerer::ChooseFile(QString::fromStdString(path))});
        Item(Form(), "AddtoFavourites1")->trigger();
    }
    for (int i = 0; i < 15; ++i) ASSERT_EQ(Form().Favourites().Get(i), paths[size_t(i)]);

    std::string full;
    {
        DialogAnswerer answers({PressBoxButton(&TdlgCustomMsg::btnOK, &full)});
        Item(Form(), "AddtoFavourites1")->trigger();
    }
    EXPECT_EQ(full, "The Favourites list is full.\nYou need to remove a file\nbefore you can add any more.\n");
    ASSERT_NE(Form().FileMenu().FavouritesRemoveMenu(), nullptr);
    auto* scripts = Form().FileMenu().FavouritesRemoveMenu()->findChild<QMenu*>("scripts");
    ASSERT_NE(scripts, nullptr);
    ASSERT_EQ(scripts->actions().size(), 15);
    EXPECT_EQ(Caption(scripts->actions()[3]), "Remove fav4.cmd");
    EXPECT_EQ(Form().FileMenu().FavouritesRemoveMenu()->actions().back()->text(), "Cancel");

    {
        DialogAnswerer answers({DialogAnswerer::Cancel()});
        scripts->actions()[3]->trigger();
    }
    for (int i = 0; i < 15; ++i) EXPECT_EQ(Form().Favourites().Get(i), paths[size_t(i)]);

    const std::string replacement = WriteScript("new.cmd", "\n");
    {
        DialogAnswerer answers({DialogAnswerer::ChooseFile(QString::fromStdString(replacement))});
        scripts->actions()[3]->trigger();
    }
    EXPECT_EQ(Form().Favourites().Get(3), replacement);
    EXPECT_EQ(Caption(Item(Form(), "Favourites4")), "new.cmd");
    EXPECT_EQ(Form().Favourites().Get(4), paths[4]);
}

// New Qorvane starts the program from its own folder, with the scripting
// mode's switch, without a shell.
TEST_F(FileMenuTest, NewQorvaneStartsTheProgramOfItsFolderInTheSameMode) {
    const std::string programFolder = platform::AppFolders::Path(platform::AppFolder::ProgramDirectory);
    const std::string record = rig->Home() / "arguments.txt";
    WriteArgumentRecorder(programFolder + "/qorvane", record);
    const std::pair<int32_t, std::string> modes[] = {{0, ""}, {1, "-qorvane\n"}, {2, "-kavane6\n"}};
    for (const auto& [mode, arguments] : modes) {
        SCOPED_TRACE(mode);
        std::filesystem::remove(record);
        Form().scriptingMode = mode;
        Item(Form(), "NewQorvane1")->trigger();
        ASSERT_TRUE(WindowRig::WaitUntil([&] { return std::filesystem::exists(record); }));
        EXPECT_EQ(ReadText(record), arguments);
    }
}

// ------------------------------------------------------------ the capture log with the element

class CaptureLogTest : public GuiTest {
protected:
    SimElementServer element;
    TempFolder folder;
};

// Enable Logging takes a new file; everything the element sends while it is
// open reaches it as sent; View Log File hands it to the default editor;
// Disable Logging closes it.
TEST_F(CaptureLogTest, TheMenuLogsTheElementsBytesAndShowsTheLog) {
    const std::string viewed = folder / "viewed.txt";
    const std::string editor = WriteArgumentRecorder(folder / "editor", viewed);
    WindowRig rig({}, "[APPLICATION]\ndefaulteditor=" + editor + "\n");
    TForm1& window = rig.Window();
    ASSERT_TRUE(ConnectFromTheMenu(rig, element));
    ASSERT_TRUE(rig.WaitForTerminalText("USERCODE:"));
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return window.Bus().Queue(msg::MainQueue)->Count() == 0; }));

    const std::string log = folder / "session.log";
    {
        DialogAnswerer answers({DialogAnswerer::ChooseFile(QString::fromStdString(log))});
        Item(window, "EnableLogging1")->trigger();
    }
    ASSERT_EQ(window.Kelm->GetLogFile(), log);
    EXPECT_EQ(window.StatusBar->LogFile(), log);
    EXPECT_TRUE(Item(window, "ViewLogFile1")->isEnabled());
    const size_t from = element.ElementOutputSize();

    window.TermKeyData("system\r");
    ASSERT_TRUE(rig.WaitForTerminalText("PASSWORD:"));
    window.TermKeyData("SYSTEM\r");
    ASSERT_TRUE(rig.WaitForTerminalText("LOGGED ON"));
    window.TermKeyData("LINES 30;\r");
    ASSERT_TRUE(WindowRig::WaitUntil([&] {
        const std::string sent = element.ElementOutput(from);
        return sent.size() > 3 && sent.substr(sent.size() - 3) == "\r\n<" && rig.TerminalText().find("LINE 000029") != std::string::npos &&
               window.Bus().Queue(msg::MainQueue)->Count() == 0;
    }));

    Item(window, "ViewLogFile1")->trigger();
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return std::filesystem::exists(viewed); }));
    EXPECT_EQ(ReadText(viewed), log + "\n");

    Item(window, "DisableLogging1")->trigger();
    EXPECT_EQ(window.Kelm->GetLogFile(), "");
    EXPECT_FALSE(Item(window, "ViewLogFile1")->isEnabled());
    const std::string logged = ReadText(log);
    EXPECT_TRUE(logged == element.ElementOutput(from)) << "logged:\n" << logged << "\nsent:\n" << element.ElementOutput(from);
    EXPECT_NE(logged.find("LINE 000029\r\nEND\r\n"), std::string::npos);
}

// Files written by this process may grow to `bytes` only, as on a disk that
// fills up; a write beyond fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedSignal_);
    }

private:
    rlimit saved_{};
    void (*savedSignal_)(int) = SIG_DFL;
};

// A write to the log that fails (the file may not grow) closes the log at
// once: the operator reads why in the messages pane and the status bar, the
// status shows no log, and what reached the file is the element's output up
// to the failure, untouched.
TEST_F(CaptureLogTest, AFailedWriteStopsTheLogAndSaysSo) {
    WindowRig rig;
    TForm1& window = rig.Window();
    ASSERT_TRUE(ConnectFromTheMenu(rig, element));
    ASSERT_TRUE(rig.WaitForTerminalText("USERCODE:"));
    window.TermKeyData("system\r");
    ASSERT_TRUE(rig.WaitForTerminalText("PASSWORD:"));
    window.TermKeyData("SYSTEM\r");
    ASSERT_TRUE(rig.WaitForTerminalText("LOGGED ON"));
    ASSERT_TRUE(WindowRig::WaitUntil([&] {
        const std::string sent = element.ElementOutput();
        return sent.size() > 3 && sent.substr(sent.size() - 3) == "\r\n<" &&
               window.Bus().Queue(msg::MainQueue)->Count() == 0;
    }));
    const std::string log = folder / "full.log";
    {
        DialogAnswerer answers({DialogAnswerer::ChooseFile(QString::fromStdString(log))});
        Item(window, "EnableLogging1")->trigger();
    }
    ASSERT_EQ(window.Kelm->GetLogFile(), log);
    const size_t from = element.ElementOutputSize();

    constexpr rlim_t kRoom = 64 * 1024;
    {
        FileSizeLimit limit(kRoom);
        window.TermKeyData("BULK 300000\r");
        ASSERT_TRUE(WindowRig::WaitUntil([&] { return window.Kelm->GetLogFile().empty(); }, 30000));
    }
    // The printout goes on to its end on the terminal alone.
    ASSERT_TRUE(WindowRig::WaitUntil([&] {
        const std::string sent = element.ElementOutput(from);
        return sent.size() > 300000 && sent.substr(sent.size() - 3) == "\r\n<" &&
               window.Bus().Queue(msg::MainQueue)->Count() == 0;
    }, 30000));
    const std::string reason = "Logging to " + log + " stopped: " + std::strerror(EFBIG);
    window.DebugMessages->PaintWin();
    EXPECT_TRUE(window.DebugMessages->toPlainText().contains(QString::fromStdString("MAIN : " + reason)))
        << window.DebugMessages->toPlainText().toStdString();
    EXPECT_EQ(window.StatusBar->Status(), reason);
    EXPECT_EQ(window.StatusBar->LogFile(), "");
    EXPECT_EQ(window.StatusBar->BandText(TStatusCoolBar::LogFileBand), "Not Logging");
    EXPECT_FALSE(Item(window, "ViewLogFile1")->isEnabled());

    const std::string logged = ReadText(log);
    const std::string sent = element.ElementOutput(from);
    EXPECT_EQ(logged.size(), kRoom);
    EXPECT_TRUE(logged == sent.substr(0, logged.size())) << "logged ends:\n" << logged.substr(logged.size() - 200);
}

// A log that stops while a script runs (the file may not grow) is told to
// the script: its next LOG fails with the file error, once; the LOG after
// it and the CLOSE succeed.
TEST_F(CaptureLogTest, AStoppedLogFailsTheScriptsNextLogOnce) {
    const std::string script = folder.WriteFile(
        "stopped.zls", "@check(false)\n"
                       "@string r, t\n"
                       "@integer e\n"
                       "@LOG(\"" + folder / "full.log" + "\")\n"
                       "@CONNECT(\"" + element.Address() + "\")\n"
                       "@MODE(\"MML\")\n"
                       "@LOGON(\"system\", \"SYSTEM\")\n"
                       "@HOSTCMD(\"BULK 300000;\")\n"
                       "@LOG(\"" + folder / "second.log" + "\")\n"
                       "@if GETERRORFLAG(e, t) then @r = r + \"F\" + STR(e) @else @r = r + \"T\"\n"
                       "@SETERRORFLAG(OFF)\n"
                       "@LOG(\"" + folder / "third.log" + "\")\n"
                       "@iferror then @r = r + \"F\" @else @r = r + \"T\"\n"
                       "@CLOSE\n"
                       "@iferror then @r = r + \"F\" @else @r = r + \"T\"\n"
                       "@DISPLAY(\"results=\", r, \"|\", t, \"|\")\n");
    WindowRig rig({script});
    ASSERT_EQ(rig.StartStatus(), 0);
    // Once the program's own files are in place; the script runs later.
    FileSizeLimit limit(64 * 1024);
    ASSERT_TRUE(rig.WaitForTerminalText("results=", 60000)) << rig.TerminalText().substr(0, 2000);
    EXPECT_NE(rig.TerminalText().find("results=F601TT|ZEL: File operation failed|"), std::string::npos)
        << rig.TerminalText().substr(rig.TerminalText().find("results="));
    EXPECT_EQ(rig.Window().Kelm->GetLogFile(), "");
}

// A script opens the log before it connects and closes it when its command
// is answered: the log holds what the element sent, byte for byte.
TEST_F(CaptureLogTest, AScriptsLogHoldsTheElementsBytes) {
    const std::string log = folder / "script.log";
    const std::string script = folder.WriteFile(
        "logged.zls", "@check(false)\n"
                      "@string r\n"
                      "@LOG(\"" + log + "\")\n"
                      "@iferror then @r = r + \"F\" @else @r = r + \"T\"\n"
                      "@CONNECT(\"" + element.Address() + "\")\n"
                      "@MODE(\"MML\")\n"
                      "@LOGON(\"system\", \"SYSTEM\")\n"
                      "@HOSTCMD(\"LINES 12;\")\n"
                      "@CLOSE(\"other.txt\")\n"
                      "@iferror then @r = r + \"F\" @else @r = r + \"T\"\n"
                      "@CLOSE\n"
                      "@iferror then @r = r + \"F\" @else @r = r + \"T\"\n"
                      "@LOG(\"\")\n"
                      "@iferror then @r = r + \"F\" @else @r = r + \"T\"\n"
                      "@DISPLAY(\"results=\", r, \"|\")\n");
    WindowRig rig({script});
    ASSERT_EQ(rig.StartStatus(), 0);
    ASSERT_TRUE(rig.WaitForTerminalText("results=", 60000)) << rig.TerminalText();
    EXPECT_NE(rig.TerminalText().find("results=TTTF|"), std::string::npos) << rig.TerminalText();
    EXPECT_EQ(rig.Window().CaptureLog().Name(), log);
    EXPECT_EQ(rig.Window().Kelm->GetLogFile(), "");

    const std::string logged = ReadText(log);
    const std::string sent = element.ElementOutput();
    EXPECT_NE(logged.find("LINE 000011\r\nEND\r\n"), std::string::npos) << logged;
    EXPECT_TRUE(logged == sent.substr(0, logged.size())) << "logged:\n" << logged << "\nsent:\n" << sent;
}

}  // namespace
