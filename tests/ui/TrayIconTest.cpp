/*
 * Checks the square tray icons built by TrayIcon and the QIcon made from them by templateIcon.
 * Each TrayIcon builder returns a 22-point alpha-only TemplateImage, with a CPU bar well, network
 * rate bars, a named symbol or a gauge sparkline, whose pixels are probed at known design points.
 * templateIcon wraps a TemplateImage as a tinted QIcon. fitInto chooses between a readout's full
 * design and its compact() one, and a scale, for a given tray slot, and painting through the icon
 * must reproduce that design's own inked pixels, centred. Pixel checks use the ImageProbe helpers
 * alphaAt and inkBounds.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "ImageProbe.h"
#include "ui/status/StatusReadout.h"
#include "ui/status/TemplateIcon.h"
#include "ui/status/TrayIcon.h"

namespace vantelo {
namespace {

using test::alphaAt;
using test::inkBounds;

// Same 22 % well alpha as the status readout tests; a Series holds nullopt for missing samples.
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
    // The fourth argument sets a 16-point side, so ratio 3 gives 48 pixels.
    EXPECT_EQ(TrayIcon::cpu({}, "History", 8, 16).render(3).size(), QSize(48, 48));
}

TEST(TrayIcon, CpuDrawsTheStyleBarsInAFullHeightWell) {
    // Two cores: the first at 100 % fills x 5 from row 2 to 19; the second at 0 % keeps only a
    // 1-point stub on row 19.
    const QImage image = TrayIcon::cpu({100, 0}, "Cores", 2).render();
    for (int y = 2; y < 20; ++y) EXPECT_EQ(alphaAt(image, 5, y), 255) << y;
    EXPECT_EQ(alphaAt(image, 15, 19), 255);
    EXPECT_NEAR(alphaAt(image, 15, 18), wellAlpha, 1);
    EXPECT_NEAR(alphaAt(image, 10, 10), wellAlpha, 1);  // the one-point gap after the first core
    // Column 0 and rows 1 and 20 lie outside the well.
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
    // Each row is scaled against its own peak. For example, down 10, 40, 20 has peak 40 and newest
    // 20, so it reaches half, column 13, while up 5, 5 is full to 20. The newest 1 of a 1000 peak
    // still shows a one-column sliver, and a newest value that is absent leaves the row empty.
    const Case cases[] = {
        {"half and full", {10.0, 40.0, 20.0}, {5.0, 5.0}, 13, 20},
        {"quiet link shows a sliver", {1000.0, 1.0}, {0.0}, 8, 7},
        {"absent row stays empty", {std::nullopt}, {3.0}, 7, 20},
        {"older absent values are ignored", {std::nullopt, 8.0, std::nullopt, 4.0}, {1.0, 2.0}, 13, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = TrayIcon::network(c.down, c.up, "wifi").render();
        // Returns the last fully opaque column from x 8 to 20, or 7 when there is none.
        auto lastOpaque = [&](int y) {
            int last = 7;
            for (int x = 8; x < 21; ++x)
                if (alphaAt(image, x, y) == 255) last = x;
            return last;
        };
        // Row 5 belongs to the download bar and row 16 to the upload bar.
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
    // Without rates, a known symbol replaces the well; with no symbol or an unknown one, the well
    // is still drawn.
    EXPECT_NEAR(alphaAt(tracks, 20, 17), wellAlpha, 1);
    EXPECT_NEAR(alphaAt(unknown, 20, 17), wellAlpha, 1);
    EXPECT_EQ(alphaAt(symbol, 20, 17), 0);
    EXPECT_TRUE(inkBounds(symbol, symbol.rect(), 128));
}

TEST(TrayIcon, SymbolsForTheBuiltInKeys) {
    // Only these three keys have a symbol; CPU has none.
    EXPECT_EQ(TrayIcon::symbolForKey("Memory"), "memorychip");
    EXPECT_EQ(TrayIcon::symbolForKey("Disk Space"), "internaldrive");
    EXPECT_EQ(TrayIcon::symbolForKey("Overview"), "gauge.with.dots.needle.50percent");
    EXPECT_EQ(TrayIcon::symbolForKey("CPU"), std::nullopt);
    for (const char* key : {"Memory", "Disk Space", "Overview"}) {
        const QImage image = TrayIcon::symbol(*TrayIcon::symbolForKey(key)).render(2);
        const auto ink = inkBounds(image, image.rect(), 128);
        ASSERT_TRUE(ink) << key;
        // At ratio 2 the ink must be wider than 12 points.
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
    // A flat series, whose range is zero, is drawn at the middle height, y 11.
    EXPECT_EQ(alphaAt(flat, 11 * 4, 11 * 4), 255);
    const QImage empty = TrayIcon::gauge({std::nullopt}).render();
    // With only an absent value, nothing rises above the well alpha plus a 2 margin.
    EXPECT_FALSE(inkBounds(empty, empty.rect(), wellAlpha + 2));
}

TEST(TemplateIcon, TintsAndFitsAtEverySizeAndRatio) {
    // One bar of 100 % over x 1 … 14.6 of the 22-point well.
    const QIcon icon = templateIcon(TrayIcon::cpu({100}, "Clusters", 1), QColor(220, 20, 10));
    for (const auto& [side, ratio] : {std::pair{22, 1.0}, {22, 2.0}, {44, 1.0}, {16, 3.0}}) {
        SCOPED_TRACE(std::to_string(side) + " @" + std::to_string(ratio));
        const QImage image = icon.pixmap(QSize(side, side), ratio).toImage();
        ASSERT_EQ(image.size(), QSize(int(side * ratio), int(side * ratio)));
        // For example, side 16 at ratio 3 gives 48 / 22 ≈ 2.18 pixels per point.
        const double px = side * ratio / 22;  // device pixels per design point
        EXPECT_EQ(image.pixelColor(int(5 * px), int(10 * px)), QColor(220, 20, 10));
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        EXPECT_NEAR(image.pixelColor(int(19 * px), int(10 * px)).alpha(), wellAlpha, 2);
    }
    const QImage disabled = icon.pixmap(QSize(22, 22), QIcon::Disabled).toImage();
    // Disabled mode keeps about 102 of 255 alpha, which is 40 %.
    EXPECT_NEAR(disabled.pixelColor(5, 10).alpha(), 102, 2);

    // A wide image keeps its proportions, centred in the square.
    const QIcon wide = templateIcon(StatusReadout::cpu("5%", {}, "History", 8), QColor(Qt::black));
    // The wide readout is fitted to the full 44 width and comes out less than 20 high.
    const QSize fitted = wide.actualSize(QSize(44, 44));
    EXPECT_EQ(fitted.width(), 44);
    EXPECT_LT(fitted.height(), 20);
    const QImage square = wide.pixmap(QSize(44, 44)).toImage();
    // Rows above the centred band stay clear, with 1 row of slack for rounding.
    EXPECT_FALSE(inkBounds(square, QRect(0, 0, 44, 22 - fitted.height() / 2 - 1)));
    const auto ink = inkBounds(square, square.rect(), 128);
    ASSERT_TRUE(ink) << square.width() << "x" << square.height() << " " << fitted.height();
    EXPECT_TRUE(QRect(0, 16, 44, 12).contains(*ink)) << ink->y() << " " << ink->height();
}

// A tray slot is rarely a multiple of a design (trayer at twice the scale gives 44 x 24 pixels):
// the largest whole multiple of the 16- or 22-point design that fits, never a scaled one, unless
// nothing fits once.
TEST(TemplateIcon, FitsTheLargestWholeMultipleOfADesign) {
    const TemplateImage readout = TrayIcon::cpuReadout("37%", {40, 90}, "Clusters", 2, false);
    const TemplateImage* compact = readout.compact();
    ASSERT_NE(compact, nullptr);
    const TemplateImage plain = TrayIcon::cpu({50}, "Cores", 1);
    struct Case {
        const TemplateImage* icon;
        QSizeF pixels;
        const TemplateImage* design;
        qreal ratio;
    };
    // Full and compact designs are only shown at a whole scale. For example, 43 pixels is too
    // small for the full design at 2, so compact at 2 is chosen, and 48 gives compact at 3. Only
    // when nothing fits once is the design scaled down: 12 pixels give compact at 0.75, and plain
    // at 16 gives 16/22.
    const Case cases[] = {
        {&readout, {16, 16}, compact, 1},    {&readout, {22, 22}, &readout, 1}, {&readout, {44, 24}, &readout, 1},
        {&readout, {21, 30}, compact, 1},    {&readout, {32, 32}, compact, 2},  {&readout, {43, 43}, compact, 2},
        {&readout, {44, 44}, &readout, 2},   {&readout, {48, 48}, compact, 3},  {&readout, {12, 12}, compact, 0.75},
        {&plain, {16, 16}, &plain, 16.0 / 22}, {&plain, {30, 30}, &plain, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pixels.width()) + "x" + std::to_string(c.pixels.height()));
        // fitInto reports the chosen design by pointer, plus its scale.
        const TemplateImage::Fit fit = c.icon->fitInto(c.pixels);
        EXPECT_EQ(fit.design, c.design);
        EXPECT_DOUBLE_EQ(fit.ratio, c.ratio);
    }
}

// Painted as a tray paints it, into a widget at the device's pixel ratio: the design's own pixels,
// centred in the slot, not a picture scaled to the slot.
TEST(TemplateIcon, PaintsTheDesignsOwnPixelsCentredInAnySlot) {
    const TemplateImage readout = TrayIcon::figureReadout("62", "°C", std::nullopt, {1.0, 3.0}, false);
    const QColor ink(240, 240, 240);
    const QIcon icon = templateIcon(readout, Ink(ink));
    struct Case {
        QSize slot;  // logical
        qreal ratio;
        const TemplateImage* design;
        int scale;
    };
    // For example, 16 × 16 at ratio 2 is 32 pixels, so compact at scale 2. 22 × 22 at 1.5 is 33
    // pixels, which is too small for the full design at 2, so again compact at 2.
    const Case cases[] = {
        {{22, 12}, 2, &readout, 1},          // trayer at 2x under a 26-pixel tray: 44 x 24
        {{22, 11}, 2, &readout, 1},          // and under a 24-pixel one
        {{16, 16}, 2, readout.compact(), 2}, {{22, 22}, 2, &readout, 2},
        {{24, 24}, 1, &readout, 1},          {{22, 22}, 1.5, readout.compact(), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot.width()) + "x" + std::to_string(c.slot.height()) + " @" +
                     std::to_string(c.ratio));
        // The slot is sized in device pixels at the ratio, like a tray widget, and painting goes
        // through QIcon::paint with logical coordinates.
        QImage slot(QSize(qRound(c.slot.width() * c.ratio), qRound(c.slot.height() * c.ratio)),
                    QImage::Format_ARGB32_Premultiplied);
        slot.setDevicePixelRatio(c.ratio);
        slot.fill(Qt::transparent);
        QPainter painter(&slot);
        icon.paint(&painter, QRect(QPoint(0, 0), c.slot));
        painter.end();
        // The reference is the chosen design inked at its whole scale, in the same pixel format,
        // for an exact comparison.
        const QImage expected = c.design->inked(Ink(ink), c.scale).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Somewhere near the middle, pixel for pixel.
        const int middleX = (slot.width() - expected.width()) / 2, middleY = (slot.height() - expected.height()) / 2;
        bool found = false;
        for (int oy = std::max(0, middleY - 1); oy <= middleY + 1 && !found; ++oy)
            for (int ox = std::max(0, middleX - 1); ox <= middleX + 1 && !found; ++ox) {
                // Offsets where the design would run past the slot edge are skipped.
                if (ox + expected.width() > slot.width() || oy + expected.height() > slot.height()) continue;
                bool same = true;
                for (int y = 0; y < expected.height() && same; ++y)
                    for (int x = 0; x < expected.width() && same; ++x)
                        same = slot.pixel(ox + x, oy + y) == expected.pixel(x, y);
                found = same;
            }
        EXPECT_TRUE(found) << "slot " << slot.width() << "x" << slot.height() << ", design " << expected.width();
    }
}

}  // namespace
}  // namespace vantelo
