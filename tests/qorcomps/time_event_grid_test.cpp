// The time-event pane and its dialog under the offscreen platform; the
// dialogs are answered by the test.
#include "TimeEventGrid/TTimeEventDlg.h"
#include "TimeEventGrid/TTimeEventGrid.h"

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

// Plays the owner of a time-event pane: the tests call its handlers, answer the dialogs from a
// queue filled beforehand, and check the copied events its callbacks deliver. A start time has two
// forms, a compact one in the event records and a day-first, 12-hour one in the grid and the edit
// field, and many checks follow it from one to the other. Adding or modifying leaves the rows
// alone until the owner acts, while removing deletes the row at once. Further tests cover the
// popup menu, column scaling and the parsing of typed start times.
class TimeEventGridTest : public GuiTest {
protected:
    void SetUp() override {
        pane.resize(800, 300);
        pane.OnTimeEventMessage = [this](TTimeEventGrid*, const std::string& m) { messages.push_back(m); };
        pane.OnTimeEventAdded = [this](TTimeEventGrid*, TTimeEvent* e) { added.push_back(*e); };
        pane.OnTimeEventModified = [this](TTimeEventGrid*, TTimeEvent* pre, TTimeEvent* post) {
            modified.emplace_back(*pre, *post);
        };
        pane.OnTimeEventRemoved = [this](TTimeEventGrid*, TTimeEvent* e) { removed.push_back(*e); };
    }

    // Shows one event with index 4, which the modify test looks for later. A failing ASSERT_TRUE
    // leaves only this helper; the calling test is marked as failed but runs on.
    void AddShown(const char* compact, const char* file) {
        TTimeEvent event(false, true, false, "", compact, file, "L", 4);
        ASSERT_TRUE(pane.AddTimeEvent(&event));
    }

    // Gives a point two pixels inside a cell of column 1. Grid rows count the heading as 0 but the
    // viewport's rows do not, so grid row 1 is viewport row 0.
    QPoint CellPoint(int row) const {
        platform::StringGrid* grid = pane.Grid();
        return QPoint(grid->columnViewportPosition(1) + 2, grid->rowViewportPosition(row - 1) + 2);
    }

    // Builds an answer that sets the start time and file name and leaves the other fields alone.
    // The closure keeps the bare pointers, so the strings must outlive it, as literals do. It can
    // be queued or called directly on an open dialog.
    static DialogAnswerer::Answer Fill(const char* start, const char* file, bool clickOk = true) {
        return [=](QDialog* d) {
            auto* dialog = static_cast<TTimeEventDlg*>(d);
            dialog->edt_StartTime->setText(start);
            dialog->edt_FileName->setText(file);
            if (clickOk) dialog->bttn_OK->click();
        };
    }

    TTimeEventGrid pane;
    std::vector<std::string> messages;
    std::vector<TTimeEvent> added;
    std::vector<std::pair<TTimeEvent, TTimeEvent>> modified;
    std::vector<TTimeEvent> removed;
};

TEST_F(TimeEventGridTest, ReportedEventsAreShownAboveTheBlankRow) {
    AddShown("20240305143007", "a.zls");
    // Heading, event and blank last row make three; without the event two are left, as Clear shows
    // below.
    EXPECT_EQ(pane.GetRowCount(), 3);
    // The compact 20240305143007 is split into 2024, 03, 05 and 14:30:07. Day and month lose their
    // leading zeros, hour 14 becomes 2, and two spaces precede PM.
    EXPECT_EQ(pane.Grid()->Cell(4, 1), "5/3/2024 2:30:07  PM");
    EXPECT_EQ(pane.Grid()->Cell(4, 0), "StartTime");
    EXPECT_EQ(pane.Grid()->Cell(5, 2), "");
    EXPECT_EQ(messages.size(), 2u);
    pane.Clear();
    EXPECT_EQ(pane.Grid()->RowCount(), 2);
}

