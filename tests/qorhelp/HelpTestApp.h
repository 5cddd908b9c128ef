// The application object of the help program's tests: the embedded browser
// needs shared drawing contexts set before the application is made, and its
// renderer runs without its sandbox here (the tests may run as root).
#pragma once

#include <QCoreApplication>

#include "GuiTestApp.h"

inline QApplication& HelpTestApplication() {
    static QApplication& app = [] () -> QApplication& {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        return GuiTestApplication();
    }();
    return app;
}

class HelpGuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { HelpTestApplication(); }
};
