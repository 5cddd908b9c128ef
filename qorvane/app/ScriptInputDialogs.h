// The small forms that collect one answer from the operator while a script
// waits: a line of text (INPUT), one key (INKEY) and Yes or No (PROMPT).
// Each is made once and refilled for every request; it is shown without
// blocking and hands its answer to OnAnswer exactly once per request, also
// when the window is closed (as Cancel, no key or No), so a waiting script
// is always released.
#pragma once

#include "app/PendingAnswer.h"

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class TdlgInputForm : public QDialog {
    Q_OBJECT
public:
    explicit TdlgInputForm(QWidget* owner = nullptr);

    // Fills the form for a request: the prompt, the initial text (shown in
    // capitals with upperCase), "*" for every character with password.
    void Request(const std::string& prompt, bool password, const std::string& initial, bool upperCase);

    // ok false: Cancel (the text is then empty).
    std::function<void(bool ok, const std::string& text)> OnAnswer;
    // The script no longer waits (it was paused): the form goes away
    // without answering.
    void Withdraw() {
        pending_.Take();
        hide();
    }

    bool UpperCase() const { return upperCase_; }

    QLabel* Prompt;
    QLineEdit* Edit1;
    QPushButton* btnOK;
    QPushButton* btnCancel;

public slots:
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Answer(bool ok);

    bool upperCase_ = false;
    PendingAnswer pending_;
};

class TdlgInKey : public QDialog {
    Q_OBJECT
public:
    explicit TdlgInKey(QWidget* owner = nullptr);

    // An empty prompt keeps the label's present text.
    void Request(const std::string& prompt);

    // The key's character; 0 for Esc or a window closed without a key.
    std::function<void(char key)> OnAnswer;
    // The script no longer waits (it was paused): the form goes away
    // without answering.
    void Withdraw() {
        pending_.Take();
        hide();
    }

    QLabel* Prompt;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Answer(char key);

    PendingAnswer pending_;
};

class TdlgPrompt : public QDialog {
    Q_OBJECT
public:
    explicit TdlgPrompt(QWidget* owner = nullptr);

    void Request();

    // 'Y' or 'N'.
    std::function<void(char answer)> OnAnswer;
    // The script no longer waits (it was paused): the form goes away
    // without answering.
    void Withdraw() {
        pending_.Take();
        hide();
    }

    QLabel* Label1;
    QPushButton* Button1;
    QPushButton* Button2;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Answer(char answer);

    PendingAnswer pending_;
};
