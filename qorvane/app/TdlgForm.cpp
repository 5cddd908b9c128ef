/*
 * Builds an entry form at run time, one element at a time, and reports what the operator entered.
 * The Add functions create disabled controls and keep them in elements_ in the order of the calls;
 * this order also sets the tab order, the validation order and the result registers. Showing the
 * form enables them and fits the window around them. OK validates, sends the results through
 * OnResult and hides the form, while Cancel goes through reject to OnCancel. Both take pending_
 * first, so a request is answered once, and both delete the elements.
 */
#include "app/TdlgForm.h"

#include "app/DialogPlacement.h"
#include "app/TdlgCustomMsg.h"
#include "DrawWindow/DrawForm.h"
#include "Latin1.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr int kButtonGap = 15;
constexpr int kMargin = 15;
constexpr int kLabelGap = 5;
constexpr int kEditExtra = 6;
constexpr int kButtonsHeight = 80;
constexpr int kEmptyWidth = 200;
constexpr int kEmptyHeight = 90;
constexpr int kEmptyAtFormHeight = 10;
constexpr int kLineHeight = 21;

// Qt writes an optional digit as 0 where the mask text writes 9, and takes
// the blank character after a single separator.
QString QtInputMask(const std::string& mask) {
    std::string qt = mask.substr(0, mask.find(';'));
    std::replace(qt.begin(), qt.end(), '9', '0');
    return QString::fromLatin1(qt + "; ");
}

// A masked field shows a star for each character typed and nothing else.
void MaskTyping(QLineEdit* edit) {
    UseStarForPassword(edit);
    edit->setEchoMode(QLineEdit::Password);
}

// The trimmed text as a 32-bit integer; false when it is none.
bool ReadInteger(const QString& text, int32_t& value) {
    const std::string trimmed = platform::ToLatin1(text.trimmed());
    const char* end = trimmed.data() + trimmed.size();
    const auto [stop, error] = std::from_chars(trimmed.data(), end, value);
    return !trimmed.empty() && error == std::errc() && stop == end;
}

}  // namespace

TdlgForm::TdlgForm(QWidget* owner) : QDialog(owner) {
    setObjectName("dlgForm");
    setWindowTitle("@FORM");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    pnlAtForm = new QWidget(this);
    pnlAtForm->setObjectName("pnlAtForm");
    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName("pnlButtons");
    btnOk = new QPushButton("Ok", pnlButtons);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton("Cancel", pnlButtons);
    btnCancel->setObjectName("btnCancel");
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    // The button calls reject, as Esc and the window's close box do, so all three ways of giving
    // up share one path.
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });

    const QFontMetrics metrics = fontMetrics();
    // These averages turn character counts into pixels and must be set before an element is added.
    // The letter width is truncated and the digit width rounded: 68 pixels for the nine digits
    // give 8, not 7. The line height is at least 21.
    letterWidth_ = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZ") / 26;
    digitWidth_ = int(std::lround(metrics.horizontalAdvance("023456789") / 9.0));
    lineHeight_ = metrics.height() >= 22 ? metrics.height() : kLineHeight;
    resize(354, 97);
}

// The first place takes a sign or a digit, the others digits: a width of 5 gives "#9999;; ". A
// width below 2 has no room for a sign and gives a single digit.
std::string TdlgForm::NumberFieldMask(int width) {
    width = std::min(width, kLongestNumber);
    if (width < 2) return "9;; ";
    return "#" + std::string(size_t(width - 1), '9') + ";; ";
}

// Deleting a control also removes it from its parent panel. The list must be emptied with it, or
// the next showing would use deleted controls.
void TdlgForm::ClearElements() {
    for (FormElement& element : elements_) {
        delete element.control;
        delete element.label;
    }
    elements_.clear();
}

void TdlgForm::Withdraw() {
    // Taking the pending answer without using it makes the withdrawal silent: neither OnResult nor
    // OnCancel is called.
    pending_.Take();
    ClearElements();
    hide();
}

// ---------------------------------------------------------------- elements

