/*
 * Asks the operator for a time event and turns the ways a start time may be typed into one display
 * form. Fourteen digits, whether typed, picked or built from a locale's form, become display text
 * through StartTimeToText. OK runs through done, which rewrites the start time field, checks the
 * entry and closes the dialog only when there are no complaints. Set Time opens a second dialog
 * with a calendar and a clock, whose result goes into the same field. The format hint draws on the
 * same list of locale forms as the conversion, so it shows one that is tried.
 */
#include "TimeEventGrid/TTimeEventDlg.h"

#include "TextTimeEventPane/DialogFit.h"
#include "TextTimeEventPane/EventDialogs.h"
#include "TimeEventGrid/TimeEvent.h"

#include "FileFilters.h"
#include "MessageService.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// The locale's forms of a date and time: short, with and without seconds,
// then long. Its short form writes the year in two digits, which Qt reads
// as the 1900s, so a four-digit year is tried first and a two-digit one is
// taken as this century's.
struct LocaleForm {
    QString format;
    // Set when the form gives only the last two digits of the year, which must then be moved to
    // 2000 to 2099.
    bool twoDigitYear;
};

// The order here is the order of trial. A short format M/d/yy h:mm AP gives M/d/yyyy h:mm:ss AP,
// M/d/yyyy h:mm AP, the long format, M/d/yy h:mm:ss AP and M/d/yy h:mm AP. A short format that
// already has yyyy gives the same forms twice, with the flag off.
std::vector<LocaleForm> LocaleForms(const QLocale& locale) {
    const QString shortFormat = locale.dateTimeFormat(QLocale::ShortFormat);
    QString withSeconds = shortFormat;
    if (!withSeconds.contains("ss")) withSeconds.replace(":mm", ":mm:ss");
    auto fourDigits = [](QString format) {
        if (!format.contains("yyyy")) format.replace("yy", "yyyy");
        return format;
    };
    const bool twoDigits = !shortFormat.contains("yyyy");
    return {{fourDigits(withSeconds), false}, {fourDigits(shortFormat), false},
            {locale.dateTimeFormat(QLocale::LongFormat), false}, {withSeconds, twoDigits}, {shortFormat, twoDigits}};
}

// Qt's own formats put a narrow or no-break space before AM and PM; an
// operator types a plain one.
QString PlainSpaces(QString text) {
    text.replace(QChar(0x202F), ' ');
    text.replace(QChar(0x00A0), ' ');
    return text;
}

// The precisions pad with zeros to fixed places: 5 March 2026, 07:04:09 gives 20260305070409, the
// fourteen digits StartTimeToText takes.
std::string CompactOf(const QDate& date, const QTime& time) {
    char compact[32];
    std::snprintf(compact, sizeof compact, "%.4d%.2d%.2d%.2d%.2d%.2d", date.year(), date.month(), date.day(),
                  time.hour(), time.minute(), time.second());
    return compact;
}

// A display form the dialog's check passes (a real day, a 12-hour clock
// with AM or PM); anything else may still be the locale's form.
bool DisplayForm(const std::string& text) { return CheckTimeEventEntry(text, "-").empty(); }

}  // namespace

// Tries the stored digits, then the display form, then each locale form, and the first that fits
// decides. Text that fits none comes back exactly as typed, spaces included, so the check in done
// judges the operator's own words.
std::string StartTimeEntryToDisplay(const std::string& entry, const QLocale& locale) {
    const std::string text = ToBytes(FromBytes(entry).trimmed());
    // Fourteen digits, YYYYMMDDhhmmss, are the stored form.
    if (const std::optional<std::string> shown = StartTimeToText(text)) return *shown;
    if (DisplayForm(text)) return entry;
    for (const LocaleForm& form : LocaleForms(locale)) {
        const QDateTime when = locale.toDateTime(FromBytes(text), PlainSpaces(form.format));
        if (!when.isValid()) continue;
        QDate date = when.date();
        // A year read as 1926 becomes 2026: 1926 % 100 is 26, plus 2000. In the other forms a year
        // below 1000, such as 26 taken literally, is passed over so that a later two-digit form
        // can read it.
        if (form.twoDigitYear)
            date = QDate(2000 + date.year() % 100, date.month(), date.day());
        else if (date.year() < 1000)
            continue;
        return StartTimeToText(CompactOf(date, when.time())).value_or(entry);
    }
    return entry;
}

std::string StartTimeFormatHint(const QLocale& locale) {
    // Day 18 cannot be taken for a month, so the example shows the locale's order; its form is the
    // first one StartTimeEntryToDisplay tries.
    const QDateTime example(QDate(2026, 12, 18), QTime(7, 35, 26));
    return "YYYYMMDDhhmmss or " +
           ToBytes(PlainSpaces(locale.toString(example, LocaleForms(locale)[0].format)));
}

TDateTimeDialog::TDateTimeDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Select Date and Time...");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    calendar = new QCalendarWidget(this);
    calendar->setGridVisible(false);
    timePicker = new QTimeEdit(this);
    timePicker->setDisplayFormat("hh:mm:ss");
    okButton = new QPushButton("OK", this);
    cancelButton = new QPushButton("Cancel", this);
    // Laid out, the dialog takes the calendar's own size: placed by hand,
    // the calendar outgrew the dialog and left parts of it unpainted.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    auto* column = new QVBoxLayout(this);
    column->addWidget(calendar);
    column->addWidget(timePicker);
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

