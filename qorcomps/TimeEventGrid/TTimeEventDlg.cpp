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
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <cstdio>

TDateTimeDialog::TDateTimeDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Select Date and Time...");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    resize(360, 270);
    calendar = new QCalendarWidget(this);
    calendar->setGridVisible(false);
    calendar->adjustSize();
    calendar->move((width() - calendar->width()) / 2, 10);
    timePicker = new QTimeEdit(this);
    timePicker->setDisplayFormat("hh:mm:ss");
    timePicker->setGeometry(calendar->x(), calendar->geometry().bottom() - 5, calendar->width(), 25);
    okButton = new QPushButton("OK", this);
    cancelButton = new QPushButton("Cancel", this);
    const int top = timePicker->geometry().bottom() + 25;
    const int gap = (width() - 2 * okButton->width()) / 3;
    okButton->move(gap, top);
    cancelButton->move(okButton->geometry().right() + gap, top);
    resize(width(), std::max(height(), top + okButton->height() + 10));
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

bool TDateTimeDialog::Execute() {
    const QDateTime now = QDateTime::currentDateTime();
    calendar->setSelectedDate(now.date());
    timePicker->setTime(now.time());
    return exec() == QDialog::Accepted;
}

QDateTime TDateTimeDialog::DateTime() const { return QDateTime(calendar->selectedDate(), timePicker->time()); }

std::string TDateTimeDialog::GetStartTimeText() const {
    const QDate date = calendar->selectedDate();
    const QTime time = timePicker->time();
    char compact[32];
    std::snprintf(compact, sizeof compact, "%.4d%.2d%.2d%.2d%.2d%.2d", date.year(), date.month(), date.day(),
                  time.hour(), time.minute(), time.second());
    return StartTimeToText(compact).value_or("");
}

// ---------------------------------------------------------------------------

TTimeEventDlg::TTimeEventDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("New Time Event");
    setModal(true);
    setFixedSize(353, 235);
    auto check = [this](const char* caption, int left, int top, int width) {
        auto* box = new QCheckBox(caption, this);
        box->setGeometry(left, top, width, 17);
        return box;
    };
    auto label = [this](const char* caption, int left, int top) {
        auto* text = new QLabel(caption, this);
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

    QWidget* order[] = {cb_Inhibited, cb_Active, cb_Reschedule, bttn_OK,      bttn_SetTime, bttn_Browse,
                        bttn_Cancel,  edt_StartTime, edt_FileName, edt_Label, edt_Interval};
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    connect(bttn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bttn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bttn_SetTime, &QPushButton::clicked, this, &TTimeEventDlg::bttn_SetTimeClick);
    connect(bttn_Browse, &QPushButton::clicked, this, &TTimeEventDlg::bttn_BrowseClick);
    FitDialogToText(*this);
}

void TTimeEventDlg::FocusControl(int n) {
    QWidget* controls[] = {cb_Inhibited, cb_Active, cb_Reschedule, edt_Interval, edt_StartTime, edt_FileName, edt_Label};
    if (n >= 0 && n < int(std::size(controls))) controls[n]->setFocus();
}

void TTimeEventDlg::done(int result) {
    if (result == QDialog::Accepted) {
        const std::vector<std::string> messages =
            CheckTimeEventEntry(ToBytes(edt_StartTime->text()), ToBytes(edt_FileName->text()));
        for (const std::string& message : messages)
            platform::MessageService::Show(this, ToBytes(windowTitle()), message, platform::MessageButtons::Ok,
                                           platform::MessageIcon::Error);
        if (!messages.empty()) return;
    }
    QDialog::done(result);
}

void TTimeEventDlg::bttn_SetTimeClick() {
    TDateTimeDialog picker(this);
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
