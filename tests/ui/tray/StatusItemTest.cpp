#include <gtest/gtest.h>

#include <QPainter>

#include "tray/FakePresenter.h"
#include "ui/tray/StatusBar.h"

namespace vantelo {
namespace {

TemplateImage picture(double width) {
    return TemplateImage(QSizeF(width, 20), [](QPainter& p) { p.drawRect(QRectF(0, 0, 1, 1)); });
}

// The wide picture measures its text with the fonts: it is drawn only when a window asks for it.
TEST(StatusItem, TheWidePictureIsDrawnOnlyWhenAskedForAndAlwaysTheLatest) {
    StatusBar bar;
    test::FakePresenter tray;
    bar.setPresenter(&tray);
    StatusItem& item = bar.create("CPU");
    int drawn = 0;
    auto wide = [&](double width) {
        return [&drawn, width] {
            ++drawn;
            return picture(width);
        };
    };

    EXPECT_FALSE(item.hasImage());
    item.setPicture(wide(40), picture(22), "37%");
    item.setPicture(wide(50), picture(22), "38%");
    EXPECT_TRUE(item.hasImage());
    EXPECT_TRUE(item.icon());
    EXPECT_EQ(item.label(), "38%");
    EXPECT_EQ(tray.count("CPU", StatusItem::Part::picture), 2);
    EXPECT_EQ(drawn, 0);

    ASSERT_TRUE(item.image());
    EXPECT_EQ(item.image()->size().width(), 50);
    EXPECT_EQ(drawn, 1);

    item.setPicture(wide(60), picture(22), "39%");
    EXPECT_EQ(item.image()->size().width(), 60);
    EXPECT_EQ(drawn, 2);

    // A symbol replaces a drawing still pending.
    item.setPicture(wide(70), picture(22), "40%");
    item.setSymbol("memorychip");
    ASSERT_TRUE(item.image());
    EXPECT_NE(item.image()->size().width(), 70);
    EXPECT_EQ(drawn, 2);
    bar.setPresenter(nullptr);
}

}  // namespace
}  // namespace vantelo
