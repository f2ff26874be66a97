#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>

#include "PanelFixture.h"
#include "ui/ChipFixtures.h"
#include "ui/chip/CPUCoreGrid.h"
#include "ui/chip/ChipTexts.h"
#include "ui/chip/ChipView.h"
#include "ui/chip/GPUReadout.h"
#include "ui/inspector/ChipPlace.h"
#include "ui/inspector/InspectorPanel.h"
#include "ui/settings/SettingsWindow.h"

namespace vantelo {
namespace {

ChipViewInput input(const std::vector<Reading>& history, const ChipHardware& chip, bool stale = false) {
    ChipViewInput in;
    in.frames = &history;
    in.reading = history.back();
    in.skin = InstrumentTheme("Graphite", true);
    in.stale = stale;
    in.chip = chip;
    return in;
}

std::vector<std::string> spotNames(const PlannedView& view) {
    std::vector<std::string> names;
    for (const QWidget* spot : view.spots()) names.push_back(spot->accessibleName().toStdString());
    return names;
}

TEST(ChipView, UpdatesInPlaceWithOneAccessibleElementPerRow) {
    ChipView view;
    const auto history = test::chipHistory(30, 16, test::chipStart, [](int i, int c) { return double(i + c); });
    view.setInput(input(history, test::threeClusterArm()));
    EXPECT_EQ(view.size(), view.plan().size.toSize());
    EXPECT_EQ(view.size().width(), 344);
    EXPECT_EQ(view.accessibleName(), "Three-Cluster SoC");
    ASSERT_EQ(view.spots().size(), 4u);  // three rows and the GPU strip
    const std::vector<QWidget*> before = view.spots();
    EXPECT_EQ(spotNames(view).back(), "GPU load history");
    EXPECT_EQ(spotNames(view)[1].rfind("Performance 1, 6 cores, 3.23 GHz, Core 4, 33.0%", 0), 0u) << spotNames(view)[1];

    // A new reading: the same elements say the new values.
    auto later = history;
    later.push_back(later.back());
    later.back().date = later.back().date + 2;
    later.back().cores[4] = 77;
    view.setInput(input(later, test::threeClusterArm()));
    EXPECT_EQ(view.spots(), before);
    EXPECT_EQ(spotNames(view)[1].rfind("Performance 1, 6 cores, 3.23 GHz, Core 4, 77.0%", 0), 0u);

    // A machine with fewer rows drops the extra elements.
    const auto two = test::chipHistory(30, 2, test::chipStart, [](int, int) { return 5.0; });
    view.setInput(input(two, test::twoCoreVm()));
    EXPECT_EQ(view.spots().size(), 2u);
    EXPECT_EQ(view.findChildren<QWidget*>(QStringLiteral("spot")).size(), 2);
}

TEST(ChipView, CloseActionShowsTheCloseButton) {
    ChipView view;
    const auto history = test::chipHistory(30, 2, test::chipStart, [](int, int) { return 5.0; });
    view.setInput(input(history, test::twoCoreVm()));
    EXPECT_FALSE(view.closeButton()->isVisibleTo(&view));
    EXPECT_FALSE(view.plan().close);

    int closed = 0;
    view.setClose([&] { ++closed; });
    view.setInput(input(history, test::twoCoreVm()));
    ASSERT_TRUE(view.plan().close);
    QToolButton* button = view.closeButton();
    EXPECT_TRUE(button->isVisibleTo(&view));
    EXPECT_EQ(button->geometry(), view.plan().close->toAlignedRect());
    EXPECT_EQ(button->accessibleName(), "Close chip meter");
    EXPECT_EQ(button->toolTip(), "Close chip meter");
    EXPECT_EQ(button->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    button->click();
    EXPECT_EQ(closed, 1);
    // The title makes room for the button.
    EXPECT_LE(view.plan().texts[0].rect.right(), view.plan().close->left());

    view.setClose({});
    view.setInput(input(history, test::twoCoreVm()));
    EXPECT_FALSE(view.closeButton()->isVisibleTo(&view));
}

TEST(ChipView, ClockHelpIsTheToolTipOverTheClock) {
    ChipView view;
    const auto history = test::chipHistory(30, 16, test::chipStart, [](int, int) { return 5.0; });
    view.setInput(input(history, test::threeClusterArm()));
    view.show();
    ASSERT_EQ(view.plan().help.size(), 3u);
    const QPoint clock = view.plan().help[1].rect.center().toPoint();
    QHelpEvent help(QEvent::ToolTip, clock, view.mapToGlobal(clock));
    QApplication::sendEvent(&view, &help);
    EXPECT_EQ(QToolTip::text(), "Average clock while this cluster was active during the last sample.");
    QToolTip::hideText();
}

TEST(CPUCoreGrid, TakesTheWidthItsLayoutGives) {
    QWidget host;
    auto* layout = new QHBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* grid = new CPUCoreGrid(&host);
    layout->addWidget(grid);
    Reading r;
    r.cores = std::vector<double>(64, 25);
    grid->setInput(r, InstrumentTheme("Cobalt", false), 8, test::server(64, 2));
    host.resize(521, 400);
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(grid->width(), 521);
    EXPECT_EQ(grid->plan().size.width(), 521);
    EXPECT_EQ(grid->height(), grid->heightForWidth(521));
    ASSERT_EQ(grid->spots().size(), 64u);
    EXPECT_EQ(grid->spots()[63]->accessibleName(), "CPU core 63");
    EXPECT_EQ(grid->spots()[63]->accessibleDescription(), "25.0%");
    // Eight columns: core 8 starts the second row of the first bank.
    EXPECT_EQ(grid->plan().cells[8].rect.left(), 0);
    EXPECT_GT(grid->plan().cells[8].rect.top(), grid->plan().cells[7].rect.top());
}

class ChipSettingsTest : public test::PanelFixture {};

QImage grab(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

TEST_F(ChipSettingsTest, TilesAndPreviewGoLiveWithTheFirstReading) {
    auto model = makeModel();
    SettingsWindow& window = SettingsWindow::open(*model);
    settle();
    auto* preview = window.findChild<QWidget*>("chipPreview");
    auto* title = window.findChild<QWidget*>("chipPreviewTitle");
    auto* tile = window.findChild<QAbstractButton*>("Phosphor");
    ASSERT_TRUE(preview && title && tile);
    EXPECT_FALSE(preview->isVisible());
    EXPECT_FALSE(title->isVisible());
    const QImage waiting = grab(tile);

    const std::size_t cores = std::max<std::size_t>(1, ChipHardware::current().groups(2).front().ids.size());
    auto history = test::chipHistory(10, int(cores), test::origin, [](int i, int) { return 10.0 * i; });
    model->merge(history);
    settle();
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(title->isVisible());
    auto* view = preview->findChild<ChipView*>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->plan().size.width(), 344);
    EXPECT_EQ(view->plan().skin, InstrumentTheme("Phosphor", false));
    // The newest slot of the first core holds the newest reading.
    EXPECT_EQ(view->plan().strips[0].strip.values[29], 90.0);
    EXPECT_EQ(tile->accessibleName(), "Phosphor");
    EXPECT_EQ(tile->accessibleDescription(), "Selected");
    EXPECT_GE(tile->height(), 60);
    const QImage live = grab(tile);
    EXPECT_NE(live, waiting);

    // The preview follows the palette; the tiles keep their own.
    model->setPalette("Ember");
    settle();
    EXPECT_EQ(view->plan().skin.name, "Ember");
    EXPECT_EQ(tile->accessibleDescription(), "");
    window.close();
}

TEST_F(ChipSettingsTest, AHiddenWindowCatchesUpWhenShown) {
    auto model = makeModel();
    SettingsWindow& window = SettingsWindow::shared(*model);
    const std::size_t cores = std::max<std::size_t>(1, ChipHardware::current().groups(2).front().ids.size());
    model->merge(test::chipHistory(10, int(cores), test::origin, [](int i, int) { return 5.0 * i; }));
    settle();
    auto* preview = window.findChild<QWidget*>("chipPreview");
    auto* view = preview->findChild<ChipView*>();
    EXPECT_TRUE(view->plan().strips.empty()) << "no chip work for a window nobody sees";
    SettingsWindow::open(*model);
    settle();
    EXPECT_TRUE(preview->isVisible());
    ASSERT_FALSE(view->plan().strips.empty());
    EXPECT_EQ(view->plan().strips[0].strip.values[29], 45.0);
    window.close();
}

class ChipPlaceTest : public test::PanelFixture {};

TEST_F(ChipPlaceTest, TheCpuSectionFollowsEveryMomentWithTheSameWidgets) {
    auto model = makeModel();
    InspectorPanel panel(model.get(), InspectorPanel::Machine{2, 1ull << 30});
    using Place = InspectorPanel::Place;
    auto* chip = qobject_cast<ChipPlace*>(panel.hosted(Place::chipView));
    auto* gpu = qobject_cast<GpuPlace*>(panel.hosted(Place::gpuReadout));
    ASSERT_TRUE(chip && gpu);
    model->setView("CPU");
    settle();
    EXPECT_FALSE(chip->isVisibleTo(&panel)) << "nothing to draw before the first reading";

    const std::size_t cores = ChipHardware::current().groups(2).front().ids.size();
    auto history = test::chipHistory(20, int(cores), test::origin, [](int i, int) { return 3.0 * i; });
    history[10].gpu.reset();
    model->merge(history);
    settle();
    ChipView* view = chip->view();
    EXPECT_TRUE(chip->isVisibleTo(&panel));
    EXPECT_EQ(view->plan().strips[0].strip.values[29], 57.0);
    EXPECT_TRUE(view->plan().text(QStringLiteral("Live")));
    EXPECT_EQ(chip->grid()->plan().rows.front().value, "57.0%");
    EXPECT_EQ(gpu->readout()->plan().texts[1].text, "19.0%");

    // Scrubbing to an earlier reading: its own minute ends there, and it is no longer live.
    panel.scrub(history[10].date);
    settle();
    EXPECT_EQ(chip->view(), view);
    EXPECT_EQ(view->plan().strips[0].strip.values[29], 30.0);
    EXPECT_EQ(chip->grid()->plan().rows.front().value, "30.0%");
    EXPECT_EQ(gpu->readout()->plan().texts[1].text, "Load unavailable");

    // Back to live, and the recorder falls silent: the view dims and its minute slides on.
    panel.backToLive();
    setClock(20);
    model->watchdogTick();
    settle();
    ASSERT_TRUE(model->stale());
    EXPECT_EQ(view->plan().strips[0].opacity, 0.5);
    EXPECT_FALSE(view->plan().text(QStringLiteral("Live")));
    EXPECT_FALSE(view->plan().strips[0].strip.values[29]);

    // The palette follows the settings without a new widget.
    model->setPalette("Ember");
    settle();
    EXPECT_EQ(view->plan().skin.name, "Ember");
    EXPECT_EQ(chip->view(), view);
}

TEST(ChipPlace, TheHandleSitsRightOfTheChipView) {
    ChipPlace place(test::twoCoreVm());
    auto* handle = new QPushButton(QStringLiteral(" Float CPU & GPU"));
    place.setHandle(handle);
    EXPECT_EQ(place.handle(), handle);
    EXPECT_EQ(handle->parentWidget(), &place);
    QPointer<QPushButton> first = handle;
    place.setHandle(new QPushButton(QStringLiteral("other")));
    EXPECT_TRUE(first.isNull());
    place.setHandle(nullptr);
    EXPECT_EQ(place.handle(), nullptr);
}

}  // namespace
}  // namespace vantelo
