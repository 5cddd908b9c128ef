/*
 * Shows a form of entry fields, counts down while it waits and hands back one answer per request.
 * ParseDialogRequest turns the layout text into a DialogRequest, Request fills the controls and
 * arms pending_, and showing the form starts the countdown. The buttons, Esc, Enter in a field and
 * the last tick all go through Finish, which notes the result word and closes the form. closeEvent
 * then collects the fields and calls OnClosed, provided pending_ still has an answer to give.
 */
#include "app/TdlgDialogForm.h"

#include "app/DialogPlacement.h"
#include "Latin1.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <charconv>
#include <vector>

namespace {

constexpr size_t kLayoutFields = 9;

// Blanks and a plus sign are skipped by hand because from_chars accepts neither; it reads a minus
// sign itself. A number too large for 32 bits, such as 3000000000, comes back as an error and so
// gives 0.
int32_t DecimalOrZero(const std::string& text) {
    int32_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first < last && *first == ' ') ++first;
    if (first < last && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() ? value : 0;
}

}  // namespace

DialogRequest ParseDialogRequest(const std::string& layout, const std::array<std::string, 4>& initialTexts) {
    std::vector<std::string> fields;
    size_t start = 0;
    // At most nine fields are taken, and text after a ninth separator is dropped. For
    // "5^30^Y^Login" the loop stops after four fields, and the resize below adds five empty ones,
    // so the fixed indices are valid for a short layout too.
    while (fields.size() < kLayoutFields) {
        const size_t end = layout.find('^', start);
        fields.push_back(layout.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        // After a separator at the very end, start equals the length of the text, which substr
        // still accepts and returns as an empty field.
        start = end + 1;
    }
    fields.resize(kLayoutFields);

    DialogRequest request;
    request.replyType = DecimalOrZero(fields[0]);
    request.timeoutSeconds = DecimalOrZero(fields[1]);
    request.modal = fields[2] == "Y";
    request.title = fields[3];
    request.prompt = fields[4];
    for (size_t i = 0; i < 4; ++i) request.fieldPrompts[i] = fields[5 + i];
    request.initialTexts = initialTexts;
    return request;
}

TdlgDialogForm::TdlgDialogForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle("Title");
    setMinimumSize(210, 302);
    lPrompt = new QLabel(this);
    lPrompt->setWordWrap(true);
    // Plain text keeps a prompt that contains markup from being interpreted by the label.
    lPrompt->setTextFormat(Qt::PlainText);
    auto* fieldFrame = new QFrame(this);
    fieldFrame->setFrameShape(QFrame::Box);
    auto* grid = new QGridLayout(fieldFrame);
    for (size_t i = 0; i < 4; ++i) {
        lField[i] = new QLabel(fieldFrame);
        lField[i]->setTextFormat(Qt::PlainText);
        eField[i] = new QLineEdit(fieldFrame);
        UseStarForPassword(eField[i]);
        eField[i]->installEventFilter(this);
        grid->addWidget(lField[i], int(i), 0);
        grid->addWidget(eField[i], int(i), 1);
    }
    bOk = new QPushButton("Ok", this);
    bCancel = new QPushButton("Cancel", this);
    // With no automatic default, Enter in a field is left to eventFilter.
    bOk->setAutoDefault(false);
    bCancel->setAutoDefault(false);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    Timer1 = new QTimer(this);
    Timer1->setInterval(kTickMs);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bOk);
    buttons->addWidget(bCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lPrompt);
    layout->addWidget(fieldFrame);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);

    connect(bOk, &QPushButton::clicked, this, &TdlgDialogForm::bOkClick);
    connect(bCancel, &QPushButton::clicked, this, &TdlgDialogForm::bCancelClick);
    connect(Timer1, &QTimer::timeout, this, &TdlgDialogForm::Timer1Timer);
}