bool TdlgForm::AddNumberField(int column, int row, int width, int32_t value, const std::string& label, bool masked,
                              bool required) {
    // The width is limited before both uses, so the mask and the pixel width describe the same
    // number of places.
    width = std::min(width, kLongestNumber);
    auto* edit = new QLineEdit(pnlAtForm);
    edit->setInputMask(QtInputMask(NumberFieldMask(width)));
    edit->setText(QString::number(value));
    edit->setFixedWidth(width * digitWidth_ + kEditExtra);
    if (masked) MaskTyping(edit);
    AddElement(edit, TDWFormResultData::IntegerField, required, column, row, width, label);
    return true;
}

bool TdlgForm::AddCheckBox(int column, int row, int width, bool checked, const std::string& label) {
    auto* box = new QCheckBox(pnlAtForm);
    box->setChecked(checked);
    AddElement(box, TDWFormResultData::CheckBox, false, column, row, width, label);
    return true;
}

bool TdlgForm::AddTextField(int column, int row, int width, const std::string& text, const std::string& label,
                            bool masked, bool required) {
    auto* edit = new QLineEdit(platform::FromLatin1(text), pnlAtForm);
    edit->setFixedWidth(width * letterWidth_ + kEditExtra);
    if (masked) MaskTyping(edit);
    // Letters typed in while the upper-case input is on become capitals; a
    // masked field (a password) keeps them as typed.
    connect(edit, &QLineEdit::textEdited, edit, [this, edit, masked](const QString& typed) {
        if (masked || !UpperCaseInput || typed == typed.toUpper()) return;
        const int cursor = edit->cursorPosition();
        edit->setText(typed.toUpper());
        // setText puts the cursor at the end, which would disturb typing in the middle of a text.
        edit->setCursorPosition(cursor);
    });
    AddElement(edit, TDWFormResultData::TextField, required, column, row, width, label);
    return true;
}

void TdlgForm::AddElement(QWidget* control, int kind, bool required, int column, int row, int width,
                          const std::string& label) {
    control->setEnabled(false);
    auto* caption = new QLabel(platform::FromLatin1(label), pnlAtForm);
    caption->setWordWrap(true);
    // The position in this list is what counts later: SendResults numbers the registers from it.
    elements_.push_back({control, caption, kind, required});
    PlaceElement(control, caption, column, row, width);
}

// Columns are character widths from a margin; rows are two line heights
// apart; the label stands left of its control, centred on it.
void TdlgForm::PlaceElement(QWidget* control, QLabel* label, int column, int row, int width) {
    // A width of 0 hides the control but not its label, and the element keeps its place in the
    // list and its register.
    control->setVisible(width != 0);
    label->setFixedWidth(label->fontMetrics().horizontalAdvance(label->text()));
    label->adjustSize();
    label->move((column - 1) * letterWidth_ + kMargin, 0);
    const int controlHeight = control->sizeHint().height();
    control->resize(control->width(), controlHeight);
    // Columns and rows count from 1. With a line height of 21 and a control 23 high, row 2 gives
    // 42 - 1 + 15 = 56. The label is moved afterwards because it is centred on this position.
    control->move(label->x() + label->width() + kLabelGap,
                  lineHeight_ * (row - 1) * 2 + (lineHeight_ - controlHeight) / 2 + kMargin);
    label->move(label->x(), control->y() + (controlHeight - label->height()) / 2);
}

// ---------------------------------------------------------------- showing

