// A small window that shows a message of up to ten lines while the program
// checks for and installs upgrades. The caller sets the caption and colour
// and shows or hides it.
#pragma once

#include <QWidget>

#include <array>
#include <string>

class QLabel;

class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 10;

    explicit TfrmSplash(QWidget* owner = nullptr);

    // Replaces the shown lines: one label per line-feed separated piece
    // (empty pieces skipped); lines beyond the tenth are dropped.
    void SetMessage(const char* message);
    void SetColour(const QColor& colour);

    int LabelCount() const { return labelCount_; }
    QLabel* LabelAt(int index) const { return index >= 0 && index < labelCount_ ? labels_[size_t(index)] : nullptr; }

private:
    int labelCount_ = 0;
    std::array<QLabel*, kMaxLines> labels_{};
};
