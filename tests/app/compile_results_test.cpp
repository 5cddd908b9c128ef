// Compile results and the script editor's events in the started window:
// scripts compiled on the real script thread report into the messages pane
// and mark the editor; the editor asks the window for keyword help and
// lists, and shows which pane has the focus.
#include "app/PanesController.h"
#include "app/TdlgCustomMsg.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "CFView/TTabbedCMDFileView.h"
#include "DebugMessages/TDebugMessages.h"
#include "hosts/qorscriptzel.h"
#include "StatusCoolBar/TStatusCoolBar.h"
#include "Terminal/TKelm.h"

#include "DialogAnswerer.h"
#include "GuiTestApp.h"
#include "WindowRig.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Line 2 is a host command the compiler only warns about, line 3 an error;
// the variable, used only in the wrong line, is warned about as unused.
const char* const kFlawed =
    "@integer a\n"
    "SHOW A\n"
    "@inc(missing)\n";

class CompileResultsTest : public StartedWindowTest {
protected:
    std::string Messages() {
        Form().DebugMessages->PaintWin();
        return Form().DebugMessages->toPlainText().toStdString();
    }

    // Loads the script under the name, every box closed unanswered, and
    // waits for the load's end.
    TCMDFileView* LoadFlawed(const std::string& name) {
        const std::string path = rig.Home().WriteFile(name, kFlawed);
        DialogAnswerer boxes;
        Form().LoadScript(path);
        if (!WindowRig::WaitUntil([&] { return Form().userScriptFile == path && Item("Reload").isEnabled(); }))
            return nullptr;
        int tab = 0;
        for (const FileIndexRecord& record : Editor().FileIndexRecords())
            if (TCMDFileView* view = Editor().GetViewByIndex(record.fileIndex, tab)) return view;
        return nullptr;
    }

};

// In the Zel-only mode the reports reach the pane and mark their lines.
TEST_F(CompileResultsTest, ErrorsAndWarningsReachThePaneAndTheEditor) {
    Form().scriptingMode = 1;
    ASSERT_TRUE(Form().ScriptHost()->SwitchScriptingMode(1));
    TCMDFileView* view = LoadFlawed("flawed.zls");
    ASSERT_NE(view, nullptr) << Messages();
    const std::string messages = Messages();
    EXPECT_NE(messages.find("USER : Line 00002 : WARNING : Implicit host command"), std::string::npos) << messages;
    EXPECT_NE(messages.find("USER : Line 00003 : ERROR   : "), std::string::npos) << messages;
    EXPECT_NE(messages.find("USER : Finished compiling '" + view->FileName() + "' : 1 Errors : 2 Warnings"),
              std::string::npos)
        << messages;
    EXPECT_TRUE(view->Attributes().Has(1, kCompilerWarning));
    EXPECT_TRUE(view->Attributes().Has(2, kCompilerError));
}

// In the Auto mode a script whose name says neither Zel nor Kavane that
// does not compile is reported, then loaded again as a Kavane command file;
// its line is never marked as refused.
TEST_F(CompileResultsTest, TheAutoModeTriesAFailedScriptOfNoKnownKindAsAKavaneCommandFile) {
    ASSERT_EQ(Form().scriptingMode, 0);
    const std::string path = rig.Home().WriteFile("flawed.txt", kFlawed);
    DialogAnswerer boxes;
    Form().LoadScript(path);
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Form().userScriptFile == path && Item("Run1").isEnabled(); }))
        << Messages();
    const std::string messages = Messages();
    EXPECT_NE(messages.find("USER : Line 00003 : ERROR   : "), std::string::npos) << messages;
    EXPECT_NE(messages.find("USER : Compiling (Kavane) '" + path + "'"), std::string::npos) << messages;
    EXPECT_EQ(Form().ScriptHost()->EngineKind(), ZEL::EngineKavane);
    for (const FileIndexRecord& record : Editor().FileIndexRecords()) {
        int tab = 0;
        if (TCMDFileView* view = Editor().GetViewByIndex(record.fileIndex, tab)) {
            EXPECT_FALSE(view->Attributes().Has(2, kCompilerError));
        }
    }
}

