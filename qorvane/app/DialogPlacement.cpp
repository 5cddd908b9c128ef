/*
 * Helpers for placing, showing and dressing dialogs. The two Fit functions only compute a size or
 * position and leave it to the caller to apply, while the others change the widget they are given.
 * The keyboard and password helpers attach an object to that widget and make it the object's
 * parent, so the caller has nothing to free.
 */
#include "app/DialogPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QLineEdit>
#include <QProxyStyle>
#include <QScreen>
#include <QWidget>
#include <algorithm>

void CentreOn(QWidget* dialog, QWidget* owner) {
    QRect area;
    if (owner != nullptr) {
        area = owner->window()->frameGeometry();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    // With neither an owner nor a screen the area stays empty, and the dialog keeps its position.
    if (area.isEmpty()) return;
    dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

QSize FitToScreens(const QSize& size) {
    QSize room = size;
    if (QScreen* screen = QGuiApplication::primaryScreen()) room = screen->availableVirtualSize();
    // The lower bound is applied last so that it wins: a size of -5 x 0 comes out as 1 x 1.
    return size.boundedTo(room).expandedTo(QSize(1, 1));
}

QPoint FitPositionToScreens(const QPoint& position, const QSize& size) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return position;
    const QRect area = screen->availableVirtualGeometry();
    const auto fit = [](int at, int first, int length, int room) {
        // With an area from 0 and 1920 wide, a window 800 wide at x = 32767 moves to 1120. A
        // window wider than the area gives a negative remainder; max turns it into 0, which keeps
        // the clamp's bounds in order and yields the left edge.
        return std::clamp(at, first, first + std::max(0, room - length));
    };
    return QPoint(fit(position.x(), area.left(), size.width(), area.width()),
                  fit(position.y(), area.top(), size.height(), area.height()));
}

void ShowOnTop(QWidget* dialog) {
    // Changing a window flag hides a widget that is already visible, so show must come after it.
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

namespace {

class KeyboardReturner : public QObject {
public:
    KeyboardReturner(QWidget* dialog, QWidget* owner) : QObject(dialog), owner_(owner) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The owner is left alone while a modal dialog is active, since that dialog should keep
        // the keyboard. The QPointer turns null if the owner is destroyed before the dialog.
        if (event->type() == QEvent::Hide && owner_ != nullptr && owner_->isVisible() &&
            QApplication::activeModalWidget() == nullptr)
            owner_->activateWindow();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> owner_;
};

}  // namespace

void ReturnKeyboardOnClose(QWidget* dialog, QWidget* owner) {
    dialog->installEventFilter(new KeyboardReturner(dialog, owner));
}

namespace {

class StarPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

void UseStarForPassword(QLineEdit* edit) {
    auto* style = new StarPasswordStyle;
    // setStyle does not take ownership, so the edit is made the parent and the style is deleted
    // with it.
    style->setParent(edit);
    edit->setStyle(style);
}
