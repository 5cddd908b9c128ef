/*
 * Lays out the controls for one text event at fixed positions and ties the Browse button to
 * whichever field has the focus. An event filter on the check boxes and edits sees the focus
 * arrive and sets browseKind and the button's state; BrowseClick then reads browseKind to choose
 * the file dialog and the edit that receives the name. Callers fill the controls before exec and
 * read them back afterwards.
 */
#include "TextEventGrid/TTextEventDlg.h"

#include "TextTimeEventPane/DialogFit.h"
#include "TextTimeEventPane/EventDialogs.h"

#include "FileFilters.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <strings.h>

namespace {
constexpr const char* LogFileFilter = "Log files (*.log)|*.log";
}

TTextEventDlg::TTextEventDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("TextEventDlg");
    setModal(true);
    setFixedSize(320, 224);
    auto check = [this](const char* caption, int left) {
        auto* box = new QCheckBox(caption, this);
        box->setGeometry(left, 8, 97, 17);
        return box;
    };
    // The label goes back through the reference parameter and the edit as the result, so one call
    // sets both members.
    auto field = [this](const char* caption, int top, QLabel*& label) {
        label = new QLabel(caption, this);
        label->move(8, top + 8);
        auto* edit = new QLineEdit(this);
        edit->setGeometry(72, top, 230, 21);
        return edit;
    };
    auto button = [this](const char* caption, int left) {
        auto* push = new QPushButton(caption, this);
        push->setGeometry(left, 160, 75, 25);
        // With auto-default off, Enter presses OK, the default button, even while Cancel or Browse
        // has the focus.
        push->setAutoDefault(false);
        return push;
    };
    CheckBox1 = check("Inhibited", 8);
    CheckBox2 = check("Active", 160);
    Edit1 = field("Slogan", 32, Label1);
    Edit2 = field("File Name", 64, Label2);
    Edit3 = field("Label", 96, Label3);
    Edit4 = field("Log File", 128, Label4);
    Button1 = button("OK", 30);
    Button2 = button("Cancel", 206);
    Button3 = button("Browse", 118);
    Button1->setDefault(true);
    Button3->setEnabled(false);

    QWidget* order[] = {CheckBox1, CheckBox2, Edit1, Edit2, Edit3, Edit4, Button1, Button2, Button3};
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    // The push buttons are left unwatched: a click on Browse can move the focus to it, and a
    // filter there would run OtherEnter and disable the button before the click completed.
    for (QWidget* control : {static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(CheckBox2),
                             static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Edit3),
                             static_cast<QWidget*>(Edit4)})
        control->installEventFilter(this);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, &TTextEventDlg::BrowseClick);
    FitDialogToText(*this);
}

bool TTextEventDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == Edit2) ScriptEnter();
        else if (watched == Edit4) LogEnter();
        else OtherEnter();
    }
    return QDialog::eventFilter(watched, event);
}

void TTextEventDlg::FocusControl(int n) {
    QWidget* controls[] = {CheckBox1, CheckBox2, Edit1, Edit2, Edit3, Edit4};
    // An n outside 0 to 5 leaves the focus where it is.
    if (n >= 0 && n < int(std::size(controls))) controls[n]->setFocus();
}

void TTextEventDlg::ScriptEnter() {
    browseKind = "cmd";
    Button3->setEnabled(true);
}

void TTextEventDlg::LogEnter() {
    browseKind = "log";
    Button3->setEnabled(true);
}

void TTextEventDlg::OtherEnter() { Button3->setEnabled(false); }

void TTextEventDlg::BrowseClick() {
    // Whatever is not "cmd", in either case of letters, is treated as a log file request.
    const bool script = strcasecmp(browseKind.c_str(), "cmd") == 0;
    const std::string name =
        script ? platform::AskOpenFileName(this, ApplicationTitle() + " - Select script file to run", ScriptFileFilter, "")
               : platform::AskOpenFileName(this, "Select log file to use", LogFileFilter, "");
    // A cancelled file dialog keeps the name the operator typed.
    if (script) {
        if (!name.empty()) Edit2->setText(FromBytes(name));
        Edit3->setFocus();
    } else {
        if (!name.empty()) Edit4->setText(FromBytes(name));
        Button1->setFocus();
    }
    // Needed on the log path: OK is not watched, so giving it the focus runs no OtherEnter to
    // disable Browse.
    Button3->setEnabled(false);
}
