// The inspector's column as a user drives it: charts dragged across, the way back to live, the
// recent minute, and widgets hosted by others that must outlive every redraw.
#include <QAccessible>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "PanelFixture.h"
#include "base/TimeFormat.h"
#include "findings/SummaryText.h"
#include "ui/charts/NetworkProcesses.h"
#include "ui/charts/NetworkRateRow.h"
#include "ui/charts/NetworkTrace.h"
#include "ui/charts/Trace.h"
#include "ui/inspector/CpuSection.h"
#include "ui/inspector/DiskSection.h"
#include "ui/inspector/InspectorPanel.h"
#include "ui/inspector/MemorySection.h"
#include "ui/inspector/NetworkSection.h"
#include "ui/inspector/ProcessTableView.h"
#include "ui/inspector/RecentMinuteView.h"

namespace vantelo {

// A failing row comparison shows the texts, not the bytes.
void PrintTo(const ProcessTable::Row& row, std::ostream* out) {
    *out << row.name;
    for (const std::string& cell : row.cells) *out << " | " << cell;
}

namespace {

using test::origin;

const InspectorPanel::Machine machine{8, 16ull << 30};

// Every figure depends on the offset, so the moment shown can be told from any section.
Reading at(double offset) {
    Reading r;
    r.date = origin + offset;
    r.cpu = 10 + offset;
    r.user = 5 + offset;
    r.system = 2;
    r.memory = 1e9 * (1 + offset);
    r.wired = 1e8;
    r.compressed = 2e8;
    r.swap = 3e8;
    r.pressure = 1;
    r.diskFree = 100e9;
    r.diskCapacity = 500e9;
    r.diskRead = 1e6 * (1 + offset);
    r.diskWrite = 2e6;
    r.rx = 1e3 * (1 + offset);
    r.tx = 500;
    r.links = std::vector<LinkReading>{{"wlp2s0", "Wi-Fi", 1, 2, 1e3 * (1 + offset), 500}};
    r.defaultDevice = "wlp2s0";
    r.processes = {{100 + int(offset), "job" + std::to_string(int(offset)), 5 + offset, 1e6 * (10 - offset)},
                   {7, "idle", 0, 5e9}};
    r.traffic = TrafficSample{r.date, {{"fetch" + std::to_string(int(offset)), 1e3, 10}}};
    return r;
}

class InspectorColumnTest : public test::PanelFixture {
protected:
    InspectorColumnTest() : model(makeModel()), panel(model.get(), machine) {
        panel.show();
        settle();
    }

    void feed(std::vector<Reading> readings) {
        setClock(readings.back().date - origin);
        model->merge(std::move(readings));
        settle();
    }
    void view(const char* name) {
        model->setView(name);
        settle();
    }
    // Drags across `chart` from x0 to x1 at mid height.
    static void drag(QWidget* chart, int x0, int x1) {
        const int y = chart->height() / 2;
        QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(x0, y));
        for (int x = x0; x != x1; x += x1 > x0 ? 1 : -1) QTest::mouseMove(chart, QPoint(x, y));
        QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(x1, y));
        settle();
    }
    std::string findingDetail() const { return panel.findChild<QLabel*>("findingDetail")->text().toStdString(); }
    bool momentBarShown() const { return panel.findChild<QWidget*>("momentBar")->isVisible(); }

    std::unique_ptr<Model> model;
    InspectorPanel panel;
};

