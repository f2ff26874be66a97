#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "ui/charts/NetworkProcesses.h"
#include "ui/charts/NetworkRateRow.h"
#include "ui/charts/NetworkTrace.h"
#include "ui/charts/RecipeChart.h"
#include "ui/charts/Trace.h"

namespace vantelo {
namespace {

constexpr Date t0{800000000};

std::vector<Reading> history(std::initializer_list<double> offsets) {
    std::vector<Reading> out;
    for (double offset : offsets) {
        Reading r;
        r.date = t0 + offset;
        r.cpu = offset;
        r.rx = 100 * offset;
        r.tx = 10 * offset;
        out.push_back(r);
    }
    return out;
}

Recipe cpuRecipe(const char* chart = "area") {
    Recipe recipe;
    recipe.title = "CPU load";
    recipe.sensor = Sensor::cpu;
    recipe.chart = chart;
    return recipe;
}

std::vector<Date> scrubbedDates(const QSignalSpy& spy) {
    std::vector<Date> out;
    for (const QList<QVariant>& call : spy) out.push_back(call.at(0).value<Date>());
    return out;
}

TEST(TraceWidget, DraggingChoosesTheNearestFrameOncePerChange) {
    Trace trace;
    trace.resize(107, 60);  // a plot 100 points wide from x = 3
    trace.setRecipe(cpuRecipe());
    trace.setFrames(history({0, 2, 4, 10}));
    EXPECT_EQ(trace.accessibleName(), "CPU load history");
    QSignalSpy spy(&trace, &Trace::scrubbed);
    // Press at x = 3 (t0), move to the middle of 2 s and 4 s (tie: the earlier), on to 70 %
    // (7 s: between 4 and 10, tie: the earlier), past the end, and release there.
    QTest::mousePress(&trace, Qt::LeftButton, {}, QPoint(3, 30));
    QTest::mouseMove(&trace, QPoint(33, 30));
    QTest::mouseMove(&trace, QPoint(34, 30));  // still 3.1 s: nearest 4 s
    QTest::mouseMove(&trace, QPoint(73, 30));
    QTest::mouseMove(&trace, QPoint(200, 30));
    QTest::mouseRelease(&trace, Qt::LeftButton, {}, QPoint(200, 30));
    EXPECT_EQ(scrubbedDates(spy), (std::vector<Date>{t0, t0 + 2, t0 + 4, t0 + 10}));
}

TEST(TraceWidget, NothingHappensWithoutFramesOrWithoutAPress) {
    Trace trace;
    trace.resize(107, 60);
    trace.setRecipe(cpuRecipe());
    QSignalSpy spy(&trace, &Trace::scrubbed);
    QTest::mousePress(&trace, Qt::LeftButton, {}, QPoint(50, 30));
    QTest::mouseRelease(&trace, Qt::LeftButton, {}, QPoint(50, 30));
    trace.setFrames(history({0, 2}));
    QTest::mouseMove(&trace, QPoint(50, 30));
    EXPECT_EQ(spy.count(), 0);
}

TEST(TraceWidget, ARecipeChangeDropsValuesTakenWithTheOldOne) {
    Trace trace;
    trace.setRecipe(cpuRecipe());
    trace.setFrames(history({0, 2}));
    ASSERT_EQ(trace.samples().size(), 2u);
    EXPECT_EQ(trace.samples()[1].value, 2);
    trace.setRecipe(cpuRecipe("bars"));
    EXPECT_TRUE(trace.samples().empty());
}

TEST(TraceWidget, MarkedValueFollowsTheCursor) {
    Trace trace;
    trace.setRecipe(cpuRecipe());
    trace.setFrames(history({0, 2, 4}));
    EXPECT_EQ(trace.markedValue(), 4);
    trace.setCursorDate(t0 + 3);
    EXPECT_EQ(trace.markedValue(), 2);
}

TEST(NetworkTraceWidget, DraggingMeasuresFromTheLeftEdge) {
    NetworkTrace chart;
    chart.resize(100, 95);
    chart.setFrames(history({0, 2, 4, 10}));
    EXPECT_EQ(chart.height(), 95);
    QSignalSpy spy(&chart, &NetworkTrace::scrubbed);
    QTest::mousePress(&chart, Qt::LeftButton, {}, QPoint(0, 40));
    QTest::mouseMove(&chart, QPoint(25, 40));  // 2.5 s: nearest 2 s
    QTest::mouseMove(&chart, QPoint(99, 40));  // 9.9 s
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(99, 40));
    EXPECT_EQ(scrubbedDates(spy), (std::vector<Date>{t0, t0 + 2, t0 + 10}));
}

TEST(NetworkProcessesWidget, ASampleEighteenSecondsOldBelongsToAnotherMoment) {
    NetworkProcesses list;
    TrafficSample sample{t0, {{"firefox", 1.2e6, 4.1e4}, {"ssh", 0, 512}}};
    struct Case {
        double age;
        bool shown;
    };
    for (const Case& c : {Case{0, true}, Case{17.9, true}, Case{18, false}, Case{20, false}}) {
        SCOPED_TRACE(c.age);
        list.setSample(sample, t0 + c.age);
        EXPECT_EQ(NetworkProcesses::shownSample(sample, t0 + c.age) != nullptr, c.shown);
        EXPECT_EQ(list.rows().size(), c.shown ? 2u : 0u);
        EXPECT_EQ(list.findChild<QWidget*>("trafficWaiting")->isVisibleTo(&list), !c.shown);
        EXPECT_EQ(list.findChild<QWidget*>("trafficMeasured")->isVisibleTo(&list), c.shown);
    }
    list.setSample(sample, t0 + 1);
    const auto rows = list.rows();
    EXPECT_EQ(rows[0]->name(), "firefox");
    EXPECT_EQ(rows[0]->downText(), "↓ 1.2 MB/s");
    EXPECT_EQ(rows[0]->upText(), "↑ 41.0 KB/s");
    // Named by the process, its figures said in words.
    EXPECT_EQ(rows[1]->accessibleName(), "ssh");
    EXPECT_EQ(rows[1]->accessibleDescription(), "ssh, download 0 B/s, upload 512 B/s");
    list.setSample(std::nullopt, t0);
    EXPECT_TRUE(list.rows().empty());
}

TEST(RecipeChartWidget, TheDialOnlyInEmberForPercentRecipesWithAValue) {
    struct Case {
        const char* palette;
        Sensor sensor;
        bool allowed;
        bool dial;
    };
    const Case cases[] = {
        {"Ember", Sensor::cpu, true, true},      {"Ember", Sensor::memory, true, false},
        {"Cobalt", Sensor::cpu, true, false},    {"Ember", Sensor::cpu, false, false},
        {"Ember", Sensor::battery, true, false},  // no battery value in these frames
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.palette << " " << sensorName(c.sensor));
        RecipeChart chart(nullptr, c.allowed);
        chart.setTheme(InstrumentTheme(c.palette, false));
        Recipe recipe = cpuRecipe();
        recipe.sensor = c.sensor;
        chart.setRecipe(recipe);
        chart.setFrames(history({0, 2, 4}));
        EXPECT_EQ(chart.dialValue().has_value(), c.dial);
        if (c.dial) {
            EXPECT_EQ(chart.dialValue(), 4);
        }
    }
}

}  // namespace
}  // namespace vantelo
