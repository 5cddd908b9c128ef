// The about box: the version and the build the program was made from.
#pragma once

#include <QDialog>

class QLabel;

namespace kasyntax {

class TAbout : public QDialog {
    Q_OBJECT
public:
    explicit TAbout(QWidget* parent = nullptr);

    // Filled with the build text each time the box is shown.
    void SetBuildText(const QString& text);
    QLabel* lblBuildInfo;
};

}  // namespace kasyntax
