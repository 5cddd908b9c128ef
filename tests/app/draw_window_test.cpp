// The drawing window's requests and script forms on a bare main window: a
// Zel script's FORM and DIALOG in the form dialog (fields, checks, results,
// cancel), WINDOW and WINDEND with the pane layout, DRAW's words, and a
// Kavane command file's form in the drawing window.
#include "app/PanesController.h"
#include "app/TdlgForm.h"
#include "DrawWindow/TDrawWindow.h"
#include "hosts/qorscriptzel.h"
#include "Kaiengine.h"
#include "PointerCell.h"

#include "DialogAnswerer.h"
#include "ProgramDialogAnswers.h"
#include "WindowRequestRig.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// A form's element table as the script thread holds it while it waits.
class FormTable {
public:
    explicit FormTable(int cells) : cells_(cells) {}
    // Kind 0 number, 1 check box, 2 text; the value an int for 0 and 1.
    void Add(int column, int row, int width, int kind, const std::string& value, const std::string& label,
             bool masked = false, bool required = false) {
        const size_t at = table_.size();
        table_.resize(at + size_t(cells_));
        table_[at].SetIntegerBytes(column);
        table_[at + 1].SetIntegerBytes(row);
        table_[at + 2].SetIntegerBytes(width);
        table_[at + 3].SetIntegerBytes(kind);
        if (kind == 2) table_[at + 4] = value.c_str();
        else table_[at + 4].SetIntegerBytes(std::stoi(value));
        table_[at + 5] = label.c_str();
        if (cells_ == 8) {
            table_[at + 6].SetIntegerBytes(masked ? 1 : 0);
            table_[at + 7].SetIntegerBytes(required ? 1 : 0);
        }
    }
    // The request's cells: upper-case input, element count, table address.
    std::vector<std::string> Cells(bool upperCase) const {
        char address[platform::kPointerCellSize];
        platform::WritePointerCell(address, table_.data());
        return {IntCell(upperCase ? 1 : 0), IntCell(int32_t(table_.size()) / cells_),
                std::string(address, sizeof address)};
    }

private:
    int cells_;
    std::vector<ZELstring> table_;
};

class DrawWindowTest : public BareWindowTest {
protected:
    TdlgForm& Form() { return form->Dialogs().FormDialog(); }
    QLineEdit* Edit(size_t element) { return qobject_cast<QLineEdit*>(Form().Elements()[element].control); }
};

TEST(NumberFieldMask, FollowsTheWidthUpToTheLongestNumber) {
    const std::pair<int, const char*> cases[] = {{1, "9;; "}, {4, "#999;; "}, {11, "#9999999999;; "},
                                                 {20, "#9999999999;; "}};
    for (const auto& [width, mask] : cases) EXPECT_EQ(TdlgForm::NumberFieldMask(width), mask) << width;
}

// OK checks the fields in order; once they hold what they must, each shown
// field answers its register and a hidden one leaves its register alone.
TEST_F(DrawWindowTest, ADialogIsCheckedThenAnswersFieldByField) {
    FormTable table(8);
    table.Add(1, 1, 4, 0, "7", "Count");
    table.Add(1, 2, 1, 1, "1", "Flag");
    table.Add(1, 3, 10, 2, "abc", "Name", false, true);
    table.Add(1, 4, 0, 2, "hidden", "Hidden");
    port.Host().Registers[4] = "kept";
    ScriptRequest request(Bus(), msg::Main::KwDialog, table.Cells(false));
    ASSERT_TRUE(RunUntil([&] { return Form().isVisible(); }));
    ASSERT_EQ(Form().Elements().size(), 4u);
    EXPECT_TRUE(Form().Elements()[3].control->isHidden());
    EXPECT_EQ(Edit(0)->text().trimmed(), "7");
    EXPECT_EQ(Edit(2)->text(), "abc");
    EXPECT_NE(Form().windowTitle().toStdString().find(" - @DIALOG"), std::string::npos);

    struct Refusal {
        size_t field;
        QString text;
        const char* message;
    };
    for (const Refusal& r : {Refusal{2, "", "You cannot leave Name blank"}, Refusal{0, "", "Outside Integer Range"}}) {
        Edit(r.field)->setText(r.text);
        std::string shown;
        DialogAnswerer answers({PressBoxButton(&TdlgCustomMsg::btnOK, &shown)});
        Form().btnOk->click();
        EXPECT_EQ(shown, r.message);
        EXPECT_TRUE(Form().isVisible());
        EXPECT_FALSE(request.Done());
        Edit(r.field)->setText(r.field == 0 ? "-42" : "xyz");
    }
    qobject_cast<QCheckBox*>(Form().Elements()[1].control)->setChecked(false);
    Form().btnOk->click();
    ASSERT_TRUE(RunUntil([&] { return request.Done(); }));
    EXPECT_TRUE(port.requestOk);
    EXPECT_FALSE(Form().isVisible());
    EXPECT_EQ(port.IntRegister(1), -42);
    EXPECT_EQ(port.IntRegister(2), 0);
    EXPECT_EQ(port.Register(3), "xyz");
    EXPECT_EQ(port.Register(4), "kept");
}

