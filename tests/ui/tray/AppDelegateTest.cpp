/*
 * Tests the tray delegate through test::DelegateFixture, which this class extends with saveGauge
 * to store a CPU recipe in the delegate's model. Each test launches the delegate with a list of
 * pins, pushes readings with feed or ages them with ageBy, then checks the recorded tray items:
 * their order, texts, tool tips, and how many times each part was set. Tests that change a setting
 * on the model call settle before checking the tray. Some tests call the StatusTexts helpers
 * directly. Others click items, open menus or close the popup to check how the popup, the anchor
 * and the context menu follow one another.
 */
#include <gtest/gtest.h>

#include <QToolTip>

#include <QFileDialog>

#include "ui/tray/TrayInk.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <fstream>

#include "tray/DelegateFixture.h"
#include "ui/InspectorPopup.h"
#include "ui/inspector/InspectorPanel.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/StatusTexts.h"

namespace vantelo {
namespace {

using Part = StatusItem::Part;

class AppDelegateTest : public test::DelegateFixture {
protected:
    // Saves a CPU recipe under the given title and returns its id. The id serves as a pin key and
    // as the file stem of the stored recipe (see id + ".json" below). A missing pane is passed on
    // as an empty string.
    std::string saveGauge(const std::string& title, std::optional<std::string> pane) {
        Recipe recipe;
        recipe.title = title;
        recipe.sensor = Sensor::cpu;
        return delegate->model().save(recipe, pane.value_or(""), std::nullopt);
    }
};

TEST_F(AppDelegateTest, PinsGiveTheItemsLeftToRight) {
    launch({"Network", "CPU"});
    EXPECT_EQ(tray.keys(), (std::vector<std::string>{"Network", "CPU"}));
    EXPECT_EQ(delegate->ordered(), (std::vector<std::string>{"Network", "CPU"}));

    // The duplicate "Memory" keeps only its first place, so the tray ends up with three items in
    // pin order.
    delegate->model().setPins({"Memory", "Network", "Disk Space", "Memory"});
    test::DelegateFixture::settle();
    EXPECT_EQ(tray.keys(), (std::vector<std::string>{"Memory", "Network", "Disk Space"}));
}

TEST_F(AppDelegateTest, OverviewStandsInWhenNoPinIsUsable) {
    // The three lists are: no pins, an explicit "Overview", and only names that match nothing.
    // Each must end with Overview as the one item.
    const std::vector<std::vector<std::string>> pinLists{{}, {"Overview"}, {"Nothing", "gone-gauge"}};
    for (const auto& pins : pinLists) {
        SCOPED_TRACE(pins.size());
        launch(pins);
        ASSERT_EQ(tray.keys(), std::vector<std::string>{"Overview"});
        StatusItem& overview = *tray.find("Overview");
        EXPECT_EQ(overview.symbol(), "gauge.with.dots.needle.50percent");
        // No reading yet: the model is stale.
        EXPECT_EQ(overview.title(), "· ");
        feed(reading(0, 5));
        // After the first reading, Overview shows its symbol with an empty title.
        EXPECT_EQ(overview.title(), "");
        EXPECT_EQ(overview.toolTip(), "Vantelo · Overview");
        delegate->applicationWillTerminate();
        // The delegate is terminated and dropped so that the next iteration's launch starts from
        // scratch.
        delegate.reset();
    }
}

TEST_F(AppDelegateTest, APinnedGaugeThatVanishesIsDroppedAtTheNextRefresh) {
    launch({});
    const std::string id = saveGauge("Load", "CPU");
    delegate->model().setPins({id, "CPU"});
    test::DelegateFixture::settle();
    ASSERT_EQ(tray.keys(), (std::vector<std::string>{id, "CPU"}));
    feed(reading(0, 37));
    // A gauge's title is the recipe title followed by the value with one decimal: 37 becomes "Load
    // 37.0%". It is drawn as an icon rather than a named symbol.
    EXPECT_EQ(tray.find(id)->title(), "Load 37.0%");
    EXPECT_FALSE(tray.find(id)->symbol());
    EXPECT_TRUE(tray.find(id)->icon());

    std::filesystem::remove(delegate->model().recipesDirectory() / (id + ".json"));
    delegate->model().reloadRecipes();
    test::DelegateFixture::settle();
    EXPECT_EQ(tray.keys(), std::vector<std::string>{"CPU"});
    // The tray drops the gauge whose file is gone, but the stored pin list still holds its id.
    EXPECT_EQ(delegate->model().pins(), (std::vector<std::string>{id, "CPU"}));
}

TEST_F(AppDelegateTest, DrawsOnlyWhenTheSignatureChanges) {
    launch({"CPU", "Network", "Memory"});
    // Counts how many times the item's picture was set. The single draw at launch is the baseline.
    auto draws = [&](const char* key) { return tray.count(key, Part::picture); };
    EXPECT_EQ(draws("CPU"), 1);
    EXPECT_EQ(draws("Network"), 1);
    EXPECT_EQ(draws("Memory"), 1);
    EXPECT_EQ(tray.find("CPU")->label(), "· …");
    EXPECT_EQ(tray.find("Network")->label(), "· ↓ — ↑ —");

    feed(reading(0, 37));
    EXPECT_EQ(draws("CPU"), 2);
    EXPECT_EQ(draws("Network"), 2);
    // The figure is drawn into the Memory icon too.
    EXPECT_EQ(draws("Memory"), 2);
    EXPECT_EQ(tray.find("CPU")->label(), "37%");
    EXPECT_EQ(tray.find("Network")->label(), "↓ 1.23 KB/s ↑ 30 B/s");
    // The number of Memory title updates is kept so the next step can show that an identical
    // reading sets no title.
    const int titles = tray.count("Memory", Part::title);

    // Same values two seconds later: nothing to redraw, whatever else the model published.
    feed(reading(2, 37));
    EXPECT_EQ(draws("CPU"), 2);
    EXPECT_EQ(draws("Network"), 2);
    EXPECT_EQ(draws("Memory"), 2);
    EXPECT_EQ(tray.count("Memory", Part::title), titles);
    // CPU's tool tip was set twice, once at launch and once for the first reading, and the repeat
    // did not set it again.
    EXPECT_EQ(tray.count("CPU", Part::toolTip), 2);

    // Same percentage, other core loads: the graph changes.
    feed(reading(4, 37, {90, 20, 30, 40}));
    // A change in core loads redraws CPU even though the total is still 37. Network's signature is
    // unchanged, so it is not redrawn.
    EXPECT_EQ(draws("CPU"), 3);
    EXPECT_EQ(draws("Network"), 2);

    // Going stale redraws once, with the prefix, and marks every tool tip.
    ageBy(10);
    EXPECT_EQ(draws("CPU"), 4);
    EXPECT_EQ(draws("Network"), 3);
    EXPECT_EQ(draws("Memory"), 3);
    EXPECT_EQ(tray.find("CPU")->label(), "· 37%");
    EXPECT_EQ(tray.find("Memory")->title(), "· 2.5 GB");
    for (const char* key : {"CPU", "Network", "Memory"})
        EXPECT_TRUE(tray.find(key)->toolTip().ends_with(" · awaiting fresh readings")) << key;
    delegate->model().setView("Memory");
    test::DelegateFixture::settle();
    // Changing which pane the model shows does not redraw any tray picture.
    EXPECT_EQ(draws("CPU"), 4);

    delegate->model().setCpuMenuStyle("History");
    test::DelegateFixture::settle();
    // The CPU menu style feeds the CPU picture only, so Memory keeps its count of 3.
    EXPECT_EQ(draws("CPU"), 5);
    EXPECT_EQ(draws("Memory"), 3);
}

TEST_F(AppDelegateTest, TheIconColourSettingRedrawsEveryIconAtOnce) {
    launch({"CPU", "Memory"});
    const int cpu = tray.count("CPU", Part::picture), memory = tray.count("Memory", Part::picture);
    delegate->model().setTrayIcons("Light");
    test::DelegateFixture::settle();
    // The "Light" choice sets the status bar to the light ink and redraws both icons once.
    EXPECT_EQ(delegate->statusBar().ink(), Ink(TrayInk::lightInk()));
    EXPECT_EQ(tray.count("CPU", Part::picture), cpu + 1);
    EXPECT_EQ(tray.count("Memory", Part::picture), memory + 1);
    // The same choice again draws nothing.
    delegate->model().setTrayIcons("Light");
    test::DelegateFixture::settle();
    EXPECT_EQ(tray.count("CPU", Part::picture), cpu + 1);
    delegate->model().setTrayIcons("Dark");
    test::DelegateFixture::settle();
    EXPECT_EQ(delegate->statusBar().ink(), Ink(TrayInk::darkInk()));
    // Switching to Dark draws every icon one more time, for a total of two redraws since launch.
    EXPECT_EQ(tray.count("Memory", Part::picture), memory + 2);
}

TEST_F(AppDelegateTest, TheAppearanceSettingColoursOurMenuToolTipsAndDialogsToo) {
    // The platform colour is read before launch so that "System" can later be checked against it.
    const QColor platform = QApplication::palette().color(QPalette::Window);
    launch({"CPU"});
    QMenu& menu = delegate->contextMenu();
    delegate->model().setAppearance("Dark");
    test::DelegateFixture::settle();
    EXPECT_LT(menu.palette().color(QPalette::Window).lightness(), 80);
    EXPECT_GT(menu.palette().color(QPalette::WindowText).lightness(), 200);
    EXPECT_LT(QToolTip::palette().color(QPalette::ToolTipBase).lightness(), 80);
    // A dialog made after the change is dark too, so the palette is applied application-wide, not
    // just to existing widgets.
    EXPECT_LT(QFileDialog().palette().color(QPalette::Window).lightness(), 80);
    delegate->model().setAppearance("Light");
    test::DelegateFixture::settle();
    EXPECT_GT(menu.palette().color(QPalette::Window).lightness(), 200);
    EXPECT_LT(QToolTip::palette().color(QPalette::ToolTipText).lightness(), 60);
    // "System" on a desktop that says nothing of its look: the platform's own palette again.
    delegate->model().setAppearance("System");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), platform);
}

