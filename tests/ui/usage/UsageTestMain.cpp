// Replaces gtest_main: the views are widgets drawn off screen, and the fake network tools must be
// in place before the route table is first read.
#include <gtest/gtest.h>

#include <QApplication>

#include "FakeNetworkTools.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    vantelo::test::fakeNetworkSlot().emplace();
    QApplication app(argc, argv);
    const int status = RUN_ALL_TESTS();
    vantelo::test::fakeNetworkSlot().reset();
    return status;
}
