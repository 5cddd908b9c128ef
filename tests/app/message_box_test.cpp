/*
 * Tests the program's modal dialogs through their widgets and return values: which buttons a
 * message box shows and where, how it sizes itself, what it returns, and how the key timeout,
 * splash and about windows take in and show text. A modal call blocks until its dialog closes, so
 * each test that opens one first hands a DialogAnswerer its handlers, one for each dialog in the
 * order they open. Layout checks need no handler, because they call Prepare or SetMessage and read
 * the geometry without running the dialog. Nested questions are made by a handler that starts a
 * zero timer, whose callback then asks from inside the open dialog's event loop.
 */
#include "app/TdlgAboutBox.h"
#include "app/TdlgCustomMsg.h"
#include "app/TdlgKeyTimeout.h"
#include "app/TfrmSplash.h"

#include "DialogAnswerer.h"
#include "GuiTestApp.h"
#include "ProgramDialogAnswers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

class MessageBoxTest : public GuiTest {};

// Maps each shown button's caption to its left edge. Keying by caption lets one comparison catch a
// missing button, an extra one and a wrong position together.
std::map<std::string, int> VisibleButtonLefts(const TdlgCustomMsg& box) {
    std::map<std::string, int> lefts;
    for (QPushButton* b : {box.btnOK, box.btnCancel, box.btnAbort, box.btnRetry, box.btnIgnore, box.btnYes, box.btnNo}) {
        // The box is only prepared here, not shown, so isVisible() would be false for every
        // button; isHidden() tells whether the button itself was hidden.
        if (!b->isHidden()) lefts[b->text().toStdString()] = b->x();
    }
    return lefts;
}

TEST_F(MessageBoxTest, EachStyleShowsItsButtonsAroundTheMiddle) {
    struct Case {
        int32_t flags;
        std::map<std::string, double> lefts;  // relative to W/2, truncated toward zero
    };
    // The first button-set bit decides; left edges truncate toward zero.
    const std::vector<Case> cases = {
        {msgbox::kAbortRetryIgnore, {{"Abort", -127.5}, {"Retry", -37.5}, {"Ignore", 52.5}}},
        {msgbox::kOk, {{"OK", -37.5}}},
        {msgbox::kOkCancel, {{"OK", -82}, {"Cancel", 7}}},
        {msgbox::kRetryCancel, {{"Retry", -82}, {"Cancel", 7}}},
        {msgbox::kYesNo, {{"Yes", -82}, {"No", 7}}},
        {msgbox::kYesNoCancel, {{"Yes", -127.5}, {"No", -37.5}, {"Cancel", 52.5}}},
        {msgbox::kYesNo | msgbox::kOk, {{"OK", -37.5}}},
        {msgbox::kNoShowCheck, {}},
    };
    // A fresh box for each case keeps the width and buttons of one style from affecting the next.
    for (const Case& c : cases) {
        TdlgCustomMsg box;
        box.Prepare("Text", "Caption", c.flags);
        const int half = box.width() / 2;
        std::map<std::string, int> expected;
        // The sum is truncated, not the offset. With a half width of 150, Abort is expected at 150
        // - 127.5 = 22.5, so 22, and Retry at 112.5, so 112.
        for (const auto& [name, offset] : c.lefts) expected[name] = static_cast<int>(half + offset);
        EXPECT_EQ(VisibleButtonLefts(box), expected) << "flags " << c.flags;
        EXPECT_EQ(box.windowTitle(), "Caption");
    }
}

TEST_F(MessageBoxTest, HeightFollowsLineBreaksAndLongTextWidensForGood) {
    TdlgCustomMsg box;
    box.Prepare("one line", "c", msgbox::kOk);
    const int oneLine = box.height();
    const int narrow = box.width();
    box.Prepare("one\ntwo\nthree", "c", msgbox::kOk);
    // Two more line breaks than the first text add 26 pixels in total.
    EXPECT_EQ(box.height(), oneLine + 26);

    // The text has no line break, so only the width can make room for it.
    box.Prepare(std::string(120, 'W'), "c", msgbox::kOk);
    EXPECT_GE(box.lblMsg->width(), TdlgCustomMsg::kWideLabel);
    EXPECT_EQ(box.width(), box.lblMsg->width() + 70);
    const int wide = box.width();
    EXPECT_GT(wide, narrow);
    box.Prepare("short", "c", msgbox::kOk);
    // The box keeps its widened size for later short texts, so the order of these Prepare calls
    // matters.
    EXPECT_EQ(box.width(), wide);
}

