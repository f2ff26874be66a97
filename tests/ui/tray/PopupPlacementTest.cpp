#include <gtest/gtest.h>

#include "ui/PopupPlacement.h"

namespace vantelo {
namespace {

TEST(PopupPlacement, BelowATopPanelAboveABottomOneAndAlwaysOnScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(545, 610);
    struct Case {
        const char* name;
        QRect anchor;
        QRect screen;
        QPoint topLeft;
    };
    const Case cases[] = {
        {"top panel, middle", QRect(960, 10, 1, 1), screen, {688, 15}},
        {"top panel, right edge", QRect(1910, 2, 1, 1), screen, {1375, 7}},
        {"bottom panel, left edge", QRect(3, 1070, 1, 1), screen, {0, 456}},
        {"icon rectangle on a bottom panel", QRect(1000, 1058, 22, 22), screen, {738, 444}},
        {"second screen to the right", QRect(2000, 5, 1, 1), QRect(1920, 0, 1280, 1024), {1920, 10}},
        {"screen shorter than the popup", QRect(400, 10, 1, 1), QRect(0, 0, 800, 600), {128, 0}},
    };
    for (const Case& c : cases) {
        const QRect placed = popupPlacement(c.anchor, size, c.screen);
        EXPECT_EQ(placed.topLeft(), c.topLeft) << c.name;
        EXPECT_EQ(placed.size(), size) << c.name;
    }
}

}  // namespace
}  // namespace vantelo
