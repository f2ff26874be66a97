#include <gtest/gtest.h>

#include <QTest>

#include "FloatingTestSupport.h"
#include "ui/floating/TearOffHandle.h"

namespace vantelo {
namespace {

struct Call {
    Instrument instrument;
    std::optional<QPoint> point;
};

class TearOffHandleTest : public ::testing::Test {
protected:
    TearOffHandleTest() : handle(Instrument::network(), [this](const Instrument& i, std::optional<QPoint> p) {
                              calls.push_back({i, p});
                          }) {
        handle.resize(24, 24);
        handle.show();
    }
    QPoint centre() const { return handle.mapToGlobal(QPoint(12, 12)); }

    std::vector<Call> calls;
    TearOffHandle handle;
};

TEST_F(TearOffHandleTest, AClickDetachesOnceWithoutAPoint) {
    QTest::mouseClick(&handle, Qt::LeftButton, {}, QPoint(12, 12));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].instrument, Instrument::network());
    EXPECT_EQ(calls[0].point, std::nullopt);
}

TEST_F(TearOffHandleTest, ADragOfThreePointsIsAClick) {
    test::drag(handle, centre(), centre() + QPoint(3, 0));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].point, std::nullopt);
}

TEST_F(TearOffHandleTest, ADragOfFourPointsDetachesWhereThePointerWasLetGo) {
    // Diagonal: 4 points in a straight line, though neither axis moved 4.
    const QPoint end = centre() + QPoint(3, 3);
    test::drag(handle, centre(), end);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].point, end);

    calls.clear();
    const QPoint far = centre() + QPoint(400, 250);
    test::drag(handle, centre(), far);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].point, far);
}

TEST_F(TearOffHandleTest, ADragThatComesBackStillCountsAsADrag) {
    test::sendMouse(handle, QEvent::MouseButtonPress, centre(), Qt::LeftButton);
    test::sendMouse(handle, QEvent::MouseMove, centre() + QPoint(30, 0), Qt::LeftButton);
    test::sendMouse(handle, QEvent::MouseMove, centre(), Qt::LeftButton);
    test::sendMouse(handle, QEvent::MouseButtonRelease, centre(), Qt::NoButton);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].point, centre());
}

TEST_F(TearOffHandleTest, TheKeyboardClicksToo) {
    handle.setFocus();
    QTest::keyClick(&handle, Qt::Key_Space);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].point, std::nullopt);
}

TEST(TearOffHandleTexts, NameTheInstrument) {
    Recipe recipe;
    recipe.title = "Compiler jobs";
    const TearOffHandle gauge(Instrument::gauge(recipe), {});
    EXPECT_EQ(gauge.toolTip(), "Click or drag to float Compiler jobs");
    EXPECT_EQ(gauge.accessibleName(), "Float Compiler jobs");

    const TearOffHandle network(Instrument::network(), {});
    EXPECT_EQ(network.toolTip(), "Click or drag to float Network throughput");
    EXPECT_EQ(network.accessibleName(), "Float Network throughput");

    const TearOffHandle chip(Instrument::chip(), {});
    EXPECT_EQ(chip.text().replace("&&", "&"), " Float CPU & GPU");
    EXPECT_EQ(chip.toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_FALSE(chip.icon().isNull());
    EXPECT_EQ(chip.toolTip(), "Click to open a floating CPU and GPU monitor, or drag to place it.");
    EXPECT_EQ(chip.accessibleName(), "Float CPU and GPU");
}

TEST(InstrumentEquality, SameCaseAndForGaugesTheSameRecipe) {
    Recipe a;
    a.title = "CPU";
    Recipe b = a;
    b.chart = "area";
    EXPECT_EQ(Instrument::gauge(a), Instrument::gauge(a));
    EXPECT_NE(Instrument::gauge(a), Instrument::gauge(b));
    EXPECT_NE(Instrument::gauge(a), Instrument::chip());
    EXPECT_EQ(Instrument::chip(), Instrument::chip());
    EXPECT_NE(Instrument::chip(), Instrument::network());
    // Only a gauge carries a recipe.
    Instrument stray = Instrument::network();
    stray.recipe = a;
    EXPECT_EQ(stray, Instrument::network());
}

}  // namespace
}  // namespace vantelo
