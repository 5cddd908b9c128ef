/*
 * Provides the text search and a dialog that collects the search terms. The dialog never searches
 * by itself: its buttons call OnFind or OnReplace, and the owner reads the texts and options back
 * through the getters. One set of widgets serves both modes, with Open hiding or showing the
 * replace part each time.
 */
#include "FindReplaceDialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace platform {

namespace {

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

}  // namespace

qsizetype FindText(const QString& text, const QString& needle, qsizetype from, FindOptions options) {
    if (needle.isEmpty()) return -1;
    const Qt::CaseSensitivity cs = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // A negative start is raised to 0 because indexOf would count it from the end of the text. A
    // rejected hit moves the search on by one character, so overlapping hits are tried too. For
    // the whole word "cat" in "concat cat", the hit at 3 fails on the "n" before it and the one at
    // 7 is returned.
    for (qsizetype at = text.indexOf(needle, std::max<qsizetype>(from, 0), cs); at >= 0;
         at = text.indexOf(needle, at + 1, cs)) {
        if (!options.wholeWord) return at;
        const qsizetype end = at + needle.size();
        const bool startsWord = at == 0 || !IsWordChar(text[at - 1]);
        // The size test comes first, so a match that ends the text never reads past it.
        const bool endsWord = end >= text.size() || !IsWordChar(text[end]);
        if (startsWord && endsWord) return at;
    }
    return -1;
}

FindReplaceDialog::FindReplaceDialog(QWidget* parent) : QDialog(parent) {
    setModal(false);
    findEdit_ = new QLineEdit(this);
    replaceEdit_ = new QLineEdit(this);
    matchCase_ = new QCheckBox(tr("Match &case"), this);
    wholeWord_ = new QCheckBox(tr("Match &whole word only"), this);

    auto* fields = new QFormLayout;
    fields->addRow(tr("Fi&nd what:"), findEdit_);
    // The label is made by hand so that Open can hide it together with its field; it then needs
    // its buddy set for the shortcut to reach the field.
    replaceRow_ = new QLabel(tr("Re&place with:"), this);
    static_cast<QLabel*>(replaceRow_)->setBuddy(replaceEdit_);
    fields->addRow(replaceRow_, replaceEdit_);

    auto* findNext = new QPushButton(tr("&Find Next"), this);
    // Return in a text field presses this button.
    findNext->setDefault(true);
    replaceButton_ = new QPushButton(tr("&Replace"), this);
    replaceAllButton_ = new QPushButton(tr("Replace &All"), this);
    auto* close = new QPushButton(tr("Close"), this);
    findNext->setObjectName(QStringLiteral("findNext"));
    replaceButton_->setObjectName(QStringLiteral("replace"));
    replaceAllButton_->setObjectName(QStringLiteral("replaceAll"));
    findEdit_->setObjectName(QStringLiteral("findWhat"));
    replaceEdit_->setObjectName(QStringLiteral("replaceWith"));

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {findNext, replaceButton_, replaceAllButton_, close}) buttons->addWidget(b);
    buttons->addStretch();

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(matchCase_);
    left->addWidget(wholeWord_);
    left->addStretch();

    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(buttons);

    // The callbacks are looked up at each click, so the owner may bind them after construction,
    // and an unbound one does nothing.
    connect(findNext, &QPushButton::clicked, this, [this] { if (OnFind) OnFind(); });
    connect(replaceButton_, &QPushButton::clicked, this, [this] { if (OnReplace) OnReplace(false); });
    connect(replaceAllButton_, &QPushButton::clicked, this, [this] { if (OnReplace) OnReplace(true); });
    // Hiding keeps the texts and options for the next Open.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
}

void FindReplaceDialog::Open(Mode mode) {
    mode_ = mode;
    const bool replacing = mode == Mode::Replace;
    setWindowTitle(replacing ? tr("Replace") : tr("Find"));
    replaceRow_->setVisible(replacing);
    replaceEdit_->setVisible(replacing);
    replaceButton_->setVisible(replacing);
    replaceAllButton_->setVisible(replacing);
    show();
    raise();
    activateWindow();
    findEdit_->setFocus();
    findEdit_->selectAll();
}

QString FindReplaceDialog::FindWhat() const { return findEdit_->text(); }
void FindReplaceDialog::SetFindWhat(const QString& text) { findEdit_->setText(text); }
QString FindReplaceDialog::ReplaceWith() const { return replaceEdit_->text(); }
void FindReplaceDialog::SetReplaceWith(const QString& text) { replaceEdit_->setText(text); }

// The order must follow the fields of FindOptions; both are bool, so a swap would still compile.
FindOptions FindReplaceDialog::Options() const { return {matchCase_->isChecked(), wholeWord_->isChecked()}; }

void FindReplaceDialog::SetOptions(FindOptions options) {
    matchCase_->setChecked(options.matchCase);
    wholeWord_->setChecked(options.wholeWord);
}

}  // namespace platform
