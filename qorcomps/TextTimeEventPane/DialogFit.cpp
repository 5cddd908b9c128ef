#include "TextTimeEventPane/DialogFit.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <map>
#include <vector>

namespace {

constexpr int kCaptionGap = 6;  // after a caption, before the control it names
constexpr int kGap = 4;         // between other controls
constexpr int kMargin = 8;      // around the controls

bool SameRow(const QWidget* a, const QWidget* b) {
    return a->y() < b->y() + b->height() && b->y() < a->y() + a->height();
}

bool HoldsCaption(const QWidget* control) {
    return qobject_cast<const QLabel*>(control) != nullptr || qobject_cast<const QCheckBox*>(control) != nullptr;
}

// A caption as wide as its text; one only placed, never sized, as its text.
void FitCaption(QWidget* caption) {
    const QSize text = caption->sizeHint();
    if (caption->testAttribute(Qt::WA_Resized))
        caption->resize(std::max(caption->width(), text.width()), caption->height());
    else
        caption->resize(text);
}

}  // namespace

void FitDialogToText(QDialog& dialog) {
    std::vector<QWidget*> controls;
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (HoldsCaption(child)) FitCaption(child);
        controls.push_back(child);
    }
    // Edits that began at one x move together, by the largest shift any of
    // them needs, so fields one above the other stay aligned. A move can
    // push the controls after it, so this goes on until nothing moves.
    std::map<const QWidget*, int> start;
    for (const QWidget* control : controls) start[control] = control->x();
    std::map<int, int> editShift;
    for (bool moved = true; moved;) {
        moved = false;
        for (QWidget* control : controls) {
            int x = control->x();
            for (const QWidget* before : controls) {
                if (before == control || start[before] >= start[control] || !SameRow(before, control)) continue;
                x = std::max(x, before->x() + before->width() + (HoldsCaption(before) ? kCaptionGap : kGap));
            }
            if (qobject_cast<QLineEdit*>(control) != nullptr) {
                int& shift = editShift[start[control]];
                shift = std::max(shift, x - start[control]);
                x = start[control] + shift;
            }
            if (x != control->x()) {
                control->move(x, control->y());
                moved = true;
            }
        }
    }
    int right = 0, bottom = 0;
    for (const QWidget* control : controls) {
        right = std::max(right, control->x() + control->width());
        bottom = std::max(bottom, control->y() + control->height());
    }
    const QSize size(std::max(dialog.width(), right + kMargin), std::max(dialog.height(), bottom + kMargin));
    if (dialog.minimumSize() == dialog.maximumSize())
        dialog.setFixedSize(size);
    else
        dialog.resize(size);
}
