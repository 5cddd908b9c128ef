// The communications program's DIALOG box: a titled form of up to four entry
// fields with an optional countdown. The request's first attribute is a
// layout text of nine fields separated by "^": the reply message type,
// the time-out in seconds (0 or less: none), "Y" for modal, the title, the
// main prompt and the prompts of fields 1 to 4; attributes 1 to 4 are the
// fields' initial texts. When the form closes, OnClosed receives the answer:
// the result word "OK", "CANCEL" or "TIMEDOUT" and the text of each shown
// field.
#pragma once

#include "app/PendingAnswer.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTimer;

struct DialogRequest {
    int32_t replyType = 0;
    int32_t timeoutSeconds = 0;
    bool modal = false;
    std::string title;
    std::string prompt;
    std::array<std::string, 4> fieldPrompts;
    std::array<std::string, 4> initialTexts;
};

// Reads a layout text; missing fields (fewer separators) are empty and
// numbers that are not decimal or do not fit read as 0.
DialogRequest ParseDialogRequest(const std::string& layout, const std::array<std::string, 4>& initialTexts);

struct DialogAnswer {
    int32_t replyType = 0;
    std::string word;
    std::array<std::string, 4> fields;  // empty for a hidden field
};

class TdlgDialogForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int32_t kTickMs = 1000;

    explicit TdlgDialogForm(QWidget* owner = nullptr);

    // Fills the form for a request; the result word starts as "CANCEL", so a
    // form closed any other way than by its buttons or time-out answers that.
    void Request(const DialogRequest& request);
    bool Modal() const { return modal_; }

    std::function<void(const DialogAnswer& answer)> OnClosed;

    // The countdown's step, as the timer calls it.
    void Timer1Timer();
    void bOkClick();
    void bCancelClick();

    const std::string& ResultWord() const { return resultWord_; }
    int32_t SecondsRemaining() const { return remaining_; }
    QString StatusText() const;

    QLabel* lPrompt;
    std::array<QLabel*, 4> lField{};
    std::array<QLineEdit*, 4> eField{};
    QPushButton* bOk;
    QPushButton* bCancel;
    QStatusBar* StatusBar1;
    QTimer* Timer1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowRemaining();
    void Finish(const char* word, int result);

    int32_t replyType_ = 0;
    int32_t timeout_ = 0;
    int32_t remaining_ = 0;
    std::string resultWord_;
    bool modal_ = true;
    PendingAnswer pending_;
};
