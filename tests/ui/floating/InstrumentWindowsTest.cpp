#include <QTest>
#include <QTimer>

#include "FloatingTestSupport.h"
#include "PanelFixture.h"
#include "ui/floating/FloatingInstrument.h"
#include "ui/floating/InstrumentWindows.h"
#include "ui/floating/MeterPanel.h"
#include "ui/floating/PanelGeometry.h"
#include "ui/floating/TearOffHandle.h"

namespace vantelo {
namespace {

Recipe gaugeRecipe(const std::string& title) {
    Recipe recipe;
    recipe.title = title;
    recipe.sensor = Sensor::cpu;
    return recipe;
}

class InstrumentWindowsTest : public test::PanelFixture {
protected:
    InstrumentWindowsTest() : model(makeModel()), windows(model.get(), [this] { ++inspected; }, options()) {}

    InstrumentWindows::Options options() {
        InstrumentWindows::Options o;
        o.clock = [now = now_] { return *now; };
        o.buttonsDown = [this] { return buttonHeld; };
        o.pointer = [this] { return pointer; };
        o.screens = [] { return std::vector<QRect>{screen, secondScreen}; };
        o.processorName = "Test CPU 9000";
        // Charts of a chart's size.
        o.charts = [](const Instrument&, const std::function<void()>&, QWidget* parent) {
            auto* chart = new QWidget(parent);
            chart->setMinimumSize(240, 120);
            return InstrumentChart{chart, {}};
        };
        return o;
    }
    static QPoint origin(const MeterPanel& panel) { return panel.frameGeometry().topLeft(); }

