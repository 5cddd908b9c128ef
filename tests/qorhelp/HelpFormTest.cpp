// The help program's window: hiding instead of closing, the settings it asks
// the user for, the program folder, and the registration with the bus.
#include <QCloseEvent>
#include <QMessageBox>
#include <gtest/gtest.h>

#include "AppFolders.h"
#include "DialogAnswerer.h"
#include "FakeBrowser.h"
#include "HelpCommandLine.h"
#include "HelpTestApp.h"
#include "QorHelpForm.h"
#include "TWebUModuleHelp.h"
#include "TempFolder.h"

using namespace qorhelp;

namespace {

// The folder and the browser belong to the fixture, while each form is a local of its test. The
// form is therefore destroyed before the browser whose address it was given.
class HelpFormTest : public HelpGuiTest {
protected:
    std::unique_ptr<TForm1> MakeForm(const std::vector<std::string>& arguments) {
        // The program path deliberately has a file name other than qorhelp, so the form finds no
        // program folder of its own and the working directory of the test run stays as it is.
        return std::make_unique<TForm1>(arguments, "/opt/tools/not-the-help-program", &browser, new QWidget);
    }
    TempFolder folder;
    FakeBrowser browser;
};

}  // namespace

// The window hides and says so; the program decides whether it ends.
TEST_F(HelpFormTest, ClosingHidesTheWindowAndTellsTheProgram) {
    auto form = MakeForm({});
    int closed = 0;
    form->OnClosed = [&] { ++closed; };
    form->show();
    // QWidget::close() returns false when the close event was refused. The window is gone from the
    // screen all the same, because the form hides itself while handling the event.
    EXPECT_FALSE(form->close());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(form->isVisible());
    form->ShowHelp();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "Qorhelp (Qorvane Help)");
    // The menu's way out ends like the window's close button: hidden, and OnClosed called once
    // more, which makes two.
    form->Close1Click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(closed, 2);
}

TEST_F(HelpFormTest, SettingsComeFromTheFirstArgumentOrTheMachinesFolder) {
    // The override holds for the whole process, not for one form, so it has to be in place before
    // the form is made and must not be left behind for later tests.
    platform::AppFolders::OverrideRootForTests(folder.Path());
    auto byHand = MakeForm({});
    EXPECT_EQ(byHand->INIFilePath, folder.Path() + "/MachineDataDirectory/Qorvane/umodule.ini");
    EXPECT_EQ(byHand->ProgramFolder(), "");  // another program name keeps the working directory
    platform::AppFolders::OverrideRootForTests("");

    // The settings file has one section for each of the three vendors.
    const std::string ini = folder.WriteFile("help.ini", "[ERICSSON]\nUMODULEBASEDIRMAP=http://a\n"
                                                         "[ERICSSONGSM]\nUMODULEBASEDIRMAP=http://b\n"
                                                         "[ALCATEL]\nUMODULEBASEDIRMAP=http://c\n");
    auto form = MakeForm({ini});
    // Making the form only notes the path. The file is read on the first IsInitialised call, so a
    // form can be built before its settings are available.
    EXPECT_FALSE(form->WebUModuleHelp1->CheckINILoaded());
    form->WebUModuleHelp1->IsInitialised();
    EXPECT_TRUE(form->WebUModuleHelp1->CheckINILoaded());
    EXPECT_EQ(form->WebUModuleHelp1->HelpINIFile(), ini);
}

