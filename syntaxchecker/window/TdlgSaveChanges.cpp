/*
 * Asks what to do with unsaved changes and ends with one result per button, which
 * TForm1::AskSaveChanges turns into saving, going on without saving or staying.
 */
#include "TdlgSaveChanges.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kasyntax {

TdlgSaveChanges::TdlgSaveChanges(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Save Changes ?");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Do you wish to save your changes ?", this));
    layout->addWidget(new QLabel("Press Discard to continue without saving", this));
    auto* buttons = new QHBoxLayout;
    save_ = new QPushButton("Save", this);
    saveAs_ = new QPushButton("Save As", this);
    cancel_ = new QPushButton("Cancel", this);
    discard_ = new QPushButton("Discard", this);
    // Enter chooses Save as long as no other button has the focus.
    save_->setDefault(true);
    for (QPushButton* button : {save_, saveAs_, cancel_, discard_}) buttons->addWidget(button);
    layout->addLayout(buttons);
    // done closes the dialog and makes exec return the given value, so Cancel comes back as 3 and
    // not as the 0 of QDialog::Rejected.
    connect(save_, &QPushButton::clicked, this, [this] { done(Save); });
    connect(saveAs_, &QPushButton::clicked, this, [this] { done(SaveAs); });
    connect(cancel_, &QPushButton::clicked, this, [this] { done(Cancel); });
    connect(discard_, &QPushButton::clicked, this, [this] { done(Discard); });
}

}  // namespace kasyntax
