#include <QAction>
#include <QButtonGroup>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <algorithm>
#include <filesystem>

#include "PanelFixture.h"
#include "base/TimeFormat.h"
#include "support/DrawnFace.h"
#include "support/ReadableText.h"
#include "ui/theme/ActiveTheme.h"
#include "ui/inspector/InspectorPanel.h"
#include "ui/inspector/PanelTexts.h"

namespace vantelo {
namespace {

using test::origin;
using Texts = std::vector<std::string>;

const InspectorPanel::Machine machine{8, 16ull << 30};

// One busy moment of a laptop: every figure distinct, so a value shown in the wrong row shows.
Reading moment(double offset, double cpu = 42) {
    Reading r;
    r.date = origin + offset;
    r.cpu = cpu;
    r.user = 30;
    r.system = 12;
    r.cores = {cpu, cpu};
    r.memory = 9.4e9;
    r.wired = 1.2e9;
    r.compressed = 3.4e8;
    r.swap = 5.6e8;
    r.pressure = 1;
    r.gpu = 17.25;
    r.battery = 80;
    r.thermal = 1;
    r.diskFree = 123.4e9;
    r.diskCapacity = 500e9;
    r.diskRead = 2.5e6;
    r.rx = 1.2e6;
    r.tx = 4.1e4;
    r.received = 1.5e9;
    r.sent = 3e8;
    r.defaultDevice = "";
    r.links = std::vector<LinkReading>{};
    r.processes = {{2211, "firefox", 31.5, 1.9e9}};
    return r;
}

class InspectorPanelTest : public test::PanelFixture {
protected:
    InspectorPanelTest() : model(makeModel()), panel(model.get(), machine) {}

    void feed(std::vector<Reading> readings) {
        setClock(readings.back().date - origin);
        model->merge(std::move(readings));
        settle();
    }
    std::string text(const char* name) const { return panel.findChild<QLabel*>(name)->text().toStdString(); }
    // The column's section: without the editor, saved gauges and wish area around it.
    Texts body() const {
        return test::visibleTexts(panel.findChild<QWidget*>("body"),
                                  {panel.findChild<QWidget*>("gaugeEditor"), panel.findChild<QWidget*>("savedGauges"),
                                   panel.findChild<QWidget*>("wishArea")});
    }
    // The value shown beside `label` in the column, or "" when there is no such row.
    std::string valueBeside(const std::string& label) const {
        const Texts texts = body();
        auto it = std::find(texts.begin(), texts.end(), label);
        return it != texts.end() && it + 1 != texts.end() ? *(it + 1) : "";
    }
    long count(const std::string& text) const {
        const Texts texts = body();
        return std::count(texts.begin(), texts.end(), text);
    }
    const QPushButton* shortcut() const { return panel.findChild<QPushButton*>("pressureShortcut"); }
    std::optional<std::string> shortcutText() const {
        if (!shortcut()->isVisibleTo(&panel)) return std::nullopt;
        return shortcut()->text().toStdString();
    }

