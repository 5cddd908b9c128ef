// The text-event edit dialog. Its Browse button looks for a script while the
// file name edit has been entered last and for a log file while the log file
// edit has; it is disabled elsewhere.
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TTextEventDlg : public QDialog {
    Q_OBJECT
public:
    explicit TTextEventDlg(QWidget* parent = nullptr);

    // Gives the focus to control n of: Inhibited, Active, slogan, file
    // name, label, log file.
    void FocusControl(int n);

    // "cmd" or "log": what Browse looks for.
    std::string browseKind;

    QCheckBox* CheckBox1;  // Inhibited
    QCheckBox* CheckBox2;  // Active
    QLabel* Label1;
    QLineEdit* Edit1;  // slogan
    QLabel* Label2;
    QLineEdit* Edit2;  // script file
    QLabel* Label3;
    QLineEdit* Edit3;  // label
    QLabel* Label4;
    QLineEdit* Edit4;  // log file
    QPushButton* Button1;  // OK
    QPushButton* Button2;  // Cancel
    QPushButton* Button3;  // Browse

    void ScriptEnter();
    void LogEnter();
    void OtherEnter();
    void BrowseClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
