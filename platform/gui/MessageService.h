// Message boxes and input boxes go through this one service, so the shell can
// send them elsewhere: while a redirect is set (an automation client is
// attached) no box is shown, the redirect receives the title and the text,
// a message box answers its default button and an input box answers
// "cancelled" with the default text unchanged.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace platform {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, AbortRetryIgnore, RetryCancel };
enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageAnswer { Ok, Cancel, Yes, No, Abort, Retry, Ignore };

class MessageService {
public:
    using Redirect = std::function<void(const std::string& title, const std::string& text)>;

    // Texts are bytes (8-bit text) and shown through Latin-1. A box closed
    // without one of its buttons answers Cancel (Ok for an Ok-only box), so
    // a Yes/No question closed that way is neither answered Yes nor No.
    static MessageAnswer Show(QWidget* parent, const std::string& title, const std::string& text,
                              MessageButtons buttons = MessageButtons::Ok, MessageIcon icon = MessageIcon::None);

    // True when the operator confirmed; `value` holds the default on entry
    // and the text entered on a confirm (unchanged on a cancel).
    static bool Input(QWidget* parent, const std::string& title, const std::string& prompt, std::string& value);

    // An empty function removes the redirect. GUI thread only.
    static void SetRedirect(Redirect redirect);
    static bool Redirected();
};

}  // namespace platform
