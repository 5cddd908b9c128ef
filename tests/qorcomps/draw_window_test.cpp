// The drawing window under the offscreen platform: drawing, a form filled by
// keys and mouse, a menu chosen by keys, letter and mouse, the font setting,
// the mouse selection. A picture of the form is kept as an artefact.
#include "DrawWindow/TDrawWindow.h"

#include "AppFolders.h"
#include "GuiTestApp.h"
#include "TVelmundIniFile.h"
#include "TempFolder.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QMenu>
#include <QDir>
#include <QLineEdit>
#include <QTest>

namespace {

class DrawWindowTest : public GuiTest {
protected:
    // The settings root has to point at the temporary folder before a window exists, because a new
    // window reads its font setting from there.
    void SetUp() override { platform::AppFolders::OverrideRootForTests(folder.Path()); }
    void TearDown() override {
        // The window goes first, while the folder override still holds and the result lists that
        // its handlers append to are alive.
        window.reset();
        platform::AppFolders::OverrideRootForTests("");
    }
    // The window is built on first use, so a test can write a settings file beforehand, or reset
    // the window and get a fresh one that reads the settings again. The handlers are attached
    // again for each new window.
    TDrawWindow& Window() {
        if (!window) {
            window = std::make_unique<TDrawWindow>();
            window->OnFormResult = [this](TDrawWindow*, const TDWFormResultData& r) { results.push_back(r); };
            window->OnMenuResult = [this](TDrawWindow*, long s) { selections.push_back(s); };
        }
        return *window;
    }
    std::string Text(int col, int row, int count) {
        std::string text;
        // The low byte of a cell is its character and the high byte its attribute, so the mask
        // leaves the character alone.
        for (int i = 0; i < count; ++i) text += char(Window().Canvas().Cell(col + i, row) & 0xFF);
        return text;
    }
    QPoint CellCentre(int col, int row) {
        // Aiming at the middle of a cell keeps the point well away from its neighbours, whatever
        // the size of the font.
        return QPoint(col * Window().CharWidth() + Window().CharWidth() / 2, row * Window().LineHeight() + Window().LineHeight() / 2);
    }
    void Write(int col, int row, const std::string& text) { Window().DisplayZ(col, row, text.data(), int(text.size()), false); }

