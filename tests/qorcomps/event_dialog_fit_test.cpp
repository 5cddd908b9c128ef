// The event dialogs in a font larger than their fixed positions were made
// for: every caption shows whole, no control covers another on its row,
// and every control lies inside the dialog.
#include "TextEventGrid/TTextEventDlg.h"
#include "TimeEventGrid/TTimeEventDlg.h"

#include "GuiTestApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class EventDialogFitTest : public GuiTest {};

// True when the vertical spans overlap. Controls that merely touch do not share a row: one from 10
// to 30 and one starting at 30 fail the second comparison.
bool SameRow(const QWidget* a, const QWidget* b) {
    return a->y() < b->y() + b->height() && b->y() < a->y() + a->height();
}

void ExpectNothingCutOff(QDialog& dialog) {
    // Geometry is relative to the parent, so only direct children can be compared with each other
    // and with the dialog's own rectangle.
    const QList<QWidget*> controls = dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (const QWidget* control : controls) {
        QString caption;
        if (const auto* label = qobject_cast<const QLabel*>(control)) caption = label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(control)) caption = button->text();
        const std::string name = control->metaObject()->className() + (" " + caption.toStdString());
        // Labels and check boxes are measured against their preferred width; other controls are
        // checked just for overlap and for lying inside the dialog.
        if (qobject_cast<const QLabel*>(control) != nullptr || qobject_cast<const QCheckBox*>(control) != nullptr)
            EXPECT_GE(control->width(), control->sizeHint().width()) << name;
        EXPECT_TRUE(dialog.rect().contains(control->geometry())) << name;
        for (const QWidget* other : controls) {
            if (other != control && SameRow(control, other))
                EXPECT_FALSE(control->geometry().intersects(other->geometry())) << name;
        }
    }
}

TEST_F(EventDialogFitTest, CaptionsShowWholeInALargeFont) {
    const QFont saved = QApplication::font();
    QFont large = saved;
    large.setPointSize(14);
    QApplication::setFont(large);
    // These are factories and not finished dialogs, so that construction happens under the large
    // font.
    const std::vector<std::function<std::unique_ptr<QDialog>()>> dialogs{
        [] { return std::make_unique<TTextEventDlg>(); },
        [] { return std::make_unique<TTimeEventDlg>(); },
    };
    for (const auto& make : dialogs) {
        const std::unique_ptr<QDialog> dialog = make();
        SCOPED_TRACE(dialog->metaObject()->className());
        dialog->show();
        ExpectNothingCutOff(*dialog);
    }
    // The font belongs to the whole application, so later tests would inherit the large one.
    // Failed expectations do not end the test, so they do not skip this line.
    QApplication::setFont(saved);
}

}  // namespace
