/*
 * Tests the tabbed script viewer with real files in a temporary folder. Callers name a file by an
 * index of their own, which is not the tab position; the pane keeps records that tie each index to
 * a file name. Loading, marking and closing go through these records, so a mark can reopen a file
 * whose tab has gone. Typing, saving and closing are driven through the editors, with dialogs
 * answered by the test, and the events are counted to show when the pane reports to its owner.
 */
#include "CFView/TTabbedCMDFileView.h"

#include <QTabWidget>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "DialogAnswerer.h"
#include "GuiTestApp.h"
#include "TempFolder.h"

namespace {

// The three files and the two counters are made anew for each test, so a count of 1 means one
// event since that test began.
class TabbedCmdFileViewTest : public GuiTest {
protected:
    void SetUp() override {
        pane.resize(600, 400);
        pane.show();
        pane.OnNoFiles = [this](TTabbedCMDFileView*) { ++noFiles; };
        pane.OnNewFile = [this](TTabbedCMDFileView*) { ++newFiles; };
        a = folder.WriteFile("a.zls", "a1\na2\na3\n");
        b = folder.WriteFile("b.zls", "b1\nb2\n");
        c = folder.WriteFile("c.lib", "c1\n");
    }
    QString Caption(int tab) const { return pane.Tabs()->tabText(tab); }

    TempFolder folder;
    TTabbedCMDFileView pane;
    std::string a, b, c;
    int noFiles = 0;
    int newFiles = 0;
};

TEST_F(TabbedCmdFileViewTest, OneTabPerFileReusedByIndexOrName) {
    // Loaded reports an empty pane through OnNoFiles, so the count is 1 before any file has been
    // opened.
    pane.Loaded();
    EXPECT_EQ(noFiles, 1);
    EXPECT_TRUE(pane.LoadFile(1, a, false));
    EXPECT_TRUE(pane.LoadFile(2, b, false));
    EXPECT_TRUE(pane.LoadFile(3, c, false));
    EXPECT_EQ(pane.GetFileCount(), 3);
    EXPECT_EQ(newFiles, 3);
    EXPECT_EQ(Caption(1), QString::fromStdString(b));

    // The same name under a new index reuses the tab, adds no record.
    EXPECT_TRUE(pane.LoadFile(7, b, true));
    EXPECT_EQ(pane.GetFileCount(), 3);
    EXPECT_EQ(pane.FileIndexRecords().size(), 3u);
    int tab = -1;
    ASSERT_NE(pane.GetViewByIndex(7, tab), nullptr);
    // The file stays on its old tab, position 1, though it is now found under index 7.
    EXPECT_EQ(tab, 1);
    EXPECT_EQ(pane.GetFileNameFromIndex(3), c);
    EXPECT_EQ(pane.GetFileNameFromIndex(99), "");

    // A missing file keeps its (empty) tab and answers false.
    EXPECT_FALSE(pane.LoadFile(4, folder / "gone.zls", false));
    EXPECT_EQ(pane.GetFileCount(), 4);

    int32_t index = 0;
    std::string name;
    // The argument is the file index, not the tab position: index 1 is a.zls, which sits on tab 0.
    pane.MakeActive(1);
    ASSERT_TRUE(pane.GetActive(index, name));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(name, a);
}

TEST_F(TabbedCmdFileViewTest, MarksGoToTheTabOfTheirFile) {
    pane.LoadFile(1, a, false);
    pane.LoadFile(2, b, false);
    pane.SetEnableUpdates(true);
    pane.SetCompilerError(1, 2);
    pane.SetCompilerWarning(1, 2);
    pane.SetRuntimeError(1, 3);
    int tab = -1;
    TCMDFileView* view = pane.GetViewByIndex(1, tab);
    EXPECT_EQ(pane.Tabs()->currentIndex(), tab);
    EXPECT_TRUE(view->Attributes().Has(1, kCompilerError));
    pane.ClearErrors(1, 2);
    pane.ClearErrors(1, 3);
    EXPECT_EQ(view->Attributes().Get(1), kCompilerWarning);  // the warning stays
    EXPECT_EQ(view->Attributes().Get(2), 0);
    pane.SetCurrentRow(2, 2, true);
    EXPECT_EQ(pane.GetCurrentLine(), 2);
    pane.SetCompilerError(9, 1);  // no tab: ignored
}

TEST_F(TabbedCmdFileViewTest, ClosingAndReopeningFromTheRecords) {
    pane.LoadFile(1, a, false);
    pane.LoadFile(2, b, false);
    pane.LoadFile(3, c, false);

    EXPECT_TRUE(pane.CloseFile(0, b, false));  // index 0 and a name: by name
    EXPECT_EQ(pane.GetFileCount(), 2);
    EXPECT_EQ(pane.GetFileNameFromIndex(2), b);  // only the record of the index given goes
    EXPECT_TRUE(pane.CloseFile(3, "", false));  // an index and no name: by index
    EXPECT_EQ(pane.GetFileCount(), 1);
    // Here the index itself was given, so its record went with the tab, unlike that of index 2
    // above.
    EXPECT_EQ(pane.GetFileNameFromIndex(3), "");

    // Closed with CloseActive: the record stays, so a mark reopens the file.
    pane.MakeActive(1);
    EXPECT_TRUE(pane.CloseActive(false));
    EXPECT_EQ(noFiles, 1);
    EXPECT_TRUE(pane.FileIndexRecords().empty());  // the last tab took the records along

    pane.LoadFile(1, a, false);
    // The unnamed tab keeps the pane from becoming empty when a.zls is closed. Without it the
    // records would be cleared, as just shown, and the file could not be reopened.
    pane.NewFile();
    EXPECT_EQ(Caption(1), "Noname.cmd");
    pane.MakeActive(1);
    pane.CloseActive(false);
    EXPECT_EQ(pane.GetFileCount(), 1);
    pane.SetCurrentRow(1, 3, false);
    EXPECT_EQ(pane.GetFileCount(), 2);
    int tab = -1;
    TCMDFileView* reopened = pane.GetViewByIndex(1, tab);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->CurrentRow(), 2);
    EXPECT_EQ(reopened->FileName(), a);