TEST_F(InspectorColumnTest, ADragOnEachChartSelectsTheNearestReadingAndEverySectionFollows) {
    // 0 … 20 s every 2 s, then 30 s: a 10 s gap.
    std::vector<Reading> history;
    for (double t = 0; t <= 20; t += 2) history.push_back(at(t));
    history.push_back(at(30));
    feed(history);

    struct Drag {
        const char* view;
        const char* chart;
        double seconds;  // the moment under the pointer where the drag ends
        double chosen;
    };
    const Drag drags[] = {
        {"CPU", "cpuChart", 3, 2},  // 3 s is as near 2 s as 4 s: the earlier
        {"Overview", "cpuChart", 15.6, 16},
        {"Memory", "memoryChart", 25.3, 30},  // across the gap, 30 s is nearer than 20 s
        {"Disk Space", "readChart", 0, 0},
        {"Disk Space", "writeChart", 30, 30},
        {"Network", "networkChart", 9, 8},  // 9 s: the earlier of 8 and 10
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(testing::Message() << d.view << " " << d.chart << " to " << d.seconds << " s");
        model->setSelection(std::nullopt);
        view(d.view);
        auto* chart = panel.findChild<QWidget*>(d.chart);
        ASSERT_TRUE(chart && chart->isVisible());
        const bool network = std::string_view(d.chart) == "networkChart";
        // The plot spans 0 … 30 s: from x = 3 to width − 4 for a gauge chart, over the full width
        // for the network chart.
        const double left = network ? 0 : 3, plot = network ? chart->width() : chart->width() - 7;
        const int x = int(std::lround(left + plot * d.seconds / 30));
        // Check the pixel chosen lands where the case says, then drag from the far end to it.
        drag(chart, x > chart->width() / 2 ? 0 : chart->width() - 1, x);
        const Date chosen = origin + d.chosen;
        ASSERT_EQ(model->selection(), chosen);
        const std::string time = timeFormat(chosen);
        EXPECT_NE(findingDetail().find(time), std::string::npos) << findingDetail();
        EXPECT_TRUE(momentBarShown());
        EXPECT_EQ(panel.findChild<QLabel*>("momentText")->text().toStdString().rfind("Showing " + time, 0), 0u);

        // Every chart's cursor and every section's rows show the same moment.
        const Reading expected = at(d.chosen);
        if (std::string_view(d.view) == "CPU" || std::string_view(d.view) == "Overview") {
            EXPECT_EQ(panel.cpuSection()->chart()->cursorDate(), chosen);
            EXPECT_EQ(panel.cpuSection()->contributors()->table().title, "Measured contributors · " + time);
            EXPECT_EQ(panel.cpuSection()->contributors()->table().rows.front().name, expected.processes[0].name);
        }
        if (std::string_view(d.view) == "Memory") {
            EXPECT_EQ(panel.memorySection()->chart()->cursorDate(), chosen);
            EXPECT_EQ(panel.memorySection()->processes()->table().rows.front().name, "idle");
        }
        if (std::string_view(d.view) == "Disk Space") {
            EXPECT_EQ(panel.diskSection()->readChart()->cursorDate(), chosen);
            EXPECT_EQ(panel.diskSection()->writeChart()->cursorDate(), chosen);
        }
        if (network) {
            const auto links = panel.networkSection()->linkRows();
            ASSERT_EQ(links.size(), 1u);
            EXPECT_EQ(links[0]->name(), "Wi-Fi (wlp2s0)");
            EXPECT_EQ(links[0]->downText().toStdString(), "↓ " + rateText(expected.rx));
            const auto traffic = panel.networkSection()->processes()->rows();
            ASSERT_EQ(traffic.size(), 1u);
            EXPECT_EQ(traffic[0]->name().toStdString(), expected.traffic->rows[0].name);
            EXPECT_EQ(panel.networkSection()->chart()->plan().cursorX.has_value(), true);
        }
    }
}

TEST_F(InspectorColumnTest, BackToLiveReturnsToTheLatestReading) {
    feed({at(0), at(2), at(4)});
    view("CPU");
    EXPECT_FALSE(momentBarShown()) << "live: nothing to return from";
    drag(panel.cpuSection()->chart(), 3, 4);
    ASSERT_EQ(model->selection(), origin);
    ASSERT_TRUE(momentBarShown());
    // New readings arrive while the past moment stays shown.
    feed({at(6)});
    EXPECT_EQ(model->selection(), origin);
    EXPECT_EQ(panel.cpuSection()->contributors()->table().rows.front().name, "job0");
    EXPECT_EQ(panel.findChild<QLabel*>("momentText")->text().toStdString(),
              "Showing " + timeFormat(origin) + " · 6 s before the latest reading");

    auto* live = panel.findChild<QPushButton*>("backToLive");
    ASSERT_TRUE(live && live->isVisible());
    EXPECT_EQ(live->text(), "Back to live");
    QTest::mouseClick(live, Qt::LeftButton);
    settle();
    EXPECT_FALSE(model->selection());
    EXPECT_FALSE(momentBarShown());
    EXPECT_FALSE(panel.cpuSection()->chart()->cursorDate());
    EXPECT_EQ(panel.cpuSection()->contributors()->table().rows.front().name, "job6");
}

