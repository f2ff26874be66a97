#include <gtest/gtest.h>

#include "ui/charts/NetworkTracePlan.h"

namespace vantelo {
namespace {

constexpr Date t0{800000000};

NetworkSample at(double offset, std::optional<double> rx, std::optional<double> tx) { return {t0 + offset, rx, tx}; }

TEST(NetworkTracePlan, IndependentScalesMirroredAroundTheMiddle) {
    // 100 × 80, four frames over 6 s: bar width min(100/4 − 0.5, 5) = 5, usable width 95.
    const std::vector<NetworkSample> frames{at(0, 1000, 10), at(2, 4000, std::nullopt), at(4, std::nullopt, 40),
                                            at(6, 2000, 20)};
    const NetworkTracePlan plan = planNetworkTrace(frames, t0 + 3, QSizeF(100, 80));
    EXPECT_DOUBLE_EQ(plan.downloadTop, 4000);
    EXPECT_DOUBLE_EQ(plan.uploadTop, 40);
    EXPECT_DOUBLE_EQ(plan.barWidth, 5);
    EXPECT_DOUBLE_EQ(plan.middle, 40);
    const std::vector<QRectF> down{{0, 30, 5, 10}, {95 / 3.0, 0, 5, 40}, {95, 20, 5, 20}};
    const std::vector<QRectF> up{{0, 40, 5, 10}, {95 * 2 / 3.0, 40, 5, 40}, {95, 40, 5, 20}};
    EXPECT_EQ(plan.download, down);
    EXPECT_EQ(plan.upload, up);
    ASSERT_TRUE(plan.cursorX);
    EXPECT_DOUBLE_EQ(*plan.cursorX, 95 * 3 / 6.0);
}

TEST(NetworkTracePlan, BarWidthAndTopsAtTheEdges) {
    struct Case {
        const char* name;
        std::vector<NetworkSample> frames;
        double width;
        double barWidth;
        double downloadTop;
    };
    const Case cases[] = {
        {"a single frame counts as one", {at(0, 0.5, 0)}, 100, 5, 1},
        {"many frames: thin bars", std::vector<NetworkSample>(400, at(0, 10, 10)), 100, 1, 10},
        {"between: width ÷ n − 0.5", std::vector<NetworkSample>(40, at(0, 10, 10)), 100, 2, 10},
        {"no rates: tops of 1", {at(0, std::nullopt, std::nullopt), at(2, std::nullopt, std::nullopt)}, 100, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NetworkTracePlan plan = planNetworkTrace(c.frames, std::nullopt, QSizeF(c.width, 95));
        EXPECT_DOUBLE_EQ(plan.barWidth, c.barWidth);
        EXPECT_DOUBLE_EQ(plan.downloadTop, c.downloadTop);
        EXPECT_FALSE(plan.cursorX);
    }
    EXPECT_TRUE(planNetworkTrace({}, t0, QSizeF(100, 95)).download.empty());
}

}  // namespace
}  // namespace vantelo
