// The windows that answer a script's request themselves (SELFILE, INPUT, a
// Kavane menu or form in the drawing window) answer only the request they
// were opened for: Pause and Stop withdraw them, and what the operator does
// in one afterwards answers nothing, however long it stays open and whatever
// request the script makes next.
//
// What went wrong before: SELFILE's file dialog ran its own event loop and
// answered when it closed, whatever had happened meanwhile, and a Kavane
// menu left in the drawing window by a paused script answered the next
// request of the script thread with its choice.
#include "Kaiengine.h"
#include "app/ScriptInputDialogs.h"
#include "app/ShellWorkers.h"
#include "DrawWindow/TDrawWindow.h"
#include "session/CommandLine.h"

#include "TempFolder.h"
#include "WindowRequestRig.h"

#include <QApplication>
#include <QFileDialog>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class WindowRequestIdentityTest : public BareWindowTest {
protected:
    // The script's next request, an INPUT, is open and waits.
    std::unique_ptr<ScriptRequest> AskInput() {
        auto request = std::make_unique<ScriptRequest>(Bus(), msg::Main::KwInput,
                                                       std::vector<std::string>{"Name", IntCell(0), "", IntCell(0)});
        EXPECT_TRUE(RunUntil([&] { return form->Dialogs().InputDialog().isVisible(); }));
        return request;
    }

    // Answers the INPUT and waits for the request to end.
    bool AnswerInput(ScriptRequest& request) {
        form->Dialogs().InputDialog().accept();
        return RunUntil([&] { return request.Done(); });
    }
};

QFileDialog* VisibleFileDialog() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* files = qobject_cast<QFileDialog*>(window); files != nullptr && files->isVisible()) return files;
    return nullptr;
}

TEST_F(WindowRequestIdentityTest, APausedSelfileIsWithdrawnAndALaterChoiceAnswersNothing) {
    TempFolder folder;
    const std::string picked = folder.WriteFile("picked.txt", "x\n");
    // A file dialog that blocks the window would keep this test in its loop:
    // it is closed after a while, so the test ends (failing) all the same.
    QObject guard;
    QTimer::singleShot(60000, &guard, [] {
        if (QFileDialog* files = VisibleFileDialog()) files->reject();
    });

    ScriptRequest selfile(Bus(), msg::Main::KwSelfile, {folder.Path() + "/", "Pick a file"});
    ASSERT_TRUE(RunUntil([&] { return VisibleFileDialog() != nullptr; }));
    QFileDialog* files = VisibleFileDialog();
    EXPECT_EQ(files->windowTitle().toStdString(), "Pick a file");
    EXPECT_FALSE(selfile.Done());

    form->PauseScript();
    ASSERT_TRUE(RunUntil([&] { return selfile.Done(); }));
    EXPECT_FALSE(port.requestOk);
    EXPECT_FALSE(files->isVisible());

    const auto input = AskInput();
    const int answers = port.answers;
    files->selectFile(QString::fromStdString(picked));
    static_cast<QDialog*>(files)->accept();  // public through QDialog
    QCoreApplication::processEvents();
    EXPECT_FALSE(input->Done()) << "the withdrawn file dialog answered the INPUT";
    EXPECT_EQ(port.answers, answers);
    EXPECT_NE(port.Register(0), picked);
    ASSERT_TRUE(AnswerInput(*input));
    EXPECT_TRUE(port.requestOk);
}

// A Kavane menu in the drawing window, stopped by an automation client,
// is taken down; its choice made later answers nothing.
TEST_F(WindowRequestIdentityTest, AStoppedKavaneMenuIsWithdrawnAndItsLateChoiceAnswersNothing) {
    RegisterKavaneEngine();
    ASSERT_TRUE(ZEL::HasEngine(ZEL::EngineKavane));
    qorscriptzel kavane(session::kModeKavane6);
    ScriptHostPort kavanePort(kavane);
    form->SetScriptPort(&kavanePort);
    for (int i = 0; i < 3; ++i) {
        const std::string text[] = {"2", "1", "ABC"};
        kavane.Registers[size_t(i)].SetBytes(text[i].data(), int32_t(text[i].size()));
    }
    kavane.Registers[3].SetIntegerBytes(1);
    ScriptRequest menu(Bus(), msg::Main::KwLegacyMenu, {});
    ASSERT_TRUE(RunUntil([&] { return form->DrawWindow1->Menu().Active(); }));

    form->Run().Stop();
    ASSERT_TRUE(RunUntil([&] { return menu.Done(); }));
    EXPECT_FALSE(form->DrawWindow1->Menu().Active());
    EXPECT_EQ(form->DrawWindow1->Active, 0);

    kavane.Registers[0].Clear();
    const auto input = AskInput();
    form->DrawWindow1->MenuDoneHandler(2);
    QCoreApplication::processEvents();
    EXPECT_FALSE(input->Done()) << "the withdrawn menu answered the INPUT";
    EXPECT_NE(kavane.Registers[0].IntegerBytes(), 2);
    ASSERT_TRUE(AnswerInput(*input));
    form->SetScriptPort(&port);
}

}  // namespace
