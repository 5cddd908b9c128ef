// The Preferences menu, the operating-mode requests and the KEYTIMEOUT
// question on a bare main window; the scripting-mode switch on the started
// window, whose user-script host changes its engine.
#include "app/ActionRegistry.h"
#include "app/ConnectionController.h"
#include "app/TdlgKeyTimeout.h"
#include "CFView/TTabbedCMDFileView.h"
#include "hosts/qorscriptzel.h"

#include "DialogAnswerer.h"
#include "ProgramDialogAnswers.h"
#include "WindowRequestRig.h"
#include "WindowRig.h"

#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

class PreferencesTest : public BareWindowTest {
protected:
    void PostMain(ZELmessage* m) {
        ASSERT_TRUE(Bus().Post(msg::MainQueue, m, true));
        ASSERT_TRUE(RunUntil([&] { return Bus().Queue(msg::MainQueue)->Count() == 0; }));
    }
    void AddMode(const std::string& caption) {
        ZELmessage* m = Bus().GetMessage(msg::Main::ModeNotice);
        msg::SetText(*m, 0, caption);
        PostMain(m);
    }
    // MAIN 139 with the KEYTIMEOUT in force.
    void AskKeyTimeout(int32_t current) {
        ZELmessage* m = Bus().GetMessage(msg::Main::OptionValue);
        msg::SetInt(*m, 0, current);
        PostMain(m);
    }
};

// Types a value into the KEYTIMEOUT dialog and presses OK.
DialogAnswerer::Answer EnterKeyTimeout(const QString& text) {
    return [text](QDialog* d) {
        auto* dialog = qobject_cast<TdlgKeyTimeout*>(d);
        if (dialog == nullptr) return d->reject();
        dialog->edtSetting->setText(text);
        dialog->btnOK->click();
    };
}

// At most one of the two implicit-host-command options is on after a click,
// and the script host follows the items.
TEST_F(PreferencesTest, TheImplicitHostCommandOptionsExcludeEachOther) {
    ZEL& host = port.Host();
    struct Step {
        const char* clicked;
        bool warn, error;
    };
    const Step steps[] = {
        {"ErrorOnImplicitHostcmd1", false, true},
        {"WarnOnImplicitHostcmd1", true, false},
        {"ErrorOnImplicitHostcmd1", false, true},
        {"ErrorOnImplicitHostcmd1", false, false},
    };
    for (const Step& step : steps) {
        form->Actions().Get(step.clicked).trigger();
        EXPECT_EQ(form->Actions().Get("WarnOnImplicitHostcmd1").isChecked(), step.warn);
        EXPECT_EQ(form->Actions().Get("ErrorOnImplicitHostcmd1").isChecked(), step.error);
        EXPECT_EQ(host.WarnImplicitHostCommands, step.warn);
        EXPECT_EQ(host.ErrorImplicitHostCommands, step.error);
    }
}

// GETALLMODES lists the Mode menu's modes (separators skipped) after their
// count; GETMODE gives the mode in force.
TEST_F(PreferencesTest, ScriptsListTheModesAndReadTheCurrentOne) {
    for (const char* caption : {"MML", "-", "UNIX"}) AddMode(caption);
    {
        ScriptRequest request(Bus(), msg::Main::KwGetallmodes, {});
        ASSERT_TRUE(RunUntil([&] { return request.Done(); }));
    }
    EXPECT_TRUE(port.requestOk);
    EXPECT_EQ(port.IntRegister(0), 2);
    EXPECT_EQ(port.Register(1), "MML");
    EXPECT_EQ(port.Register(2), "UNIX");

    form->Connection().ModeSet("UNIX");
    ScriptRequest request(Bus(), msg::Main::KwGetmode, {});
    ASSERT_TRUE(RunUntil([&] { return request.Done(); }));
    EXPECT_EQ(port.Register(0), "UNIX");
}