TEST_F(AppDelegateTest, CpuPointsFollowTheMenuStyle) {
    const std::vector<Reading> history{reading(0, 10, {0, 10, 50, 70}), reading(2, 20, {100, 50, 0, 10})};
    const std::function<std::vector<CoreBank>(std::size_t)> banks = [](std::size_t) {
        return std::vector<CoreBank>{{"E", std::nullopt, {0, 1}}, {"none", std::nullopt, {}}, {"P", std::nullopt, {2, 3, 9}}};
    };
    struct Case {
        std::string style;
        std::vector<double> points;
    };
    // With the banks below: Cores returns the latest per-core loads. History returns the totals
    // (10, 20). Clusters averages each bank over the cores present: E gives (100+50)/2 = 75, the
    // empty bank is skipped, and P gives (0+10)/2 = 5 because core 9 is missing. An unknown style
    // gives the Clusters result.
    const Case cases[] = {{"Cores", {100, 50, 0, 10}}, {"History", {10, 20}}, {"Clusters", {75, 5}}, {"?", {75, 5}}};
    for (const Case& c : cases) {
        EXPECT_EQ(StatusTexts::cpuPoints(c.style, history.back(), history, banks), c.points) << c.style;
    }
    // Without a latest reading, no points are returned.
    EXPECT_TRUE(StatusTexts::cpuPoints("Cores", std::nullopt, {}, banks).empty());
    std::vector<Reading> long_history;
    for (int i = 0; i < 25; ++i) long_history.push_back(reading(2.0 * i, i));
    const auto last = StatusTexts::cpuPoints("History", long_history.back(), long_history, banks);
    ASSERT_EQ(last.size(), 20u);
    EXPECT_EQ(last.front(), 5);
    // 25 readings with totals 0 to 24: History keeps only the last 20, which are 5 through 24.
    EXPECT_EQ(last.back(), 24);
}