TEST_F(TimeEventGridTest, PopupItemsFollowTheRowUnderTheMouse) {
    AddShown("20240305143007", "a.zls");
    // The pane has to be laid out before CellPoint can ask the grid for real row and column
    // positions.
    pane.show();
    pane.ContextPopupHandler(CellPoint(1), false);
    EXPECT_TRUE(pane.modifyAction_->isEnabled());
    EXPECT_TRUE(pane.removeAction_->isEnabled());
    // The popup handler also moves the current row to the one under the mouse, so Modify and
    // Remove act on the row that was clicked.
    EXPECT_EQ(pane.Grid()->Row(), 1);
    pane.ContextPopupHandler(CellPoint(2), false);  // the blank last row
    EXPECT_FALSE(pane.modifyAction_->isEnabled());
    EXPECT_FALSE(pane.removeAction_->isEnabled());
    EXPECT_TRUE(pane.addAction_->isEnabled());
    pane.ContextPopupHandler(QPoint(5, 280), false);  // below every row
    EXPECT_FALSE(pane.modifyAction_->isEnabled());
    EXPECT_EQ(pane.Grid()->Row(), 2);  // stays where the last click put it
}

TEST_F(TimeEventGridTest, AddCollectsARecordWithACompactStartTime) {
    DialogAnswerer answers({[](QDialog* d) {
        auto* dialog = static_cast<TTimeEventDlg*>(d);
        EXPECT_TRUE(dialog->cb_Active->isChecked());
        EXPECT_FALSE(dialog->cb_Inhibited->isChecked());
        EXPECT_TRUE(dialog->edt_StartTime->text().isEmpty());
        dialog->cb_Reschedule->setChecked(true);
        dialog->edt_Interval->setText("1DAY");
        dialog->edt_Label->setText("Daily");
        // Comes last because Fill clicks OK; a field set after it would be too late for the
        // record.
        Fill("5/3/2024 2:30:07  PM", "run.zls")(d);
    }});
    pane.AddTimeEventHandler();
    ASSERT_EQ(added.size(), 1u);
    // The typed 2:30:07 PM returns as hour 14, and 5/3 as month 03, day 05.
    EXPECT_EQ(added[0].StartTime(), "20240305143007");
    EXPECT_EQ(added[0].Label(), "DAILY");
    EXPECT_TRUE(added[0].Reschedule());
    EXPECT_EQ(added[0].Interval(), "1DAY");
    // A new event leaves the pane with index 0, unlike the shown ones, which carry the index they
    // were given.
    EXPECT_EQ(added[0].EventIndex(), 0);
    // Added is told once the owner has taken the event, not before.
    EXPECT_TRUE(messages.empty());
    pane.ReportAdded(added[0]);
    EXPECT_EQ(messages.back(), "Time Event watching Start Time '20240305143007' successfully added.");
    EXPECT_EQ(pane.GetRowCount(), 2);  // the owner refreshes the rows
}

TEST_F(TimeEventGridTest, DialogKeepsOpenUntilTheStartTimeIsRight) {
    DialogAnswerer answers;
    answers.Add([&](QDialog* d) {
        // 2023 is no leap year, so day 29 is refused.
        Fill("29/2/2023 1:00:00 PM", "run.zls")(d);  // shows the box, which the next answer closes
        EXPECT_TRUE(d->isVisible());
        // The date is now valid and XM is the only fault, so this entry reaches the check for AM
        // or PM.
        Fill("28/2/2023 1:00:00 XM", "run.zls")(d);
        EXPECT_TRUE(d->isVisible());
        // The start time is right here; the missing file name alone is enough to bring up the box
        // for the mandatory fields.
        Fill("29/2/2024 1:00:00 PM", "")(d);
        Fill("29/2/2024 1:00:00 PM", "run.zls")(d);
    });
    // One OK for each refused entry. The dialog stays open throughout, so a single answer makes
    // all four attempts and the boxes open from within its clicks.
    for (int i = 0; i < 3; ++i) answers.Add(DialogAnswerer::Click(QMessageBox::Ok));
    pane.AddTimeEventHandler();
    // Each box also says which forms the start time takes.
    const QString hint = "\n\nStart Time: " + QString::fromStdString(StartTimeFormatHint(QLocale()));
    EXPECT_EQ(answers.Texts(), (std::vector<QString>{"Number of Days Invalid" + hint, "You must specify AM or PM" + hint,
                                                     "Start Time and File Name are mandatory fields." + hint}));
    ASSERT_EQ(added.size(), 1u);
    // 2024 is a leap year, so 29 February passes, and 1 PM becomes hour 13.
    EXPECT_EQ(added[0].StartTime(), "20240229130000");
}