TEST_F(InspectorColumnTest, WidgetsSurviveEveryRedrawAndViewSwitch) {
    feed({at(0), at(2)});
    // Others' widgets, one per place, the wish area holding a text field with a caret.
    using Place = InspectorPanel::Place;
    const Place places[] = {Place::gaugeEditor, Place::chipView,      Place::gpuReadout,  Place::folderView,
                            Place::latencyLine, Place::networkHandle, Place::savedGauges, Place::wishArea};
    std::vector<QPointer<QWidget>> hosted;
    for (Place place : places) {
        QWidget* w =
            place == Place::wishArea ? static_cast<QWidget*>(new QLineEdit) : new QLabel(QStringLiteral("hosted"));
        w->setObjectName(QStringLiteral("hosted%1").arg(int(place)));
        panel.host(place, w);
        hosted.emplace_back(w);
        EXPECT_EQ(panel.hosted(place), w);
    }
    auto* wish = static_cast<QLineEdit*>(panel.hosted(Place::wishArea));
    wish->setText(QStringLiteral("track my compiler"));
    wish->setFocus();
    wish->setCursorPosition(5);
    QPointer<QWidget> chart = panel.cpuSection()->chart();

    int shown = 0;
    QObject::connect(&panel, &InspectorPanel::momentShown, &panel, [&](const PanelMoment& m) {
        ++shown;
        EXPECT_EQ(&m.history, &model->history());
    });
    for (const char* v : {"Network", "Memory", "Disk Space", "Overview", "CPU"}) {
        view(v);
        feed({at(4 + 2.0 * shown)});
    }
    EXPECT_GE(shown, 10);
    for (const auto& w : hosted) EXPECT_TRUE(w) << "a hosted widget was deleted";
    EXPECT_EQ(chart, panel.cpuSection()->chart());
    EXPECT_EQ(wish->text(), "track my compiler");
    EXPECT_EQ(wish->cursorPosition(), 5);

    // The places in their order: the editor above the section, the gauges after; the wish area
    // below the scrolling column, outside it.
    QWidget* body = panel.findChild<QWidget*>("body");
    auto index = [&](QWidget* w) { return body->layout()->indexOf(w); };
    EXPECT_LT(index(panel.hosted(Place::gaugeEditor)), index(panel.cpuSection()));
    EXPECT_GT(index(panel.hosted(Place::savedGauges)), index(panel.diskSection()));
    EXPECT_FALSE(body->isAncestorOf(panel.hosted(Place::wishArea)));
    const QWidget* column = panel.findChild<QWidget*>("column");
    EXPECT_GT(panel.hosted(Place::wishArea)->mapTo(&panel, QPoint(0, 0)).y(), column->geometry().bottom());
    QLayout* cpu = panel.cpuSection()->layout();
    EXPECT_LT(cpu->indexOf(panel.findChild<QWidget*>("peakButton")), cpu->indexOf(panel.hosted(Place::chipView)));
    EXPECT_LT(cpu->indexOf(panel.hosted(Place::chipView)), cpu->indexOf(panel.findChild<QWidget*>("gpuScale")));
    EXPECT_EQ(panel.networkSection()->layout()->indexOf(panel.hosted(Place::latencyLine)), 0);

    // The folder view describes the present only.
    view("Disk Space");
    EXPECT_TRUE(panel.hosted(Place::folderView)->isVisible());
    panel.scrub(origin);
    settle();
    EXPECT_FALSE(panel.hosted(Place::folderView)->isVisible());
    panel.backToLive();
    settle();
    EXPECT_TRUE(panel.hosted(Place::folderView)->isVisible());

    // Replacing a hosted widget deletes the old one; null empties the place.
    panel.host(Place::chipView, nullptr);
    EXPECT_FALSE(hosted[1]);
    EXPECT_EQ(panel.hosted(Place::chipView), nullptr);
}

