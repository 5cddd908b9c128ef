/*
 * Drives the forms that ask the operator something, with no script behind them: a test hands a
 * form a request, shows it, acts on it by key, button or closing, and compares what the form's
 * callback collected. The callback is set before the first request and stays set, so one form can
 * serve several requests in a row and anything left over from an earlier one would show. For the
 * dialog form, ParseDialogRequest turns a layout text into the request, and the countdown tests
 * call the tick method themselves instead of waiting for the timer.
 */
#include "app/ScriptInputDialogs.h"
#include "app/TdlgDialogForm.h"

#include "GuiTestApp.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

class ScriptInputDialogsTest : public GuiTest {};

// One call of OnAnswer as it arrived; a cancelled request gives ok false and an empty text.
struct InputAnswer {
    bool ok;
    std::string text;
};

TEST_F(ScriptInputDialogsTest, InputInCapitalsAndAsPassword) {
    TdlgInputForm form;
    std::vector<InputAnswer> answers;
    form.OnAnswer = [&](bool ok, const std::string& text) { answers.push_back({ok, text}); };

    // The last argument asks for capitals, which applies to the offered text as well as to the
    // keys. The offered text comes up selected, so typing "xy" replaces "ABC" and gives "XY", not
    // "ABCXY".
    form.Request("Name?", false, "abc", true);
    form.show();
    EXPECT_EQ(form.Edit1->text(), "ABC");
    EXPECT_EQ(form.Edit1->selectedText(), "ABC");
    QTest::keyClicks(form.Edit1, "xy");
    EXPECT_EQ(form.Edit1->text(), "XY");
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());

    // The same form again, now masked: only the display turns into asterisks, the callback still
    // gets the typed text. The "XY" of the first request must be gone, or it would be part of the
    // answer.
    form.Request("Password?", true, "", false);
    form.show();
    QTest::keyClicks(form.Edit1, "s3cret");
    EXPECT_EQ(form.Edit1->displayText(), "******");
    form.btnOK->click();

    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].ok);
    EXPECT_EQ(answers[0].text, "XY");
    EXPECT_EQ(answers[1].text, "s3cret");
    EXPECT_EQ(form.Prompt->text(), "Password?");
}

// Cancel, Esc and the window's close box all answer Cancel, once.
TEST_F(ScriptInputDialogsTest, InputCancelledEveryWayAnswersCancelOnce) {
    TdlgInputForm form;
    std::vector<InputAnswer> answers;
    form.OnAnswer = [&](bool ok, const std::string& text) { answers.push_back({ok, text}); };
    const std::vector<std::function<void()>> ways = {
        [&] { form.btnCancel->click(); },
        [&] { QTest::keyClick(form.Edit1, Qt::Key_Escape); },
        [&] { form.close(); },
    };
    for (const auto& cancel : ways) {
        // The offered text "typed" is there to show that a cancelled form does not hand it on.
        form.Request("p", false, "typed", false);
        form.show();
        cancel();
        form.close();  // a second close answers nothing more
    }
    ASSERT_EQ(answers.size(), 3u);
    for (const InputAnswer& a : answers) {
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.text, "");
    }
}

TEST_F(ScriptInputDialogsTest, InkeyTakesTheFirstCharacterEscAndCloseAnswerNoKey) {
    TdlgInKey form;
    std::vector<int> keys;
    // Through unsigned char, so that a character above 127 would not be stored as a negative
    // number where char is signed. No key arrives as 0.
    form.OnAnswer = [&](char key) { keys.push_back(static_cast<unsigned char>(key)); };

    form.Request("Press y to go on");
    form.show();
    QTest::keyClick(&form, Qt::Key_Shift);  // no character: still waiting
    EXPECT_TRUE(keys.empty());
    QTest::keyClick(&form, Qt::Key_Y);
    EXPECT_FALSE(form.isVisible());

    form.Request("");  // keeps the earlier prompt
    EXPECT_EQ(form.Prompt->text(), "Press y to go on");
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);

    form.Request("again");
    form.show();
    form.close();
    EXPECT_EQ(keys, (std::vector<int>{'y', 0, 0}));
}

TEST_F(ScriptInputDialogsTest, PromptAnswersByButtonKeyAndCloseBox) {
    TdlgPrompt form;
    std::string answers;
    form.OnAnswer = [&](char a) { answers += a; };
    // The order matters: each action's answer is the letter at the same place in "YNYNN", the
    // close box being the last N. A second answer from one action would make the string longer.
    const std::vector<std::function<void()>> actions = {
        [&] { form.Button1->click(); },
        [&] { form.Button2->click(); },
        [&] { QTest::keyClick(&form, Qt::Key_Y); },
        [&] { QTest::keyClick(&form, Qt::Key_N); },
        [&] {
            QTest::keyClick(&form, Qt::Key_Q);  // any other key: the question stays
            QTest::keyClick(&form, Qt::Key_Escape);
            EXPECT_TRUE(form.isVisible());
            form.close();
        },
    };
    for (const auto& act : actions) {
        form.Request();
        form.show();
        act();
        EXPECT_FALSE(form.isVisible());
    }
    EXPECT_EQ(answers, "YNYNN");
}

const std::array<std::string, 4> kInitial = {"one", "two", "three", "four"};

