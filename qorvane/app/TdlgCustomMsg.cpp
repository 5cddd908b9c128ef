/*
 * Lays out and runs a modal question box whose buttons are created once and then shown or hidden
 * for each question. Execute calls Prepare, which sizes the box to its text and ends in
 * PlaceButtons, which picks a row of kButtonSets from the flags. A click or Esc passes a result
 * number to done(), which ends exec() and becomes Execute's answer. While executing_ is set, a
 * further question goes to a fresh box. ShowMessageBox chooses between this box and the platform's
 * own.
 */
#include "app/TdlgCustomMsg.h"

#include "app/DialogPlacement.h"
#include "Latin1.h"
#include "MessageService.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kBaseHeight = 176;  // the button height + 151
constexpr int kLineBreakHeight = 13;
constexpr int kLabelTop = 16;
constexpr int kWidthBeyondLabel = 70;

// One row of the button table: the buttons of a set and the distance of
// each left edge from the middle of the box, in half pixels (left edges are
// truncated toward zero after adding).
struct ButtonSet {
    int32_t flag;
    int count;
    int32_t results[3];
    int halfOffsets[3];
};

// The offsets already allow for the button width: -75 half pixels is half of a 75 pixel button,
// which centres a lone OK. They must change together with kButtonWidth. Unused places are zero and
// are not read, because count bounds the loop.
constexpr ButtonSet kButtonSets[] = {
    {msgbox::kAbortRetryIgnore, 3, {msgbox::kResultAbort, msgbox::kResultRetry, msgbox::kResultIgnore}, {-255, -75, 105}},
    {msgbox::kOk, 1, {msgbox::kResultOk}, {-75}},
    {msgbox::kOkCancel, 2, {msgbox::kResultOk, msgbox::kResultCancel}, {-164, 14}},
    {msgbox::kRetryCancel, 2, {msgbox::kResultRetry, msgbox::kResultCancel}, {-164, 14}},
    {msgbox::kYesNo, 2, {msgbox::kResultYes, msgbox::kResultNo}, {-164, 14}},
    {msgbox::kYesNoCancel, 3, {msgbox::kResultYes, msgbox::kResultNo, msgbox::kResultCancel}, {-255, -75, 105}},
};

// Left edge W/2 + offset, truncated toward zero.
int LeftEdge(int width, int halfOffset) {
    // In a box 340 wide, 340 - 255 = 85 gives the edge 42, and -75 and 105 give 132 and 222, so
    // three buttons stand 15 pixels apart. An odd width drops its last pixel first: 341 gives the
    // same edges.
    const int doubled = (width / 2) * 2 + halfOffset;
    return doubled / 2;  // C++ division truncates toward zero
}

}  // namespace

TdlgCustomMsg::TdlgCustomMsg(QWidget* owner) : QDialog(owner) {
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    lblMsg = new QLabel(this);
    lblMsg->setObjectName("lblMsg");
    lblMsg->setAlignment(Qt::AlignCenter);
    chkNoShow = new QCheckBox("Do not show these messages again", this);
    chkNoShow->setObjectName("chkNoShow");
    btnOK = AddButton("OK", msgbox::kResultOk);
    btnAbort = AddButton("Abort", msgbox::kResultAbort);
    btnRetry = AddButton("Retry", msgbox::kResultRetry);
    btnIgnore = AddButton("Ignore", msgbox::kResultIgnore);
    btnYes = AddButton("Yes", msgbox::kResultYes);
    btnNo = AddButton("No", msgbox::kResultNo);
    btnCancel = AddButton("Cancel", msgbox::kResultCancel);
    buttons_ = {btnOK, btnAbort, btnRetry, btnIgnore, btnYes, btnNo, btnCancel};
    resize(kInitialWidth, kBaseHeight);
}

QPushButton* TdlgCustomMsg::AddButton(const char* text, int32_t result) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString("btn") + text);
    // Without this a focused button would take over as the default, and Enter would no longer
    // press the one PlaceButtons chose.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, result] {
        lastResult_ = result;
        done(result);
    });
    return button;
}

// The order matters: the label is measured first, the box is sized from it, and only then are the
// check box and the buttons placed, since they read the new width and height.
void TdlgCustomMsg::Prepare(const std::string& text, const std::string& caption, int32_t flags) {
    flags_ = flags;
    chkNoShow->setChecked(false);

    lblMsg->setText(platform::FromLatin1(text));
    lblMsg->adjustSize();
    int width = this->width();
    // The widening starts without a jump: a label of 270 gives 270 + 70 = 340, the initial width.
    if (lblMsg->width() >= kWideLabel) width = lblMsg->width() + kWidthBeyondLabel;
    const int lineBreaks = int(std::count(text.begin(), text.end(), '\n'));
    // Only explicit line breaks add height: a text with two of them gives 176 + 2 * 13 = 202.
    setFixedSize(width, kBaseHeight + kLineBreakHeight * lineBreaks);
    lblMsg->move((width - lblMsg->width()) / 2, kLabelTop);

    setWindowTitle(platform::FromLatin1(caption));

    const bool withCheck = (flags & msgbox::kNoShowCheck) != 0;
    chkNoShow->setVisible(withCheck);
    chkNoShow->setEnabled(withCheck);
    chkNoShow->adjustSize();
    chkNoShow->move((width - chkNoShow->width()) / 2, height() - 40);

    CentreOn(this, parentWidget());
    PlaceButtons();
}

