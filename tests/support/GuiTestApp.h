// One application object for a whole widget-test program (tests run with
// QT_QPA_PLATFORM=offscreen). It is the programs' own QorApplication, so
// exceptions from handlers take the same road as in the programs. Fixtures
// derive from GuiTest.
#pragma once

#include <QApplication>
#include <gtest/gtest.h>

#include "QorApplication.h"

inline QApplication& GuiTestApplication() {
    static int argc = 1;
    static char name[] = "qorvane-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new platform::QorApplication(argc, argv);
    }();
    return *app;
}

class GuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GuiTestApplication(); }
};