TEST_F(AppDelegateTest, ToolTipsAndAccessibleTexts) {
    launch({"CPU", "Memory", "Disk Space"});
    EXPECT_EQ(tray.find("CPU")->toolTip(), "Vantelo · CPU · … · awaiting fresh readings");
    EXPECT_EQ(tray.find("Memory")->toolTip(), "Vantelo · Memory · — · awaiting fresh readings");
    // While stale, the accessible text puts " · " before the placeholder. When fresh, a space
    // separates the name and the value.
    EXPECT_EQ(tray.find("CPU")->accessibleText(), "Vantelo CPU · …");
    EXPECT_EQ(tray.find("Memory")->accessibleText(), "Vantelo Memory · —");
    feed(reading(0, 37));
    EXPECT_EQ(tray.find("CPU")->toolTip(), "Vantelo · CPU · 37%");
    EXPECT_EQ(tray.find("Memory")->toolTip(), "Vantelo · Memory · 2.5 GB");
    EXPECT_EQ(tray.find("CPU")->accessibleText(), "Vantelo CPU 37%");
    EXPECT_EQ(tray.find("Memory")->accessibleText(), "Vantelo Memory 2.5 GB");
    // Disk Space gets its value from the fed reading, the same as CPU and Memory.
    EXPECT_EQ(tray.find("Disk Space")->title(), "120 GB");
    EXPECT_EQ(tray.find("Disk Space")->toolTip(), "Vantelo · Disk Space · 120 GB");
}

