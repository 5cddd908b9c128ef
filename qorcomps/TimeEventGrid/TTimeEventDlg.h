// The time-event edit dialog and its date-and-time picker.
#pragma once

#include <QDialog>
#include <QLocale>
#include <string>
#include <vector>

class QCalendarWidget;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

// A start time as the operator types it: YYYYMMDDhhmmss, the display form
// of the pane, or the locale's date and time (short with or without
// seconds, or long). Answers the display form, or the entry unchanged when
// it is none of these, so that the dialog's check says what is wrong.
std::string StartTimeEntryToDisplay(const std::string& entry, const QLocale& locale);
// The forms the start time field takes, for its prompt and its messages.
std::string StartTimeFormatHint(const QLocale& locale);

// A month calendar and a time picker with OK and Cancel.
class TDateTimeDialog : public QDialog {
    Q_OBJECT
public:
    explicit TDateTimeDialog(QWidget* owner);

    // Shows today and the current time; true when closed with OK.
    bool Execute();
    // The chosen moment in the display form of a start time.
    std::string GetStartTimeText() const;
    QDateTime DateTime() const;

    QCalendarWidget* calendar;
    QTimeEdit* timePicker;
    QPushButton* okButton;
    QPushButton* cancelButton;
};

class TTimeEventDlg : public QDialog {
    Q_OBJECT
public:
    explicit TTimeEventDlg(QWidget* parent = nullptr);

    // Gives the focus to control n of: Inhibited, Active, Automatic
    // Reschedule, interval, start time, file name, label.
    void FocusControl(int n);

    // The compact start time of the event being edited.
    std::string oldStartTime;

    QCheckBox* cb_Reschedule;
    QCheckBox* cb_Inhibited;
    QCheckBox* cb_Active;
    QLabel* lbl_Interval;
    QLineEdit* edt_Interval;
    QLabel* lbl_StartTime;
    QLineEdit* edt_StartTime;
    QLabel* lbl_FileName;
    QLineEdit* edt_FileName;
    QLabel* lbl_Label;
    QLineEdit* edt_Label;
    QPushButton* bttn_OK;
    QPushButton* bttn_SetTime;
    QPushButton* bttn_Browse;
    QPushButton* bttn_Cancel;

    void bttn_SetTimeClick();
    void bttn_BrowseClick();

protected:
    // Closing with OK checks the start time and file name first; a failed
    // check shows its message and keeps the dialog open.
    void done(int result) override;
};