// Every load in the Auto mode of a file that may be either kind is a Zel
// load first, also after a command file left the Kavane engine in place: a
// script that does not compile shows its Zel errors each time it falls back
// to the Kavane engine, and a Zel script loads as one.
TEST_F(CompileResultsTest, EveryLoadInTheAutoModeTriesZelFirst) {
    ASSERT_EQ(Form().scriptingMode, 0);
    DialogAnswerer boxes;
    const auto load = [&](const std::string& path) {
        Form().LoadScript(path);
        return WindowRig::WaitUntil([&] { return Form().userScriptFile == path && Item("Run1").isEnabled(); });
    };
    const std::string first = rig.Home().WriteFile("first.txt", kFlawed);
    const std::string second = rig.Home().WriteFile("second.txt", kFlawed);
    for (const std::string& path : {first, second}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(load(path)) << Messages();
        const std::string messages = Messages();
        EXPECT_NE(messages.find("USER : Line 00003 : ERROR   : "), std::string::npos) << messages;
        EXPECT_NE(messages.find("USER : " + path + " is not a Zel script (see the errors above): loaded as a Kavane "
                                "command file"),
                  std::string::npos)
            << messages;
        EXPECT_EQ(Form().ScriptHost()->EngineKind(), ZEL::EngineKavane);
    }
    const std::string zel = rig.Home().WriteFile("clean.zls", "@integer a\n@a = 1\n");
    ASSERT_TRUE(load(zel)) << Messages();
    EXPECT_EQ(Form().ScriptHost()->EngineKind(), ZEL::EngineZel);
    EXPECT_EQ(Messages().find("ERROR"), std::string::npos) << Messages();
}

// In the Auto mode a Zel source is only ever Zel and a command file only
// Kavane: a .zls with a typo is refused with its errors marked and cannot be
// run (it used to load as a command file, whose error boxes, answered by
// their default buttons, sent the host command its @if guarded); a .cmd
// goes to the Kavane engine without a Zel compile.
TEST_F(CompileResultsTest, TheAutoModeChoosesTheEngineByTheKindOfFile) {
    ASSERT_EQ(Form().scriptingMode, 0);
    const std::string typo = rig.Home().WriteFile("typo.zls", "@integer count\n"
                                                              "@count = cont + 1\n"
                                                              "@if count > 100 then @begin\n"
                                                              "DELETE ALL;\n"
                                                              "@end\n");
    DialogAnswerer boxes;
    Form().LoadScript(typo);
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Form().userScriptFile == typo && Item("Reload").isEnabled(); }))
        << Messages();
    EXPECT_FALSE(Item("Run1").isEnabled());
    EXPECT_FALSE(Item("Step1").isEnabled());
    EXPECT_EQ(Form().ScriptHost()->EngineKind(), ZEL::EngineZel);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_TRUE(boxes.Seen()[0].endsWith("Script Load Error")) << boxes.Seen()[0].toStdString();
    std::string messages = Messages();
    EXPECT_NE(messages.find("USER : Line 00002 : ERROR   : "), std::string::npos) << messages;
    EXPECT_EQ(messages.find("Kavane"), std::string::npos) << messages;
    int tab = 0;
    TCMDFileView* view = nullptr;
    for (const FileIndexRecord& record : Editor().FileIndexRecords())
        if (TCMDFileView* shown = Editor().GetViewByIndex(record.fileIndex, tab)) view = shown;
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->Attributes().Has(1, kCompilerError));

    const std::string command = rig.Home().WriteFile("old.CMD", "@SET A = 1\n");
    Form().LoadScript(command);
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Form().userScriptFile == command && Item("Run1").isEnabled(); }))
        << Messages();
    EXPECT_EQ(Form().ScriptHost()->EngineKind(), ZEL::EngineKavane);
    messages = Messages();
    EXPECT_NE(messages.find("USER : Compiling (Kavane) '" + command + "'"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("ERROR"), std::string::npos) << messages;
}