    static constexpr QRect screen{0, 0, 1024, 768};
    static constexpr QRect secondScreen{1024, 0, 800, 600};
    std::unique_ptr<Model> model;
    int inspected = 0;
    bool buttonHeld = false;
    QPoint pointer{500, 400};
    InstrumentWindows windows;
};

TEST_F(InstrumentWindowsTest, TitlesNameTheInstrument) {
    EXPECT_EQ(windows.show(Instrument::network()).windowTitle(), "Network throughput");
    EXPECT_EQ(windows.show(Instrument::chip()).windowTitle(), "Test CPU 9000");
    EXPECT_EQ(windows.show(Instrument::gauge(gaugeRecipe("Compiler jobs"))).windowTitle(), "Compiler jobs");
    ASSERT_EQ(windows.meters().size(), 3u);
    EXPECT_EQ(windows.meters()[0].instrument, Instrument::network());
    EXPECT_EQ(windows.meters()[1].instrument, Instrument::chip());
}

TEST_F(InstrumentWindowsTest, PanelsFloatAboveOthersAndOnlyTheChipHasNoFrame) {
    for (const Instrument& instrument : {Instrument::network(), Instrument::chip()}) {
        const Qt::WindowFlags flags = windows.show(instrument).windowFlags();
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
        EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(bool(flags & Qt::FramelessWindowHint), instrument == Instrument::chip());
        // It may take the keyboard when clicked, but not when it appears.
        EXPECT_FALSE(flags & Qt::WindowDoesNotAcceptFocus);
        EXPECT_TRUE(windows.panel(instrument)->testAttribute(Qt::WA_ShowWithoutActivating));
    }
}

TEST_F(InstrumentWindowsTest, ClickingAHandleTwiceOpensOnePanel) {
    TearOffHandle handle(Instrument::chip(), [this](const Instrument& i, std::optional<QPoint> p) { windows.show(i, p); });
    handle.resize(24, 24);
    handle.show();
    QTest::mouseClick(&handle, Qt::LeftButton, {}, QPoint(12, 12));
    QTest::mouseClick(&handle, Qt::LeftButton, {}, QPoint(12, 12));
    ASSERT_EQ(windows.meters().size(), 1u);
    EXPECT_TRUE(windows.meters()[0].panel->isVisible());
}

TEST_F(InstrumentWindowsTest, AThreePointDragOpensCentredAFourPointDragAtThePointer) {
    TearOffHandle network(Instrument::network(), [this](const Instrument& i, std::optional<QPoint> p) { windows.show(i, p); });
    network.setGeometry(10, 10, 24, 24);
    network.show();
    const QPoint start = network.mapToGlobal(QPoint(12, 12));
    test::drag(network, start, start + QPoint(0, 3));
    MeterPanel* panel = windows.panel(Instrument::network());
    ASSERT_NE(panel, nullptr);
    // Within the window frame's few pixels.
    const QPoint offCentre = panel->frameGeometry().center() - screen.center();
    EXPECT_LE(offCentre.manhattanLength(), 4) << offCentre.x() << "," << offCentre.y();

    // Dragged again: the same panel moves to where the pointer was let go.
    const QPoint drop(300, 200);
    test::drag(network, start, drop);
    ASSERT_EQ(windows.meters().size(), 1u);
    EXPECT_EQ(origin(*panel), dropOrigin(drop));
}

TEST_F(InstrumentWindowsTest, NewPanelsGoBesideTheLastOneCoveringNone) {
    // With a reading the charts show, at their full size.
    Reading reading;
    reading.date = test::origin;
    model->merge({reading});
    const MeterPanel& first = windows.show(Instrument::network(), QPoint(200, 150));
    const MeterPanel& second = windows.show(Instrument::chip());
    const MeterPanel& third = windows.show(Instrument::gauge(gaugeRecipe("Load")));
    // Against the last one's right edge, tops lined up.
    EXPECT_EQ(origin(second), QPoint(first.frameGeometry().right() + 1, first.frameGeometry().top()));
    EXPECT_EQ(origin(third), QPoint(second.frameGeometry().right() + 1, second.frameGeometry().top()));
    const std::vector<const MeterPanel*> all{&first, &second, &third};
    for (const MeterPanel* a : all) {
        for (const MeterPanel* b : all) {
            if (a != b) {
                EXPECT_FALSE(a->frameGeometry().intersects(b->frameGeometry()));
            }
        }
    }
}

TEST_F(InstrumentWindowsTest, ClosingForgetsThePanelAndTearingOffAgainMakesANewOne) {
    MeterPanel& first = windows.show(Instrument::chip());
    QPointer<MeterPanel> watch(&first);
    first.close();
    EXPECT_TRUE(windows.meters().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());

    MeterPanel& again = windows.show(Instrument::chip());
    ASSERT_EQ(windows.meters().size(), 1u);
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(windows.meters()[0].panel, &again);
}

TEST_F(InstrumentWindowsTest, ADropIsKeptOnTheScreenUnderThePoint) {
    const MeterPanel& panel = windows.show(Instrument::network(), QPoint(1020, 760));
    EXPECT_TRUE(screen.contains(panel.frameGeometry()));
    EXPECT_EQ(panel.frameGeometry().bottomRight(), screen.bottomRight());

    // Dropped on the second screen, near its left edge: kept there, not pushed back onto the first.
    windows.show(Instrument::network(), QPoint(1030, 590));
    EXPECT_TRUE(secondScreen.contains(panel.frameGeometry()));
}

TEST_F(InstrumentWindowsTest, AMovedPanelSnapsToItsNeighbourAfterItRests) {
    MeterPanel& left = windows.show(Instrument::network(), QPoint(125, 110));  // top-left at (100, 100)
    MeterPanel& right = windows.show(Instrument::chip());
    QCoreApplication::processEvents();
    const QRect l = left.frameGeometry();
    right.move(l.x() + l.width() + 10, l.y() + 4);
    EXPECT_TRUE(windows.snapPending(right));
    EXPECT_EQ(right.findChild<QTimer*>("snapTimer")->interval(), 150);
    EXPECT_EQ(origin(right), QPoint(l.x() + l.width() + 10, l.y() + 4));

    // Still held: it waits for the button.
    buttonHeld = true;
    windows.snap(right);
    EXPECT_EQ(origin(right), QPoint(l.x() + l.width() + 10, l.y() + 4));
    EXPECT_TRUE(windows.snapPending(right));

    buttonHeld = false;
    windows.snap(right);
    EXPECT_EQ(origin(right), QPoint(l.x() + l.width(), l.y()));
}

TEST_F(InstrumentWindowsTest, HiddenPanelsNeitherSnapNorAttract) {
    MeterPanel& left = windows.show(Instrument::network(), QPoint(125, 110));
    MeterPanel& right = windows.show(Instrument::chip());
    const QRect l = left.frameGeometry();
    const QPoint near(l.x() + l.width() + 10, l.y() + 4);
    right.move(near);
    right.hide();
    windows.snap(right);
    EXPECT_EQ(origin(right), near);

    right.show();
    left.hide();
    windows.snap(right);
    EXPECT_EQ(origin(right), near);
}

TEST(InstrumentWindowsTimer, TheSnapRunsOnItsOwnAfterTheDelay) {
    test::TempDir data;
    Model::Options modelOptions;
    modelOptions.executable = "/nonexistent/vantelo";
    modelOptions.dataRoot = data.path();
    Model model(modelOptions);
    InstrumentWindows::Options options;
    options.snapDelay = std::chrono::milliseconds(0);
    options.buttonsDown = [] { return false; };
    options.screens = [] { return std::vector<QRect>{{0, 0, 1024, 768}}; };
    options.processorName = "CPU";
    InstrumentWindows windows(&model, {}, options);
    MeterPanel& left = windows.show(Instrument::network(), QPoint(125, 110));
    MeterPanel& right = windows.show(Instrument::chip());
    QCoreApplication::processEvents();
    const QRect l = left.frameGeometry();
    right.move(l.x() + l.width() + 10, l.y() + 4);
    const QPoint attached(l.x() + l.width(), l.y());
    EXPECT_TRUE(QTest::qWaitFor([&] { return right.frameGeometry().topLeft() == attached; }, 2000))
        << right.frameGeometry().x() << "," << right.frameGeometry().y();
}

}  // namespace
}  // namespace vantelo