// A value that is no valid KEYTIMEOUT is refused: Cancel gives up with
// nothing sent, OK asks again; a changed value goes to the communications
// program, an unchanged one does not.
TEST_F(PreferencesTest, KeyTimeoutIsSentOnlyWhenAValidValueChangedIt) {
    const QString tooLarge = "99999999999";
    {
        DialogAnswerer answers({EnterKeyTimeout(tooLarge), PressBoxButton(&TdlgCustomMsg::btnCancel)});
        AskKeyTimeout(10);
        EXPECT_TRUE(Take(msg::CommQueue).empty());
        EXPECT_EQ(answers.Seen().size(), 2u);
    }
    {
        DialogAnswerer answers({EnterKeyTimeout("10")});
        AskKeyTimeout(10);
        EXPECT_TRUE(Take(msg::CommQueue).empty());
    }
    DialogAnswerer answers(
        {EnterKeyTimeout(tooLarge), PressBoxButton(&TdlgCustomMsg::btnOK), EnterKeyTimeout("30")});
    AskKeyTimeout(10);
    EXPECT_EQ(Take(msg::CommQueue, 1), (std::vector<std::string>{"12|" + IntCell(30)}));
}

// The menu items post their requests: auto logon with its new check, and
// the question for the KEYTIMEOUT in force.
TEST_F(PreferencesTest, AutoLogonAndKeyTimeoutItemsAskTheCommunicationsProgram) {
    const bool was = form->Actions().Get("AutoLogonAfterConnect1").isChecked();
    form->Actions().Get("AutoLogonAfterConnect1").trigger();
    form->Actions().Get("SetKEYTIMEOUTvalue1").trigger();
    EXPECT_EQ(Take(msg::CommQueue, 1), (std::vector<std::string>{"10|" + IntCell(was ? 0 : -1), "49|"}));
}

class StartedPreferencesTest : public StartedWindowTest {};

// The item asks the communications program for its KEYTIMEOUT; the value
// the operator gives is the one it offers the next time.
TEST_F(StartedPreferencesTest, KeyTimeoutGoesToTheCommunicationsProgramAndBack) {
    {
        DialogAnswerer answers({EnterKeyTimeout("25")});
        Form().Actions().Get("SetKEYTIMEOUTvalue1").trigger();
        ASSERT_TRUE(WindowRig::WaitUntil([&] { return answers.Seen().size() == 1; }));
    }
    QString offered;
    DialogAnswerer answers({[&offered](QDialog* d) {
        if (auto* dialog = qobject_cast<TdlgKeyTimeout*>(d)) offered = dialog->edtSetting->text();
        d->reject();
    }});
    Form().Actions().Get("SetKEYTIMEOUTvalue1").trigger();
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return answers.Seen().size() == 1; }));
    EXPECT_EQ(offered, "25");
}

// The mode dialog's choice gives the user-script host its engine, the
// caption its mode and the editor its Auto mode; a cancelled dialog keeps
// the mode; a running script refuses the switch.
TEST_F(StartedPreferencesTest, TheDialogSwitchesTheEngineAndTheCaption) {
    qorscriptzel* host = Form().ScriptHost();
    ASSERT_NE(host, nullptr);
    {
        DialogAnswerer answers({ChooseScriptingMode(2)});
        Form().Actions().Get("ScriptingMode1").trigger();
    }
    EXPECT_EQ(Form().scriptingMode, 2);
    EXPECT_EQ(host->EngineKind(), ZEL::EngineKavane);
    EXPECT_NE(Form().windowTitle().toStdString().find("KAVANE6 SCRIPTING MODE"), std::string::npos);
    EXPECT_FALSE(Editor().GetAutoMode());
    {
        DialogAnswerer answers({DialogAnswerer::Cancel()});
        Form().Actions().Get("BSwitchRuntimeMode").trigger();
    }
    EXPECT_EQ(Form().scriptingMode, 2);
    EXPECT_EQ(host->EngineKind(), ZEL::EngineKavane);
    {
        DialogAnswerer answers({ChooseScriptingMode(0)});
        Form().Actions().Get("ScriptingMode1").trigger();
    }
    EXPECT_EQ(host->EngineKind(), ZEL::EngineZel);
    EXPECT_TRUE(Editor().GetAutoMode());
    EXPECT_EQ(Form().windowTitle().toStdString().find("SCRIPTING MODE"), std::string::npos);

    Form().Run().NoteRunStarted();
    std::string text;
    DialogAnswerer answers({PressBoxButton(&TdlgCustomMsg::btnOK, &text)});
    Form().Actions().Get("ScriptingMode1").trigger();
    Form().Run().RunEnded();
    EXPECT_EQ(text, "You cannot change mode while a script is running");
    EXPECT_EQ(host->EngineKind(), ZEL::EngineZel);
}

}  // namespace