// A double click on a warning or an error shows its line; a plain line
// (no file, no line) moves nothing.
TEST_F(CompileResultsTest, DoubleClickOnAReportShowsItsLine) {
    Form().scriptingMode = 1;
    ASSERT_TRUE(Form().ScriptHost()->SwitchScriptingMode(1));
    TCMDFileView* view = LoadFlawed("flawed.zls");
    ASSERT_NE(view, nullptr);
    TDebugMessages& pane = *Form().DebugMessages;
    ASSERT_TRUE(pane.OnMessageDblClkd);
    pane.OnMessageDblClkd(&pane, view->FileIndex(), 3);
    EXPECT_EQ(view->CurrentRow(), 3 - 1);
    pane.OnMessageDblClkd(&pane, 0, 0);
    EXPECT_EQ(view->CurrentRow(), 3 - 1);
}

// A Kavane command file's run-time error asks whether the script goes on.
// While the question is open the window goes on handling the bus's
// messages; a close that arrives meanwhile dismisses the question (the
// script is stopped) and shuts the window down only once the handler has
// returned, so nothing it goes on using has been released under it.
TEST_F(CompileResultsTest, AClosePendsWhileAKavaneRuntimeErrorIsAsked) {
    Form().scriptingMode = 2;
    ASSERT_TRUE(Form().ScriptHost()->SwitchScriptingMode(2));
    const std::string path = rig.Home().WriteFile("fatal.cmd", "@SET A = 1\n@integer x\n");
    Form().LoadScript(path);
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Form().userScriptFile == path && Item("Run1").isEnabled(); }))
        << Messages();

    bool handledMeanwhile = false, closeHeld = false, hostKept = false;
    QString question;
    DialogAnswerer boxes({[&](QDialog* box) {
        question = box->windowTitle();
        MessageController& bus = Form().Bus();
        ZELmessage* status = bus.GetMessage(msg::Main::StatusText);
        msg::SetText(*status, 0, "Handled meanwhile");
        bus.Post(msg::MainQueue, status, true);
        handledMeanwhile =
            WindowRig::WaitUntil([&] { return Form().StatusBar->Status() == "Handled meanwhile"; }, 5000);
        Form().close();
        closeHeld = Form().isVisible() && !box->isVisible();
        hostKept = Form().ScriptHost() != nullptr;
    }});
    Form().RunScript(false);
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return !Form().isVisible(); })) << Messages();
    EXPECT_TRUE(question.endsWith("Fatal Error")) << question.toStdString();
    EXPECT_TRUE(handledMeanwhile);
    EXPECT_TRUE(closeHeld);
    EXPECT_TRUE(hostKept);
    // The shutdown ran after the handler: the threads were joined and the
    // hosts released.
    EXPECT_EQ(Form().ScriptHost(), nullptr);
    EXPECT_EQ(boxes.Seen().size(), 1u);
}

TEST_F(CompileResultsTest, KeywordHelpAndListsComeFromTheScriptHost) {
    TTabbedCMDFileView& editor = Editor();
    std::vector<std::string> texts;
    int32_t count = 0;
    editor.OnKeywordHint("DISPLAY", count, texts);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_FALSE(texts[0].empty());

    count = 3;  // room for three names, fewer than there are
    editor.OnKeywordList("str", count, texts);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(texts.size(), 3u);
    for (const std::string& name : texts) EXPECT_NE(name.find("str"), std::string::npos) << name;

    count = 0;
    editor.OnKeywordList("str", count, texts);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(texts, std::vector<std::string>{"0"});
}

// Entering the editor marks its pane, unmarks the terminal's and takes the
// keyboard from the terminal; the editor's messages go to the pane.
TEST_F(CompileResultsTest, EnteringTheEditorMarksItsPane) {
    Form().Kelm->setFocus();
    const auto marked = [&](Pane pane) {
        return Form().Panes().Marker(pane)->palette().color(QPalette::Window) == QColor(Qt::blue);
    };
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return marked(Pane::Terminal); }));
    Editor().NewFile();
    Editor().SetFocus();
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return marked(Pane::Script); }));
    EXPECT_FALSE(marked(Pane::Terminal));
    EXPECT_FALSE(marked(Pane::Tab));
    EXPECT_EQ(Form().StatusBar->Insert(), Editor().GetOvertype() ? 1 : 0);

    Editor().ActiveView()->OnMessageToUser("saved");
    EXPECT_NE(Messages().find("FILE : saved"), std::string::npos);
}

}  // namespace
