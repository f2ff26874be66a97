// The folder ranking and the latency line in their places in the real inspector panel, driven as a
// user would: segments, buttons and the switch, with the Model changing underneath.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>

#include "UsagePanelFixture.h"
#include "ViewProbe.h"
#include "folders/FolderReportJson.h"
#include "ui/folders/FolderUsageView.h"
#include "ui/inspector/InspectorPanel.h"
#include "ui/latency/LatencyView.h"

namespace vantelo {
namespace {

using test::eventsUntil;
using test::FakeNetworkTools;
using test::line;
using test::machine;
using test::origin;
using test::part;
using Hosts = std::vector<std::string>;

const Hosts onePass{FakeNetworkTools::gateway, "1.1.1.1"};

class PanelUsageTest : public test::UsagePanelFixture {};

TEST_F(PanelUsageTest, FolderRankingLivesInTheDiskSpaceSectionWhileLive) {
    control_.asNobody = true;
    auto model = makeModel();
    feed(*model, 0);
    InspectorPanel panel(model.get(), machine);
    auto* view = open<FolderUsageView>(panel, "Disk Space");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(line(*view, "folderPlaceholder"), "Scan to rank the five largest immediate folders.");

    control_.hold = true;
    part<QPushButton>(*view, "folderAction")->click();
    ASSERT_TRUE(eventsUntil([&] { return line(*view, "folderStatus").has_value(); }));
    EXPECT_EQ(line(*view, "folderStatus")->rfind("Scanning · provisional · ", 0), 0u);
    // New readings redraw the panel; the view and its scan stay.
    feed(*model, 2);
    feed(*model, 4);
    EXPECT_EQ(panel.findChild<FolderUsageView*>(), view);
    EXPECT_TRUE(model->folderUsage().running());
    {
        std::lock_guard lock(control_.mutex);
        control_.hold = false;
    }
    control_.wake.notify_all();
    ASSERT_TRUE(eventsUntil([&] { return !model->folderUsage().running(); }));
    test::expectTreeRanking(test::folderRows(*view), data_ / "startup");
    EXPECT_EQ(line(*view, "folderSkipped"), "1 unreadable entries skipped");
    EXPECT_EQ(part<QPushButton>(*view, "folderAction")->text(), "Rescan");
    // The walk started from the panel runs at the lowest priority, not the interface's.
    EXPECT_EQ(control_.niceness, 19);

    // A past moment hides it: the ranking describes the present only.
    model->setSelection(origin + 1);
    settle();
    EXPECT_FALSE(view->isVisible());
    model->setSelection(std::nullopt);
    settle();
    EXPECT_TRUE(view->isVisible());

    // Closing the panel does not stop a scan; the next opening shows it finished.
    control_.hold = true;
    part<QPushButton>(*view, "folderAction")->click();
    panel.hide();
    EXPECT_TRUE(model->folderUsage().running());
    part<QPushButton>(*view, "folderAction")->click();  // Cancel
    ASSERT_TRUE(eventsUntil([&] { return !model->folderUsage().running(); }));
    panel.show();
    settle();
    EXPECT_EQ(test::folderRows(*view).size(), 5u);
    EXPECT_EQ(line(*view, "folderError"), std::nullopt);
}

TEST_F(PanelUsageTest, StoredReportShowsAtOnceOnOpen) {
    const FolderReport stored{origin, {{"Music", 16384}, {"Pictures", 8192}}, 12, 0};
    QSettings("Vantelo", "Vantelo")
        .setValue(FolderUsage::cacheKey,
                  QByteArray::fromStdString(*encodeFolderReports({{(data_ / "startup").string(), stored}})));
    auto model = makeModel();
    feed(*model, 0);
    InspectorPanel panel(model.get(), machine);
    auto* view = open<FolderUsageView>(panel, "Disk Space");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(test::folderRows(*view).size(), 2u);
    EXPECT_EQ(part<QPushButton>(*view, "folderAction")->text(), "Rescan");
    EXPECT_EQ(line(*view, "folderPlaceholder"), std::nullopt);

    // Both views follow the palette the panel draws with.
    model->setPalette("Ember");
    model->setAppearance("Dark");
    settle();
    const InstrumentTheme ember("Ember", true);
    EXPECT_EQ(part<QLabel>(*view, "folderStatus")->palette().color(QPalette::WindowText), ember.muted);
    auto* latency = panel.findChild<LatencyView*>();
    ASSERT_NE(latency, nullptr);
    EXPECT_EQ(part<QLabel>(*latency, "latencyHelp")->palette().color(QPalette::WindowText), ember.muted);
}

TEST_F(PanelUsageTest, LatencyMeasuresOnlyWhileTheNetworkViewIsShownAndFresh) {
    QSettings("Vantelo", "Vantelo").setValue("networkLatencyEnabled", true);
    auto model = makeModel();
    feed(*model, 0);
    InspectorPanel panel(model.get(), machine);
    segment(panel, "Network");
    auto* view = panel.findChild<LatencyView*>();
    ASSERT_NE(view, nullptr);
    // Built but never shown: the popup has not opened yet.
    feed(*model, 2);

    panel.show();
    ASSERT_TRUE(eventsUntil([&] { return view->monitor().measured().has_value(); }));
    EXPECT_EQ(line(*view, "latencyGateway"), "12.3 ms");
    EXPECT_EQ(line(*view, "latencyRemote"), "12.3 ms");
    EXPECT_EQ(test::fakeNetwork().pings(), onePass);
    // A new reading with the same device does not start another pass.
    feed(*model, 4);
    EXPECT_TRUE(view->monitor().measured().has_value());

    // Another view, a closed popup and stale data each stop it; nothing runs meanwhile.
    segment(panel, "CPU");
    EXPECT_FALSE(view->isVisible());
    feed(*model, 6);
    // No pass began while away: one would have said "Measuring…" at once.
    EXPECT_EQ(view->monitor().gateway(), "12.3 ms");
    segment(panel, "Network");
    ASSERT_TRUE(eventsUntil([&] { return view->monitor().measured().has_value(); }));
    EXPECT_EQ(test::fakeNetwork().pings().size(), 4u);

    panel.hide();
    feed(*model, 8);
    setClock(20);
    model->watchdogTick();
    settle();
    ASSERT_TRUE(model->stale());
    panel.show();
    settle();
    EXPECT_EQ(line(*view, "latencyGateway"), "Unavailable");
    EXPECT_EQ(line(*view, "latencyRemote"), "Unavailable");
    EXPECT_EQ(line(*view, "latencyTime"), std::nullopt);

    // Fresh again: one more pass, so the count shows nothing ran while hidden or stale.
    feed(*model, 20);
    ASSERT_TRUE(eventsUntil([&] { return view->monitor().measured().has_value(); }));
    EXPECT_EQ(test::fakeNetwork().pings().size(), 6u);
}

TEST_F(PanelUsageTest, SwitchIsOffByDefaultAndRemembered) {
    auto model = makeModel();
    feed(*model, 0);
    {
        InspectorPanel panel(model.get(), machine);
        auto* view = open<LatencyView>(panel, "Network");
        ASSERT_NE(view, nullptr);
        auto* toggle = part<QCheckBox>(*view, "latencySwitch");
        EXPECT_FALSE(toggle->isChecked());
        EXPECT_EQ(line(*view, "latencyHelp"), "Pings the IPv4 gateway and 1.1.1.1 while this inspector is open.");
        toggle->click();
        ASSERT_TRUE(eventsUntil([&] { return view->monitor().measured().has_value(); }));
    }
    EXPECT_TRUE(QSettings("Vantelo", "Vantelo").value("networkLatencyEnabled").toBool());
    InspectorPanel panel(model.get(), machine);
    auto* view = panel.findChild<LatencyView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(part<QCheckBox>(*view, "latencySwitch")->isChecked());
    EXPECT_EQ(test::fakeNetwork().pings(), onePass);
}

}  // namespace
}  // namespace vantelo
