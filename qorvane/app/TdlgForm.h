// The form of a Zel script's FORM and DIALOG: number fields, check boxes and
// text fields, each with its label, placed on a grid of character columns
// and double-height rows. OK checks the fields and hands one result per
// field to OnResult (the last one releases the script); Cancel, Escape and
// the close box answer OnCancel. Each request is answered once.
#pragma once

#include "app/PendingAnswer.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TDWFormResultData;
class QLabel;
class QPushButton;
class QWidget;

class TdlgForm : public QDialog {
    Q_OBJECT
public:
    // The decimal text of the smallest 32-bit integer is this long.
    static constexpr int kLongestNumber = 11;

    explicit TdlgForm(QWidget* owner = nullptr);

    // The edit mask of a number field of the width ("9;; " for one digit,
    // "#" and width - 1 times "9" otherwise), the width cut to 11 first.
    static std::string NumberFieldMask(int width);

    // Starts a new request: the elements go, the answer is armed.
    void ClearElements();
    void Arm() { pending_.Arm(); }
    bool AddNumberField(int column, int row, int width, int32_t value, const std::string& label, bool masked,
                        bool required);
    bool AddCheckBox(int column, int row, int width, bool checked, const std::string& label);
    bool AddTextField(int column, int row, int width, const std::string& text, const std::string& label, bool masked,
                      bool required);
    // The script no longer waits: the form goes without answering.
    void Withdraw();

    bool UpperCaseInput = false;
    std::function<void(const TDWFormResultData&)> OnResult;
    std::function<void()> OnCancel;

    QWidget* pnlAtForm;
    QWidget* pnlButtons;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    struct FormElement {
        QWidget* control;
        QLabel* label;
        int kind;  // 0 number, 1 check box, 2 text
        bool required;
    };
    const std::vector<FormElement>& Elements() const { return elements_; }

    // Cancel, Escape and the close box.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormShow();
    void pnlButtonsResize();
    void btnOkClick();
    // False, with the field focused and the operator told, when a field
    // does not hold what it must.
    bool ValidateElements();
    void SendResults();
    void AddElement(QWidget* control, int kind, bool required, int column, int row, int width,
                    const std::string& label);
    void PlaceElement(QWidget* control, QLabel* label, int column, int row, int width);
    void Complain(QWidget* field, const std::string& text, const std::string& caption);

    std::vector<FormElement> elements_;
    PendingAnswer pending_;
    int letterWidth_;
    int digitWidth_;
    int lineHeight_;
    int atFormHeight_ = 10;
};