// Closing the form's window is Cancel: register 0 holds 1 and the script
// steps back onto the keyword's line.
TEST_F(DrawWindowTest, ClosingTheFormCancelsIt) {
    FormTable table(6);
    table.Add(2, 1, 5, 2, "abc", "Text");
    ScriptRequest request(Bus(), msg::Main::KwForm, table.Cells(true));
    ASSERT_TRUE(RunUntil([&] { return Form().isVisible(); }));
    EXPECT_EQ(Edit(0)->text(), "ABC");
    Form().close();
    ASSERT_TRUE(RunUntil([&] { return request.Done(); }));
    EXPECT_EQ(port.IntRegister(0), 1);
    EXPECT_EQ(port.rewinds, 1);
    EXPECT_TRUE(Form().Elements().empty());
}

// A masked field of a dialog is a password: it shows a star for each
// character and nothing readable, and keeps its letters as given and typed
// while the upper-case input capitalises the plain fields around it.
TEST_F(DrawWindowTest, AMaskedFieldHidesThePasswordAndKeepsItsLetters) {
    FormTable table(8);
    table.Add(1, 1, 10, 2, "user", "User");
    table.Add(1, 2, 10, 2, "pa", "Password", true);
    table.Add(1, 3, 6, 0, "1234", "Pin", true);
    ScriptRequest request(Bus(), msg::Main::KwDialog, table.Cells(true));
    ASSERT_TRUE(RunUntil([&] { return Form().isVisible(); }));
    EXPECT_EQ(Edit(0)->text(), "USER");
    EXPECT_EQ(Edit(1)->text(), "pa");
    for (size_t field : {1u, 2u}) {
        SCOPED_TRACE(field);
        EXPECT_EQ(Edit(field)->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(Edit(field)->displayText().contains(QRegularExpression("[0-9A-Za-z]")))
            << Edit(field)->displayText().toStdString();
    }
    Edit(1)->setFocus();
    Edit(1)->end(false);
    QTest::keyClicks(Edit(1), "s3cRet");
    EXPECT_EQ(Edit(1)->text(), "pas3cRet");
    EXPECT_EQ(Edit(1)->displayText(), QString(8, QChar('*')));
    Edit(0)->setFocus();
    Edit(0)->end(false);
    QTest::keyClicks(Edit(0), "x");
    EXPECT_EQ(Edit(0)->text(), "USERX");

    Form().btnOk->click();
    ASSERT_TRUE(RunUntil([&] { return request.Done(); }));
    EXPECT_EQ(port.Register(1), "USERX");
    EXPECT_EQ(port.Register(2), "pas3cRet");
    EXPECT_EQ(port.IntRegister(3), 1234);
}

// A form without fields still answers when the operator presses OK; a
// table the window cannot read is refused.
TEST_F(DrawWindowTest, AnEmptyFormIsAnsweredAndAnUnreadableOneRefused) {
    {
        ScriptRequest request(Bus(), msg::Main::KwForm, {IntCell(0), IntCell(0), ""});
        ASSERT_TRUE(RunUntil([&] { return Form().isVisible(); }));
        Form().btnOk->click();
        ASSERT_TRUE(RunUntil([&] { return request.Done(); }));
        EXPECT_TRUE(port.requestOk);
    }
    ScriptRequest request(Bus(), msg::Main::KwDialog, {IntCell(0), IntCell(3), "short"});
    ASSERT_TRUE(RunUntil([&] { return request.Done(); }));
    EXPECT_FALSE(port.requestOk);
    EXPECT_FALSE(Form().isVisible());
}

// A script stopped by an automation client no longer waits: its form goes
// without answering, and a later OK reaches nobody.
TEST_F(DrawWindowTest, AStoppedScriptsFormGoesWithoutAnswering) {
    FormTable table(6);
    table.Add(1, 1, 5, 2, "abc", "Text");
    ScriptRequest request(Bus(), msg::Main::KwForm, table.Cells(false));
    ASSERT_TRUE(RunUntil([&] { return Form().isVisible(); }));
    port.Host().Registers[1] = "kept";
    form->StopUserScript();
    ASSERT_TRUE(RunUntil([&] { return request.Done(); }));
    EXPECT_FALSE(Form().isVisible());
    Form().btnOk->click();
    EXPECT_EQ(port.Register(1), "kept");
}

// DRAW's words: colours, a box, the cursor; any other word fails.
TEST_F(DrawWindowTest, DrawAnswersByItsWord) {
    struct Case {
        std::vector<std::string> cells;
        bool ok;
    };
    const Case cases[] = {
        {{"HIGH"}, true},
        {{"BOX", IntCell(1), IntCell(1), IntCell(10), IntCell(5)}, true},
        {{"CUP", IntCell(3), IntCell(4)}, true},
        {{"BLINK"}, false},
    };
    for (const Case& c : cases) {
        port.requestOk = !c.ok;
        ScriptRequest request(Bus(), msg::Main::KwDraw, c.cells);
        ASSERT_TRUE(RunUntil([&] { return request.Done(); }));
        EXPECT_EQ(port.requestOk, c.ok) << c.cells[0];
    }
}

// WINDOW with 1 gives the tab pane the whole height, saving the layout once
// however often it comes; WINDEND gives the page back and closes the pane.
TEST_F(DrawWindowTest, WindowMaximisesOnceAndWindendPutsThePanesBack) {
    form->resize(800, 600);
    form->show();
    form->TabPane->setCurrentIndex(0);
    ASSERT_TRUE(RunUntil([&] { return form->Panes().Splitter()->height() > 0; }));
    for (int i = 0; i < 2; ++i) {
        ScriptRequest request(Bus(), msg::Main::KwWindow, {IntCell(1)});
        ASSERT_TRUE(RunUntil([&] { return request.Done(); }));
    }
    EXPECT_EQ(form->Panes().Height(Pane::Terminal), 0);
    EXPECT_GT(form->Panes().Height(Pane::Tab), 0);
    EXPECT_EQ(form->TabPane->currentWidget(), static_cast<QWidget*>(form->DrawWindowScrollBox));
    EXPECT_EQ(form->DrawWindow1->Active, 2);

    ScriptRequest request(Bus(), msg::Main::KwWindend, {});
    ASSERT_TRUE(RunUntil([&] { return request.Done(); }));
    EXPECT_EQ(form->TabPane->currentIndex(), 0);
    EXPECT_EQ(form->Panes().Height(Pane::Tab), 0);
    EXPECT_GT(form->Panes().Height(Pane::Terminal), 0);
    EXPECT_EQ(form->DrawWindow1->Active, 0);
}

// The script thread's port of a Kavane user-script host.
class KavaneScriptPort : public UserScriptPort {
public:
    KavaneScriptPort() : host_((RegisterKavaneEngine(), ZEL::EngineKavane)) {}
    ZEL& Host() override { return host_; }
    void SetRequestOk(bool ok) override { host_.requestOk = ok; }
    void RewindLine() override {}
    qorscriptzel* ScriptHost() override { return &host_; }

    qorscriptzel host_;
};

// A Kavane command file's form is built in the drawing window after a
// hidden cancel marker; submitted, register 0 says so and the fields follow.
TEST_F(DrawWindowTest, AKavaneFormIsFilledInTheDrawingWindow) {
    KavaneScriptPort kavane;
    form->SetScriptPort(&kavane);
    FormTable table(6);
    table.Add(2, 1, 8, 2, "one", "First");
    table.Add(2, 2, 8, 2, "two", "Second");
    ScriptRequest request(Bus(), msg::Main::KwForm, table.Cells(false));
    ASSERT_TRUE(RunUntil([&] { return form->DrawWindow1->Active > 0; }));
    EXPECT_EQ(form->TabPane->currentWidget(), static_cast<QWidget*>(form->DrawWindowScrollBox));
    form->DrawWindow1->SubmitClick();
    ASSERT_TRUE(RunUntil([&] { return request.Done(); }));
    EXPECT_TRUE(kavane.host_.requestOk);
    ZEL& host = kavane.Host();
    EXPECT_EQ(host.Registers[0].IntegerBytes(), 0);
    EXPECT_STREQ(host.Registers[1].c_str(), "one");
    EXPECT_STREQ(host.Registers[2].c_str(), "two");
    EXPECT_EQ(form->DrawWindow1->Active, 0);
    form->SetScriptPort(&port);
}

}  // namespace