TEST_F(MessageBoxTest, AnswersTheButtonPressedAndCancelForTheCloseBox) {
    DialogAnswerer answers({
        [](QDialog* d) {
            auto* box = qobject_cast<TdlgCustomMsg*>(d);
            EXPECT_FALSE(box->chkNoShow->isHidden());
            box->chkNoShow->setChecked(true);
            box->btnOK->click();
        },
        PressBoxButton(&TdlgCustomMsg::btnRetry),
        [](QDialog* d) { d->close(); },
    });
    TdlgCustomMsg box;
    bool noShow = false;
    // The check box flag joins a button set without replacing it, and the tick comes back through
    // the pointer.
    EXPECT_EQ(box.Execute("checked", "c", msgbox::kNoShowCheck | msgbox::kOk, &noShow), msgbox::kResultOk);
    EXPECT_TRUE(noShow);
    EXPECT_EQ(box.Execute("retry?", "c", msgbox::kRetryCancel), msgbox::kResultRetry);
    // The same box was ticked in the run before, so this shows that the tick does not carry over
    // to the next question.
    EXPECT_FALSE(box.NoShowChecked());
    // Closing the window answers Cancel even though a Yes/No box offers no such button.
    EXPECT_EQ(box.Execute("closed", "c", msgbox::kYesNo), msgbox::kResultCancel);
}

// A second question while the first is open gets a box of its own: each
// caller receives the answer the operator gave to its own question.
TEST_F(MessageBoxTest, ASecondQuestionWhileOneIsOpenGetsItsOwnAnswer) {
    TdlgCustomMsg box;
    // Starts at a value that no expected answer has, so a callback that never ran would show up.
    int32_t secondAnswer = -1;
    QString secondText;
    DialogAnswerer answers({
        [&](QDialog* first) {
            // While the first box is up, another caller asks.
            QTimer::singleShot(0, [&, first] {
                // This call blocks until the second box is answered Yes; only then does the next
                // line press No on the first, so the inner question ends before the outer one.
                secondAnswer = box.Execute("second question", "c2", msgbox::kYesNo);
                qobject_cast<TdlgCustomMsg*>(first)->btnNo->click();
            });
        },
        [&](QDialog* second) {
            auto* own = qobject_cast<TdlgCustomMsg*>(second);
            secondText = own->lblMsg->text();
            EXPECT_NE(own, &box);
            own->btnYes->click();
        },
    });
    EXPECT_EQ(box.Execute("first question", "c1", msgbox::kYesNo), msgbox::kResultNo);
    EXPECT_EQ(secondAnswer, msgbox::kResultYes);
    EXPECT_EQ(secondText, "second question");
    // The second question must not have overwritten the text of the box still open below it.
    EXPECT_EQ(box.lblMsg->text(), "first question");
}

// A box answered while a question above it is still open returns only when
// that question has closed; a further question asked meanwhile (a Kavane
// command file's INCLUDE overflow box, then a Fatal Error question for each
// level) gets a box of its own and its own answer, never "no answer".
TEST_F(MessageBoxTest, AQuestionAfterABoxAnsweredUnderAnotherGetsItsOwnAnswer) {
    // Three calls nest here: the overflow box, question 1 above it, question 2 above that. They
    // return in reverse order, so both answers are stored before the outermost Execute returns.
    TdlgCustomMsg box;
    int32_t firstQuestion = -1, secondQuestion = -1;
    DialogAnswerer answers({
        [&](QDialog*) {
            QTimer::singleShot(0, [&] { firstQuestion = box.Execute("question 1", "q1", msgbox::kYesNo); });
        },
        [&](QDialog* question) {
            // The overflow box's Execute cannot return yet, because question 1's event loop still
            // runs above it on the stack. Question 2 is therefore asked while that box is answered
            // but its call unfinished.
            box.btnOK->click();  // the box below is answered first
            // The guarded pointer turns null if question 1's dialog is destroyed before the
            // callback comes to press its button.
            QPointer<QDialog> open(question);
            QTimer::singleShot(0, [&, open] {
                secondQuestion = box.Execute("question 2", "q2", msgbox::kYesNo);
                if (open) qobject_cast<TdlgCustomMsg*>(open.data())->btnYes->click();
            });
        },
        [&](QDialog* question) { qobject_cast<TdlgCustomMsg*>(question)->btnYes->click(); },
    });
    EXPECT_EQ(box.Execute("overflow", "box", msgbox::kOk), msgbox::kResultOk);
    EXPECT_EQ(firstQuestion, msgbox::kResultYes);
    EXPECT_EQ(secondQuestion, msgbox::kResultYes);
    EXPECT_EQ(answers.Seen().size(), 3u);
}
TEST_F(MessageBoxTest, BeforeTheWindowIsReadyTheSystemBoxShowsAndTypeZeroShowsNothing) {
    DialogAnswerer answers({DialogAnswerer::Click(QMessageBox::Retry)});
    // Type zero returns 0 without opening a box, so the single Retry handler is still there for
    // the next call.
    EXPECT_EQ(ShowMessageBox(nullptr, false, "t", "c", 0), 0);
    EXPECT_TRUE(answers.Seen().empty());
    EXPECT_EQ(ShowMessageBox(nullptr, false, "Memory Too Low To Run Qorvane", "Message", msgbox::kAbortRetryIgnore),
              msgbox::kResultRetry);
    ASSERT_EQ(answers.Texts().size(), 1u);
    EXPECT_EQ(answers.Texts()[0], "Memory Too Low To Run Qorvane");
}

