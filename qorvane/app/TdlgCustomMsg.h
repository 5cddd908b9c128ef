// The program's own message box: a text, a caption, one of six button sets
// chosen by style flags and an optional "Do not show these messages again"
// check box. Every message the main program shows the operator goes through
// it once the main window is ready.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

namespace msgbox {
// Style flags; the first button-set bit (in this order) decides.
constexpr int32_t kAbortRetryIgnore = 0x01;
constexpr int32_t kOk = 0x02;
constexpr int32_t kOkCancel = 0x04;
constexpr int32_t kRetryCancel = 0x08;
constexpr int32_t kYesNo = 0x10;
constexpr int32_t kYesNoCancel = 0x20;
constexpr int32_t kNoShowCheck = 0x40;

// Result numbers of the buttons.
constexpr int32_t kResultOk = 1;
constexpr int32_t kResultCancel = 2;
constexpr int32_t kResultAbort = 3;
constexpr int32_t kResultRetry = 4;
constexpr int32_t kResultIgnore = 5;
constexpr int32_t kResultYes = 6;
constexpr int32_t kResultNo = 7;
}  // namespace msgbox

class TdlgCustomMsg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kInitialWidth = 340;
    static constexpr int kWideLabel = 270;  // a label this wide or wider widens the box
    static constexpr int kButtonTop = 112;

    explicit TdlgCustomMsg(QWidget* owner = nullptr);

    // Shows the box modally and answers the number of the button pressed
    // (Cancel, 2, when the box is closed without one). A call made while this
    // box is open, or answered but not yet returned, gets a box of its own
    // with its own answer, so no caller ever receives the answer to a
    // different question. noShow, when given, receives whether the check box
    // was ticked.
    int32_t Execute(const std::string& text, const std::string& caption, int32_t flags, bool* noShow = nullptr);

    // Lays the box out for the text, caption and flags without showing it.
    void Prepare(const std::string& text, const std::string& caption, int32_t flags);

    bool NoShowChecked() const;
    int32_t LastResult() const { return lastResult_; }
    int32_t Flags() const { return flags_; }

    QLabel* lblMsg;
    QCheckBox* chkNoShow;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnAbort;
    QPushButton* btnRetry;
    QPushButton* btnIgnore;
    QPushButton* btnYes;
    QPushButton* btnNo;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* AddButton(const char* text, int32_t result);
    void PlaceButtons();
    QPushButton* ButtonFor(int32_t result) const;

    int32_t flags_ = msgbox::kOk;
    int32_t lastResult_ = 0;
    // Between the start of exec and its return, which for a box answered
    // under another one comes only when that one has closed.
    bool executing_ = false;
    // In the order in which they are reset: OK, Abort, Retry, Ignore, Yes, No, Cancel.
    std::array<QPushButton*, 7> buttons_{};
};

// The box of the program's message routines by the box type (1, 2, 4, 8,
// 16 or 32): before the main window is ready the plain system box (any other
// type shows nothing and answers 0), afterwards the program's own box.
int32_t ShowMessageBox(QWidget* form, bool formReady, const std::string& text, const std::string& caption,
                       int32_t type);
