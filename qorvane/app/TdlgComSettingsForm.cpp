/*
 * Lets the operator choose a serial port and edit its baud rate, byte size and parity, which are
 * read and applied through messages on the bus. Each showing refills the lists and requests the
 * first port's settings; the controls are then locked until ShowPortSettings or RequestFailed
 * unlocks them. The operator's edits set changed_, which decides whether a switch of port asks
 * about saving. currentPort_ names the port a message is about, and serialPortCount_ must be set
 * before the dialog is shown.
 */
#include "app/TdlgComSettingsForm.h"

#include "Latin1.h"
#include "LittleEndian.h"
#include "MessageService.h"
#include "zel_message.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both requests carry the port name in cell 0; the apply request adds baud rate, byte size and
// parity code in cells 1 to 3.
constexpr int32_t kPortSettingsRead = 500;
constexpr int32_t kPortSettingsApply = 501;
constexpr int32_t kMainQueue = 0;

// ShowPortSettings looks these texts up by exact match and SaveSettings parses them back, so each
// entry must stay plain decimal digits.
const char* const kBaudRates[] = {"110",  "150",  "300",   "600",   "1200",  "2400",
                                  "4800", "9600", "19200", "38400", "57600", "115200"};
const char* const kByteSizes[] = {"7", "8"};
// In the order of the parity codes 0, 1, 2.
const char* const kParityNames[] = {"NONE", "ODD", "EVEN"};

// The value goes out as four bytes, lowest first: 9600 (0x2580) becomes 80 25 00 00.
void SetInteger(ZELmessage& message, int32_t cell, int32_t value) {
    unsigned char bytes[4];
    platform::WriteInt32LE(bytes, value);
    message.SetAttribute(cell, bytes, 4);
}

void SetText(ZELmessage& message, int32_t cell, const std::string& text) {
    message.SetAttribute(cell, text.data(), int32_t(text.size()));
}

// The whole text must match, so "COM1" does not find "COM10"; without a match the result is -1,
// which clears the selection when passed to setCurrentIndex.
int32_t IndexOfText(QComboBox* box, const QString& text) { return box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive); }

}  // namespace

