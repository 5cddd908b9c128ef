// The about box: product, version, the communications program's version and
// the support contact from the settings.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

class TdlgAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TdlgAboutBox(QWidget* owner = nullptr);

    // Fills the box and shows it modally; mainCaption is the main window's.
    void Execute(const std::string& mainCaption, const std::string& supportContact,
                 const std::string& backendVersion);

    QLabel* ProductName;
    QLabel* Version;
    QLabel* Label3;
    QLabel* Backendversion;
    QLabel* Label1;
    QLabel* Support;
    QPushButton* OKButton;

protected:
    void showEvent(QShowEvent* event) override;
};