TEST_F(AppDelegateTest, NetworkDetailNamesTheRouteAndEveryLink) {
    launch({"Network"});
    Reading r = reading(0, 1);
    r.defaultDevice = "wlan0";
    r.links = std::vector<LinkReading>{{"wlan0", "Wi-Fi", 0, 0, 1200, std::nullopt}, {"eth0", "Ethernet", 0, 0, 0, 45e6}};
    feed(r);
    // In the per-link lines, rates show fewer digits than in the headline (1.2 KB/s against 1.23
    // KB/s), and a missing upload shows as "—".
    const std::string detail = "Default route: Wi-Fi (wlan0) · Wi-Fi (wlan0) ↓ 1.2 KB/s ↑ —\nEthernet (eth0) ↓ 0 B/s ↑ 45.0 MB/s";
    EXPECT_EQ(tray.find("Network")->toolTip(), "Vantelo · Network · ↓ 1.23 KB/s ↑ 30 B/s · " + detail);
    // The accessible text splits the download and upload rates onto two lines, where the tool tip
    // keeps them on one.
    EXPECT_EQ(tray.find("Network")->accessibleText(), "Vantelo Network ↓ 1.23 KB/s\n↑ 30 B/s · " + detail);

    struct Case {
        std::optional<std::string> device;
        std::optional<std::vector<LinkReading>> links;
        std::optional<std::string> detail;
    };
    // The cases are: neither field gives "Unavailable"; only an empty link list gives no detail at
    // all; an empty device name reads as no default route; a device without links names it and
    // then "Unavailable".
    const Case cases[] = {
        {std::nullopt, std::nullopt, "Unavailable"},
        {std::nullopt, std::vector<LinkReading>{}, std::nullopt},
        {"", std::vector<LinkReading>{}, "Default route: No default route"},
        {"tun0", std::nullopt, "Default route: tun0 · Unavailable"},
    };
    for (const Case& c : cases) {
        Reading plain;
        plain.defaultDevice = c.device;
        plain.links = c.links;
        EXPECT_EQ(StatusTexts::networkDetail(plain), c.detail) << c.detail.value_or("(none)");
    }
}

// A tray program mostly sits there: the popup and the menu cost nothing until first wanted.
TEST_F(AppDelegateTest, NoWindowIsBuiltBeforeTheFirstClick) {
    const qsizetype before = QApplication::topLevelWidgets().size();
    launch({"CPU", "Network"});
    feed(reading(0, 37));
    // Launching and taking a reading adds no top-level widget.
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
    EXPECT_FALSE(delegate->popoverVisible());

    delegate->statusBar().activate(*tray.find("CPU"), QPoint(10, 10));
    EXPECT_TRUE(delegate->popoverVisible());
    // The first activation builds the popup and makes it a top-level widget.
    EXPECT_TRUE(QApplication::topLevelWidgets().contains(&delegate->popover()));
    delegate->popover().hide();

    delegate->statusBar().requestMenu(*tray.find("CPU"), QPoint(10, 10));
    EXPECT_TRUE(delegate->contextMenu().isVisible());
    EXPECT_TRUE(QApplication::topLevelWidgets().contains(&delegate->contextMenu()));
    delegate->contextMenu().hide();
}

TEST_F(AppDelegateTest, ClickTogglesThePopupOnItsItem) {
    launch({"CPU", "Network"});
    StatusItem& cpu = *tray.find("CPU");
    StatusItem& network = *tray.find("Network");
    InspectorPopup& popup = delegate->popover();

    delegate->statusBar().activate(cpu, QPoint(300, 5));
    ASSERT_TRUE(popup.isVisible());
    EXPECT_EQ(delegate->anchor(), "CPU");
    EXPECT_TRUE(cpu.highlighted());
    EXPECT_EQ(delegate->model().view(), "CPU");
    EXPECT_EQ(popup.size(), QSize(545, 610));
    // The popup is 545×610 and is centred horizontally on the click's x of 300.
    EXPECT_EQ(popup.geometry().center().x(), 300);
    // The popup heads with the Model's finding for the section it opened on.
    EXPECT_EQ(popup.findingTitle()->text().toStdString(), delegate->model().finding().title);
    EXPECT_FALSE(popup.findingTitle()->text().isEmpty());

    // Activating another item while the popup is open moves the anchor and the highlight without
    // closing the popup. No click point is needed.
    delegate->statusBar().activate(network, std::nullopt);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(delegate->anchor(), "Network");
    EXPECT_FALSE(cpu.highlighted());
    EXPECT_TRUE(network.highlighted());
    EXPECT_EQ(delegate->model().view(), "Network");

    delegate->statusBar().activate(network, std::nullopt);
    // Activating the anchored item again hides the popup and clears both the anchor and the
    // highlight.
    EXPECT_FALSE(popup.isVisible());
    EXPECT_FALSE(delegate->anchor());
    EXPECT_FALSE(network.highlighted());

    delegate->statusBar().activate(network, std::nullopt);
    EXPECT_TRUE(popup.isVisible());
    popup.close();
    // Closing the popup directly also clears the anchor.
    EXPECT_FALSE(delegate->anchor());
}