TEST(DialogLayoutText, ReadsNineFieldsAndToleratesMissingOnes) {
    // The empty piece between "*B" and "D" keeps its place, so "D" stays the fourth prompt. The
    // star is still in the parsed prompt; the form takes it off when it labels the field.
    DialogRequest r = ParseDialogRequest("77^3^Y^Title^Main^A^*B^^D", kInitial);
    EXPECT_EQ(r.replyType, 77);
    EXPECT_EQ(r.timeoutSeconds, 3);
    EXPECT_TRUE(r.modal);
    EXPECT_EQ(r.title, "Title");
    EXPECT_EQ(r.fieldPrompts, (std::array<std::string, 4>{"A", "*B", "", "D"}));

    r = ParseDialogRequest("12^x", kInitial);  // fewer separators than expected
    EXPECT_EQ(r.replyType, 12);
    EXPECT_EQ(r.timeoutSeconds, 0);
    EXPECT_FALSE(r.modal);
    EXPECT_EQ(r.title, "");
    EXPECT_EQ(r.fieldPrompts[3], "");

    // A number too large for 32 bits gives 0 rather than the nearest limit, while a negative
    // timeout comes through unchanged.
    r = ParseDialogRequest("99999999999^-4", kInitial);
    EXPECT_EQ(r.replyType, 0);
    EXPECT_EQ(r.timeoutSeconds, -4);
}

class DialogFormTest : public GuiTest {
protected:
    void SetUp() override {
        form.OnClosed = [this](const DialogAnswer& a) { answers.push_back(a); };
    }
    // Parses and shows as one step; the fields start with the texts of kInitial unless a test
    // changes them.
    void Open(const std::string& spec) {
        form.Request(ParseDialogRequest(spec, kInitial));
        form.show();
    }
    TdlgDialogForm form;
    std::vector<DialogAnswer> answers;
};

TEST_F(DialogFormTest, CountsDownAndAnswersTimedOutWithTheFieldsAsTheyStood) {
    Open("50^3^N^T^Main^F1^^F3^");
    EXPECT_EQ(form.StatusText(), "3 seconds remaining");
    EXPECT_TRUE(form.Timer1->isActive());
    std::vector<QString> shown;
    for (int i = 0; i < 3; ++i) {
        // Ticks by hand: 3 goes to 2, 1, 0, and the tick that reaches 0 is itself the one that
        // stops the timer and answers.
        form.Timer1Timer();
        shown.push_back(form.StatusText());
    }
    EXPECT_EQ(shown, (std::vector<QString>{"2 seconds remaining", "1 seconds remaining", "0 seconds remaining"}));
    EXPECT_FALSE(form.Timer1->isActive());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].replyType, 50);
    EXPECT_EQ(answers[0].word, "TIMEDOUT");
    // Field 2 has no prompt: hidden, and answered empty despite its initial text.
    EXPECT_EQ(answers[0].fields, (std::array<std::string, 4>{"one", "", "three", ""}));
}

TEST_F(DialogFormTest, TypingRestartsTheCountdown) {
    Open("50^3^N^T^Main^F1^^^");
    form.Timer1Timer();
    form.Timer1Timer();
    // Puts the cursor behind "one" with nothing selected, so the key appends and the field becomes
    // "onea".
    form.eField[0]->end(false);
    QTest::keyClick(form.eField[0], Qt::Key_A);
    // Two ticks had left 1 second. Back at 3, the next two ticks leave 1 again; without the
    // restart the first of them would have timed out.
    EXPECT_EQ(form.SecondsRemaining(), 3);
    form.Timer1Timer();
    form.Timer1Timer();
    EXPECT_TRUE(answers.empty());
    QTest::keyClick(form.eField[0], Qt::Key_Return);  // Enter acts as Ok
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].word, "OK");
    EXPECT_EQ(answers[0].fields[0], "onea");
}

// Every request starts from "CANCEL": a window closed by the window manager
// never answers the word of the request before. Esc is the Cancel button's.
TEST_F(DialogFormTest, TheResultWordIsResetForEveryRequest) {
    // A timeout of 0 means no countdown. The first prompt is empty, so the field in use is the one
    // at index 1.
    Open("60^0^N^T^Main^^Second^^");
    EXPECT_EQ(form.StatusText(), "This dialog box will not time out");
    QTest::keyClick(form.eField[1], Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    Open("61^0^N^T^Main^^Second^^");
    form.eField[1]->setText("typed");
    form.bOk->click();
    // Follows a request answered "OK" and is closed without a button, so a word kept from before
    // would show here.
    Open("62^0^N^T^Main^^Second^^");
    form.close();
    Open("63^0^N^T^Main^^Second^^");
    form.bCancel->click();
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0].replyType, 60);
    EXPECT_EQ(answers[0].word, "CANCEL");
    EXPECT_EQ(answers[1].word, "OK");
    EXPECT_EQ(answers[1].fields[1], "typed");
    EXPECT_EQ(answers[2].replyType, 62);
    EXPECT_EQ(answers[2].word, "CANCEL");
    EXPECT_EQ(answers[3].word, "CANCEL");
}

TEST_F(DialogFormTest, AStarredPromptMasksItsField) {
    Open("60^0^N^T^Main^User^*Password^^");
    EXPECT_EQ(form.eField[0]->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(form.eField[1]->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.lField[1]->text(), "Password");
    EXPECT_EQ(form.windowTitle(), "T");
    form.bOk->click();
    // The mask does not reach the answer, which holds the field's real text. With no answer
    // collected, at() throws and fails the test instead of reading past the end.
    EXPECT_EQ(answers.at(0).fields[1], "two");
}

}  // namespace
