#include <gtest/gtest.h>

#include "ImageProbe.h"
#include "ui/status/StatusReadout.h"
#include "ui/status/TemplateIcon.h"
#include "ui/status/TrayIcon.h"

namespace vantelo {
namespace {

using test::alphaAt;
using test::inkBounds;

const int wellAlpha = 56;
using Series = std::vector<std::optional<double>>;

TEST(TrayIcon, SquareAlphaOnlyAtAnyRatioAndSide) {
    const TemplateImage icons[] = {TrayIcon::cpu({50}, "Cores", 1), TrayIcon::network({1.0}, {2.0}, "wifi"),
                                   TrayIcon::symbol("memorychip"), TrayIcon::gauge({1.0, 2.0})};
    for (const TemplateImage& icon : icons) {
        EXPECT_EQ(icon.size(), QSizeF(22, 22));
        const QImage x2 = icon.render(2);
        EXPECT_EQ(x2.format(), QImage::Format_Alpha8);
        EXPECT_EQ(x2.size(), QSize(44, 44));
        EXPECT_TRUE(inkBounds(x2, x2.rect(), 128));
    }
    EXPECT_EQ(TrayIcon::cpu({}, "History", 8, 16).render(3).size(), QSize(48, 48));
}

TEST(TrayIcon, CpuDrawsTheStyleBarsInAFullHeightWell) {
    const QImage image = TrayIcon::cpu({100, 0}, "Cores", 2).render();
    for (int y = 2; y < 20; ++y) EXPECT_EQ(alphaAt(image, 5, y), 255) << y;
    EXPECT_EQ(alphaAt(image, 15, 19), 255);
    EXPECT_NEAR(alphaAt(image, 15, 18), wellAlpha, 1);
    EXPECT_NEAR(alphaAt(image, 10, 10), wellAlpha, 1);  // the one-point gap after the first core
    EXPECT_EQ(alphaAt(image, 0, 10), 0);
    EXPECT_EQ(alphaAt(image, 10, 1), 0);
    EXPECT_EQ(alphaAt(image, 10, 20), 0);
}

TEST(TrayIcon, NetworkBarsAgainstTheirOwnRecentPeak) {
    struct Case {
        const char* what;
        Series down, up;
        int downInkedTo;  // last fully covered column of the download bar; 7 when empty
        int upInkedTo;
    };
    const Case cases[] = {
        {"half and full", {10.0, 40.0, 20.0}, {5.0, 5.0}, 13, 20},
        {"quiet link shows a sliver", {1000.0, 1.0}, {0.0}, 8, 7},
        {"absent row stays empty", {std::nullopt}, {3.0}, 7, 20},
        {"older absent values are ignored", {std::nullopt, 8.0, std::nullopt, 4.0}, {1.0, 2.0}, 13, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = TrayIcon::network(c.down, c.up, "wifi").render();
        auto lastOpaque = [&](int y) {
            int last = 7;
            for (int x = 8; x < 21; ++x)
                if (alphaAt(image, x, y) == 255) last = x;
            return last;
        };
        EXPECT_EQ(lastOpaque(5), c.downInkedTo);
        EXPECT_EQ(lastOpaque(16), c.upInkedTo);
        // The arrows: download points down, so its head is at the bottom of its row.
        EXPECT_GT(alphaAt(image, 1, 6), alphaAt(image, 1, 3) + 60);
        EXPECT_GT(alphaAt(image, 1, 16), alphaAt(image, 1, 19) + 60);
    }
}

TEST(TrayIcon, NetworkWithoutRatesShowsTheLinkSymbol) {
    const QImage tracks = TrayIcon::network({}, {std::nullopt}, std::nullopt).render();
    const QImage symbol = TrayIcon::network({}, {std::nullopt}, "wifi").render();
    const QImage unknown = TrayIcon::network({}, {}, "nonesuch").render();
    EXPECT_NEAR(alphaAt(tracks, 20, 17), wellAlpha, 1);
    EXPECT_NEAR(alphaAt(unknown, 20, 17), wellAlpha, 1);
    EXPECT_EQ(alphaAt(symbol, 20, 17), 0);
    EXPECT_TRUE(inkBounds(symbol, symbol.rect(), 128));
}

TEST(TrayIcon, SymbolsForTheBuiltInKeys) {
    EXPECT_EQ(TrayIcon::symbolForKey("Memory"), "memorychip");
    EXPECT_EQ(TrayIcon::symbolForKey("Disk Space"), "internaldrive");
    EXPECT_EQ(TrayIcon::symbolForKey("Overview"), "gauge.with.dots.needle.50percent");
    EXPECT_EQ(TrayIcon::symbolForKey("CPU"), std::nullopt);
    for (const char* key : {"Memory", "Disk Space", "Overview"}) {
        const QImage image = TrayIcon::symbol(*TrayIcon::symbolForKey(key)).render(2);
        const auto ink = inkBounds(image, image.rect(), 128);
        ASSERT_TRUE(ink) << key;
        EXPECT_TRUE(QRect(2, 2, 40, 40).contains(*ink)) << key;  // a point of margin all round
        EXPECT_GT(ink->width(), 24) << key;
    }
    EXPECT_FALSE(inkBounds(TrayIcon::symbol("nonesuch").render(), QRect(0, 0, 22, 22)));
}

TEST(TrayIcon, GaugeSparklineSpansItsOwnRangeAndBreaksAtGaps) {
    // Plot area: x 2.5 … 19.5, y 5 (highest) … 17 (lowest); five values, 4.25 points apart.
    const QImage image = TrayIcon::gauge({0.0, 10.0, 5.0, std::nullopt, 10.0}).render(4);
    auto at = [&](double x, double y) { return alphaAt(image, int(x * 4), int(y * 4)); };
    EXPECT_EQ(at(2.5, 17), 255);
    EXPECT_EQ(at(6.75, 5), 255);
    EXPECT_EQ(at(11, 11), 255);
    EXPECT_EQ(at(19.5, 5), 255);              // a lone value after a gap still shows
    EXPECT_NEAR(at(15.25, 8), wellAlpha, 1);  // no line across the gap
    EXPECT_EQ(at(0.5, 10), 0);

    const QImage flat = TrayIcon::gauge({3.0, 3.0, 3.0}).render(4);
    EXPECT_EQ(alphaAt(flat, 11 * 4, 11 * 4), 255);
    const QImage empty = TrayIcon::gauge({std::nullopt}).render();
    EXPECT_FALSE(inkBounds(empty, empty.rect(), wellAlpha + 2));
}

TEST(TemplateIcon, TintsAndFitsAtEverySizeAndRatio) {
    // One bar of 100 % over x 1 … 14.6 of the 22-point well.
    const QIcon icon = templateIcon(TrayIcon::cpu({100}, "Clusters", 1), QColor(220, 20, 10));
    for (const auto& [side, ratio] : {std::pair{22, 1.0}, {22, 2.0}, {44, 1.0}, {16, 3.0}}) {
        SCOPED_TRACE(std::to_string(side) + " @" + std::to_string(ratio));
        const QImage image = icon.pixmap(QSize(side, side), ratio).toImage();
        ASSERT_EQ(image.size(), QSize(int(side * ratio), int(side * ratio)));
        const double px = side * ratio / 22;  // device pixels per design point
        EXPECT_EQ(image.pixelColor(int(5 * px), int(10 * px)), QColor(220, 20, 10));
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        EXPECT_NEAR(image.pixelColor(int(19 * px), int(10 * px)).alpha(), wellAlpha, 2);
    }
    const QImage disabled = icon.pixmap(QSize(22, 22), QIcon::Disabled).toImage();
    EXPECT_NEAR(disabled.pixelColor(5, 10).alpha(), 102, 2);

    // A wide image keeps its proportions, centred in the square.
    const QIcon wide = templateIcon(StatusReadout::cpu("5%", {}, "History", 8), QColor(Qt::black));
    const QSize fitted = wide.actualSize(QSize(44, 44));
    EXPECT_EQ(fitted.width(), 44);
    EXPECT_LT(fitted.height(), 20);
    const QImage square = wide.pixmap(QSize(44, 44)).toImage();
    EXPECT_FALSE(inkBounds(square, QRect(0, 0, 44, 22 - fitted.height() / 2 - 1)));
    const auto ink = inkBounds(square, square.rect(), 128);
    ASSERT_TRUE(ink) << square.width() << "x" << square.height() << " " << fitted.height();
    EXPECT_TRUE(QRect(0, 16, 44, 12).contains(*ink)) << ink->y() << " " << ink->height();
}

}  // namespace
}  // namespace vantelo