void TdlgDialogForm::Request(const DialogRequest& request) {
    // A countdown still running from an earlier request must not tick into this one; showEvent
    // starts the timer again.
    Timer1->stop();
    replyType_ = request.replyType;
    timeout_ = request.timeoutSeconds;
    remaining_ = 0;
    modal_ = request.modal;
    resultWord_ = "CANCEL";
    setWindowTitle(platform::FromLatin1(request.title));
    lPrompt->setText(platform::FromLatin1(request.prompt));
    for (size_t i = 0; i < 4; ++i) {
        const std::string& prompt = request.fieldPrompts[i];
        // A leading star asks for hidden typing and is not part of the label: "*Code" shows "Code"
        // beside a masked field. A lone "*" gives a masked field with an empty label, while an
        // empty prompt hides both.
        const bool masked = !prompt.empty() && prompt[0] == '*';
        lField[i]->setText(platform::FromLatin1(masked ? prompt.substr(1) : prompt));
        eField[i]->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
        eField[i]->setText(platform::FromLatin1(request.initialTexts[i]));
        lField[i]->setVisible(!prompt.empty());
        eField[i]->setVisible(!prompt.empty());
    }
    pending_.Arm();
}

QString TdlgDialogForm::StatusText() const { return StatusBar1->currentMessage(); }

void TdlgDialogForm::ShowRemaining() {
    StatusBar1->showMessage(QString("%1 seconds remaining").arg(remaining_));
}

void TdlgDialogForm::showEvent(QShowEvent* event) {
    setResult(Rejected);
    if (timeout_ > 0) {
        // With a time-out of 30 the form shows 30 at once and 29 after the first second; the
        // thirtieth tick shows 0 and ends it as "TIMEDOUT".
        remaining_ = timeout_;
        ShowRemaining();
        Timer1->start();
    } else {
        StatusBar1->showMessage("This dialog box will not time out");
    }
    CentreOn(this, parentWidget());
    QDialog::showEvent(event);
    for (QLineEdit* edit : eField) {
        if (!edit->isHidden()) {
            edit->setFocus();
            break;
        }
    }
}

void TdlgDialogForm::Timer1Timer() {
    --remaining_;
    ShowRemaining();
    if (remaining_ <= 0) Finish("TIMEDOUT", QDialog::Rejected);
}

void TdlgDialogForm::bOkClick() { Finish("OK", QDialog::Accepted); }

void TdlgDialogForm::bCancelClick() { Finish("CANCEL", QDialog::Rejected); }

// The word and the result must be set before close(), because closeEvent runs inside that call and
// reads the word.
void TdlgDialogForm::Finish(const char* word, int result) {
    Timer1->stop();
    resultWord_ = word;
    setResult(result);
    close();
}

// The base handler is not called: it would reject the dialog and replace the result that Finish
// has set.
void TdlgDialogForm::closeEvent(QCloseEvent* event) {
    Timer1->stop();
    event->accept();
    hide();
    if (!pending_.Take()) return;
    DialogAnswer answer;
    answer.replyType = replyType_;
    answer.word = resultWord_;
    for (size_t i = 0; i < 4; ++i) {
        // isHidden() tells whether the field itself was hidden by Request. isVisible() would be
        // false for every field here, since the form has just been hidden.
        if (!eField[i]->isHidden()) answer.fields[i] = platform::ToLatin1(eField[i]->text());
    }
    if (OnClosed) OnClosed(answer);
}

void TdlgDialogForm::keyPressEvent(QKeyEvent* event) {
    // Esc is the Cancel button's; Enter is handled by the fields.
    if (event->key() == Qt::Key_Escape) {
        bCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TdlgDialogForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            bOkClick();
            // The key is consumed, so the field does not handle the same press after the form has
            // closed.
            return true;
        }
        // Typing restarts the countdown from the full time-out.
        if (Timer1->isActive()) {
            remaining_ = timeout_;
            ShowRemaining();
            // Starting a running timer begins its interval anew, so the first second after a key
            // press is a full one.
            Timer1->start();
        }
    }
    return QDialog::eventFilter(watched, event);
}
