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

TEST(PopupPlacement, BesideThePanelNeverOverItEvenWithoutAReservedArea) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(545, 610);
    struct Case {
        const char* name;
        QRect anchor;
        QRect area;  // what the screen says is free: the whole screen when the panel reserves nothing
        QRect panel;
        QPoint topLeft;
    };
    const Case cases[] = {
        {"top panel, click near its top", QRect(960, 3, 1, 1), screen, QRect(0, 0, 1920, 28), {688, 32}},
        {"top panel that reserved its space", QRect(960, 3, 1, 1), QRect(0, 28, 1920, 1052), QRect(0, 0, 1920, 28),
         {688, 32}},
        {"tall bottom panel", QRect(1000, 1075, 1, 1), screen, QRect(0, 1032, 1920, 48), {728, 418}},
        {"short centred top panel", QRect(400, 10, 1, 1), screen, QRect(362, 0, 300, 28), {128, 32}},
        {"left panel", QRect(10, 500, 1, 1), screen, QRect(0, 0, 40, 1080), {44, 195}},
        {"right panel near the bottom", QRect(1900, 1070, 1, 1), screen, QRect(1880, 0, 40, 1080), {1331, 470}},
    };
    for (const Case& c : cases) {
        const QRect placed = popupPlacement(c.anchor, size, c.area, c.panel);
        EXPECT_EQ(placed.topLeft(), c.topLeft) << c.name;
        EXPECT_FALSE(placed.intersects(c.panel)) << c.name;
        EXPECT_TRUE(c.area.contains(placed)) << c.name;
    }
}

// A work area that stops short of the panel (a panel still sizing itself, another window
// reserving the same edge, or Qt's stale copy of either): the popup still meets the panel.
TEST(PopupPlacement, AtThePanelWhenTheWorkAreaReservesMoreThanIt) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(545, 610);
    struct Case {
        const char* name;
        QRect anchor;
        QRect area;
        QRect panel;
        QPoint topLeft;
    };
    const Case cases[] = {
        {"bottom panel, area ends 132 rows above it", QRect(1000, 1075, 1, 1), QRect(0, 0, 1920, 900),
         QRect(0, 1032, 1920, 48), {728, 418}},
        {"top panel, area starts 132 rows below it", QRect(960, 3, 1, 1), QRect(0, 160, 1920, 920),
         QRect(0, 0, 1920, 28), {688, 32}},
        {"left panel, area starts 80 columns right of it", QRect(10, 500, 1, 1), QRect(120, 0, 1800, 1080),
         QRect(0, 0, 40, 1080), {44, 195}},
        {"right panel, area ends 80 columns left of it", QRect(1900, 1070, 1, 1), QRect(0, 0, 1800, 1080),
         QRect(1880, 0, 40, 1080), {1331, 470}},
    };
    for (const Case& c : cases) {
        const QRect placed = popupPlacement(c.anchor, size, c.area, c.panel);
        EXPECT_EQ(placed.topLeft(), c.topLeft) << c.name;
        EXPECT_FALSE(placed.intersects(c.panel)) << c.name;
        EXPECT_TRUE(screen.contains(placed)) << c.name;
    }
}

}  // namespace
}  // namespace vantelo