    EXPECT_TRUE(pane.CloseAll(false));
    EXPECT_EQ(pane.GetFileCount(), 0);
    EXPECT_EQ(noFiles, 2);
}

TEST_F(TabbedCmdFileViewTest, ModifiedCaptionAndRefusedClose) {
    pane.LoadFile(1, a, false);
    int changes = 0;
    pane.OnFileChange = [&](TTabbedCMDFileView*) { ++changes; };
    TCMDFileView* view = pane.ActiveView();
    QTest::keyClicks(view->Editor(), "xy");
    EXPECT_EQ(Caption(0), QString::fromStdString(a) + " *");
    // The event comes once for each character typed, not only when the file first becomes
    // modified.
    EXPECT_EQ(changes, 2);
    // Both flags start as the opposite of the expected result, so the call has to write each of
    // them to pass.
    bool active = false, other = true;
    pane.Changes(active, other);
    EXPECT_TRUE(active);
    EXPECT_FALSE(other);

    pane.SaveActive(false);
    EXPECT_EQ(Caption(0), QString::fromStdString(a));
    std::ifstream in(a, std::ios::binary);
    std::string first;
    std::getline(in, first);
    // The typed letters stand before the old first line, so the caret was at the start of the file
    // after loading.
    EXPECT_EQ(first, "xya1");

    // An unnamed editor whose save is cancelled stays open with its text.
    pane.NewFile();
    QTest::keyClicks(pane.ActiveView()->Editor(), "keep me");
    {
        // The answerer lives only in this block and cancels the one dialog that closing the
        // unnamed editor brings up.
        DialogAnswerer answers({DialogAnswerer::Cancel()});
        EXPECT_FALSE(pane.CloseActive(false));
    }
    EXPECT_EQ(pane.GetFileCount(), 2);
    EXPECT_EQ(pane.ActiveView()->Editor()->toPlainText(), "keep me");
    {
        // One answer is enough for two tabs: the saved file closes without a question, and only
        // the unnamed editor asks.
        DialogAnswerer answers({DialogAnswerer::Cancel()});
        EXPECT_FALSE(pane.CloseAll(true));
    }
    EXPECT_EQ(pane.GetFileCount(), 1);  // the saved file closed, the unnamed one stayed
    EXPECT_EQ(pane.ActiveView()->Editor()->toPlainText(), "keep me");
}

TEST_F(TabbedCmdFileViewTest, AutoModeReachesEveryEditorAndAttrRequestsNeedAHandler) {
    pane.LoadFile(1, a, false);
    // The mode is set between the two loads, so it must reach the open editor and also be handed
    // to the one created later.
    pane.SetAutoMode(true);
    pane.LoadFile(2, b, false);
    pane.SetReadOnly(false);
    int refused = 0;
    pane.OnAutoEdit = [&](TTabbedCMDFileView*) { ++refused; };
    for (int tab = 0; tab < 2; ++tab) {
        TCMDFileView* view = pane.View(tab);
        EXPECT_TRUE(view->GetAutoMode());
        EXPECT_FALSE(view->GetReadOnly());
        QTest::keyClicks(view->Editor(), "q");
    }
    // Each editor gets one key while in auto mode, and each key is reported once through
    // OnAutoEdit, although neither editor is read-only.
    EXPECT_EQ(refused, 2);

    // Without a handler the container refuses; with one it adds the index.
    TCMDFileView* view = pane.View(1);
    bool confirm = true;
    // This calls the handler that the pane itself put on the view, just as the view would when
    // asking to change an attribute. The answer comes back in the last argument.
    view->OnAttrChange(view, 1, 0, true, confirm);
    EXPECT_FALSE(confirm);
    int32_t seenIndex = 0;
    pane.OnAttrChange = [&](TTabbedCMDFileView*, int32_t index, int, int, bool, bool& ok) {
        seenIndex = index;
        ok = true;
    };
    // The flag was turned off by the refusal, so it is set again to start the second request from
    // the same state.
    confirm = true;
    view->OnAttrChange(view, 1, 0, true, confirm);
    EXPECT_TRUE(confirm);
    // The view sits on tab 1 but was loaded under index 2, and the index is what the owner
    // receives.
    EXPECT_EQ(seenIndex, 2);
}

}  // namespace
