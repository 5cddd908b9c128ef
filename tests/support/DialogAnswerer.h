// Answers dialogs in widget tests: every top-level dialog that is shown while
// an answerer lives is handed, once it runs its own event loop, to the next
// answer in the list; the answer clicks or fills it. A dialog with no answer
// left is rejected so a test never hangs on it. Seen() lists the titles of
// the dialogs shown, in order.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class DialogAnswerer : public QObject {
public:
    using Answer = std::function<void(QDialog*)>;

    explicit DialogAnswerer(std::vector<Answer> answers = {}) : answers_(answers.begin(), answers.end()) {
        qApp->installEventFilter(this);
    }
    ~DialogAnswerer() override { qApp->removeEventFilter(this); }

    void Add(Answer answer) { answers_.push_back(std::move(answer)); }
    const std::vector<QString>& Seen() const { return seen_; }
    // The text of each message box shown, in order.
    const std::vector<QString>& Texts() const { return texts_; }

    // Ready-made answers.
    static Answer Click(QMessageBox::StandardButton button) {
        return [button](QDialog* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d)) box->button(button)->click();
        };
    }
    static Answer Type(const QString& text) {
        return [text](QDialog* d) {
            if (auto* input = qobject_cast<QInputDialog*>(d)) input->setTextValue(text);
            d->accept();
        };
    }
    static Answer ChooseFile(const QString& path) {
        return [path](QDialog* d) {
            if (auto* files = qobject_cast<QFileDialog*>(d)) {
                files->selectFile(path);
                d->accept();  // through QDialog, where accept is public
            }
        };
    }
    static Answer Cancel() {
        return [](QDialog* d) { d->reject(); };
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog == nullptr || !dialog->isWindow() || !dialog->isModal()) return false;
        seen_.push_back(dialog->windowTitle());
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) texts_.push_back(box->text());
        Answer answer = Cancel();
        if (!answers_.empty()) {
            answer = std::move(answers_.front());
            answers_.pop_front();
        }
        QPointer<QDialog> target(dialog);
        QTimer::singleShot(0, dialog, [target, answer] {
            if (target) answer(target);
        });
        return false;
    }

private:
    std::deque<Answer> answers_;
    std::vector<QString> seen_;
    std::vector<QString> texts_;
};