void TdlgForm::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TdlgForm::FormShow() {
    // resizeEvent splits the window at this height, so it must be set before each resize. The
    // empty form's 10 and the 80 for the buttons make up its 90.
    atFormHeight_ = kEmptyAtFormHeight;
    resize(kEmptyWidth, kEmptyHeight);
    if (elements_.empty()) return;
    int width = kEmptyWidth;
    QWidget* previous = nullptr;
    for (const FormElement& element : elements_) {
        element.control->setEnabled(true);
        if (previous != nullptr) setTabOrder(previous, element.control);
        previous = element.control;
        width = std::max(width, element.control->x() + element.control->width() + kMargin);
    }
    setTabOrder(previous, btnOk);
    const QWidget* last = elements_.back().control;
    // The height follows the element added last, not the lowest one, which relies on elements
    // being added from top to bottom. A last control at 56 with a height of 23 gives 94, and a
    // window 174 high.
    atFormHeight_ = last->y() + last->height() + kMargin;
    resize(width, atFormHeight_ + kButtonsHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    for (const FormElement& element : elements_) {
        if (!element.control->isHidden()) {
            element.control->setFocus();
            break;
        }
    }
}

void TdlgForm::resizeEvent(QResizeEvent* event) {
    pnlAtForm->setGeometry(0, 0, width(), atFormHeight_);
    pnlButtons->setGeometry(0, atFormHeight_, width(), std::max(0, height() - atFormHeight_));
    // Called after the panel has its new geometry, from which the buttons are centred.
    pnlButtonsResize();
    QDialog::resizeEvent(event);
}

void TdlgForm::pnlButtonsResize() {
    const int top = pnlButtons->height() > btnOk->height() ? (pnlButtons->height() - btnOk->height()) / 2 : 0;
    // With buttons 75 wide in a panel of 200, 35 pixels are spare: OK stands at 17 and Cancel at
    // 107. In a panel too narrow for both the row starts at 0.
    const int spare = pnlButtons->width() - btnOk->width() - btnCancel->width() - kButtonGap;
    btnOk->move(spare > 0 ? spare / 2 : 0, top);
    btnCancel->move(btnOk->x() + btnOk->width() + kButtonGap, top);
}

// ---------------------------------------------------------------- answers

void TdlgForm::btnOkClick() {
    // On a failed check the form stays open with its elements and its pending answer intact, so
    // the operator can correct the entry and press OK again.
    if (!ValidateElements()) return;
    SendResults();
    hide();
}

bool TdlgForm::ValidateElements() {
    for (const FormElement& element : elements_) {
        const auto* edit = qobject_cast<const QLineEdit*>(element.control);
        if (edit == nullptr) continue;
        if (element.kind == TDWFormResultData::TextField && element.required && edit->text().isEmpty()) {
            Complain(element.control, "You cannot leave " + platform::ToLatin1(element.label->text()) + " blank",
                     "Required Field");
            return false;
        }
        int32_t number = 0;
        // A number field is checked whether or not it is required, so an empty one is refused too.
        // Checking stops at the first failure, so one message appears per press.
        if (element.kind == TDWFormResultData::IntegerField && !ReadInteger(edit->text(), number)) {
            Complain(element.control, "Outside Integer Range", "Invalid Number Entry");
            return false;
        }
    }
    return true;
}

// The box stands above the form, which stays on top again afterwards.
void TdlgForm::Complain(QWidget* field, const std::string& text, const std::string& caption) {
    // The focus is set before the box opens, so the operator is back in the faulty field when it
    // closes.
    field->setFocus();
    raise();
    ShowMessageBox(this, true, text, caption, msgbox::kOk);
    ShowOnTop(this);
}

// One result per element, register i + 1 for element i; a hidden field
// gives none, so its register keeps what it held. A form without elements
// still gives its last result, so the script does not wait for ever.
void TdlgForm::SendResults() {
    // Taken once before the loop, as one pending request covers the results of all elements.
    const bool answering = pending_.Take();
    if (elements_.empty() && answering && OnResult) {
        TDWFormResultData none;
        none.last = true;
        none.noValue = true;
        OnResult(none);
    }
    for (size_t i = 0; i < elements_.size(); ++i) {
        const FormElement& element = elements_[i];
        TDWFormResultData result;
        // The last element carries the end mark even when it is hidden; it then arrives with
        // noValue set, so the receiver still learns that the form is complete.
        result.last = i + 1 == elements_.size();
        result.index = int(i + 1);
        result.kind = element.kind;
        result.noValue = element.control->isHidden();
        if (!result.noValue) {
            if (auto* box = qobject_cast<QCheckBox*>(element.control)) {
                result.boolValue = box->isChecked();
            } else if (auto* edit = qobject_cast<QLineEdit*>(element.control)) {
                if (element.kind == TDWFormResultData::IntegerField) {
                    if (!ReadInteger(edit->text(), result.intValue)) result.intValue = 0;
                } else {
                    result.text = platform::ToLatin1(edit->text());
                }
            }
        }
        if (answering && OnResult) OnResult(result);
    }
    ClearElements();
    setResult(QDialog::Accepted);
}

void TdlgForm::reject() {
    const bool answering = pending_.Take();
    ClearElements();
    QDialog::reject();
    // Called last, when the elements are gone and the form is hidden, so elements that the handler
    // adds for a next form are not cleared here.
    if (answering && OnCancel) OnCancel();
}
