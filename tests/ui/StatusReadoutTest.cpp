/*
 * Checks how StatusReadout formats rates and lays out its CPU and network readouts, and how
 * CpuGraph places bars for each graph style. Rate text is checked against a table of edge values.
 * The CPU and network readouts return TemplateImages whose size comes from the widths of sample
 * texts, not from the value shown. Their render(ratio) gives an alpha-only image that is probed
 * with the ImageProbe helpers alphaAt and inkBounds, with tinted covering the colour step. Many
 * expected widths are rebuilt from the same font metrics the readout uses, so results hold on any
 * installed font.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <cmath>
#include <limits>

#include "ImageProbe.h"
#include "ui/status/CpuGraph.h"
#include "ui/status/StatusReadout.h"

namespace vantelo {
namespace {

using test::alphaAt;
using test::inkBounds;

// The well is drawn at 22 % opacity: 0.22 × 255 = 56.1, and probes allow ±1.
const int wellAlpha = 56;  // 0.22 of 255

// Width of the widest CPU text, truncated to whole points; each expected readout width adds the
// graph width plus 3 to it.
double cpuTextColumn() { return std::trunc(QFontMetricsF(StatusReadout::cpuFont()).horizontalAdvance("· 100%")); }

TEST(StatusReadoutRate, Table) {
    struct Case {
        std::optional<double> value;
        const char* text;
    };
    // Absent, infinite, NaN and negative rates all show a dash. Below 999.5 whole bytes are shown;
    // above that, three significant figures in steps of 1000. Rounding can move up a unit: 999.5
    // becomes 1.00 KB/s and 99950 becomes 100 KB/s.
    const Case cases[] = {
        {std::nullopt, "—"},
        {std::numeric_limits<double>::infinity(), "—"},
        {std::numeric_limits<double>::quiet_NaN(), "—"},
        {-1, "—"},
        {0, "0 B/s"},
        {512, "512 B/s"},
        {999.4, "999 B/s"},
        {999.5, "1.00 KB/s"},
        {1050, "1.05 KB/s"},
        {99949, "99.9 KB/s"},
        {99950, "100 KB/s"},
        {12.3e6, "12.3 MB/s"},
        {240e6, "240 MB/s"},
        {3.5e12, "3.50 TB/s"},
        {2e18, "2000000 TB/s"},  // never a sixth unit
    };
    // An absent value is printed as −999 in the failure message.
    for (const Case& c : cases) EXPECT_EQ(StatusReadout::rate(c.value), c.text) << (c.value ? *c.value : -999);

    // The largest finite rate is still a number, not the absent dash.
    const std::string huge = StatusReadout::rate(std::numeric_limits<double>::max());
    // DBL_MAX is about 1.7976e308, so even in TB/s it prints as a long number starting 17976.
    EXPECT_EQ(huge.substr(0, 5), "17976");
    EXPECT_EQ(huge.substr(huge.size() - 5), " TB/s");
}

TEST(StatusReadoutFonts, MadeOnceWithTabularDigits) {
    // The same address on two calls shows that one stored font is returned each time.
    EXPECT_EQ(&StatusReadout::cpuFont(), &StatusReadout::cpuFont());
    EXPECT_EQ(StatusReadout::cpuFont().pixelSize(), 12);
    EXPECT_EQ(StatusReadout::rateFont().pixelSize(), 9);
    for (const QFont* font : {&StatusReadout::cpuFont(), &StatusReadout::rateFont()}) {
        const QFontMetricsF m(*font);
        // Digits 1 to 9 must match the advance of 0, so changing figures never shifts the text.
        for (char d = '1'; d <= '9'; ++d) EXPECT_DOUBLE_EQ(m.horizontalAdvance(QChar(d)), m.horizontalAdvance('0'));
    }
}

TEST(CpuGraph, BarHeightsAreWholePointsAtLeastOne) {
    // The bars arguments are the values, the left x 0, the bottom y 16 and the full height 12.
    const CpuGraph graph = CpuGraph::forStyle("Clusters", 1, 8);
    struct Case {
        double value;
        double height;
    };
    // Height is round(value × 12 / 100), clamped to 1..12. For example, 12.5 gives 1.5, rounded to
    // 2, and 95.83 gives 11.4996, which becomes 11. NaN, 0 and negative values keep a 1-point
    // stub, and infinity gives the full 12.
    const Case cases[] = {{100, 12}, {150, 12}, {50, 6},  {12.5, 2},      {4.2, 1},   {0.2, 1},
                          {0, 1},    {-3, 1},   {NAN, 1}, {INFINITY, 12}, {95.83, 11}};
    for (const Case& c : cases) {
        const auto bars = graph.bars({c.value}, 0, 16, 12);
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_EQ(bars[0].height(), c.height) << c.value;
        EXPECT_EQ(bars[0].bottom(), 16) << c.value;
    }
}

TEST(CpuGraph, StylesSetWidthSlotsAndBarWidth) {
    struct Case {
        const char* style;
        std::size_t points;
        int cores;
        double width;
        int slotCount;
        double barWidth;
    };
    // History: 20 slots of 1.4, bars 68 % of a slot. Clusters: 18 wide, one slot per point. Cores:
    // 3 points per core with 2-wide bars, or one 23-wide bar when there are no points. An unknown
    // style lays out like Clusters. With 100 points the bar would be 0.18 × 0.68, but 0.3 is
    // expected.
    const Case cases[] = {
        {"History", 5, 8, 28, 20, 1.4 * 0.68},
        {"Clusters", 3, 8, 18, 3, 6 * 0.68},
        {"Cores", 8, 8, 24, 8, 2},
        {"Cores", 0, 8, 24, 1, 23},
        {"Anything", 2, 8, 18, 2, 9 * 0.68},
        {"Clusters", 100, 8, 18, 100, 0.3},
        {"Cores", 64, 64, 192, 64, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " " + std::to_string(c.points));
        const CpuGraph g = CpuGraph::forStyle(c.style, c.points, c.cores);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.slotCount, c.slotCount);
        EXPECT_NEAR(g.bars({50}, 0, 16, 12)[0].width(), c.barWidth, 1e-12);
    }
}

TEST(CpuGraph, ShortHistoryFillsFromTheRightAndLongHistoryKeepsTheNewest) {
    const CpuGraph g = CpuGraph::forStyle("History", 5, 8);
    const auto five = g.bars({10, 20, 30, 40, 50}, 0, 16, 12);
    ASSERT_EQ(five.size(), 5u);
    // Five values take the rightmost slots 15 to 19, at x = 1.4 × slot.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(five[i].x(), 1.4 * (15 + i), 1e-12);

    std::vector<double> long_(25);
    for (int i = 0; i < 25; ++i) long_[i] = i;  // the newest is 24 %
    // Only the newest 20 of 25 values are kept, so 5 through 24 are shown.
    const auto bars = g.bars(long_, 0, 16, 12);
    ASSERT_EQ(bars.size(), 20u);
    EXPECT_NEAR(bars.back().right(), 1.4 * 19 + 1.4 * 0.68, 1e-12);
    EXPECT_EQ(bars.back().height(), 3);   // round(24 × 0.12)
    EXPECT_EQ(bars.front().height(), 1);  // 5 % is the oldest shown
}

TEST(StatusReadoutCpu, WidthsComeFromTheSampleTextNotTheValue) {
    const double t = cpuTextColumn();
    ASSERT_GT(t, 10);
    // Graph plus 3: Cores on 8 gives 24 + 3, History 28 + 3 and Clusters 18 + 3; the height is
    // always 20.
    EXPECT_EQ(StatusReadout::cpu("…", {}, "Cores", 8).size(), QSizeF(t + 27, 20));
    EXPECT_EQ(StatusReadout::cpu("· 100%", {1, 2, 3, 4, 5, 6, 7, 8}, "Cores", 8).size().width(), t + 27);
    EXPECT_EQ(StatusReadout::cpu("7%", {7}, "History", 8).size().width(), t + 31);
    EXPECT_EQ(StatusReadout::cpu("7%", {7, 8, 9}, "Clusters", 8).size().width(), t + 21);
}

TEST(StatusReadoutCpu, WellAndBarsToThePoint) {
    // Cores on 3 processors: slots 3 points wide, bars 2 wide, so every edge is a pixel edge.
    const QImage image = StatusReadout::cpu("1%", {150, 0.2, -5}, "Cores", 3).render();
    ASSERT_EQ(image.format(), QImage::Format_Alpha8);
    ASSERT_EQ(image.height(), 20);
    // The well covers rows 4 to 15, a 12-point band ending at y 16.
    for (int y = 4; y < 16; ++y) {
        EXPECT_EQ(alphaAt(image, 0, y), 255) << y;             // 150 % → a full 12-point bar
        EXPECT_NEAR(alphaAt(image, 2, y), wellAlpha, 1) << y;  // the gap between core bars
        EXPECT_NEAR(alphaAt(image, 8, y), wellAlpha, 1) << y;  // the well's last column
    }
    // Rows 3 and 16 lie just outside the well and stay clear.
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(alphaAt(image, x, 3), 0) << x;
        EXPECT_EQ(alphaAt(image, x, 16), 0) << x;
    }
    for (int x : {3, 4, 6, 7}) {  // 0.2 % and −5 % both draw a 1-point stub
        EXPECT_EQ(alphaAt(image, x, 15), 255) << x;
        EXPECT_NEAR(alphaAt(image, x, 14), wellAlpha, 1) << x;
    }
    EXPECT_FALSE(inkBounds(image, QRect(9, 0, 3, 20)));  // 3 points between graph and text column
}

TEST(StatusReadoutCpu, NoPointsDrawsTheWellAndTheTextOnly) {
    // With no values the well spans all 24 graph columns, and the text starts after the 3-point
    // gap at x 27.
    const QImage image = StatusReadout::cpu("37%", {}, "Cores", 8).render();
    for (int y = 4; y < 16; ++y)
        for (int x = 0; x < 24; ++x) ASSERT_NEAR(alphaAt(image, x, y), wellAlpha, 1) << x << "," << y;
    EXPECT_TRUE(inkBounds(image, QRect(27, 0, image.width() - 27, 20), 128));
}

TEST(StatusReadoutCpu, ShortHistorySitsInTheRightmostSlots) {
    // At five device pixels per point every 0.952-point bar covers whole pixels.
    const QImage image = StatusReadout::cpu("9%", {50, 50, 50, 50, 50}, "History", 8).render(5);
    ASSERT_EQ(image.devicePixelRatio(), 5);
    // At ratio 5 this is the second-last pixel row of the bottom point.
    const int bottomRow = 16 * 5 - 2;
    for (int slot = 0; slot < 20; ++slot) {
        // 0.4 points into each 1.4-point slot lands inside its 0.952-wide bar.
        const int x = int((1.4 * slot + 0.4) * 5);
        if (slot >= 15)
            EXPECT_EQ(alphaAt(image, x, bottomRow), 255) << slot;
        else
            EXPECT_NEAR(alphaAt(image, x, bottomRow), wellAlpha, 1) << slot;
    }
}

TEST(StatusReadoutCpu, TextIsRightAlignedAndCentredOnTheMiddleLine) {
    std::optional<QRect> wide, narrow;
    for (const char* text : {"· 100%", "1%"}) {
        const QImage image = StatusReadout::cpu(text, {}, "Clusters", 8).render();
        const QRect column(21, 0, image.width() - 21, 20);
        // Right alignment: both texts' ink ends within 2 pixels of the right edge, and "1%" starts
        // more than 10 pixels further right.
        const auto ink = inkBounds(image, column, 64);
        ASSERT_TRUE(ink) << text;
        EXPECT_GE(ink->right(), image.width() - 3) << text;
        (std::string(text) == "1%" ? narrow : wide) = ink;
    }
    EXPECT_GT(narrow->left(), wide->left() + 10);

    // Digits rise a cap height from the baseline: centred on y = 10 within a pixel.
    const QImage digits = StatusReadout::cpu("100", {}, "Clusters", 8).render(4);
    const auto ink = inkBounds(digits, QRect(21 * 4, 0, digits.width(), 80), 128);
    ASSERT_TRUE(ink);
    // Vertical ink centre, converted back to points, must be within 1 of y 10.
    EXPECT_NEAR((ink->top() + ink->bottom() + 1) / 2.0 / 4, 10, 1.0);
}

// Expected network columns: x() is where the unit column begins, which is the arrow width plus 21
// plus the number column width.
struct NetworkColumns {
    double arrow, number, unit;
    double x() const { return arrow + 21 + number; }
};

NetworkColumns networkColumns() {
    // Widths of the down arrow, the number sample "0.00" and "MB/s" in the rate font, each
    // truncated to whole points.
    const QFontMetricsF m(StatusReadout::rateFont());
    return {std::trunc(m.horizontalAdvance("↓")), std::trunc(m.horizontalAdvance("0.00")),
            std::trunc(m.horizontalAdvance("MB/s"))};
}

TEST(StatusReadoutNetwork, WidthComesFromTheSampleTexts) {
    const NetworkColumns c = networkColumns();
    for (const auto& [down, up] : {std::pair{"—", "—"}, {"12.3 MB/s", "1.05 KB/s"}, {"999 B/s", "100 GB/s"}})
        EXPECT_EQ(StatusReadout::network(down, up, std::nullopt, false).size(), QSizeF(c.x() + c.unit + 3, 20));
}

TEST(StatusReadoutNetwork, DashHasNoUnitAndEndsTheNumberColumn) {
    const NetworkColumns c = networkColumns();
    const QImage image = StatusReadout::network("—", "—", std::nullopt, false).render();
    const int x = int(c.x());
    // A dash has no unit, so nothing is drawn from the unit column on.
    EXPECT_FALSE(inkBounds(image, QRect(x, 0, image.width() - x, 20)));
    const auto number = inkBounds(image, QRect(17 + int(c.arrow), 0, x - 17 - int(c.arrow), 20), 64);
    ASSERT_TRUE(number);
    // The dash is right-aligned so that it ends 2 to 4 pixels before the unit column.
    EXPECT_LE(number->right(), x - 2);
    EXPECT_GE(number->right(), x - 4);
}

TEST(StatusReadoutNetwork, DownloadRowAboveUploadRowWithUnits) {
    const NetworkColumns c = networkColumns();
    const QImage image = StatusReadout::network("12.3 MB/s", "4.00 KB/s", std::nullopt, false).render();
    const int x = int(c.x());
    const QRect units(x, 0, image.width() - x, 20);
    // Units appear in both the top half (download) and the bottom half (upload).
    EXPECT_TRUE(inkBounds(image, units.adjusted(0, 0, 0, -10), 64));
    EXPECT_TRUE(inkBounds(image, units.adjusted(0, 10, 0, 0), 64));
    const auto arrows = inkBounds(image, QRect(0, 0, x - 2, 20), 64);
    ASSERT_TRUE(arrows);
    EXPECT_GE(arrows->left(), 17);  // nothing left of the arrows without a symbol
}

TEST(StatusReadoutNetwork, SymbolAreaAndStaleDot) {
    struct Case {
        std::optional<std::string> symbol;
        bool stale;
        bool symbolInk;
        bool dot;
    };
    // Known symbol names draw into x 3 to 15 and unknown ones draw nothing; stale adds a dot near
    // x 0 to 2. Rendered at ratio 2, so every point rectangle is doubled.
    const Case cases[] = {{std::nullopt, false, false, false},
                          {std::nullopt, true, false, true},
                          {"nonesuch", false, false, false},
                          {"wifi", false, true, false},
                          {"cable.connector.horizontal", true, true, true},
                          {"network", false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol.value_or("none") + (c.stale ? " stale" : ""));
        const QImage image = StatusReadout::network("1.00 KB/s", "512 B/s", c.symbol, c.stale).render(2);
        const auto symbol = inkBounds(image, QRect(3 * 2, 0, 12 * 2, 40));
        EXPECT_EQ(bool(symbol), c.symbolInk);
        if (symbol) {
            EXPECT_TRUE(QRect(6, 8, 24, 24).contains(*symbol)) << symbol->x() << "," << symbol->y();
        }
        EXPECT_FALSE(inkBounds(image, QRect(15 * 2, 0, 2 * 2, 40)));  // x 15–17 stays clear
        const auto dot = inkBounds(image, QRect(0, 0, 2 * 2, 40));
        EXPECT_EQ(bool(dot), c.dot);
        if (dot) {
            // In points the dot stays within x 0 to 2 and y 9 to 11.
            EXPECT_TRUE(QRect(0, 18, 4, 4).contains(*dot));
        }
    }
}

TEST(StatusReadoutImage, RendersCrispAtAnyRatioAndTintsToOneColour) {
    const TemplateImage image = StatusReadout::cpu("5%", {100}, "Clusters", 4);
    // Size doubles in device pixels: height 20 becomes 40.
    const QImage x2 = image.render(2);
    EXPECT_EQ(x2.size(), QSize(int(image.size().width() * 2), 40));
    // Pixel (4, 10) is point (2, 5), inside the 100 % bar; (4, 7) is point 3.5, above the well top
    // at 4.
    EXPECT_EQ(alphaAt(x2, 4, 10), 255);
    EXPECT_EQ(alphaAt(x2, 4, 7), 0);
    // Opaque pixels take the given colour, and each pixel keeps its alpha, so the well keeps 56.
    const QImage tinted = image.tinted(QColor(200, 30, 10), 1);
    EXPECT_EQ(tinted.pixelColor(1, 10), QColor(200, 30, 10));
    EXPECT_EQ(tinted.pixelColor(1, 2).alpha(), 0);
    EXPECT_NEAR(tinted.pixelColor(17, 10).alpha(), wellAlpha, 1);
}

}  // namespace
}  // namespace vantelo
