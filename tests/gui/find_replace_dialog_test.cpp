#include "FindReplaceDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "GuiTestApp.h"

using platform::FindOptions;
using platform::FindText;

namespace {

TEST(FindTextTest, CaseWholeWordAndStart) {
    const QString text = "SEND foo; send foobar; Send_x send";
    struct Case { const char* needle; qsizetype from; FindOptions options; qsizetype at; };
    for (const Case& c : {
             Case{"send", 0, {}, 0},
             Case{"send", 0, {true, false}, 10},
             Case{"send", 1, {}, 10},
             Case{"foo", 6, {false, true}, -1},      // only inside foobar after 6
             Case{"foo", 0, {false, true}, 5},
             Case{"send", 11, {false, true}, 30},    // Send_x is not a whole word
             Case{"", 0, {}, -1},
             Case{"send", 100, {}, -1},
         }) {
        EXPECT_EQ(FindText(text, c.needle, c.from, c.options), c.at) << c.needle << " from " << c.from;
    }
}

class FindReplaceDialogTest : public GuiTest {};

TEST_F(FindReplaceDialogTest, ButtonsReportWithOptionsAndStayNonModal) {
    platform::FindReplaceDialog dialog;
    int finds = 0;
    std::vector<bool> replaces;
    dialog.OnFind = [&] { ++finds; };
    dialog.OnReplace = [&](bool all) { replaces.push_back(all); };

    dialog.Open(platform::FindReplaceDialog::Mode::Find);
    EXPECT_FALSE(dialog.isModal());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.findChild<QPushButton*>("replaceAll")->isVisible());

    QTest::keyClicks(dialog.findChild<QLineEdit*>("findWhat"), "abc");
    QTest::mouseClick(dialog.findChild<QPushButton*>("findNext"), Qt::LeftButton);
    EXPECT_EQ(finds, 1);
    EXPECT_EQ(dialog.FindWhat(), "abc");

    dialog.Open(platform::FindReplaceDialog::Mode::Replace);
    dialog.SetOptions({true, true});
    dialog.SetReplaceWith("xyz");
    EXPECT_TRUE(dialog.findChild<QPushButton*>("replaceAll")->isVisible());
    QTest::mouseClick(dialog.findChild<QPushButton*>("replace"), Qt::LeftButton);
    QTest::mouseClick(dialog.findChild<QPushButton*>("replaceAll"), Qt::LeftButton);
    EXPECT_EQ(replaces, (std::vector<bool>{false, true}));
    EXPECT_TRUE(dialog.Options().matchCase);
    EXPECT_TRUE(dialog.Options().wholeWord);
    EXPECT_EQ(dialog.ReplaceWith(), "xyz");
}

}  // namespace