TEST_F(TimeEventGridTest, CancelledBrowseKeepsTheTypedNameAndCancelledPickerEmptiesTheTime) {
    TempFolder folder;
    const std::string chosen = folder.WriteFile("chosen.zls", "PROGRAM");
    QString afterCancel, afterChoice, startAfterPicker;
    QStringList filters;
    DialogAnswerer answers;
    // Opens three further dialogs from inside this one: a browse that is cancelled, a browse that
    // chooses a file, and the date picker. The answers queued below follow that order.
    answers.Add([&](QDialog* d) {
        auto* dialog = static_cast<TTimeEventDlg*>(d);
        dialog->edt_FileName->setText("typed.zls");
        dialog->bttn_Browse->click();
        afterCancel = dialog->edt_FileName->text();
        dialog->bttn_Browse->click();
        afterChoice = dialog->edt_FileName->text();
        dialog->edt_StartTime->setText("1/1/2024 1:00:00 AM");
        dialog->bttn_SetTime->click();
        // Cancelling the picker clears the field, whereas cancelling Browse leaves the typed name
        // in place.
        startAfterPicker = dialog->edt_StartTime->text();
        dialog->bttn_Cancel->click();
    });
    answers.Add([&](QDialog* d) {
        filters = static_cast<QFileDialog*>(d)->nameFilters();
        d->reject();
    });
    answers.Add(DialogAnswerer::ChooseFile(QString::fromStdString(chosen)));
    answers.Add(DialogAnswerer::Cancel());
    pane.AddTimeEventHandler();
    EXPECT_EQ(afterCancel, "typed.zls");
    EXPECT_EQ(afterChoice.toStdString(), chosen);
    EXPECT_EQ(startAfterPicker, "");
    EXPECT_EQ(filters.size(), 5);
    EXPECT_TRUE(added.empty());
    // Seen counts from 0: the event dialog, two file dialogs, then the picker at 3.
    EXPECT_EQ(answers.Seen()[3], "Select Date and Time...");
}

TEST_F(TimeEventGridTest, ModifyHandsBackBothRecordsAndRemoveDeletesTheRow) {
    AddShown("20240305143007", "a.zls");
    messages.clear();
    pane.Grid()->SetRow(1);
    DialogAnswerer answers({[](QDialog* d) {
        auto* dialog = static_cast<TTimeEventDlg*>(d);
        EXPECT_EQ(dialog->windowTitle(), "Edit Time Event");
        // The dialog keeps the original compact time beside the edit field, which shows the same
        // moment in display form.
        EXPECT_EQ(dialog->oldStartTime, "20240305143007");
        EXPECT_EQ(dialog->edt_StartTime->text(), "5/3/2024 2:30:07  PM");
        // Either condition will do, since hasFocus() is true only in an active window while
        // focusWidget() works without one.
        EXPECT_TRUE(dialog->cb_Active->hasFocus() || dialog->focusWidget() == dialog->cb_Active);
        // A single space before PM is accepted, although the pane itself writes two.
        dialog->edt_StartTime->setText("6/3/2024 2:30:07 PM");
        dialog->bttn_OK->click();
    }});
    pane.ModifyTimeEventHandler();
    ASSERT_EQ(modified.size(), 1u);
    EXPECT_EQ(modified[0].first.StartTime(), "20240305143007");
    EXPECT_EQ(modified[0].first.EventIndex(), 4);
    EXPECT_EQ(modified[0].second.StartTime(), "20240306143007");
    EXPECT_TRUE(messages.empty());
    pane.ReportModified(modified[0].first, modified[0].second);
    EXPECT_EQ(messages.back(), "Time Event watching Start Time '20240305143007' successfully modified to watch Start Time '20240306143007'.");

    // The modify did not touch the grid, so row 1 still holds the event of 5 March, and that is
    // the one removed.
    pane.Grid()->SetRow(1);
    pane.RemoveTimeEventHandler();
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].StartTime(), "20240305143007");
    EXPECT_EQ(removed[0].FileName(), "a.zls");
    EXPECT_EQ(pane.GetRowCount(), 2);
    EXPECT_EQ(messages.back(), "Time Event watching Start Time '20240305143007' successfully removed.");
}