TEST_F(AppDelegateTest, AGaugeOpensOnItsPane) {
    launch({});
    struct Case {
        std::optional<std::string> pane;
        std::string view;
    };
    // The pane "Memory" opens Memory. No pane, or the pane "Processes", opens Overview.
    const Case cases[] = {{"Memory", "Memory"}, {std::nullopt, "Overview"}, {"Processes", "Overview"}};
    for (const Case& c : cases) {
        const std::string id = saveGauge("Busy", c.pane);
        delegate->model().setPins({id});
        test::DelegateFixture::settle();
        ASSERT_NE(tray.find(id), nullptr);
        delegate->statusBar().activate(*tray.find(id), QPoint(10, 10));
        EXPECT_EQ(delegate->model().view(), c.view) << c.pane.value_or("(none)");
        EXPECT_EQ(StatusTexts::sectionFor(id, delegate->model().recipes()).gauge, id);
        // Opening through a gauge leaves no selection in the model.
        EXPECT_FALSE(delegate->model().selection());
        delegate->popover().hide();
    }
}

TEST_F(AppDelegateTest, ReopenShowsTheFirstItemsPopup) {
    launch({"Memory", "CPU"});
    // Reopening opens the popup on the first pinned item, here Memory.
    EXPECT_TRUE(delegate->applicationShouldHandleReopen());
    EXPECT_TRUE(delegate->popover().isVisible());
    EXPECT_EQ(delegate->anchor(), "Memory");
    EXPECT_EQ(delegate->model().view(), "Memory");
}

TEST_F(AppDelegateTest, SettingsClosesThePopupAndAsksForTheWindow) {
    launch({"CPU", "Memory"});
    int asked = 0;
    QObject::connect(delegate.get(), &AppDelegate::settingsRequested, [&] { ++asked; });
    delegate->statusBar().activate(*tray.find("CPU"), QPoint(10, 10));
    emit delegate->popover().settingsRequested();
    EXPECT_EQ(asked, 1);
    // The popup's request is passed on as the delegate's signal and closes the popup.
    EXPECT_FALSE(delegate->popover().isVisible());

    // The menu of the item it is asked for: its own "Show …" first.
    delegate->statusBar().requestMenu(*tray.find("Memory"), QPoint(10, 10));
    const QList<QAction*> actions = delegate->contextMenu().actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), "Show Memory");
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "Settings…");
    EXPECT_EQ(actions[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(actions[3]->text(), "Quit Vantelo");
    EXPECT_EQ(actions[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    actions[2]->trigger();
    EXPECT_EQ(asked, 2);
    // "Show Memory" opens the popup anchored on the item the menu was asked for.
    actions[0]->trigger();
    EXPECT_TRUE(delegate->popoverVisible());
    EXPECT_EQ(delegate->anchor(), "Memory");
    delegate->contextMenu().hide();

    // Asked again for another item, the menu holds that item's entries only.
    delegate->statusBar().requestMenu(*tray.find("CPU"), QPoint(10, 10));
    // The menu is rebuilt for each request: it still holds four entries, not the earlier ones plus
    // new ones.
    EXPECT_EQ(delegate->contextMenu().actions().size(), 4);
    EXPECT_EQ(delegate->contextMenu().actions()[0]->text(), "Show CPU");
    delegate->contextMenu().hide();
}

TEST_F(AppDelegateTest, PopupHostsTheInspectorAndItsGearOpensTheSharedSettings) {
    launch({"CPU"});
    delegate->statusBar().activate(*tray.find("CPU"), QPoint(10, 10));
    auto* panel = qobject_cast<InspectorPanel*>(delegate->popover().content());
    ASSERT_TRUE(panel);
    // The inspector panel fills the whole popup.
    EXPECT_EQ(panel->geometry(), delegate->popover().rect());
    panel->findChild<QToolButton*>("settings")->click();
    // The gear button, found by its object name "settings", closes the popup and opens the
    // settings window shared for this model.
    EXPECT_FALSE(delegate->popover().isVisible());
    SettingsWindow& window = SettingsWindow::shared(delegate->model());
    EXPECT_TRUE(window.isVisible());
    window.close();
}

}  // namespace
}  // namespace vantelo
