/*
 * Lets the operator change a mode held by the caller, through the reference mode_, which must
 * outlive the dialog. Each showing checks the radio button for the present mode and centres the
 * controls; only OK writes a choice back.
 */
#include "app/TdlgSwitchRuntimeMode.h"

#include "app/DialogPlacement.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kFormWidth = 318;
constexpr int kFormHeight = 266;
constexpr int kButtonGap = 15;
constexpr const char* kModeCaptions[] = {"&Auto", "&Qorvane", "&Kavane"};

}  // namespace

TdlgSwitchRuntimeMode::TdlgSwitchRuntimeMode(QWidget* owner, int32_t& mode) : QDialog(owner), mode_(mode) {
    setObjectName("dlgSwitchRuntimeMode");
    setWindowTitle("Switch Scripting Mode");
    // No border icons: the dialog ends through its buttons only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(kFormWidth, kFormHeight);

    RadioGroup1 = new QGroupBox("Scripting Mode", this);
    RadioGroup1->setObjectName("RadioGroup1");
    RadioGroup1->setGeometry(0, 16, 200, 150);
    RadioButtons = new QButtonGroup(this);
    auto* column = new QVBoxLayout(RadioGroup1);
    for (int index = 0; index < int(std::size(kModeCaptions)); ++index) {
        auto* button = new QRadioButton(kModeCaptions[index], RadioGroup1);
        // The button's id is its index in kModeCaptions and is also the mode value stored by OK,
        // so the order of the captions must not change.
        RadioButtons->addButton(button, index);
        column->addWidget(button);
    }

    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    for (QPushButton* button : {btnOK, btnCancel}) button->setGeometry(0, 200, 75, 25);

    connect(btnOK, &QPushButton::clicked, this, [this] {
        // checkedId() is -1 when no button is checked; the mode then stays as it was.
        if (RadioButtons->checkedId() >= 0) mode_ = RadioButtons->checkedId();
        done(1);
    });
    // Cancel ends with 2, not QDialog's usual 0 for rejection, so callers should test for 1.
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });
}

void TdlgSwitchRuntimeMode::showEvent(QShowEvent* event) {
    // A mode without a button of that id gives null, and no button is newly checked.
    if (QAbstractButton* current = RadioButtons->button(mode_)) current->setChecked(true);
    PlaceControls();
    CentreOn(this, parentWidget());
    QDialog::showEvent(event);
}

void TdlgSwitchRuntimeMode::PlaceControls() {
    RadioGroup1->move(std::max(0, (width() - RadioGroup1->width()) / 2), RadioGroup1->y());
    // The pair is 75 + 75 + 15 = 165 wide, so in 318 OK goes to 76 and Cancel, placed from OK's
    // new position, to 166.
    const int pairWidth = btnOK->width() + btnCancel->width() + kButtonGap;
    btnOK->move(std::max(0, (width() - pairWidth) / 2), btnOK->y());
    btnCancel->move(btnOK->x() + btnOK->width() + kButtonGap, btnCancel->y());
}
