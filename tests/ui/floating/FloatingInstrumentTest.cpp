#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "FloatingTestSupport.h"
#include "PanelFixture.h"
#include "base/TimeFormat.h"
#include "ui/floating/FloatingInstrument.h"

namespace vantelo {
namespace {

using test::origin;
using Texts = std::vector<std::string>;

const Uuid session = Uuid::random();

Reading sample(double offset, double core0 = 20) {
    Reading r;
    r.date = origin + offset;
    r.session = session;
    r.cpu = 37.5;
    r.cores = {core0, 10};
    r.memory = 8e9;
    r.processes = {{4242, "cc1plus", 49.8, 3e8}, {12, "idle", 1, 1e6}};
    return r;
}

// Thirty seconds of core 0 at 100 %: the chip finding's condition.
std::vector<Reading> saturatedMinute() {
    std::vector<Reading> out;
    for (int i = 0; i < 16; ++i) out.push_back(sample(2.0 * i, 100));
    return out;
}

// A chart stand-in that records what it was last given.
struct RecordingChart {
    QWidget* widget = nullptr;
    std::size_t frames = 0;
    std::string palette;
    int closes = 0;
    std::function<void()> close;
};

class FloatingInstrumentTest : public test::PanelFixture {
protected:
    FloatingInstrumentTest() : model(makeModel()) {}

    FloatingInstrument& make(const Instrument& instrument) {
        FloatingInstrument::Options options;
        options.clock = [now = now_] { return *now; };
        options.charts = [this](const Instrument&, const std::function<void()>& close, QWidget* parent) {
            chart.widget = new QWidget(parent);
            chart.widget->setObjectName("chart");
            chart.close = close;
            return InstrumentChart{chart.widget, [this](const Model& m, const InstrumentTheme& theme) {
                                       chart.frames = m.history().size();
                                       chart.palette = theme.name;
                                   }};
        };
        content = std::make_unique<FloatingInstrument>(
            model.get(), instrument, [this] { ++inspected; }, [this] { ++closed; }, options);
        return *content;
    }
    void feed(std::vector<Reading> readings, double now) {
        setClock(now);
        model->merge(std::move(readings));
        settle();
    }
    // The visible texts; icon-only buttons have none.
    Texts texts() const {
        Texts out = test::visibleTexts(content.get());
        std::erase(out, "");
        return out;
    }
    const QLabel* label(const char* name) const { return content->findChild<QLabel*>(name); }

