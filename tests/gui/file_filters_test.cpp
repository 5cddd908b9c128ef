#include "FileFilters.h"

#include <QComboBox>
#include <QFileDialog>
#include <QRegularExpression>
#include <fstream>
#include <gtest/gtest.h>

#include "DialogAnswerer.h"
#include "GuiTestApp.h"
#include "TempFolder.h"

namespace {

bool Matches(const QString& qtFilter, const QString& fileName) {
    const QString patterns = qtFilter.section(QLatin1Char('('), -1).chopped(1);
    for (const QString& p : patterns.split(' ', Qt::SkipEmptyParts)) {
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(p));
        if (re.match(fileName).hasMatch()) return true;
    }
    return false;
}

class FileFiltersTest : public GuiTest {};

TEST_F(FileFiltersTest, ScriptFilterMatchesEitherCase) {
    const QStringList filters = platform::QtNameFilters(
        "Command Files (*.cmd)|*.CMD|Qorix Files (*.zls)|*.ZLS|Lib Files (*.lib)|*.LIB|"
        "Text files (*.txt)|*.TXT|All files (*.*)|*.*");
    ASSERT_EQ(filters.size(), 5);
    EXPECT_TRUE(filters[0].startsWith("Command Files (*.cmd) ("));
    struct Case { int filter; const char* name; bool match; };
    for (const Case& c : {Case{0, "LOGON.CMD", true}, Case{0, "logon.cmd", true}, Case{0, "Logon.Cmd", true},
                          Case{0, "logon.cmdx", false}, Case{0, "logon.txt", false}, Case{3, "notes.TxT", true},
                          Case{4, "README", true}, Case{4, "a.b", true}}) {
        EXPECT_EQ(Matches(filters[c.filter], c.name), c.match) << c.filter << " " << c.name;
    }
}

TEST_F(FileFiltersTest, SeveralPatternsAndOddInput) {
    const QStringList filters = platform::QtNameFilters("Scripts|*.zls;*.LIB|dangling");
    ASSERT_EQ(filters.size(), 1);  // a description without patterns is left out
    EXPECT_TRUE(Matches(filters[0], "a.ZLS"));
    EXPECT_TRUE(Matches(filters[0], "b.lib"));
    EXPECT_TRUE(platform::QtNameFilters("").isEmpty());
}

TEST_F(FileFiltersTest, SaveDialogAppendsDefaultExtension) {
    TempFolder folder;
    DialogAnswerer answers({DialogAnswerer::ChooseFile(QString::fromStdString(folder / "history"))});
    const std::string name = platform::AskSaveFileName(nullptr, "Save to:", "Text files (*.txt)|*.TXT|All files (*.*)|*.*", "txt");
    EXPECT_EQ(name, folder / "history.txt");
    ASSERT_EQ(answers.Seen().size(), 1u);
    EXPECT_EQ(answers.Seen()[0], "Save to:");

    DialogAnswerer cancel({DialogAnswerer::Cancel()});
    EXPECT_EQ(platform::AskSaveFileName(nullptr, "Save to:", "Text files (*.txt)|*.TXT", "txt"), "");
}

TEST_F(FileFiltersTest, OpenDialogFindsUpperCaseFilesWithLowerCasePattern) {
    TempFolder folder;
    folder.WriteFile("LOGON.CMD", "x");
    QFileDialog dialog;
    platform::ApplyFileFilter(dialog, "Command Files (*.cmd)|*.cmd", "cmd");
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog.defaultSuffix(), "cmd");
    EXPECT_TRUE(Matches(dialog.nameFilters()[0], "LOGON.CMD"));
    DialogAnswerer answers({DialogAnswerer::ChooseFile(QString::fromStdString(folder / "LOGON.CMD"))});
    EXPECT_EQ(platform::AskOpenFileName(nullptr, "Open", "Command Files (*.cmd)|*.cmd", "cmd"), folder / "LOGON.CMD");
}

}  // namespace