    TempFolder folder;
    std::unique_ptr<TDrawWindow> window;
    std::vector<TDWFormResultData> results;
    std::vector<long> selections;
};

TEST_F(DrawWindowTest, StartsBlankAtTheDefaultFontAndSizesItselfToTheCanvas) {
    TDrawWindow& w = Window();
    EXPECT_EQ(w.SelectedFont(), 1);
    // The cursor position is in pixels: one character and one line in from the corner.
    EXPECT_EQ(w.GetCursorPos(), QPoint(w.CharWidth(), w.LineHeight()));
    EXPECT_EQ(w.width(), 255 * w.CharWidth());
    EXPECT_EQ(w.height(), 25 * w.LineHeight());
    // A blank cell holds a space, 0x20, under the default attribute 0x46.
    EXPECT_EQ(w.Canvas().Cell(100, 20), 0x4620);
    EXPECT_FALSE(w.copyAction->isEnabled());
    EXPECT_FALSE(w.submitAction->isEnabled());
}

TEST_F(DrawWindowTest, PickingAFontWritesTheSettingAndBlanksTheCanvas) {
    TDrawWindow& w = Window();
    w.Display("text", false);
    const int narrowWidth = w.CharWidth();
    w.fontActions[2]->trigger();
    EXPECT_EQ(w.SelectedFont(), 2);
    EXPECT_GT(w.CharWidth(), narrowWidth);
    EXPECT_EQ(w.width(), 255 * w.CharWidth());
    EXPECT_EQ(w.Canvas().Cell(0, 0), 0x4620);
    const std::string ini = platform::AppFolders::QorvanePath(platform::AppFolder::UserRoamingDirectory) + "/drawwindow.ini";
    EXPECT_EQ(w.SettingsPath(), ini);
    // The fallback of -1 cannot be mistaken for a stored font number, so a missing entry would
    // fail the comparison.
    EXPECT_EQ(platform::TVelmundIniFile(ini).ReadInteger("SETTINGS", "font", -1), 2);

    window.reset();  // a new window reads the choice back
    EXPECT_EQ(Window().SelectedFont(), 2);
    window.reset();
    // Font 7 is not among the choices, so the window falls back to font 1. The file is written
    // while no window exists because the setting is read at construction.
    folder.WriteFile("UserRoamingDirectory/Qorvane/drawwindow.ini", "[SETTINGS]\nfont=7\n");
    EXPECT_EQ(Window().SelectedFont(), 1);
}

TEST_F(DrawWindowTest, FormFilledByKeysAndMouseReportsEveryElementAndWritesItBack) {
    TDrawWindow& w = Window();
    w.resize(w.size());
    w.SetColours(TDrawWindow::White, TDrawWindow::Blue);
    w.DrawBox(2, 2, 40, 12);
    w.MoveCursor(4, 3);
    w.Display("Operator form", false);
    w.SetColours(TDrawWindow::Yellow, TDrawWindow::Blue);
    // The return value tells whether the element fitted as given, not whether it was added: this
    // flag is clamped and still becomes element 0.
    EXPECT_FALSE(w.AddBElement(0, 0, 1, false, ""));  // the cancel flag; column 0 is clamped to 1
    ASSERT_TRUE(w.AddSElement(14, 5, 16, "ALLIP;", "<Command"));
    ASSERT_TRUE(w.AddIElement(14, 7, 8, 25, "Count"));
    ASSERT_TRUE(w.AddBElement(14, 9, 3, false, ">Urgent"));
    ASSERT_TRUE(w.AddSElement(14, 11, 20, "", "Remark"));
    EXPECT_EQ(Text(6, 4, 7), "Command");  // label on the row above, ending before the field
    // Field column 14 is canvas column 13, and with a width of 3 the right label starts at 16, on
    // the row above.
    EXPECT_EQ(Text(16, 8, 6), "Urgent");

    w.show();
    // Qt reports a focus widget for the active window alone, so without this the focus checks
    // below would see null.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(w.EnableForm());
    EXPECT_FALSE(w.FormElements()[0]->isVisible());
    // Picking a font blanks the canvas, so the font menu stays locked while a form is open and is
    // released once the form is done.
    EXPECT_FALSE(w.FontMenu()->isEnabled());
    EXPECT_TRUE(w.submitAction->isEnabled());
    auto* command = qobject_cast<QLineEdit*>(w.FormElements()[1]);
    auto* count = qobject_cast<QLineEdit*>(w.FormElements()[2]);
    auto* urgent = qobject_cast<QCheckBox*>(w.FormElements()[3]);
    auto* remark = qobject_cast<QLineEdit*>(w.FormElements()[4]);
    ASSERT_TRUE(command && count && urgent && remark);
    EXPECT_EQ(QApplication::focusWidget(), command);

    w.UppercaseInput = true;
    // Selecting the preset text makes the typed keys replace it; otherwise they would be added to
    // "ALLIP;". The upper-case switch is set after the form was enabled and still applies to the
    // typing.
    command->selectAll();
    QTest::keyClicks(command, "caclp;");
    QTest::keyClick(command, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), count);
    count->selectAll();
    QTest::keyClicks(count, "-1x7");  // the field takes a sign and digits only
    QTest::mouseClick(urgent, Qt::LeftButton, {}, QPoint(4, urgent->height() / 2));
    // The key goes to whichever widget has the focus after the click. That has to be the check
    // box, since Tab from the count field would stop at the check box and not reach the remark.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), remark);
    QTest::keyClicks(remark, "night shift");
    QTest::keyClick(remark, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), command);  // round the fields, past the hidden flag

    // The picture of the filled form, kept for a person to look at.
    QDir().mkpath(QORVANE_ARTEFACT_DIR);
    // Only the top left 44 by 14 cells are rendered, which is enough to hold the form; the whole
    // canvas is 255 by 25.
    const QImage picture = w.grab(QRect(0, 0, 44 * w.CharWidth(), 14 * w.LineHeight())).toImage();
    EXPECT_TRUE(picture.save(QString(QORVANE_ARTEFACT_DIR) + "/draw_window_form.png"));
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(0, 0, 255));  // a blank cell: blue background

    QTest::keyClick(remark, Qt::Key_Return);
    EXPECT_TRUE(results.empty());  // submitted from the event loop, not inside the key handler
    // QTRY_COMPARE runs the event loop while it waits, and this is what lets the queued submission
    // happen.
    QTRY_COMPARE(results.size(), size_t(5));
    EXPECT_FALSE(results[0].boolValue);
    EXPECT_EQ(results[1].text, "CACLP;");
    EXPECT_EQ(results[2].intValue, -17);
    EXPECT_TRUE(results[3].boolValue);
    EXPECT_EQ(results[4].text, "NIGHT SHIFT");
    EXPECT_TRUE(results[4].last);
    EXPECT_TRUE(w.FormElements().empty());
    // The fields are gone by now and their texts stand on the canvas, where field column 14 is
    // cell column 13.
    EXPECT_EQ(Text(13, 5, 6), "CACLP;");
    EXPECT_EQ(Text(13, 11, 11), "NIGHT SHIFT");
    EXPECT_EQ(w.Canvas().Cell(13, 5) & 0xFF00, 0x4300);  // written in the current attribute
    EXPECT_TRUE(w.FontMenu()->isEnabled());
}

