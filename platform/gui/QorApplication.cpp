/*
 * Wraps Qt's event delivery in a try block, so an exception from an event handler becomes a report
 * and a false result instead of leaving notify(). DescribeException turns the captured pointer
 * into text by rethrowing it.
 */
#include "QorApplication.h"

#include <cstdio>

namespace platform {

QorApplication::QorApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QorApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (handler_) {
            try {
                handler_(error);
            } catch (...) {
                // A failing handler must not take the event loop down.
                std::fprintf(stderr, "exception handler failed\n");
            }
        } else {
            std::fprintf(stderr, "unhandled exception: %s\n", DescribeException(error).c_str());
        }
        return false;
    }
}

std::string QorApplication::DescribeException(std::exception_ptr error) {
    try {
        // Rethrowing is the way to reach the type behind an exception_ptr; a null one skips it and
        // ends at "no exception".
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
    return "no exception";
}

}  // namespace platform
