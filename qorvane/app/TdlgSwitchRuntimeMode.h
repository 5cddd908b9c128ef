// The "Switch Scripting Mode" dialog: the operator picks Auto, Zel only
// (shown as "Qorvane") or Kavane compatibility. OK keeps the choice in the
// mode it was given; Cancel leaves the mode as it was.
#pragma once

#include <QDialog>

#include <cstdint>

class QButtonGroup;
class QGroupBox;
class QPushButton;

class TdlgSwitchRuntimeMode : public QDialog {
    Q_OBJECT
public:
    // The dialog reads and writes the program's scripting mode through
    // `mode` (0 Auto, 1 Zel only, 2 Kavane compatibility).
    TdlgSwitchRuntimeMode(QWidget* owner, int32_t& mode);

    QGroupBox* RadioGroup1;
    QButtonGroup* RadioButtons;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The group centred across the form, the buttons a centred pair.
    void PlaceControls();

    int32_t& mode_;
};
