// Asks the operator for a new KEYTIMEOUT value (a whole number, 10 at the
// start). The caller sets the present value, shows the dialog modally and
// reads the value back; it asks again while the value is negative.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

// The value of the text: leading blanks skipped, the digits up to the first
// other character, 0 when there are none; -1 (invalid) when the number does
// not fit a 32-bit integer.
int32_t ParseKeyTimeoutText(const std::string& text);

class TdlgKeyTimeout : public QDialog {
    Q_OBJECT
public:
    explicit TdlgKeyTimeout(QWidget* owner = nullptr);

    void SetValue(int32_t value) { value_ = value; }
    int32_t GetValue() const { return value_; }

    QLabel* lblSetting;
    QLineEdit* edtSetting;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int32_t value_ = 10;
};
