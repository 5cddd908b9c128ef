/*
 * Reads a whole number from the operator's text and keeps it in value_, which the dialog shares
 * with its caller. Showing the dialog writes value_ into the edit; OK parses the edit back into
 * value_ before accept() ends the dialog, while Cancel leaves value_ alone.
 */
#include "app/TdlgKeyTimeout.h"

#include "app/DialogPlacement.h"
#include "Latin1.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

int32_t ParseKeyTimeoutText(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Tested after every digit, so the 64-bit value never grows past about ten times the
        // limit: "2147483647" passes, "2147483648" gives -1.
        if (value > std::numeric_limits<int32_t>::max()) return -1;
    }
    return static_cast<int32_t>(value);
}

TdlgKeyTimeout::TdlgKeyTimeout(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Set KEYTIMEOUT value");
    lblSetting = new QLabel("Please enter new KEYTIMEOUT value", this);
    edtSetting = new QLineEdit("10", this);
    btnOK = new QPushButton("OK", this);
    btnCancel = new QPushButton("Cancel", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSetting);
    layout->addWidget(edtSetting);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        value_ = ParseKeyTimeoutText(platform::ToLatin1(edtSetting->text()));
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TdlgKeyTimeout::showEvent(QShowEvent* event) {
    // Replaces the constructor's "10", so SetValue must come before the dialog is shown.
    edtSetting->setText(QString::number(value_));
    CentreOn(this, parentWidget());
    QDialog::showEvent(event);
}
