// The application object of every windowed program. Its notify() is the one
// place where an exception thrown by an event handler is caught: it goes to
// the handler the program installs (the shell writes it to its error log)
// and the event loop goes on.
#pragma once

#include <QApplication>
#include <exception>
#include <functional>
#include <string>

namespace platform {

class QorApplication : public QApplication {
    Q_OBJECT
public:
    using ExceptionHandler = std::function<void(std::exception_ptr error)>;

    QorApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Without a handler the text of the exception goes to the standard error.
    void SetExceptionHandler(ExceptionHandler handler) { handler_ = std::move(handler); }

    // "what()" of a std::exception, else a fixed text for other throws.
    static std::string DescribeException(std::exception_ptr error);

private:
    ExceptionHandler handler_;
};

}  // namespace platform
