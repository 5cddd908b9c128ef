// The question asked before unsaved changes would be lost.
#pragma once

#include <QDialog>

class QPushButton;

namespace kasyntax {

class TdlgSaveChanges : public QDialog {
    Q_OBJECT
public:
    // Modal results of the buttons.
    enum Answer { Save = 1, SaveAs = 2, Cancel = 3, Discard = 4 };

    explicit TdlgSaveChanges(QWidget* parent = nullptr);

    QPushButton* SaveButton() const { return save_; }
    QPushButton* SaveAsButton() const { return saveAs_; }
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* DiscardButton() const { return discard_; }

    // Escape and the window's close box both cancel: the changes are kept.
    void reject() override { done(Cancel); }

private:
    QPushButton* save_;
    QPushButton* saveAs_;
    QPushButton* cancel_;
    QPushButton* discard_;
};

}  // namespace kasyntax
