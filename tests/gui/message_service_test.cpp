#include "MessageService.h"

#include <gtest/gtest.h>

#include "DialogAnswerer.h"
#include "GuiTestApp.h"

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageService;

namespace {

class MessageServiceTest : public GuiTest {
protected:
    void TearDown() override { MessageService::SetRedirect({}); }
};

TEST_F(MessageServiceTest, BoxesAnswerTheButtonClicked) {
    DialogAnswerer answers({DialogAnswerer::Click(QMessageBox::No), DialogAnswerer::Click(QMessageBox::Yes),
                            DialogAnswerer::Cancel(), DialogAnswerer::Cancel()});
    EXPECT_EQ(MessageService::Show(nullptr, "Save Changes?", "Save changes to file a\xe9.cmd?", MessageButtons::YesNo),
              MessageAnswer::No);
    EXPECT_EQ(MessageService::Show(nullptr, "T", "again", MessageButtons::YesNoCancel), MessageAnswer::Yes);
    EXPECT_EQ(MessageService::Show(nullptr, "T", "closed", MessageButtons::OkCancel), MessageAnswer::Cancel);
    // A yes-or-no question closed without an answer is neither.
    EXPECT_EQ(MessageService::Show(nullptr, "T", "closed", MessageButtons::YesNo), MessageAnswer::Cancel);
    ASSERT_EQ(answers.Texts().size(), 4u);
    EXPECT_EQ(answers.Texts()[0], QString::fromLatin1("Save changes to file a\xe9.cmd?"));
}

TEST_F(MessageServiceTest, InputKeepsDefaultOnCancelAndTakesBytes) {
    DialogAnswerer answers({DialogAnswerer::Cancel(), DialogAnswerer::Type(QString::fromLatin1("f\xfcnf"))});
    std::string value = "default";
    EXPECT_FALSE(MessageService::Input(nullptr, "Find", "Find What:", value));
    EXPECT_EQ(value, "default");
    EXPECT_TRUE(MessageService::Input(nullptr, "Find", "Find What:", value));
    EXPECT_EQ(value, "f\xfcnf");
    EXPECT_EQ(answers.Seen(), (std::vector<QString>{"Find", "Find"}));
}

TEST_F(MessageServiceTest, RedirectShowsNoBoxAndAnswersDefault) {
    DialogAnswerer answers;  // any box shown would be recorded
    std::vector<std::string> redirected;
    MessageService::SetRedirect([&](const std::string& title, const std::string& text) {
        redirected.push_back(title + "|" + text);
    });
    EXPECT_TRUE(MessageService::Redirected());
    EXPECT_EQ(MessageService::Show(nullptr, "Title", "Text", MessageButtons::YesNo), MessageAnswer::Yes);
    std::string value = "keep";
    EXPECT_FALSE(MessageService::Input(nullptr, "Find", "Find What:", value));
    EXPECT_EQ(value, "keep");
    EXPECT_EQ(redirected, (std::vector<std::string>{"Title|Text", "Find|Find What:"}));
    EXPECT_TRUE(answers.Seen().empty());
    MessageService::SetRedirect({});
    EXPECT_FALSE(MessageService::Redirected());
}

}  // namespace
