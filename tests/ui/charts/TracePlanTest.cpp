#include <gtest/gtest.h>

#include <cmath>

#include "ui/charts/TracePlan.h"

namespace vantelo {
namespace {

constexpr Date t0{800000000};
const Uuid first = *Uuid::parse("11111111-1111-4111-8111-111111111111");
const Uuid second = *Uuid::parse("22222222-2222-4222-8222-222222222222");

TraceSample at(double offset, std::optional<double> value, Uuid session = first) {
    return {t0 + offset, session, value};
}

// 107 × 59 points: a plot of 100 × 50, so x = 3 + 100 × share of the span and y = 4 + 50 × (1 − v/top).
const QSizeF canvas(107, 59);

TEST(TracePlan, SegmentsBreakOnGapsMissingValuesAndNewSessions) {
    struct Case {
        const char* name;
        std::vector<TraceSample> samples;
        std::vector<std::size_t> segmentSizes;
    };
    const Case cases[] = {
        {"2 s apart: one segment", {at(0, 10), at(2, 20), at(4, 30)}, {3}},
        {"9 s apart still joins", {at(0, 10), at(9, 20)}, {2}},
        {"10 s apart breaks", {at(0, 10), at(10, 20)}, {1, 1}},
        {"a new session breaks even 2 s apart", {at(0, 10), at(2, 20, second), at(4, 30, second)}, {1, 2}},
        {"a missing value ends the segment and draws nothing",
         {at(0, 10), at(2, std::nullopt), at(4, 30), at(6, 40)},
         {1, 2}},
        {"all values missing: nothing", {at(0, std::nullopt), at(2, std::nullopt)}, {}},
        {"no frames: nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TracePlan plan = planTrace(c.samples, true, std::nullopt, TracePlan::Style::line, "Phosphor", canvas);
        std::vector<std::size_t> sizes;
        for (const QPolygonF& s : plan.segments) sizes.push_back(std::size_t(s.size()));
        EXPECT_EQ(sizes, c.segmentSizes);
    }
}

TEST(TracePlan, ScaleTopsAndPointPositions) {
    struct Case {
        const char* name;
        bool percent;
        std::vector<TraceSample> samples;
        double top;
        std::vector<QPointF> points;  // of the first segment
    };
    const Case cases[] = {
        {"percent sensors top at 100", true, {at(0, 0), at(8, 50)}, 100, {{3, 54}, {103, 29}}},
        {"150 % is drawn at the top edge", true, {at(0, 150), at(4, 100)}, 100, {{3, 4}, {103, 4}}},
        {"other sensors top at their largest value", false, {at(0, 2e6), at(4, 4e6)}, 4e6, {{3, 29}, {103, 4}}},
        {"never under 1", false, {at(0, 0.25), at(4, 0.5)}, 1, {{3, 41.5}, {103, 29}}},
        {"a negative value sits on the baseline", false, {at(0, -5), at(4, 10)}, 10, {{3, 54}, {103, 4}}},
        {"a single frame spans one second at x = 3", true, {at(0, 50)}, 100, {{3, 29}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TracePlan plan = planTrace(c.samples, c.percent, std::nullopt, TracePlan::Style::line, "Cobalt", canvas);
        EXPECT_DOUBLE_EQ(plan.top, c.top);
        EXPECT_DOUBLE_EQ(plan.baseline, 54);
        ASSERT_EQ(plan.segments.size(), 1u);
        ASSERT_EQ(plan.segments[0].size(), qsizetype(c.points.size()));
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_NEAR(plan.segments[0][qsizetype(i)].x(), c.points[i].x(), 1e-9) << i;
            EXPECT_NEAR(plan.segments[0][qsizetype(i)].y(), c.points[i].y(), 1e-9) << i;
        }
    }
    const TracePlan empty = planTrace({}, false, std::nullopt, TracePlan::Style::line, "Ember", canvas);
    EXPECT_DOUBLE_EQ(empty.top, 1) << "no value at all";
}

TEST(TracePlan, BarsAreTwoPointsWideDownToTheBaselineAndStrokeNoLine) {
    const std::vector<TraceSample> samples{at(0, 100), at(5, std::nullopt), at(10, 25)};
    const TracePlan plan = planTrace(samples, true, std::nullopt, TracePlan::Style::bars, "Phosphor", canvas);
    EXPECT_TRUE(plan.segments.empty());
    ASSERT_EQ(plan.bars.size(), 2u);
    EXPECT_EQ(plan.bars[0], QRectF(2, 4, 2, 50));
    EXPECT_EQ(plan.bars[1], QRectF(102, 41.5, 2, 12.5));
}

TEST(TracePlan, AreaClosesEachSegmentOnTheBaseline) {
    const std::vector<TraceSample> samples{at(0, 50), at(2, 50), at(20, 100)};
    const TracePlan plan = planTrace(samples, true, std::nullopt, TracePlan::Style::area, "Graphite", canvas);
    ASSERT_EQ(plan.segments.size(), 2u);
    const QPainterPath area = plan.area();
    // Two closed subpaths: baseline, the points, back to the baseline.
    const QList<QPolygonF> polygons = area.toSubpathPolygons();
    ASSERT_EQ(polygons.size(), 2);
    EXPECT_EQ(polygons[0].front(), QPointF(3, 54));
    EXPECT_EQ(polygons[0][1], plan.segments[0][0]);
    EXPECT_EQ(polygons[0][3], QPointF(plan.segments[0][1].x(), 54));
    EXPECT_EQ(polygons[1].front(), QPointF(103, 54));
}

TEST(TracePlan, LineWidthIsHeavierInGraphite) {
    const std::vector<TraceSample> samples{at(0, 1)};
    for (const char* theme : {"Graphite", "Cobalt", "Phosphor", "Ember", "Neon"}) {
        SCOPED_TRACE(theme);
        const TracePlan plan = planTrace(samples, true, std::nullopt, TracePlan::Style::line, theme, canvas);
        EXPECT_DOUBLE_EQ(plan.lineWidth, std::string_view(theme) == "Graphite" ? 2.8 : 1.65);
    }
}

TEST(TracePlan, MarkerOnTheLastFrameAtOrBeforeTheMarkedMoment) {
    const std::vector<TraceSample> samples{at(0, 10), at(2, 20), at(4, std::nullopt), at(6, 40)};
    struct Case {
        const char* name;
        std::optional<Date> cursor;
        std::optional<double> x;  // none: no marker
    };
    const Case cases[] = {
        {"live marks the last frame", std::nullopt, 103},
        {"exactly on a frame", t0 + 2, 3 + 100 * 2 / 6.0},
        {"between frames: the earlier one", t0 + 3.9, 3 + 100 * 2 / 6.0},
        {"the frame found has no value: no marker", t0 + 5, std::nullopt},
        {"before every frame: no marker", t0 + -1, std::nullopt},
        {"after every frame: the last", t0 + 60, 103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TracePlan plan = planTrace(samples, true, c.cursor, TracePlan::Style::area, "Ember", canvas);
        ASSERT_EQ(plan.marker.has_value(), c.x.has_value());
        if (!c.x) continue;
        EXPECT_NEAR(plan.marker->dot.x(), *c.x, 1e-9);
        EXPECT_NEAR(plan.marker->rule.x1(), *c.x, 1e-9);
        EXPECT_DOUBLE_EQ(plan.marker->rule.y1(), 4);
        EXPECT_DOUBLE_EQ(plan.marker->rule.y2(), plan.baseline);
    }
}

TEST(TracePlan, ScrubFractionsClampToThePlot) {
    struct Case {
        double x, width, trace, network;
    };
    const Case cases[] = {
        {3, 107, 0, 3 / 107.0}, {53, 107, 0.5, 53 / 107.0}, {103, 107, 1, 103 / 107.0},
        {-20, 107, 0, 0},       {500, 107, 1, 1},           {3.5, 7.5, 0.5, 3.5 / 7.5},  // plot of 0.5: x − 3 itself
        {0.5, 0.5, 0, 0.5},  // a chart under one point wide: x itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " of " << c.width);
        EXPECT_NEAR(traceScrubFraction(c.x, c.width), c.trace, 1e-12);
        EXPECT_NEAR(networkScrubFraction(c.x, c.width), c.network, 1e-12);
    }
}

TEST(TracePlan, NearestFrameTakesTheEarliestOnTies) {
    const std::vector<Date> dates{t0, t0 + 2, t0 + 4, t0 + 10};
    struct Case {
        double target;
        std::size_t chosen;
    };
    const Case cases[] = {{-5, 0}, {0.9, 0}, {1, 0}, {1.1, 1}, {3, 1}, {7, 2}, {7.1, 3}, {99, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(nearestFrame(dates, t0 + c.target), c.chosen);
    }
    EXPECT_FALSE(nearestFrame({}, t0));
}

}  // namespace
}  // namespace vantelo