bool TDateTimeDialog::Execute() {
    // Each opening starts from the present moment, not from the last choice.
    const QDateTime now = QDateTime::currentDateTime();
    calendar->setSelectedDate(now.date());
    timePicker->setTime(now.time());
    return exec() == QDialog::Accepted;
}

QDateTime TDateTimeDialog::DateTime() const { return QDateTime(calendar->selectedDate(), timePicker->time()); }

std::string TDateTimeDialog::GetStartTimeText() const {
    return StartTimeToText(CompactOf(calendar->selectedDate(), timePicker->time())).value_or("");
}

// ---------------------------------------------------------------------------

TTimeEventDlg::TTimeEventDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("New Time Event");
    setModal(true);
    // Fixing the size makes minimum and maximum agree, so FitDialogToText fixes the larger size it
    // needs instead of leaving the dialog resizable.
    setFixedSize(353, 235);
    auto check = [this](const char* caption, int left, int top, int width) {
        auto* box = new QCheckBox(caption, this);
        box->setGeometry(left, top, width, 17);
        return box;
    };
    auto label = [this](const char* caption, int left, int top) {
        auto* text = new QLabel(caption, this);
        // Only moved, never sized, so FitDialogToText gives the label exactly its text's size.
        text->move(left, top);
        return text;
    };
    auto edit = [this](int left, int top, int width) {
        auto* line = new QLineEdit(this);
        line->setGeometry(left, top, width, 21);
        return line;
    };
    auto button = [this](const char* caption, int left, int top) {
        auto* push = new QPushButton(caption, this);
        push->setGeometry(left, top, 75, 25);
        // A focused button with auto-default on would take Enter from OK.
        push->setAutoDefault(false);
        return push;
    };
    cb_Reschedule = check("Automatic Reschedule", 16, 16, 145);
    cb_Inhibited = check("Inhibited", 176, 16, 73);
    cb_Active = check("Active", 280, 16, 49);
    lbl_Interval = label("Automatic Reschedule Interval", 16, 44);
    edt_Interval = edit(176, 40, 153);
    lbl_StartTime = label("Start Time", 16, 72);
    edt_StartTime = edit(80, 72, 249);
    lbl_FileName = label("File Name", 16, 104);
    edt_FileName = edit(80, 104, 249);
    lbl_Label = label("Label", 16, 136);
    edt_Label = edit(80, 136, 249);
    bttn_OK = button("OK", 16, 176);
    bttn_SetTime = button("Set Time", 96, 176);
    bttn_Browse = button("Browse", 176, 176);
    bttn_Cancel = button("Cancel", 256, 176);
    bttn_OK->setDefault(true);
    // The field says which forms it takes.
    edt_StartTime->setPlaceholderText(FromBytes(StartTimeFormatHint(locale())));
    edt_StartTime->setToolTip(edt_StartTime->placeholderText());

    QWidget* order[] = {cb_Inhibited, cb_Active, cb_Reschedule, bttn_OK,      bttn_SetTime, bttn_Browse,
                        bttn_Cancel,  edt_StartTime, edt_FileName, edt_Label, edt_Interval};
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    connect(bttn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bttn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bttn_SetTime, &QPushButton::clicked, this, &TTimeEventDlg::bttn_SetTimeClick);
    connect(bttn_Browse, &QPushButton::clicked, this, &TTimeEventDlg::bttn_BrowseClick);
    // Comes after the controls are made, because it measures and moves the children that exist
    // when it is called.
    FitDialogToText(*this);
}

void TTimeEventDlg::FocusControl(int n) {
    // The number follows this array, not the tab order: 3 is the interval, 4 the start time.
    // Numbers outside 0 to 6 do nothing.
    QWidget* controls[] = {cb_Inhibited, cb_Active, cb_Reschedule, edt_Interval, edt_StartTime, edt_FileName, edt_Label};
    if (n >= 0 && n < int(std::size(controls))) controls[n]->setFocus();
}

// Accept and reject both end here. Only an accepted result is checked; Cancel closes whatever the
// fields hold.
void TTimeEventDlg::done(int result) {
    if (result == QDialog::Accepted) {
        // The converted text goes back into the field before the check, so the check and the
        // operator see the same text.
        edt_StartTime->setText(FromBytes(StartTimeEntryToDisplay(ToBytes(edt_StartTime->text()), locale())));
        const std::vector<std::string> messages =
            CheckTimeEventEntry(ToBytes(edt_StartTime->text()), ToBytes(edt_FileName->text()));
        for (const std::string& message : messages)
            platform::MessageService::Show(this, ToBytes(windowTitle()),
                                           message + "\n\nStart Time: " + StartTimeFormatHint(locale()),
                                           platform::MessageButtons::Ok, platform::MessageIcon::Error);
        // Leaving without QDialog::done keeps the dialog open for correction.
        if (!messages.empty()) return;
    }
    QDialog::done(result);
}

void TTimeEventDlg::bttn_SetTimeClick() {
    TDateTimeDialog picker(this);
    // A cancelled picker empties the field, unlike Browse, where the old name stays.
    if (picker.Execute())
        edt_StartTime->setText(FromBytes(picker.GetStartTimeText()));
    else
        edt_StartTime->clear();
}

void TTimeEventDlg::bttn_BrowseClick() {
    // A cancelled file dialog keeps the name the operator typed.
    const std::string name =
        platform::AskOpenFileName(this, ApplicationTitle() + " - Select script file to run", ScriptFileFilter, "");
    if (!name.empty()) edt_FileName->setText(FromBytes(name));
}