// Leading blanks are skipped and reading stops at the first character that is no digit, so "  25x"
// gives 25. Text without leading digits, a minus sign included, gives 0. The largest 32-bit value
// is accepted, and one more gives -1.
TEST(KeyTimeoutText, ReadsLeadingDigitsAndRejectsOverflow) {
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"abc", 0},         {"  25x", 25},      {"", 0},  {"10", 10}, {"-5", 0},
        {"2147483647", 2147483647}, {"2147483648", -1}, {"99999999999999999999", -1},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseKeyTimeoutText(text), value) << text;
}

TEST_F(MessageBoxTest, KeyTimeoutDialogShowsTheValueAndReadsTheEdit) {
    TdlgKeyTimeout dialog;
    dialog.SetValue(42);
    DialogAnswerer answers({[](QDialog* d) {
        auto* form = qobject_cast<TdlgKeyTimeout*>(d);
        EXPECT_EQ(form->edtSetting->text(), "42");
        form->edtSetting->setText("  25a");
        form->btnOK->click();
    }, [](QDialog* d) {
        auto* form = qobject_cast<TdlgKeyTimeout*>(d);
        form->edtSetting->setText("7");
        form->btnCancel->click();
    }});
    dialog.exec();
    // OK parses the edit text, so "  25a" replaces 42 with 25.
    EXPECT_EQ(dialog.GetValue(), 25);
    dialog.exec();
    // Cancel drops the typed 7 and keeps the value from the accepted run.
    EXPECT_EQ(dialog.GetValue(), 25);
}

TEST_F(MessageBoxTest, SplashShowsOneLabelPerLineAndAtMostTen) {
    TfrmSplash splash;
    splash.setWindowTitle("Checking for Upgrades");
    splash.SetMessage("Qorvane is checking for\nfile upgrades.\nThis may take a few seconds.");
    ASSERT_EQ(splash.LabelCount(), 3);
    EXPECT_EQ(splash.LabelAt(0)->text(), "Qorvane is checking for");
    EXPECT_EQ(splash.LabelAt(2)->text(), "This may take a few seconds.");
    EXPECT_LT(splash.LabelAt(0)->y(), splash.LabelAt(1)->y());
    EXPECT_GE(splash.width(), 10 * 21 + 48);

    // A line feed in the first place is no line break.
    splash.SetMessage("\nfirst\nsecond");
    // Two labels, not three or five: the leading feed makes no empty line, and the labels of the
    // previous message are replaced.
    ASSERT_EQ(splash.LabelCount(), 2);
    EXPECT_EQ(splash.LabelAt(0)->text(), "first");
    EXPECT_EQ(splash.LabelAt(1)->text(), "second");

    std::string many;
    for (int i = 1; i <= 14; ++i) many += "line " + std::to_string(i) + "\n";
    splash.SetMessage(many.c_str());
    ASSERT_EQ(splash.LabelCount(), TfrmSplash::kMaxLines);
    EXPECT_EQ(splash.LabelAt(9)->text(), "line 10");
}

TEST_F(MessageBoxTest, AboutBoxShowsSupportAndBackEndVersion) {
    TdlgAboutBox about;
    DialogAnswerer answers({[](QDialog* d) { qobject_cast<TdlgAboutBox*>(d)->OKButton->click(); }});
    // The first argument becomes the front of the window title; the other two go unchanged into
    // their labels, which can still be read after the dialog has closed.
    about.Execute("Qorvane001", "Call 555", "2.3 01-Jan-2026(10:00)");
    EXPECT_EQ(about.windowTitle(), "Qorvane001 - About Qorvane");
    EXPECT_EQ(about.Support->text(), "Call 555");
    EXPECT_EQ(about.Backendversion->text(), "2.3 01-Jan-2026(10:00)");
}

}  // namespace
