// The text-event pane and its dialog under the offscreen platform; the
// dialogs are answered by the test.
#include "TextEventGrid/TTextEventDlg.h"
#include "TextEventGrid/TTextEventGrid.h"

#include "DialogAnswerer.h"
#include "GuiTestApp.h"
#include "StringGrid.h"
#include "TempFolder.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Plays the owner of a text-event pane: the tests call the pane's handlers and keep copies of what
// its callbacks deliver. Answers must be queued before a handler is called, because the dialogs
// run inside that call. They are used in the order the dialogs open, so a message box or file
// dialog takes the answer after that of the dialog that led to it. An add or a modify first
// reaches the owner through a callback, and its success message follows once the test calls
// ReportAdded or ReportModified. A removal sends both by itself.
class TextEventGridTest : public GuiTest {
protected:
    void SetUp() override {
        pane.resize(800, 300);
        pane.OnTextEventMessage = [this](TTextEventGrid*, const std::string& m) { messages.push_back(m); };
        // The event is copied, so the checks made after the handler returns do not depend on how
        // long the pointer stays valid.
        pane.OnTextEventAdded = [this](TTextEventGrid*, TTextEvent* e) { added.push_back(*e); };
        pane.OnTextEventModified = [this](TTextEventGrid*, TTextEvent* pre, TTextEvent* post) {
            modified.emplace_back(*pre, *post);
        };
        pane.OnTextEventRemoved = [this](TTextEventGrid*, TTextEvent* e) { removed.push_back(*e); };
    }

    TTextEventGrid pane;
    std::vector<std::string> messages;
    std::vector<TTextEvent> added;
    // The first of each pair is the event before the edit, the second the event after it.
    std::vector<std::pair<TTextEvent, TTextEvent>> modified;
    std::vector<TTextEvent> removed;
};

TEST_F(TextEventGridTest, EmptySloganReopensTheDialogWithWhatWasEntered) {
    // Both flags start false and are set only by the third answer, so the test also fails if the
    // dialog is never shown again.
    bool inhibitedKept = false;
    bool sloganFocused = false;
    DialogAnswerer answers;
    // Fills in everything but the slogan in Edit1, so that OK meets an empty mandatory field while
    // there are other entries to lose.
    answers.Add([](QDialog* d) {
        auto* dialog = static_cast<TTextEventDlg*>(d);
        EXPECT_FALSE(dialog->CheckBox1->isChecked());
        EXPECT_TRUE(dialog->CheckBox2->isChecked());  // active, as a new time event is
        dialog->CheckBox1->setChecked(true);
        dialog->Edit2->setText("alarm.zls");
        dialog->Edit3->setText("onAlarm");
        dialog->Button1->click();
    });
    answers.Add(DialogAnswerer::Click(QMessageBox::Ok));
    answers.Add([&](QDialog* d) {
        auto* dialog = static_cast<TTextEventDlg*>(d);
        inhibitedKept = dialog->CheckBox1->isChecked() && dialog->Edit2->text() == "alarm.zls";
        // focusWidget() names the dialog's focused child even when the window is not active;
        // hasFocus() would need the active window as well.
        sloganFocused = dialog->focusWidget() == dialog->Edit1;
        dialog->Edit1->setText("ALARM");
        dialog->Button1->click();
    });
    pane.AddTextEventHandler();
    // Only the box's text is listed here, although the event dialog was shown twice around it.
    EXPECT_EQ(answers.Texts(), (std::vector<QString>{"Slogan is a mandatory field. \nPlease enter a value."}));
    EXPECT_TRUE(inhibitedKept);
    EXPECT_TRUE(sloganFocused);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].Slogan(), "ALARM");
    EXPECT_TRUE(added[0].Inhibited());
    EXPECT_TRUE(added[0].Active());
    EXPECT_EQ(added[0].Label(), "ONALARM") << "labels are upper case, as scripts name them";
    // Added is told once the owner has taken the event, not before.
    EXPECT_TRUE(messages.empty());
    // The test stands in for the owner that has accepted the event; this call is what produces the
    // success message.
    pane.ReportAdded(added[0]);
    EXPECT_EQ(messages.back(), "Text Event watching slogan 'ALARM' successfully added.");
}