    std::unique_ptr<Model> model;
    RecordingChart chart;
    std::unique_ptr<FloatingInstrument> content;
    int inspected = 0;
    int closed = 0;
};

Recipe cpuGauge() {
    Recipe recipe;
    recipe.title = "Processor";
    recipe.sensor = Sensor::cpu;
    return recipe;
}

TEST_F(FloatingInstrumentTest, BeforeTheFirstReadingOnlyTheWaitIsShown) {
    for (const Instrument& instrument : {Instrument::gauge(cpuGauge()), Instrument::network(), Instrument::chip()}) {
        make(instrument);
        EXPECT_EQ(texts(), (Texts{"Waiting for recorder…"}));
        EXPECT_FALSE(chart.widget->isVisibleTo(content.get()));
    }
}

TEST_F(FloatingInstrumentTest, TheFramelessChipCanBeClosedWhileWaiting) {
    make(Instrument::chip());
    auto* close = content->findChild<QToolButton*>("waitingClose");
    ASSERT_TRUE(close->isVisibleTo(content.get()));
    EXPECT_EQ(close->accessibleName(), "Close chip meter");
    close->click();
    EXPECT_EQ(closed, 1);
}

TEST_F(FloatingInstrumentTest, AGaugeShowsItsValueInTheHeadingFontOverA52PointTrace) {
    make(Instrument::gauge(cpuGauge()));
    feed({sample(0), sample(2)}, 2.5);
    EXPECT_EQ(texts(), (Texts{"37.5%"}));
    EXPECT_EQ(label("value")->font(), content->theme().heading());
    EXPECT_EQ(chart.widget->height(), FloatingInstrument::gaugeTraceHeight);
    EXPECT_TRUE(chart.widget->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(chart.frames, 2u);

    // An absent value reads as a dash.
    Recipe gpu = cpuGauge();
    gpu.sensor = Sensor::gpu;
    make(Instrument::gauge(gpu));
    EXPECT_EQ(texts(), (Texts{"—"}));
}

TEST_F(FloatingInstrumentTest, TheNetworkShowsItsChartFollowingTheModel) {
    make(Instrument::network());
    feed({sample(0)}, 1);
    EXPECT_TRUE(chart.widget->isVisibleTo(content.get()));
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(chart.frames, 1u);
    feed({sample(2), sample(4)}, 4.5);
    EXPECT_EQ(chart.frames, 3u);
    model->setPalette("Ember");
    settle();
    EXPECT_EQ(chart.palette, "Ember");
}

TEST_F(FloatingInstrumentTest, TheChipMeterNamesTheFindingAndOpensTheInspector) {
    model->setPalette("Cobalt");
    make(Instrument::chip());
    feed(saturatedMinute(), 30.5);
    ASSERT_TRUE(model->chipFinding());
    EXPECT_EQ(texts(), (Texts{"Core 00 near 100% for 32 s", "Top CPU · cc1plus · 49.8% of host", "Inspect ›"}));
    EXPECT_TRUE(label("findingTitle")->font().bold());
    content->findChild<QPushButton*>("inspect")->click();
    EXPECT_EQ(inspected, 1);

    model->setPalette("Phosphor");
    settle();
    EXPECT_EQ(texts().front(), "WARN · Core 00 near 100% for 32 s");
}

TEST_F(FloatingInstrumentTest, AFindingWithoutALeadingProcessHasNoDetailLine) {
    make(Instrument::chip());
    std::vector<Reading> minute = saturatedMinute();
    for (Reading& r : minute) r.processes = {{12, "idle", 1, 1e6}};
    feed(minute, 30.5);
    EXPECT_EQ(texts(), (Texts{"WARN · Core 00 near 100% for 32 s", "Inspect ›"}));
}

TEST_F(FloatingInstrumentTest, WithoutAFindingTheChipShowsOnlyItsChart) {
    make(Instrument::chip());
    feed({sample(0), sample(2)}, 2.5);
    EXPECT_TRUE(texts().empty());
    EXPECT_TRUE(chart.widget->isVisibleTo(content.get()));
    // The chip view's close action closes the panel.
    chart.close();
    EXPECT_EQ(closed, 1);
}

TEST_F(FloatingInstrumentTest, WhenStaleItSaysHowOldTheValuesAreAndKeepsCounting) {
    make(Instrument::gauge(cpuGauge()));
    feed({sample(0), sample(2)}, 9.7);
    ASSERT_TRUE(model->stale());
    EXPECT_EQ(texts(), (Texts{"37.5%", "Last sample 7 s ago", "Values from " + timeFormat(origin + 2)}));
    EXPECT_TRUE(label("staleAge")->font().bold());

    setClock(21.2);
    auto* clock = content->findChildren<QTimer*>().front();
    ASSERT_TRUE(clock->isActive());
    content->refresh();
    EXPECT_EQ(texts()[1], "Last sample 19 s ago");

    // A fresh reading takes the age away.
    feed({sample(40)}, 40.5);
    model->watchdogTick();
    settle();
    EXPECT_FALSE(model->stale());
    EXPECT_EQ(texts(), (Texts{"37.5%"}));
    EXPECT_FALSE(clock->isActive());
}

TEST_F(FloatingInstrumentTest, TheChipMeterClosesFromItsContextMenu) {
    make(Instrument::chip());
    feed({sample(0)}, 1);
    content->show();
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0]->text(), "Close chip meter");
        menu->actions()[0]->trigger();
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), content->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(content.get(), &event);
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace vantelo
