// The window of the syntax checker: the operator names a Kavane command
// file, the window loads it into an editor, checks it with the options of
// its check boxes and Mode menu, lists every message with its line, colours
// the lines concerned and jumps to a line from its message. The text can be
// edited and saved.
#pragma once

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <string>

#include "checker.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;

namespace kasyntax {

class TAbout;

// The line number of a message line ("Line 00012 : ..."): the decimal after
// its first five characters, 0 when there is none.
int MessageLineNumber(const QString& messageLine);

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* kOpenFilter =
        "Kavane command files (*.cmd *.inc)|*.cmd;*.inc|TAV global data files (*.glb)|*.glb|"
        "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";

    explicit TForm1(QWidget* parent = nullptr);

    // Controls, by the names the rules use.
    QLineEdit* Edit1;
    QPushButton* Browse1;
    QPushButton* Check1;
    QCheckBox* CheckBox1;  // Display Y2K Warnings
    QCheckBox* CheckBox2;  // Display Qorvane compatibility warnings
    QCheckBox* CheckBox3;  // Display Warnings
    QCheckBox* CheckBox5;  // Convert ^ to _
    QPlainTextEdit* Memo1;  // line numbers
    QTextEdit* RichEdit1;   // the file's text
    QPlainTextEdit* Memo2;  // messages
    QAction* Kavane621GAR1;
    QAction* Kavane700;
    QAction* Cut1;
    QAction* Copy1;
    QAction* Paste1;

    checker& Checker() { return checker_; }
    bool Ready() const { return ready_; }
    const QString& BuildText() const { return buildText_; }

    // The check command on the file named in Edit1.
    void RunCheck();
    // Enter in Edit1 and the Check button: ask about unsaved changes, ask
    // for a file when none is named, then check.
    void StartCheck();
    // Browse and File > Open.
    void BrowseAndCheck();
    // A file dropped on the window is checked at once.
    void DropFile(const QString& fileName);
    // True when the operator lets the changes go (saved or discarded).
    bool AskSaveChanges();
    bool SaveFile();
    bool SaveFileAs();
    void NewFile();
    void HighlightLine(int line, std::uint32_t colour);  // 0x00BBGGRR
    void UpdateLineNumbers();
    // Scrolls the editor so that the line (from 1) is its first visible one.
    void ScrollEditorToLine(int line);
    // The editor's first visible line, from 1.
    int FirstVisibleLine() const;
    // The message line at the caret of Memo2 names the line to show.
    void JumpToMessageLine();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    bool LoadEditor(const std::string& fileName);
    bool WriteEditor(const std::string& fileName);
    void ShowMessage(const checkmessage& message);
    void SetStatus(const QString& text);
    void FollowFocus(QWidget* now);

    checker checker_;
    TAbout* about_;
    QString buildText_;
    bool ready_ = false;
    int lastColouredLine_ = -1;
    std::string lineEnd_ = "\r\n";
};

}  // namespace kasyntax
