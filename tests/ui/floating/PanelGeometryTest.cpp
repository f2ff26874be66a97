#include <gtest/gtest.h>

#include "ui/floating/PanelGeometry.h"

namespace vantelo {
namespace {

// The panel being moved is 100 × 50; the other panel's right edge is at x = 300, its top at 100.
const QRect other(100, 100, 200, 100);

struct SnapCase {
    const char* name;
    QRect moved;
    std::vector<Neighbour> others;
    std::optional<QPoint> origin;
};

class Snapping : public ::testing::TestWithParam<SnapCase> {};

TEST_P(Snapping, MovesToTheNearestEdgeWithinReach) {
    const SnapCase& c = GetParam();
    EXPECT_EQ(snappedOrigin(c.moved, c.others), c.origin);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Snapping,
    ::testing::Values(
        SnapCase{"TenRightTopsFourApartAttachesAndAligns", {310, 104, 100, 50}, {{other}}, QPoint(300, 100)},
        SnapCase{"ThirteenRightStays", {313, 104, 100, 50}, {{other}}, std::nullopt},
        SnapCase{"TwelveRightIsStillInReach", {312, 130, 100, 50}, {{other}}, QPoint(300, 130)},
        SnapCase{"TopsSixApartAttachWithoutAligning", {310, 106, 100, 50}, {{other}}, QPoint(300, 106)},
        SnapCase{"TenLeftAttachesToTheLeftEdge", {-10, 98, 100, 50}, {{other}}, QPoint(0, 100)},
        SnapCase{"OverlappingTheEdgeIsPulledOut", {295, 120, 100, 50}, {{other}}, QPoint(300, 120)},
        SnapCase{"AboveAttachesAndAlignsTheLeftEdges", {104, 40, 100, 50}, {{other}}, QPoint(100, 50)},
        SnapCase{"BelowAttaches", {150, 208, 100, 50}, {{other}}, QPoint(150, 200)},
        SnapCase{"ThirteenBelowStays", {150, 213, 100, 50}, {{other}}, std::nullopt},
        SnapCase{"DiagonalNeighboursDoNotSnap", {305, 205, 100, 50}, {{other}}, std::nullopt},
        SnapCase{"SmallestDistanceWins",
                 {308, 120, 100, 50},
                 {{other}, {{420, 100, 100, 100}}},
                 QPoint(300, 120)},
        SnapCase{"SmallestDistanceWinsWhicheverComesFirst",
                 {312, 120, 100, 50},
                 {{other}, {{420, 100, 100, 100}}},
                 QPoint(320, 120)},
        SnapCase{"FirstWinsOnTies", {310, 120, 100, 50}, {{other}, {{420, 100, 100, 100}}}, QPoint(300, 120)},
        SnapCase{"FirstWinsOnTiesInTheOtherOrder",
                 {310, 120, 100, 50},
                 {{{420, 100, 100, 100}}, {other}},
                 QPoint(320, 120)},
        SnapCase{"HiddenPanelsAreIgnored", {310, 104, 100, 50}, {{other, false}}, std::nullopt},
        SnapCase{"NoOtherPanels", {310, 104, 100, 50}, {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PanelGeometry, DropPutsThePointerInsideTheTopLeftOfThePanel) {
    EXPECT_EQ(dropOrigin({500, 300}), QPoint(475, 290));
}

TEST(PanelGeometry, CascadeStepsDownAndRightFromTheLastPanel) {
    EXPECT_EQ(cascadedOrigin({100, 80, 240, 120}), QPoint(122, 102));
}

TEST(PanelGeometry, ANewPanelGoesBesideTheLastWhereItCoversNone) {
    const QRect screen(0, 0, 1024, 768);
    const QSize size(200, 100);
    struct Case {
        const char* what;
        QRect last;
        std::vector<QRect> open;
        QRect area;
        QPoint origin;
    };
    const Case cases[] = {
        {"room on the right", {100, 80, 240, 120}, {}, screen, {340, 80}},
        {"the screen ends on the right", {900, 80, 100, 120}, {}, screen, {700, 80}},
        {"another panel on the right, no room on the left", {100, 80, 240, 120}, {{340, 60, 300, 100}}, screen, {100, 200}},
        {"only above is free", {0, 668, 1024, 100}, {}, screen, {0, 568}},
        {"nowhere: cascaded", {0, 0, 300, 200}, {}, QRect(0, 0, 310, 210), {22, 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QRect> open = c.open;
        open.push_back(c.last);
        EXPECT_EQ(besideOrigin(c.last, size, c.area, open), c.origin);
    }
}

TEST(PanelGeometry, CentresOnTheArea) {
    EXPECT_EQ(centredOrigin({200, 100}, {1024, 0, 800, 600}), QPoint(1324, 250));
}

TEST(PanelGeometry, ConstrainKeepsThePanelOnItsScreen) {
    const QRect screen(0, 0, 1024, 768);
    EXPECT_EQ(constrained({1000, 740, 100, 50}, screen), QRect(924, 718, 100, 50));
    EXPECT_EQ(constrained({-30, -5, 100, 50}, screen), QRect(0, 0, 100, 50));
    EXPECT_EQ(constrained({10, 10, 100, 50}, screen), QRect(10, 10, 100, 50));
    // Larger than the screen: the title stays reachable.
    EXPECT_EQ(constrained({-40, 300, 2000, 900}, screen), QRect(0, 0, 2000, 900));
}

TEST(PanelGeometry, TheScreenUnderThePointWinsElseTheFirst) {
    const std::vector<QRect> screens{{0, 0, 1024, 768}, {1024, 0, 800, 600}};
    EXPECT_EQ(screenUnder({1100, 10}, screens), screens[1]);
    EXPECT_EQ(screenUnder({5, 5}, screens), screens[0]);
    EXPECT_EQ(screenUnder({5000, 5}, screens), screens[0]);
    EXPECT_EQ(screenUnder({5, 5}, {}), std::nullopt);
}

}  // namespace
}  // namespace vantelo