TdlgComSettingsForm::TdlgComSettingsForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Com Port Settings");
    setModal(true);
    lblComPort = new QLabel("Port", this);
    lblBaud = new QLabel("Baud Rate", this);
    lblBits = new QLabel("Bits", this);
    lblParity = new QLabel("Parity", this);
    lblStopBits = new QLabel("Stop Bits", this);
    lblError = new QLabel("Could not Initialise Com settings call Qorvane Support", this);
    lblError->setAlignment(Qt::AlignCenter);
    lblError->setWordWrap(true);
    cboComPort = new QComboBox(this);
    cboBaud = new QComboBox(this);
    cboBits = new QComboBox(this);
    cboParity = new QComboBox(this);
    cboStopBits = new QComboBox(this);
    btnOK = new QPushButton("OK", this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);

    auto* grid = new QGridLayout;
    const std::pair<QLabel*, QComboBox*> rows[] = {
        {lblComPort, cboComPort}, {lblBaud, cboBaud}, {lblBits, cboBits}, {lblParity, cboParity}, {lblStopBits, cboStopBits}};
    int row = 0;
    for (const auto& [label, box] : rows) {
        grid->addWidget(label, row, 0);
        // The row number advances after the box is placed, so a label and its box share a row.
        grid->addWidget(box, row++, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblError);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // All but the two buttons start hidden; the stop bits are never shown.
    for (QWidget* w : std::initializer_list<QWidget*>{lblComPort, lblBaud, lblBits, lblParity, lblStopBits, lblError,
                                                      cboComPort, cboBaud, cboBits, cboParity, cboStopBits})
        w->hide();

    // Only the operator's choices count as changes, not the selections the
    // dialog makes itself.
    connect(cboComPort, &QComboBox::activated, this, [this] { cboComPortChange(); });
    connect(cboBaud, &QComboBox::activated, this, [this] { cboBaudChange(); });
    connect(cboBits, &QComboBox::activated, this, [this] { cboBitsChange(); });
    connect(cboParity, &QComboBox::activated, this, [this] { cboParityChange(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TdlgComSettingsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TdlgComSettingsForm::FormShow() {
    for (QComboBox* box : {cboComPort, cboBaud, cboBits, cboParity}) box->clear();
    changed_ = false;
    SetBusy(false);
    // Without ports the lists stay empty and no request is sent, so the buttons remain enabled and
    // the dialog can be closed.
    if (serialPortCount_ < 1) {
        lblError->show();
        ShowLists(false);
        return;
    }
    // Port names count from 1: a count of 3 gives COM1, COM2 and COM3.
    for (int32_t n = 1; n <= serialPortCount_; ++n) cboComPort->addItem(QString("COM%1").arg(n));
    for (const char* rate : kBaudRates) cboBaud->addItem(rate);
    for (const char* size : kByteSizes) cboBits->addItem(size);
    for (const char* parity : kParityNames) cboParity->addItem(parity);
    cboComPort->setCurrentIndex(0);
    // Selecting an entry from code does not emit activated, so the port name has to be recorded
    // here before the request uses it.
    currentPort_ = platform::ToLatin1(cboComPort->currentText());
    lblError->hide();
    ShowLists(true);
    RequestSettings();
}

void TdlgComSettingsForm::ShowLists(bool shown) {
    for (QWidget* w : std::initializer_list<QWidget*>{lblComPort, lblBaud, lblBits, lblParity, cboComPort, cboBaud,
                                                      cboBits, cboParity})
        w->setVisible(shown);
}

// Locking the controls while an answer is awaited keeps the operator from making edits that the
// arriving settings would overwrite.
void TdlgComSettingsForm::SetBusy(bool busy) {
    busy_ = busy;
    for (QWidget* w : std::initializer_list<QWidget*>{cboComPort, cboBaud, cboBits, cboParity, cboStopBits, btnOK, btnCancel})
        w->setEnabled(!busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void TdlgComSettingsForm::RequestSettings() {
    SetBusy(true);
    if (bus_ == nullptr) return;
    ZELmessage* message = bus_->NewMessage(kPortSettingsRead);
    SetText(*message, 0, currentPort_);
    // A negative result means the bus did not take the message, so it is released here; after a
    // successful post it is not touched again.
    if (bus_->Post(message, kMainQueue) < 0) bus_->ReleaseMessage(message);
}

void TdlgComSettingsForm::SaveSettings() {
    if (bus_ == nullptr) return;
    ZELmessage* message = bus_->NewMessage(kPortSettingsApply);
    SetText(*message, 0, currentPort_);
    SetInteger(*message, 1, cboBaud->currentText().toInt());
    SetInteger(*message, 2, cboBits->currentText().toInt());
    // The list index serves as the parity code, which is why kParityNames must keep its order:
    // EVEN is sent as 2.
    SetInteger(*message, 3, cboParity->currentIndex());
    if (bus_->Post(message, kMainQueue) < 0) bus_->ReleaseMessage(message);
}

// Fills the lists from a port's reported settings and unlocks the dialog. A value outside the
// lists, such as baud 14400 or parity 5, leaves its box without a selection. These selections do
// not set changed_.
void TdlgComSettingsForm::ShowPortSettings(int32_t baud, int32_t byteSize, int32_t parity, const std::string& portName) {
    cboComPort->setCurrentIndex(IndexOfText(cboComPort, platform::FromLatin1(portName)));
    cboBaud->setCurrentIndex(IndexOfText(cboBaud, QString::number(baud)));
    cboBits->setCurrentIndex(IndexOfText(cboBits, QString::number(byteSize)));
    cboParity->setCurrentIndex(parity >= 0 && parity < cboParity->count() ? parity : -1);
    SetBusy(false);
}

void TdlgComSettingsForm::RequestFailed() { SetBusy(false); }

void TdlgComSettingsForm::cboBaudChange() { changed_ = true; }
void TdlgComSettingsForm::cboBitsChange() { changed_ = true; }
void TdlgComSettingsForm::cboParityChange() { changed_ = true; }

// The box already shows the new port here, while currentPort_ and the other lists still belong to
// the previous one. Going from COM1 to COM2 and answering Yes therefore posts the apply request
// for COM1 first, then the read request for COM2. Updating currentPort_ earlier would send COM1's
// values to COM2.
void TdlgComSettingsForm::cboComPortChange() {
    if (changed_) {
        const platform::MessageAnswer answer =
            platform::MessageService::Show(this, "Settings Have Changed", "Do you wish to save changes to " + currentPort_ + "?",
                                           platform::MessageButtons::YesNo, platform::MessageIcon::Question);
        if (answer == platform::MessageAnswer::Yes) {
            changed_ = false;
            SaveSettings();
        }
    }
    currentPort_ = platform::ToLatin1(cboComPort->currentText());
    RequestSettings();
}

// OK posts the displayed values whether or not changed_ is set, and closes without waiting for an
// answer.
void TdlgComSettingsForm::btnOKClick() {
    // Without ports there is nothing to save.
    if (serialPortCount_ >= 1) SaveSettings();
    changed_ = false;
    accept();
}

// Nothing is posted, and edits left in the lists are discarded when the next showing refills them.
void TdlgComSettingsForm::btnCancelClick() { reject(); }