// Who moved the disk's bytes, at the moment shown: the busiest names, then what no readable process
// explains; the recent minute names the top writer of each slot.
TEST_F(InspectorColumnTest, TheDiskSectionAndTheRecentMinuteNameWhoMovedTheBytes) {
    std::vector<Reading> history;
    for (double t = 0; t <= 58; t += 2) history.push_back(at(t));
    history[27].processDisk = ProcessDisk{{}, 0.0, 0.0, 4};  // a quiet disk
    history[28].diskWrite = 1.6e9;
    history[28].processDisk = ProcessDisk{{{"dd", 0, 1.5e9}, {"tar", 8e7, 0}}, 0.0, 1e8, 4};  // a spike
    // history[29] is a Reading from before per-process disk traffic.
    feed(history);
    view("Disk Space");
    auto* table = panel.diskSection()->contributors();
    auto* quiet = panel.findChild<QLabel*>("noDiskContributors");
    EXPECT_FALSE(table->isVisible()) << "an older Reading has no table, not an empty one";
    EXPECT_FALSE(quiet->isVisible());

    model->setSelection(origin + 56);
    settle();
    ASSERT_TRUE(table->isVisible());
    EXPECT_EQ(table->table().title, "Measured contributors · " + timeFormat(origin + 56));
    EXPECT_EQ(table->table().rows,
              (std::vector<ProcessTable::Row>{{"dd", {"0 B/s", "1.5 GB/s"}},
                                              {"tar", {"80.0 MB/s", "0 B/s"}},
                                              {"Other users and the kernel", {"0 B/s", "100 MB/s"}}}));
    EXPECT_NE(table->accessibleDescription().indexOf("dd, read 0 B/s, write 1.5 GB/s; tar, read 80.0 MB/s"), -1);
    EXPECT_FALSE(quiet->isVisible());

    model->setSelection(origin + 54);
    settle();
    EXPECT_FALSE(table->isVisible());
    EXPECT_TRUE(quiet->isVisible());
    EXPECT_EQ(quiet->text(), "No measured disk contributors");

    // The recent minute, its cursor moved onto the spike.
    model->setSelection(std::nullopt);
    view("CPU");
    QTest::mouseClick(panel.findChild<QToolButton*>("minuteDisclosure"), Qt::LeftButton);
    settle();
    RecentMinuteView* minute = panel.cpuSection()->minute();
    auto* writer = minute->findChild<QLabel*>("minuteDiskWriter");
    EXPECT_FALSE(writer->isVisible()) << "the newest Reading cannot tell";
    minute->slider()->setValue(28);
    settle();
    EXPECT_TRUE(writer->isVisible());
    EXPECT_EQ(writer->text(), "dd 1.5 GB/s");
    minute->slider()->setValue(27);
    settle();
    EXPECT_FALSE(writer->isVisible()) << "nothing written";
}

TEST_F(InspectorColumnTest, TheRecentMinuteFreezesOnTheSliderAndResumes) {
    std::vector<Reading> history;
    for (double t = 0; t <= 58; t += 2) history.push_back(at(t));
    feed(history);
    view("CPU");
    auto* disclosure = panel.findChild<QToolButton*>("minuteDisclosure");
    RecentMinuteView* minute = panel.cpuSection()->minute();
    EXPECT_EQ(disclosure->text(), "What happened just now?");
    EXPECT_FALSE(minute->isVisible());
    QTest::mouseClick(disclosure, Qt::LeftButton);
    settle();
    ASSERT_TRUE(minute->isVisible());
    EXPECT_EQ(minute->evidence().end, origin + 58);
    EXPECT_EQ(minute->findChild<QLabel*>("minuteTime")->text().toStdString(), timeFormat(origin + 58));
    EXPECT_EQ(minute->findChild<QLabel*>("minuteContributors")->text().toStdString(), "job58 63.0%");
    EXPECT_EQ(minute->findChild<QLabel*>("minuteLatest")->text(), "Live");

    // Moving the slider freezes the minute; new readings do not move it.
    minute->slider()->setValue(20);
    settle();
    EXPECT_TRUE(minute->state().frozen());
    feed({at(60), at(62)});
    EXPECT_EQ(minute->evidence().end, origin + 58);
    EXPECT_EQ(minute->findChild<QLabel*>("minuteTime")->text().toStdString(), timeFormat(origin + 40));
    EXPECT_EQ(minute->findChild<QLabel*>("minuteLatest")->text(), "Latest sample");
    // A screen reader says the moment, never the slot number.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(minute->slider());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->role(), QAccessible::Slider);
    EXPECT_EQ(read->valueInterface(), nullptr);
    EXPECT_EQ(read->text(QAccessible::Value).toStdString(), timeFormat(origin + 40));
    auto* resume = minute->findChild<QPushButton*>("resume");
    ASSERT_TRUE(resume->isVisible());
    QTest::mouseClick(resume, Qt::LeftButton);
    settle();
    EXPECT_FALSE(minute->state().frozen());
    EXPECT_EQ(minute->slider()->value(), 29);
    EXPECT_EQ(minute->evidence().end, origin + 62);
    EXPECT_FALSE(resume->isVisible());

    // Closing discards the frozen state.
    minute->slider()->setValue(3);
    QTest::mouseClick(disclosure, Qt::LeftButton);
    settle();
    EXPECT_FALSE(minute->isVisible());
    EXPECT_FALSE(minute->state().frozen());
}

}  // namespace
}  // namespace vantelo
