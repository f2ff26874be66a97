// Replaces gtest_main for the screenshots: a private Xvfb, so the panel is a real X11 window, and
// the fake network tools in place before the route table is first read.
#include <gtest/gtest.h>

#include <QApplication>

#include "FakeNetworkTools.h"
#include "e2e/XDisplay.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    vantelo::test::XDisplay display;
    if (!display.running()) {
        // Listing the tests needs no server; running them does.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("VANTELO_NO_XVFB", "1");
    } else {
        qputenv("DISPLAY", QByteArray::fromStdString(display.name()));
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    vantelo::test::fakeNetworkSlot().emplace();
    int status = 0;
    {
        QApplication app(argc, argv);
        status = RUN_ALL_TESTS();
    }
    vantelo::test::fakeNetworkSlot().reset();
    return status;
}