TEST_F(TimeEventGridTest, ResizingScalesADraggedColumnFromItsDraggedWidth) {
    pane.show();
    pane.resize(800, 300);
    // Lets the resize and layout events arrive first, so the widths measured next are settled
    // ones.
    QCoreApplication::processEvents();
    const double before = pane.GetRealColWidths(5);
    pane.Grid()->SetColWidth(5, int(before) + 100);  // the operator drags it wider
    // Taken before the pane grows, because the expected ratio is new viewport width to old. The
    // pane's own width would also count frame and scroll bar.
    const int client = pane.Grid()->viewport()->width();
    pane.resize(pane.width() + 400, 300);
    QCoreApplication::processEvents();
    const double ratio = double(pane.Grid()->viewport()->width()) / client;
    // If the column was 120.6 wide, the drag makes it 220, and a ratio of 1.5 should give 330.
    // Scaling from the width before the drag would give about 181. One pixel is allowed for
    // rounding.
    EXPECT_NEAR(pane.GetRealColWidths(5), (int(before) + 100) * ratio, 1.0);
    EXPECT_NEAR(pane.GetRealColWidths(4), before * ratio, 1.0);  // same fraction as column 5 had
}

// The start time field takes the compact form of the README, the pane's own
// display form and the locale's date and time; what is none of them is left
// for the check to name the fault.
TEST(TimeEventStartTimeEntry, TakesTheCompactTheDisplayAndTheLocalesForms) {
    // One entry as typed, the locale it is read in, and the text the field should hold afterwards.
    struct Case {
        QLocale locale;
        const char* entry;
        const char* display;
    };
    // Fixed locales keep the results independent of the settings of the machine running the test.
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // The locale decides the order of day and month: 12/18/2026 is read month first in the
    // American one. Missing seconds become 00, a two-digit year 26 becomes 2026, and spaces around
    // a compact entry are ignored. Text that fits no form comes back unchanged.
    const std::vector<Case> cases = {
        {british, "20261218073526", "18/12/2026 7:35:26  AM"},
        {german, " 20261218193526 ", "18/12/2026 7:35:26  PM"},
        {american, "18/12/2026 7:35:26 AM", "18/12/2026 7:35:26 AM"},  // the display form stays as typed
        {british, "18/12/2026 19:35:26", "18/12/2026 7:35:26  PM"},
        {british, "18/12/2026 19:35", "18/12/2026 7:35:00  PM"},
        {american, "12/18/2026 7:35:26 PM", "18/12/2026 7:35:26  PM"},
        {american, "12/18/26 7:35 AM", "18/12/2026 7:35:00  AM"},
        {german, "18.12.2026 07:35:26", "18/12/2026 7:35:26  AM"},
        {german, "18.12.26 07:35", "18/12/2026 7:35:00  AM"},
        {british, "2026121807352", "2026121807352"},  // 13 digits: not a start time
        {british, "tomorrow", "tomorrow"},
        {british, "", ""},
    };
    for (const Case& c : cases) {
        // The cases share one check, so the trace adds the entry and its locale to a failure
        // message.
        SCOPED_TRACE(std::string(c.entry) + " in " + c.locale.name().toStdString());
        EXPECT_EQ(StartTimeEntryToDisplay(c.entry, c.locale), c.display);
    }
    // The hint gives the compact pattern first, then a sample date and time written the way the
    // locale writes them.
    EXPECT_EQ(StartTimeFormatHint(german), "YYYYMMDDhhmmss or 18.12.2026 07:35:26");
}

// A start time typed in the README's form is taken; the field shows which
// forms it takes before anything is typed.
TEST_F(TimeEventGridTest, TheDialogTakesTheCompactStartTime) {
    DialogAnswerer answers({[](QDialog* d) {
        auto* dialog = static_cast<TTimeEventDlg*>(d);
        EXPECT_TRUE(dialog->edt_StartTime->placeholderText().startsWith("YYYYMMDDhhmmss"));
        Fill("20261218073526", "run.zls")(d);
    }});
    pane.AddTimeEventHandler();
    ASSERT_EQ(added.size(), 1u);
    // The entry comes back digit for digit, whatever form the dialog used in between.
    EXPECT_EQ(added[0].StartTime(), "20261218073526");
    // No box appeared, so the entry was accepted at the first OK.
    EXPECT_TRUE(answers.Texts().empty());
}

}  // namespace