TEST_F(TextEventGridTest, CancelAfterTheSloganBoxEndsWithoutAnEvent) {
    // Three dialogs in a row: OK with no slogan, the box that complains, then Cancel on the dialog
    // that comes back.
    DialogAnswerer answers({[](QDialog* d) { static_cast<TTextEventDlg*>(d)->Button1->click(); },
                            DialogAnswerer::Click(QMessageBox::Ok), DialogAnswerer::Cancel()});
    pane.AddTextEventHandler();
    EXPECT_TRUE(added.empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(TextEventGridTest, BrowseLooksForWhatTheLastEnteredEditHolds) {
    TempFolder folder;
    const std::string log = folder.WriteFile("events.log");
    // These live outside the answers because the values are collected while the dialogs are open
    // and compared after the pane's handler has returned.
    QStringList scriptFilters, logFilters;
    QString scriptTitle, logTitle, fileAfterCancel, logAfterChoice;
    bool browseOffElsewhere = false;
    DialogAnswerer answers;
    answers.Add([&](QDialog* d) {
        auto* dialog = static_cast<TTextEventDlg*>(d);
        QApplication::setActiveWindow(dialog);  // so the edits receive the focus
        // Browse starts disabled: neither the script edit nor the log edit has been entered yet,
        // so there is nothing to browse for.
        EXPECT_FALSE(dialog->Button3->isEnabled());
        dialog->Edit2->setFocus();
        dialog->Edit2->setText("typed.zls");
        dialog->Button3->click();  // cancelled: the typed name stays
        fileAfterCancel = dialog->Edit2->text();
        QApplication::setActiveWindow(dialog);  // back from the file dialog
        // Entering the log edit switches what the same Browse button looks for; the next click
        // must open the log dialog, not the script one.
        dialog->Edit4->setFocus();
        dialog->Button3->click();
        logAfterChoice = dialog->Edit4->text();
        QApplication::setActiveWindow(dialog);
        dialog->Edit1->setFocus();
        browseOffElsewhere = !dialog->Button3->isEnabled();
        dialog->Button2->click();
    });
    // Runs inside the first Button3 click, before the outer answer goes on to its next line. The
    // two file dialog answers must therefore stand in the order of the clicks.
    answers.Add([&](QDialog* d) {
        scriptFilters = static_cast<QFileDialog*>(d)->nameFilters();
        scriptTitle = d->windowTitle();
        d->reject();
    });
    answers.Add([&](QDialog* d) {
        logFilters = static_cast<QFileDialog*>(d)->nameFilters();
        logTitle = d->windowTitle();
        // ChooseFile returns an answer, which is called at once on this dialog. The filters and
        // title are read before it, while the dialog is still open.
        DialogAnswerer::ChooseFile(QString::fromStdString(log))(d);
    });
    pane.AddTextEventHandler();
    EXPECT_EQ(fileAfterCancel, "typed.zls");
    EXPECT_EQ(logAfterChoice.toStdString(), log);
    // Five filters for a script against one for a log show that each click opened the dialog
    // belonging to the edit entered last.
    EXPECT_EQ(scriptFilters.size(), 5);
    EXPECT_TRUE(scriptTitle.endsWith(" - Select script file to run"));
    EXPECT_EQ(logFilters.size(), 1);
    EXPECT_TRUE(logFilters[0].startsWith("Log files"));
    EXPECT_EQ(logTitle, "Select log file to use");
    EXPECT_TRUE(browseOffElsewhere);
    EXPECT_TRUE(added.empty());
}

TEST_F(TextEventGridTest, ModifyAndRemoveReportTheSlogans) {
    // The 9 comes back as EventIndex and a.log as LogFile in the checks below, so both must
    // survive the dialog.
    TTextEvent event(false, true, "ALARM", "alarm.zls", "GO", "a.log", 9);
    ASSERT_TRUE(pane.AddTextEvent(&event));
    // Cell takes the column first, then the row; row 1 is the first event, under the headings.
    EXPECT_EQ(pane.Grid()->Cell(2, 1), "ALARM");
    // Drops what showing the event may have reported, so the exact list compared further down
    // holds the two modify messages alone.
    messages.clear();

    pane.Grid()->SetRow(1);
    DialogAnswerer answers({[](QDialog* d) {
                                auto* dialog = static_cast<TTextEventDlg*>(d);
                                EXPECT_EQ(dialog->windowTitle(), "Edit Text Event");
                                EXPECT_EQ(dialog->Edit4->text(), "a.log");
                                dialog->Edit2->setText("other.zls");
                                dialog->Button1->click();
                            },
                            [](QDialog* d) {
                                static_cast<TTextEventDlg*>(d)->Edit1->setText("FAULT");
                                static_cast<TTextEventDlg*>(d)->Button1->click();
                            }});
    pane.ModifyTextEventHandler();
    // The first edit has not changed the row, because that is left to the owner. The second dialog
    // therefore starts from slogan ALARM again.
    pane.ModifyTextEventHandler();
    ASSERT_EQ(modified.size(), 2u);
    EXPECT_EQ(modified[0].first.EventIndex(), 9);
    EXPECT_EQ(modified[0].second.FileName(), "other.zls");
    EXPECT_TRUE(messages.empty());
    for (const auto& [pre, post] : modified) pane.ReportModified(pre, post);
    // The wording depends on the slogan: the first edit changed only the file and names ALARM
    // once, the second names both ALARM and FAULT.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Text Event watching slogan 'ALARM' successfully modified.",
                            "Text Event watching slogan 'ALARM' successfully modified to watch slogan 'FAULT'."}));

    pane.Grid()->SetRow(2);  // the blank row: nothing to remove
    pane.RemoveTextEventHandler();
    EXPECT_TRUE(removed.empty());
    pane.Grid()->SetRow(1);
    pane.RemoveTextEventHandler();
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].LogFile(), "a.log");
    // The heading row and the blank last row remain. The removed slogan is still ALARM, as neither
    // edit was written to the grid.
    EXPECT_EQ(pane.GetRowCount(), 2);
    EXPECT_EQ(messages.back(), "Text Event watching slogan 'ALARM' successfully removed.");
}

}  // namespace
