/*
 * Shows a message as a stack of labels, one per line, and sizes the window around them. Every
 * SetMessage deletes the old labels, builds new ones and centres the window again; the title sets
 * a least width, so it should be set first.
 */
#include "app/TfrmSplash.h"

#include "app/DialogPlacement.h"
#include "Latin1.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <cstring>
#include <vector>

TfrmSplash::TfrmSplash(QWidget* owner) : QWidget(owner, Qt::Dialog) { setAutoFillBackground(true); }

void TfrmSplash::SetColour(const QColor& colour) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour);
    setPalette(palette);
}

void TfrmSplash::SetMessage(const char* message) {
    for (int i = 0; i < labelCount_; ++i) {
        delete labels_[size_t(i)];
        labels_[size_t(i)] = nullptr;
    }
    labelCount_ = 0;
    const std::string text = message != nullptr ? message : "";

    int width = 10 * int(windowTitle().size()) + 48;

    int lines = 1;
    // The search starts at the second character, so a leading line break adds no line.
    if (text.size() > 1) lines += int(std::count(text.begin() + 1, text.end(), '\n'));
    lines = std::min(lines, kMaxLines);

    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        // Empty pieces are dropped but their breaks were counted: "A\n\nB" makes three labels,
        // with "A", "B" and nothing.
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }

    const QFontMetrics metrics(font());
    const int h = metrics.height();
    const int w = metrics.horizontalAdvance('H');
    const int c = w / 2;
    int widest = 0;
    int labelHeight = h;
    for (int i = 0; i < lines; ++i) {
        auto* label = new QLabel(this);
        if (size_t(i) < pieces.size()) label->setText(platform::FromLatin1(pieces[size_t(i)]));
        label->setFont(font());
        label->adjustSize();
        labelHeight = label->height();
        label->move(w, c + i * labelHeight + h);
        // A child added to a window already on screen stays hidden until it is shown.
        label->show();
        widest = std::max(widest, label->width());
        labels_[size_t(i)] = label;
    }
    labelCount_ = lines;

    width = std::max(width, 2 * w + widest);
    resize(width, 2 * h + (c + labelHeight) * lines);
    CentreOn(this, parentWidget());
}
