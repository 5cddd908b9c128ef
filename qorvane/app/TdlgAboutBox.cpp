/*
 * Builds a fixed-size about box whose version line is ready after construction, while the support
 * contact and the back-end version start as placeholder texts. Execute replaces both, sets the
 * caption and runs the box modally, and showEvent positions it over its owner.
 */
#include "app/TdlgAboutBox.h"

#include "app/DialogPlacement.h"
#include "app/ProgramIdentity.h"
#include "Latin1.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TdlgAboutBox::TdlgAboutBox(QWidget* owner) : QDialog(owner) {
    setWindowTitle("About Qorvane");
    setFixedSize(298, 261);
    // Each widget gets the panel or the dialog as its parent, so Qt deletes them together with the
    // box.
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    ProductName = new QLabel("Qorvane (Windows Kavane)", panel);
    Version = new QLabel(QString("Version ") + identity::kVersion, panel);
    Label3 = new QLabel("Qorvane.zel Version:", panel);
    Backendversion = new QLabel("#.# dd-mmm-yyyy(hh:mm)", panel);
    auto* terminal = new QLabel("Terminal and script workbench for network elements", panel);
    terminal->setWordWrap(true);
    auto* languages = new QLabel("Runs Zel scripts and Kavane command files", panel);
    languages->setWordWrap(true);
    Label1 = new QLabel("Support Contact :", panel);
    Support = new QLabel("**Support details loaded from INI file**", panel);
    Support->setWordWrap(true);

    auto* grid = new QGridLayout(panel);
    grid->addWidget(ProductName, 0, 0, 1, 2);
    grid->addWidget(Version, 1, 0, 1, 2);
    // This caption and its value share a row, one column each; the other rows span both columns.
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(Backendversion, 2, 1);
    grid->addWidget(terminal, 3, 0, 1, 2);
    grid->addWidget(languages, 4, 0, 1, 2);
    grid->addWidget(Label1, 5, 0, 1, 2);
    grid->addWidget(Support, 6, 0, 1, 2);

    OKButton = new QPushButton("OK", this);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
}

// The labels are filled before exec, which blocks until the box is closed. A main caption of
// "Main" gives the title "Main - About Qorvane".
void TdlgAboutBox::Execute(const std::string& mainCaption, const std::string& supportContact,
                           const std::string& backendVersion) {
    Support->setText(platform::FromLatin1(supportContact));
    Backendversion->setText(platform::FromLatin1(backendVersion));
    setWindowTitle(platform::FromLatin1(mainCaption + " - About Qorvane"));
    exec();
}

// Centring happens on every show, so the box follows an owner that has moved since.
void TdlgAboutBox::showEvent(QShowEvent* event) {
    CentreOn(this, parentWidget());
    raise();
    QDialog::showEvent(event);
}