TEST_F(DrawWindowTest, CancelledFormReportsOnlyTheFlagAndWritesNothing) {
    TDrawWindow& w = Window();
    w.AddBElement(0, 0, 1, false, "");
    w.AddSElement(5, 3, 10, "keep", "");
    w.EnableForm();
    w.cancelAction->trigger();
    QTRY_COMPARE(results.size(), size_t(1));
    EXPECT_TRUE(results[0].last);
    EXPECT_TRUE(results[0].boolValue);
    // The field's cell is still blank: "keep" was neither reported nor written.
    EXPECT_EQ(w.Canvas().Cell(4, 3), 0x4620);
    EXPECT_TRUE(w.FormElements().empty());
    EXPECT_FALSE(w.EnableForm());  // nothing left to enable
}

TEST_F(DrawWindowTest, FieldsOutsideTheCanvasAreClampedAndNeverWriteOutsideIt) {
    TDrawWindow& w = Window();
    w.AddBElement(0, 0, 1, false, "");
    // Clamping makes this return false, but the field is kept at canvas column 249, row 24, with
    // the six columns left of its ten.
    EXPECT_FALSE(w.AddSElement(250, 25, 10, "abcdefghij", ""));
    EXPECT_EQ(w.FormElements()[1]->y(), 24 * w.LineHeight());
    EXPECT_EQ(w.FormElements()[1]->width(), 6 * w.CharWidth());
    w.EnableForm();
    w.SubmitClick();
    QTRY_COMPARE(results.size(), size_t(2));
    // The text continues on the next row and scrolls the canvas, as any text does.
    EXPECT_EQ(Text(249, 23, 6), "abcdef");
    // The field was cut to six columns but its text was not. Six letters fill columns 249 to 254
    // of the last row, the other four wrap, and the scroll lifts the first part from row 24 to row
    // 23.
    EXPECT_EQ(Text(0, 24, 4), "ghij");
}

TEST_F(DrawWindowTest, MenuIsChosenByArrowsLetterAndMouse) {
    TDrawWindow& w = Window();
    const char* items[] = {"Alarms", "Blocks", "Clock", "Devices", "Exchange", "Faults", "Groups", "Hosts"};
    // The menu is given counts and letters but no captions, so the items are written by hand where
    // its bar will stand: from row 2, at columns 1 and 40.
    for (int k = 0; k < 5; ++k) Write(1, k + 2, items[k]);
    for (int j = 0; j < 3; ++j) Write(40, j + 2, items[5 + j]);
    ASSERT_TRUE(w.MenuEnable(5, 3, "ABCDEFGH"));
    EXPECT_NE(w.Canvas().Cell(1, 2) & DrawCanvas::HighlightBit, 0);

    QTest::keyClick(&w, Qt::Key_Down);
    QTest::keyClick(&w, Qt::Key_Right);
    EXPECT_EQ(w.Menu().Number(), 7);
    QTest::keyClick(&w, Qt::Key_Return);
    // Down goes from item 1 to 2 and Right to 7. The choice is reported inside the key handler, so
    // unlike a submitted form it needs no wait.
    EXPECT_EQ(selections, (std::vector<long>{7}));
    EXPECT_FALSE(w.Menu().Active());
    EXPECT_EQ(w.Canvas().Cell(40, 3) & DrawCanvas::HighlightBit, 0);

    w.UppercaseInput = true;
    // A finished choice switches the menu off, so it has to be enabled again before each further
    // one.
    w.MenuEnable(5, 3, "ABCDEFGH");
    QTest::keyClick(&w, Qt::Key_Q);  // not a key of this menu
    EXPECT_TRUE(w.Menu().Active());
    QTest::keyClicks(&w, "d");
    EXPECT_EQ(selections.back(), 4);

    w.MenuEnable(5, 3, "ABCDEFGH");
    // Column 45 falls in the right column and row 3 is its second line, so the item is 5 + 2 = 7.
    QTest::mouseClick(&w, Qt::LeftButton, {}, CellCentre(45, 3));
    EXPECT_EQ(selections.back(), 7);

    w.MenuEnable(5, 3, "ABCDEFGH");
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(selections.back(), 0);
    EXPECT_FALSE(w.MenuEnable(0, 0, ""));
}

TEST_F(DrawWindowTest, MouseSelectionCopiesTheTextAcrossRows) {
    TDrawWindow& w = Window();
    Write(2, 1, "first line");
    Write(0, 2, "second");
    QTest::mousePress(&w, Qt::LeftButton, {}, CellCentre(2, 1));
    QTest::mouseMove(&w, CellCentre(3, 2));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, CellCentre(3, 2));
    // The cell where the drag ends is not included, so ending on column 3 takes "sec". The first
    // row runs from column 2 to its end with the trailing blanks dropped, and both rows close with
    // a line break.
    EXPECT_EQ(w.SelectionText(), "first line\r\nsec\r\n");
    EXPECT_TRUE(w.copyAction->isEnabled());
    w.CopyClick();
    EXPECT_EQ(QApplication::clipboard()->text(), "first line\r\nsec\r\n");

    QTest::mouseClick(&w, Qt::LeftButton, {}, CellCentre(5, 5));  // a click without a drag
    EXPECT_EQ(w.SelectionText(), "");
}

}  // namespace
