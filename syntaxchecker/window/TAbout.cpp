/*
 * Builds a fixed-size modal box of labels with a default Close button; the build label stays empty
 * until SetBuildText fills it, which TForm1 does before each exec.
 */
#include "TAbout.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kasyntax {

TAbout::TAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About KaSyntax");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("KaSyntax Version 1.1 Beta", this));
    lblBuildInfo = new QLabel(this);
    layout->addWidget(lblBuildInfo);
    layout->addWidget(new QLabel("Syntax checker for Kavane command files", this));
    layout->addWidget(new QLabel("Part of the Qorvane workbench", this));
    auto* close = new QPushButton("Close", this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignHCenter);
    // The layout sizes the dialog from its contents, so a longer build text widens the box.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAbout::SetBuildText(const QString& text) { lblBuildInfo->setText(text); }

}  // namespace kasyntax
