// A small non-modal find and replace dialog: find text, replace text (shown
// only in replace mode), match case and whole word, and the buttons Find
// Next, Replace, Replace All and Close. The owner binds OnFind and OnReplace
// and does the searching with FindText below.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace platform {

struct FindOptions {
    bool matchCase = false;
    bool wholeWord = false;
};

// Position of the first match of `needle` in `text` at or after `from`, -1
// when none (an empty needle never matches). A whole-word match has no
// letter, digit or underscore right before or after it.
qsizetype FindText(const QString& text, const QString& needle, qsizetype from, FindOptions options);

class FindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Find, Replace };

    explicit FindReplaceDialog(QWidget* parent = nullptr);

    // Shows the dialog non-modally in the given mode, raised and with the
    // find text selected.
    void Open(Mode mode);
    Mode CurrentMode() const { return mode_; }

    QString FindWhat() const;
    void SetFindWhat(const QString& text);
    QString ReplaceWith() const;
    void SetReplaceWith(const QString& text);
    FindOptions Options() const;
    void SetOptions(FindOptions options);

    std::function<void()> OnFind;
    // replaceAll: the Replace All button rather than Replace.
    std::function<void(bool replaceAll)> OnReplace;

private:
    Mode mode_ = Mode::Find;
    QLineEdit* findEdit_;
    QLineEdit* replaceEdit_;
    QWidget* replaceRow_;
    QCheckBox* matchCase_;
    QCheckBox* wholeWord_;
    QPushButton* replaceButton_;
    QPushButton* replaceAllButton_;
};

}  // namespace platform