TEST_F(HelpFormTest, WithoutAPathTheUserPicksTheSettingsFile) {
    auto form = MakeForm({});
    form->INIFilePath.clear();
    const std::string ini = folder.WriteFile("picked.ini", "[ERICSSON]\nUMODULEDEFAULTSCRIPT=a\n"
                                                           "[ERICSSONGSM]\nUMODULEDEFAULTSCRIPT=b\n"
                                                           "[ALCATEL]\nUMODULEDEFAULTSCRIPT=c\n");
    {
        // The answers are used in the order the dialogs open: first the message that the settings
        // can't be read, then the file dialog. Both are modal, so the answerer must exist before
        // IsInitialised is called. The inner block ends it before the next one takes over.
        DialogAnswerer answerer({DialogAnswerer::Click(QMessageBox::Ok), DialogAnswerer::ChooseFile(QString::fromStdString(ini))});
        form->WebUModuleHelp1->IsInitialised();
        ASSERT_EQ(answerer.Seen().size(), 2u);
        EXPECT_EQ(answerer.Seen()[0], "Qorhelp (Qorvane Help) - INI file error");
        EXPECT_TRUE(answerer.Texts()[0].startsWith("Unable to retrieve help configuration data from INI file \""));
        EXPECT_EQ(answerer.Seen()[1], "Plese select help INI file to use");
        EXPECT_TRUE(form->WebUModuleHelp1->CheckINILoaded());
    }

    form->WebUModuleHelp1->SetHelpINIFile("");
    // This time the file dialog is cancelled, and a second message reports that nothing was
    // loaded. The file dialog counts in Seen but adds no entry to Texts, so three answers leave
    // two texts.
    DialogAnswerer answerer({DialogAnswerer::Click(QMessageBox::Ok), DialogAnswerer::Cancel(),
                             DialogAnswerer::Click(QMessageBox::Ok)});
    form->WebUModuleHelp1->IsInitialised();
    ASSERT_EQ(answerer.Texts().size(), 2u);
    EXPECT_EQ(answerer.Texts()[1], "Unable to load configuration file");
}

TEST(HelpCommandLineTest, SwitchesCountAnywhereInAnyCase) {
    // A leading slash alone does not make a switch: the settings path starts with one too and is
    // still the first argument.
    const auto line = HelpCommandLine::Parse({"/home/op/umodule.ini", "-regserver", "/AUTOMATION"});
    EXPECT_EQ(line.FirstArgument(), "/home/op/umodule.ini");
    EXPECT_TRUE(line.regServer);
    EXPECT_FALSE(line.unregServer);
    EXPECT_TRUE(line.StartedByClient());
    EXPECT_TRUE(HelpCommandLine::Parse({"/Embedding"}).StartedByClient());
    // Without a slash or dash the word is an ordinary argument, so it does not count as a start by
    // a client.
    EXPECT_FALSE(HelpCommandLine::Parse({"Automation"}).StartedByClient());
    EXPECT_TRUE(HelpCommandLine::Parse({"/UnRegServer"}).unregServer);

    // The folder is given only when the file name is exactly qorhelp; a longer name such as
    // qorhelp-old does not count.
    EXPECT_EQ(HelpProgramFolder("/usr/lib/qorvane/qorhelp"), "/usr/lib/qorvane");
    EXPECT_EQ(HelpProgramFolder("/usr/lib/qorvane/qorhelp-old"), "");
}

TEST(HelpRegistrationTest, TheServiceFileLetsTheBusStartTheProgram) {
    TempFolder folder;
    platform::AppFolders::OverrideRootForTests(folder.Path());
    const std::string service = folder.Path() + "/UserNonRoamingDirectory/dbus-1/services/org.qorvane.QorHelp.service";
    EXPECT_EQ(ServiceFilePath(), service);
    ASSERT_TRUE(RegisterServer("/opt/my tools/qorhelp"));
    // The program path is quoted in the Exec line because it contains a blank, which would
    // otherwise split it into two arguments. The /Automation after it is the switch by which
    // StartedByClient recognises a start through the bus.
    EXPECT_EQ(ReadWholeFile(service), "# Access to web based UModule help for NE commands\n[D-BUS Service]\n"
                                      "Name=org.qorvane.QorHelp\nExec='/opt/my tools/qorhelp' /Automation\n");
    EXPECT_TRUE(UnregisterServer());
    EXPECT_FALSE(std::filesystem::exists(service));
    EXPECT_TRUE(UnregisterServer());  // nothing left to remove is no failure
    platform::AppFolders::OverrideRootForTests("");
}
