/*
 * Shows message and input boxes through Qt, or hands their title and text to a redirect function
 * when one is set. Show and Input both ask CurrentRedirect first, so one function-local static
 * decides for the whole program whether a window opens. Bytes are widened to QString just before a
 * box is built, and an entered text is narrowed again before it reaches the caller.
 */
#include "MessageService.h"

#include <QInputDialog>
#include <QMessageBox>

namespace platform {

namespace {

// The redirect sits in a function-local static, so it exists from the first call on, even one made
// while other files' globals are still being constructed. SetRedirect assigns through the returned
// reference.
MessageService::Redirect& CurrentRedirect() {
    static MessageService::Redirect redirect;
    return redirect;
}

QString FromBytes(const std::string& text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

// Characters above U+00FF have no Latin-1 byte, so they do not survive this direction.
std::string ToBytes(const QString& text) { return text.toLatin1().toStdString(); }

// Answers for a box that was not shown: the affirmative or first button of the set, so a YesNo
// question under a redirect counts as Yes and AbortRetryIgnore as Abort.
MessageAnswer DefaultAnswer(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok:
    case MessageButtons::OkCancel: return MessageAnswer::Ok;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel: return MessageAnswer::Yes;
    case MessageButtons::AbortRetryIgnore: return MessageAnswer::Abort;
    case MessageButtons::RetryCancel: return MessageAnswer::Retry;
    }
    // Reached for a value outside the enumerators, which a cast can produce.
    return MessageAnswer::Ok;
}

QMessageBox::StandardButtons QtButtons(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok: return QMessageBox::Ok;
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::AbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MessageButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon QtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::None: return QMessageBox::NoIcon;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

MessageAnswer MessageService::Show(QWidget* parent, const std::string& title, const std::string& text,
                                   MessageButtons buttons, MessageIcon icon) {
    if (const Redirect& redirect = CurrentRedirect()) {
        redirect(title, text);
        return DefaultAnswer(buttons);
    }
    QMessageBox box(QtIcon(icon), FromBytes(title), FromBytes(text), QtButtons(buttons), parent);
    // exec() blocks in a nested event loop, so other events of the program are handled while the
    // box is open.
    switch (box.exec()) {
    case QMessageBox::Ok: return MessageAnswer::Ok;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Abort: return MessageAnswer::Abort;
    case QMessageBox::Retry: return MessageAnswer::Retry;
    case QMessageBox::Ignore: return MessageAnswer::Ignore;
    default: break;
    }
    // A box closed without a button agrees to nothing: neither Yes nor No.
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

bool MessageService::Input(QWidget* parent, const std::string& title, const std::string& prompt, std::string& value) {
    if (const Redirect& redirect = CurrentRedirect()) {
        redirect(title, prompt);
        return false;
    }
    QInputDialog dialog(parent);
    dialog.setWindowTitle(FromBytes(title));
    dialog.setLabelText(FromBytes(prompt));
    dialog.setTextValue(FromBytes(value));
    if (dialog.exec() != QDialog::Accepted) return false;
    value = ToBytes(dialog.textValue());
    return true;
}

void MessageService::SetRedirect(Redirect redirect) { CurrentRedirect() = std::move(redirect); }

bool MessageService::Redirected() { return static_cast<bool>(CurrentRedirect()); }

}  // namespace platform