void TdlgCustomMsg::PlaceButtons() {
    for (QPushButton* button : buttons_) {
        button->hide();
        button->setDefault(false);
        // The row moves down by what the box has grown: at a height of 202 it stands at 112 + 26 =
        // 138. Hiding the buttons and clearing the default first removes what the previous
        // question left.
        button->setGeometry(0, kButtonTop + (height() - kBaseHeight), kButtonWidth, kButtonHeight);
    }
    for (const ButtonSet& set : kButtonSets) {
        // Flags without a button-set bit match no row and leave the box without buttons; Esc still
        // answers Cancel.
        if ((flags_ & set.flag) == 0) continue;
        for (int i = 0; i < set.count; ++i) {
            QPushButton* button = ButtonFor(set.results[i]);
            button->move(LeftEdge(width(), set.halfOffsets[i]), button->y());
            button->setDefault(i == 0);
            button->show();
        }
        return;
    }
}

int32_t TdlgCustomMsg::Execute(const std::string& text, const std::string& caption, int32_t flags, bool* noShow) {
    // A box answered while a box opened above it is still up has not yet
    // returned from its own loop: it must not be shown again until it has.
    if (isVisible() || executing_) {
        // The recursion goes one level deep, as the new box is neither visible nor executing. This
        // box's flags, text and result stay untouched.
        TdlgCustomMsg own(parentWidget());
        return own.Execute(text, caption, flags, noShow);
    }
    Prepare(text, caption, flags);
    setEnabled(true);
    lastResult_ = msgbox::kResultCancel;
    executing_ = true;
    // The buttons end the loop with 1 to 7, so QDialog::Rejected, which is 0, can only mean a
    // close without a button.
    const int result = exec();
    executing_ = false;
    // Closed by the window's close box or Esc: Cancel.
    lastResult_ = result == QDialog::Rejected ? msgbox::kResultCancel : result;
    if (noShow != nullptr) *noShow = NoShowChecked();
    return lastResult_;
}

QPushButton* TdlgCustomMsg::ButtonFor(int32_t result) const {
    switch (result) {
    case msgbox::kResultCancel: return btnCancel;
    case msgbox::kResultAbort: return btnAbort;
    case msgbox::kResultRetry: return btnRetry;
    case msgbox::kResultIgnore: return btnIgnore;
    case msgbox::kResultYes: return btnYes;
    case msgbox::kResultNo: return btnNo;
    default: return btnOK;
    }
}

bool TdlgCustomMsg::NoShowChecked() const { return chkNoShow->isChecked(); }

void TdlgCustomMsg::keyPressEvent(QKeyEvent* event) {
    // Esc is the Cancel button's; Enter the default button's.
    if (event->key() == Qt::Key_Escape) {
        // The base class would reject with 0 here; done(2) gives the loop the same number as the
        // Cancel button.
        done(msgbox::kResultCancel);
        return;
    }
    QDialog::keyPressEvent(event);
}

int32_t ShowMessageBox(QWidget* form, bool formReady, const std::string& text, const std::string& caption,
                       int32_t type) {
    if (formReady) {
        TdlgCustomMsg box(form);
        return box.Execute(text, caption, type);
    }
    using platform::MessageAnswer;
    using platform::MessageButtons;
    MessageButtons buttons;
    // The whole value is compared, not its bits, so a type with the check box flag added, such as
    // 0x42, falls to the default here, while the program's own box accepts it.
    switch (type) {
    case msgbox::kAbortRetryIgnore: buttons = MessageButtons::AbortRetryIgnore; break;
    case msgbox::kOk: buttons = MessageButtons::Ok; break;
    case msgbox::kOkCancel: buttons = MessageButtons::OkCancel; break;
    case msgbox::kRetryCancel: buttons = MessageButtons::RetryCancel; break;
    case msgbox::kYesNo: buttons = MessageButtons::YesNo; break;
    case msgbox::kYesNoCancel: buttons = MessageButtons::YesNoCancel; break;
    default: return 0;
    }
    switch (platform::MessageService::Show(form, caption, text, buttons)) {
    case MessageAnswer::Ok: return msgbox::kResultOk;
    case MessageAnswer::Cancel: return msgbox::kResultCancel;
    case MessageAnswer::Yes: return msgbox::kResultYes;
    case MessageAnswer::No: return msgbox::kResultNo;
    case MessageAnswer::Abort: return msgbox::kResultAbort;
    case MessageAnswer::Retry: return msgbox::kResultRetry;
    case MessageAnswer::Ignore: return msgbox::kResultIgnore;
    }
    return 0;
}