    std::unique_ptr<Model> model;
    InspectorPanel panel;
};

TEST_F(InspectorPanelTest, ShellBeforeTheFirstReading) {
    EXPECT_EQ(panel.size(), QSize(545, 610));
    EXPECT_EQ(text("title"), "Vantelo");
    EXPECT_EQ(text("machine"), "8 cores · 16 GiB");
    EXPECT_EQ(text("findingTitle"), "Collecting first sample");
    EXPECT_EQ(text("footerStatus"), "Local recorder");
    EXPECT_EQ(text("footerDesign"), "2 s sampling · 15 min view · 24 h journal");
    for (std::string_view view : inspectorViews) {
        SCOPED_TRACE(std::string(view));
        model->setView(std::string(view));
        settle();
        EXPECT_EQ(body(), Texts{"Waiting for the recorder…"});
        EXPECT_FALSE(shortcutText());
        // Header, control and wish area stay.
        EXPECT_TRUE(panel.findChild<QWidget*>("viewControl")->isVisibleTo(&panel));
        EXPECT_TRUE(panel.findChild<QWidget*>("wishArea")->isVisibleTo(&panel));
        EXPECT_TRUE(panel.findChild<QToolButton*>(QString::fromUtf8(view.data()))->isChecked());
    }
}

// A data root the recorder would refuse: the column says it cannot start instead of waiting for
// it, and the issue line says why.
TEST_F(InspectorPanelTest, ARecorderThatCannotStartIsSaidNotWaitedFor) {
    std::filesystem::permissions(data_.path(), std::filesystem::perms::all);
    model->start();
    settle();
    EXPECT_EQ(body(), Texts{"The recorder cannot start."});
    for (const QProgressBar* busy : panel.findChildren<QProgressBar*>()) EXPECT_FALSE(busy->isVisibleTo(&panel));
    EXPECT_TRUE(panel.findChild<QLabel*>("issue")->isVisibleTo(&panel));
    EXPECT_NE(text("issue").find("writable by others"), std::string::npos) << text("issue");
    model->stop();
    std::filesystem::permissions(data_.path(), std::filesystem::perms::owner_all);
}

TEST_F(InspectorPanelTest, EachViewShowsItsRows) {
    feed({moment(0, 20), moment(2, 90), moment(4, 42)});
    struct Row {
        const char* label;
        const char* value;
    };
    struct Case {
        const char* view;
        std::vector<Row> rows;
        std::vector<const char*> absent;
    };
    const std::string peak = "Peak 90.0% at " + timeFormat(origin + 2) + "  ›";
    const Case cases[] = {
        {"Overview",
         {{"Memory", "9.4 GB"},
          {"GPU", "17.2%"},
          {"Disk free", "123 GB"},
          {"Disk R/W", "2.5 MB/s · —"},
          {"Network ↓↑", "1.2 MB/s · 41.0 KB/s"},
          {"Battery", "80.0%"},
          {"Thermal", "Fair"},
          {"Swap", "560 MB"},
          {"User / system / idle", "30.0%  /  12.0%  /  58.0%"}},
         {"Swap used"}},
        {"CPU", {{"User / system / idle", "30.0%  /  12.0%  /  58.0%"}}, {"Memory", "Thermal"}},
        {"Memory", {{"Wired / compressed", "1.2 GB / 340 MB"}, {"Swap used", "560 MB"}}, {"User / system / idle"}},
        {"Disk Space",
         {{"Used / total", "377 GB / 500 GB"}, {"Disk reads", "2.5 MB/s"}, {"Disk writes", "—"}},
         {"Swap used"}},
        {"Network",
         {{"Default route", "No default route"},
          {"Recorded interface", "No active links"},
          {"Received / sent on recorded links", "1.5 GB / 300 MB"}},
         {"User / system / idle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        model->setView(c.view);
        settle();
        for (const Row& row : c.rows) EXPECT_EQ(valueBeside(row.label), row.value) << row.label;
        for (const char* label : c.absent) EXPECT_EQ(count(label), 0) << label;
        const bool cpuSection = c.view == std::string("Overview") || c.view == std::string("CPU");
        EXPECT_EQ(count(peak), cpuSection ? 1 : 0);
    }
    model->setView("Disk Space");
    settle();
    EXPECT_EQ(count("75.3%"), 1) << "used share";
    model->setView("Network");
    settle();
    const Texts network = body();
    // The no-links line sits between the interface and the cumulative totals.
    auto at = [&](const char* t) { return std::find(network.begin(), network.end(), t) - network.begin(); };
    EXPECT_LT(at("No active links"), at("No active network links"));
    EXPECT_LT(at("No active network links"), at("Received / sent on recorded links"));
    model->setView("Recent");
    settle();
    EXPECT_TRUE(body().empty()) << "an unknown view guesses nothing";
    for (auto* segment : panel.findChild<QWidget*>("viewControl")->findChildren<QToolButton*>())
        EXPECT_FALSE(segment->isChecked());
}

TEST_F(InspectorPanelTest, FindingFollowsViewAndSelection) {
    feed({moment(0, 20), moment(2, 42)});
    model->setView("Memory");
    settle();
    EXPECT_EQ(text("findingTitle"), "firefox leads resident memory");
    EXPECT_EQ(text("findingDetail"), timeFormat(origin + 2) + " · 1.9 GB resident");
}

TEST_F(InspectorPanelTest, PressureShortcutOffersOneViewOrNone) {
    struct Case {
        int pressure;
        int thermal;
        const char* view;
        std::optional<std::string> offered;
    };
    const Case cases[] = {
        {4, 3, "CPU", "Memory ›"},                                        // memory wins
        {4, 3, "Memory", std::nullopt},                                   // never to the view shown
        {2, 0, "Network", "Memory ›"},                                    // the only pressure
        {2, 1, "Overview", "Memory ›"},     {1, 2, "CPU", "Overview ›"},  // thermal alone
        {0, 3, "Memory", "Overview ›"},                                   // pressure unknown
        {1, 2, "Overview", std::nullopt},   {2, 2, "CPU", std::nullopt},  // both elevated: nothing
        {2, 3, "Disk Space", std::nullopt}, {1, 1, "CPU", std::nullopt},
    };
    Date date = origin;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pressure << "/" << c.thermal << " in " << c.view);
        date = date + 2;
        Reading r = moment(date - origin);
        r.pressure = c.pressure;
        r.thermal = c.thermal;
        feed({r});
        model->setView(c.view);
        settle();
        EXPECT_EQ(shortcutText(), c.offered);
    }
}

TEST_F(InspectorPanelTest, ShortcutNavigatesAndDisappearsWhenStale) {
    Reading r = moment(0);
    r.pressure = 4;
    r.thermal = 3;
    feed({r});
    model->setView("Overview");
    settle();
    ASSERT_EQ(shortcutText(), "Memory ›");
    const_cast<QPushButton*>(shortcut())->click();
    settle();
    EXPECT_EQ(model->view(), "Memory");
    EXPECT_TRUE(panel.findChild<QToolButton*>("Memory")->isChecked());
    EXPECT_FALSE(shortcutText());

    model->setView("CPU");
    setClock(6);
    model->watchdogTick();
    settle();
    EXPECT_TRUE(model->stale());
    EXPECT_FALSE(shortcutText()) << "no shortcut from a stale recorder";
}

TEST_F(InspectorPanelTest, PeakButtonSelectsThePeaksMoment) {
    // Two equal peaks: the earlier one is the peak.
    feed({moment(0, 20), moment(2, 95), moment(4, 95), moment(6, 30)});
    model->setView("CPU");
    settle();
    auto* peak = panel.findChild<QPushButton*>("peakButton");
    ASSERT_TRUE(peak);
    EXPECT_EQ(peak->text().toStdString(), "Peak 95.0% at " + timeFormat(origin + 2) + "  ›");
    peak->click();
    settle();
    EXPECT_EQ(model->selection(), origin + 2);
    // The column now shows the selected moment.
    EXPECT_EQ(valueBeside("User / system / idle"), "30.0%  /  12.0%  /  5.0%");
}

TEST_F(InspectorPanelTest, FooterFlipsWhenTheRecorderIsOverdue) {
    feed({moment(0)});
    EXPECT_EQ(text("footerStatus"), "Local recorder");
    setClock(5.9);
    model->watchdogTick();
    settle();
    EXPECT_EQ(text("footerStatus"), "Local recorder");
    setClock(6);
    model->watchdogTick();
    settle();
    EXPECT_EQ(text("footerStatus"), "Recorder overdue");
    EXPECT_EQ(text("findingTitle"), "Recorder overdue");
    feed({moment(8)});
    EXPECT_EQ(text("footerStatus"), "Local recorder");
}

TEST_F(InspectorPanelTest, SegmentsSetTheViewAndShowTheModelsView) {
    feed({moment(0)});
    panel.findChild<QToolButton*>("Disk Space")->click();
    settle();
    EXPECT_EQ(model->view(), "Disk Space");
    model->setView("Network");
    settle();
    EXPECT_TRUE(panel.findChild<QToolButton*>("Network")->isChecked());
    EXPECT_FALSE(panel.findChild<QToolButton*>("Disk Space")->isChecked());
}

TEST_F(InspectorPanelTest, IssueIsShownUntilCleared) {
    auto* issue = panel.findChild<QLabel*>("issue");
    EXPECT_FALSE(issue->isVisibleTo(&panel));
    model->setIssue("The gauge file “x.json” could not be read.");
    settle();
    EXPECT_TRUE(issue->isVisibleTo(&panel));
    EXPECT_EQ(issue->text().toStdString(), "The gauge file “x.json” could not be read.");
    model->setIssue(std::nullopt);
    settle();
    EXPECT_FALSE(issue->isVisibleTo(&panel));
}

TEST_F(InspectorPanelTest, PaletteAppearanceFontAndTint) {
    struct Case {
        const char* palette;
        const char* appearance;
        bool dark;
        bool monospaced;
        QColor tint;
    };
    const Case cases[] = {
        {"Graphite", "Dark", true, false, InstrumentTheme("Graphite", true).ink},
        {"Cobalt", "Light", false, false, Qt::white},
        {"Phosphor", "Dark", true, true, InstrumentTheme("Phosphor", true).trace},
        {"Ember", "Sepia", false, false, InstrumentTheme("Ember", false).trace},  // unknown appearance: light
        {"Neon", "Light", false, false, InstrumentTheme("Neon", false).trace},    // Phosphor colours, not its font
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.palette);
        model->setPalette(c.palette);
        model->setAppearance(c.appearance);
        settle();
        const InstrumentTheme expected(c.palette, c.dark);
        EXPECT_EQ(panel.theme(), expected);
        EXPECT_EQ(panel.palette().color(QPalette::Window), expected.paper);
        EXPECT_EQ(panel.findChild<QLabel*>("title")->font(), expected.heading());
        EXPECT_EQ(test::drawsMonospaced(panel.font()), c.monospaced) << test::drawnFamily(panel.font());
        EXPECT_EQ(panel.findChild<QWidget*>("viewControl")->property("tint").value<QColor>(), c.tint);
    }
}

TEST_F(InspectorPanelTest, ThePaletteChangedLiveRedrawsEveryFaceItSets) {
    // Each palette after each other one: nothing keeps the face of the palette before it.
    const std::vector<std::string> order{"Graphite", "Phosphor", "Ember", "Phosphor", "Cobalt", "Graphite"};
    for (const std::string& palette : order) {
        SCOPED_TRACE(palette);
        model->setPalette(palette);
        settle();
        const InstrumentTheme theme(palette, false);
        const QFontInfo wanted(captionFont(theme));
        for (auto* segment : panel.findChild<QWidget*>("viewControl")->findChildren<QToolButton*>()) {
            const QFontInfo drawn(segment->font());
            EXPECT_EQ(drawn.family(), wanted.family()) << segment->text().toStdString();
            EXPECT_EQ(drawn.pixelSize(), wanted.pixelSize()) << segment->text().toStdString();
            EXPECT_EQ(test::drawsMonospaced(segment->font()), palette == "Phosphor") << test::drawnFamily(segment->font());
        }
    }
}

TEST_F(InspectorPanelTest, EveryWordReadableInEveryViewAndPalette) {
    feed({moment(0), moment(2)});
    for (const std::string& palette : InstrumentTheme::paletteNames()) {
        for (const char* appearance : {"Light", "Dark"}) {
            model->setPalette(palette);
            model->setAppearance(appearance);
            for (std::string_view view : inspectorViews) {
                SCOPED_TRACE(palette + " " + appearance + " " + std::string(view));
                model->setView(std::string(view));
                settle();
                const auto faults = test::unreadableTexts(&panel);
                EXPECT_TRUE(faults.empty()) << faults.size() << " faults, first: " << faults.front();
            }
        }
    }
}

TEST_F(InspectorPanelTest, GearAndMenuAskForSettingsAndQuit) {
    QSignalSpy settings(&panel, &InspectorPanel::settingsRequested);
    QSignalSpy quit(&panel, &InspectorPanel::quitRequested);
    auto* gear = panel.findChild<QToolButton*>("settings");
    EXPECT_EQ(gear->toolTip(), "Settings");
    gear->click();
    EXPECT_EQ(settings.count(), 1);
    auto* menuButton = panel.findChild<QToolButton*>("menu");
    EXPECT_EQ(menuButton->accessibleName(), "Vantelo menu");
    const QList<QAction*> items = menuButton->menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "Settings…");
    EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(items[1]->text(), "Quit Vantelo");
    EXPECT_EQ(items[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    items[0]->trigger();
    items[1]->trigger();
    EXPECT_EQ(settings.count(), 2);
    EXPECT_EQ(quit.count(), 1);
}

// Without an icon theme the header used text glyphs that were tiny, and "⋯" vanished on dark paper.
TEST_F(InspectorPanelTest, HeaderSymbolsAreDrawnInTheInkOfEveryPalette) {
    for (const char* name : {"Graphite", "Cobalt", "Phosphor", "Ember"}) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(name) + (dark ? " dark" : " light"));
            model->setPalette(name);
            model->setAppearance(dark ? "Dark" : "Light");
            settle();
            const QRgb ink = InstrumentTheme(name, dark).ink.rgb();
            for (const char* button : {"settings", "menu"}) {
                SCOPED_TRACE(button);
                auto* symbol = panel.findChild<QToolButton*>(button);
                EXPECT_TRUE(symbol->text().isEmpty());
                const QImage image = symbol->icon().pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
                int inked = 0, offInk = 0;
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        const QRgb pixel = image.pixel(x, y);
                        if (qAlpha(pixel) < 250) continue;
                        ++inked;
                        if ((pixel & 0xffffff) != (ink & 0xffffff)) ++offInk;
                    }
                }
                EXPECT_GT(inked, 20);
                EXPECT_EQ(offInk, 0);
            }
        }
    }
}

TEST_F(InspectorPanelTest, OutlivesItsModelQuietly) {
    feed({moment(0)});
    model.reset();
    panel.refresh();
    settle();
    EXPECT_EQ(text("findingTitle"), "firefox leads measured CPU");
}

TEST(PanelTexts, MachineCaption) {
    EXPECT_EQ(machineCaption(8, 16ull << 30), "8 cores · 16 GiB");
    EXPECT_EQ(machineCaption(12, 33'324'072'960), "12 cores · 31 GiB");  // 31.04 GiB of a "32 GB" laptop
    EXPECT_EQ(machineCaption(1, 0), "1 cores · 0 GiB");
}

TEST(PanelTexts, FooterStatusBeforeAndAfterTheFirstReading) {
    EXPECT_EQ(footerStatus(true, false), "Local recorder");
    EXPECT_EQ(footerStatus(true, true), "Recorder overdue");
    EXPECT_EQ(footerStatus(false, true), "Local recorder");
}

}  // namespace
}  // namespace vantelo
