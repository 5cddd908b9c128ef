/*
 * Runs three question forms through one cycle: Request fills the form and arms pending_, showEvent
 * places it and sets the focus, and each way out ends in Answer. Answer hides the form, takes
 * pending_ and calls OnAnswer only if a request was still pending, so a second close, or one after
 * Withdraw, stays silent. Request must come before the form is shown, because showEvent selects
 * the text of INPUT and measures the prompt of INKEY.
 */
#include "app/ScriptInputDialogs.h"

#include "app/DialogPlacement.h"
#include "Latin1.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Every letter typed (or pasted) is entered in capitals.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        // Rewrites the text in place and accepts it, so no input is refused; the text may grow, as
        // "ß" becomes "SS".
        input = input.toUpper();
        return Acceptable;
    }
};

}  // namespace

// --- INPUT -----------------------------------------------------------------

TdlgInputForm::TdlgInputForm(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle("@INPUT");
    Prompt = new QLabel("Enter Text Below", this);
    Prompt->setTextFormat(Qt::PlainText);
    Edit1 = new QLineEdit(this);
    UseStarForPassword(Edit1);
    btnOK = new QPushButton("OK", this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Prompt);
    layout->addWidget(Edit1);
    layout->addLayout(buttons);
    resize(533, 97);
    connect(btnOK, &QPushButton::clicked, this, &TdlgInputForm::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TdlgInputForm::reject);
}

void TdlgInputForm::Request(const std::string& prompt, bool password, const std::string& initial, bool upperCase) {
    upperCase_ = upperCase;
    Prompt->setText(platform::FromLatin1(prompt));
    // QLineEdit runs its validator on setText too, so one left from an upper-case request would
    // turn "Abc" into "ABC" here.
    Edit1->setValidator(nullptr);
    QString text = platform::FromLatin1(initial);
    Edit1->setText(upperCase ? text.toUpper() : text);
    if (upperCase) Edit1->setValidator(new UpperCaseValidator(Edit1));
    Edit1->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    pending_.Arm();
}

void TdlgInputForm::showEvent(QShowEvent* event) {
    CentreOn(this, parentWidget());
    QDialog::showEvent(event);
    Edit1->setFocus();
    Edit1->selectAll();
}

void TdlgInputForm::accept() { Answer(true); }

void TdlgInputForm::reject() {
    // Answer(false) passes an empty string by itself; clearing keeps the typed text, perhaps a
    // password, from staying in the reused form.
    Edit1->clear();
    Answer(false);
}

void TdlgInputForm::Answer(bool ok) {
    // Hiding and Take come before OnAnswer, because the callback may lead to this form's next
    // request, which a later hide or Take would end.
    hide();
    setResult(ok ? Accepted : Rejected);
    if (!pending_.Take()) return;
    if (OnAnswer) OnAnswer(ok, ok ? platform::ToLatin1(Edit1->text()) : std::string());
}

// --- INKEY -----------------------------------------------------------------

TdlgInKey::TdlgInKey(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle("Key input");
    Prompt = new QLabel("Press a key", this);
    Prompt->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Prompt);
    setFocusPolicy(Qt::StrongFocus);
}

void TdlgInKey::Request(const std::string& prompt) {
    if (!prompt.empty()) Prompt->setText(platform::FromLatin1(prompt));
    pending_.Arm();
}

void TdlgInKey::showEvent(QShowEvent* event) {
    // As wide as the longer, by characters, of caption and prompt, plus 70.
    const QString& longer = windowTitle().size() >= Prompt->text().size() ? windowTitle() : Prompt->text();
    // The default prompt "Press a key" (11 characters) is measured rather than "Key input" (9); at
    // equal length the caption is. The size is set before centring, as a later change would leave
    // the form off centre.
    resize(fontMetrics().horizontalAdvance(longer) + 70, 60);
    CentreOn(this, parentWidget());
    QDialog::showEvent(event);
    setFocus();
}

void TdlgInKey::keyPressEvent(QKeyEvent* event) {
    // Escape has a character of its own (27), so it is caught before the text is read; otherwise
    // 27 would be the answer instead of 0.
    if (event->key() == Qt::Key_Escape) {
        Answer(0);
        return;
    }
    const std::string bytes = platform::ToLatin1(event->text());
    // To OnAnswer 0 means no key, so a zero byte cannot count as a character.
    if (bytes.empty() || bytes[0] == 0) {
        event->ignore();  // a key without a character (shift, arrows) waits on
        return;
    }
    // Only the first byte answers. Where char is signed, "é" (0xE9, 233) arrives as -23.
    Answer(bytes[0]);
}

void TdlgInKey::reject() { Answer(0); }

void TdlgInKey::Answer(char key) {
    hide();
    if (!pending_.Take()) return;
    if (OnAnswer) OnAnswer(key);
}

// --- PROMPT ----------------------------------------------------------------

TdlgPrompt::TdlgPrompt(QWidget* owner) : QDialog(owner) {
    setWindowTitle("@PROMPT");
    Label1 = new QLabel("Continue script execution?", this);
    Button1 = new QPushButton("Yes", this);
    Button1->setDefault(true);
    Button2 = new QPushButton("No", this);
    Button2->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, [this] { Answer('Y'); });
    connect(Button2, &QPushButton::clicked, this, [this] { Answer('N'); });
}

void TdlgPrompt::Request() { pending_.Arm(); }

void TdlgPrompt::showEvent(QShowEvent* event) {
    CentreOn(this, parentWidget());
    QDialog::showEvent(event);
    Button1->setFocus();
}

void TdlgPrompt::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Y: Answer('Y'); return;
    case Qt::Key_N: Answer('N'); return;
    // QDialog would turn Escape into reject, and so into No.
    case Qt::Key_Escape: return;  // any other key leaves the question open
    // Enter goes on to QDialog, which clicks the default button, Yes.
    default: QDialog::keyPressEvent(event);
    }
}

// Closing the window answers No.
void TdlgPrompt::reject() { Answer('N'); }

void TdlgPrompt::Answer(char answer) {
    hide();
    if (!pending_.Take()) return;
    if (OnAnswer) OnAnswer(answer);
}
