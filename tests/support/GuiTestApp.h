// One QApplication for a whole widget-test program (tests run with
// QT_QPA_PLATFORM=offscreen). Fixtures derive from GuiTest.
#pragma once

#include <QApplication>
#include <gtest/gtest.h>

inline QApplication& GuiTestApplication() {
    static int argc = 1;
    static char name[] = "qorvane-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

class GuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GuiTestApplication(); }
};
