// The "Com Port Settings" dialog: shows and changes the baud rate, data bits
// and parity of the serial ports COM1 up to the serial-port count. It asks the
// main window for a port's settings (MAIN 500) and stays busy until they come
// back (ShowPortSettings, from MAIN 502) or the main window reports that the
// port could not be read (RequestFailed); saving posts MAIN 501.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class ZELmessagequeue;

class TdlgComSettingsForm : public QDialog {
    Q_OBJECT

public:
    explicit TdlgComSettingsForm(QWidget* owner = nullptr);

    // The ports offered are COM1 up to this count (0: none, only the error).
    void SetSerialPortCount(int32_t count) { serialPortCount_ = count; }
    // Requests to the main window are posted through this queue (to MAIN).
    void SetBus(ZELmessagequeue* bus) { bus_ = bus; }

    // The answer to a request: selects the port, baud rate, byte size and
    // parity shown and makes the dialog usable again.
    void ShowPortSettings(int32_t baud, int32_t byteSize, int32_t parity, const std::string& portName);
    // The main window could not read or set the port: usable again.
    void RequestFailed();

    // Event handlers, as the controls call them.
    void FormShow();
    void cboComPortChange();
    void cboBaudChange();
    void cboBitsChange();
    void cboParityChange();
    void btnOKClick();
    void btnCancelClick();

    bool Changed() const { return changed_; }
    bool Busy() const { return busy_; }
    const std::string& CurrentPort() const { return currentPort_; }

    QLabel* lblComPort;
    QLabel* lblBaud;
    QLabel* lblBits;
    QLabel* lblParity;
    QLabel* lblStopBits;
    QLabel* lblError;
    QComboBox* cboComPort;
    QComboBox* cboBaud;
    QComboBox* cboBits;
    QComboBox* cboParity;
    QComboBox* cboStopBits;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Busy until the answer: hourglass, lists and buttons disabled; posts
    // MAIN 500 for the current port.
    void RequestSettings();
    // Posts MAIN 501 with the current port and the settings shown.
    void SaveSettings();
    void SetBusy(bool busy);
    void ShowLists(bool shown);

    ZELmessagequeue* bus_ = nullptr;
    int32_t serialPortCount_ = 0;
    std::string currentPort_ = "COM1";
    bool changed_ = false;
    bool busy_ = false;
};
