/*
 * Checks the small theme-drawn pieces: the horizontal load scale, the table heading, the dial
 * meter and the theme picker tile. Most cases compare the rectangles or lines a component returns
 * from a geometry method (fills, needle, ticks, labels, contentRect) with values worked out by
 * hand. Others draw into a QImage filled with magenta or transparent first, so any pixel the
 * drawing should leave alone stays detectable, and then probe single pixels. An InstrumentTheme
 * built from a palette name and a flag supplies the colours (rule, trace, paper, muted, well, ink)
 * that the expected fills and pixels are compared with.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QPainter>
#include <cmath>
#include <numbers>

#include "ImageProbe.h"
#include "ui/settings/ThemeTile.h"
#include "support/DrawnFace.h"
#include "ui/theme/EmberMeter.h"
#include "ui/theme/LoadScale.h"
#include "ui/theme/TableHeading.h"

namespace vantelo {
namespace {

// Shared 100 × 9 point scale size, so every expected coordinate is easy to work out: for example,
// 50 % fills exactly 50 points.
const QSizeF scaleSize(100, 9);

TEST(LoadScale, AbsentValueDrawsNothing) {
    // Every palette must give an empty fill list for an absent value; the palette name goes into
    // the failure message.
    for (const auto& name : InstrumentTheme::paletteNames())
        EXPECT_TRUE((LoadScale{std::nullopt, InstrumentTheme(name, false)}.fills(scaleSize).empty())) << name;
}

TEST(LoadScale, PhosphorIsASegmentedBar) {
    const InstrumentTheme t("Phosphor", true);
    const auto fills = LoadScale{50, t}.fills(scaleSize);
    // Expected order: the full track, then the filled part, then 19 one-point paper cuts at 5, 10
    // … 95 that split the bar into 20 segments. The track is 6 tall centred in 9, so it starts at
    // (9 − 6) / 2 = 1.5.
    ASSERT_EQ(fills.size(), 2u + 19u);
    EXPECT_EQ(fills[0], (FilledRect{QRectF(0, 1.5, 100, 6), t.rule}));
    EXPECT_EQ(fills[1], (FilledRect{QRectF(0, 1.5, 50, 6), t.trace}));
    for (int i = 1; i < 20; ++i) EXPECT_EQ(fills[1 + i], (FilledRect{QRectF(5 * i, 1.5, 1, 6), t.paper})) << i;
}

TEST(LoadScale, DrawsInPointsAtAnyPixelRatio) {
    const InstrumentTheme t("Phosphor", false);
    // The image is sized in device pixels and given the matching ratio, so each point coordinate
    // below is multiplied by ratio to reach a pixel.
    for (int ratio : {1, 2, 3}) {
        SCOPED_TRACE(ratio);
        QImage image(100 * ratio, 9 * ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);
        {
            // The painter lives in its own block, so painting has ended before any pixel is read.
            QPainter painter(&image);
            LoadScale{50, t}.draw(painter, scaleSize);
        }
        // Point 5 is the first one-point cut, point 3 is filled, point 72 is empty track.
        const int middle = 4 * ratio;
        EXPECT_EQ(image.pixelColor(3 * ratio, middle).rgb(), t.trace.rgb());
        // The cut covers point 5 up to 6, so at ratio 3 that is pixels 15, 16 and 17.
        for (int px = 5 * ratio; px < 6 * ratio; ++px) EXPECT_EQ(image.pixelColor(px, middle).rgb(), t.paper.rgb());
        EXPECT_EQ(image.pixelColor(6 * ratio, middle).rgb(), t.trace.rgb());
        EXPECT_EQ(image.pixelColor(72 * ratio, middle).rgb(), t.rule.rgb());
        // Row 0 is above the track top at 1.5, so it must still show the magenta fill.
        EXPECT_EQ(image.pixelColor(72 * ratio, 0).rgb(), QColor(Qt::magenta).rgb());  // above the track
    }
}

TEST(LoadScale, GraphiteGpuScaleUsesSecondaryAndFourSegments) {
    const InstrumentTheme t("Graphite", false);
    // With the third argument true, the fill is expected in t.secondary. 25 % of 90 gives a fill
    // of 22.5 that is not rounded, while the three cuts that make four segments are rounded to
    // whole points.
    const auto fills = LoadScale{25, t, true}.fills(QSizeF(90, 9));
    ASSERT_EQ(fills.size(), 2u + 3u);
    EXPECT_EQ(fills[1], (FilledRect{QRectF(0, 1.5, 22.5, 6), t.secondary}));
    // round(90 × 1/4) = 23, round(45) = 45, round(67.5) = 68
    EXPECT_EQ(fills[2].rect.x(), 23);
    EXPECT_EQ(fills[3].rect.x(), 45);
    EXPECT_EQ(fills[4].rect.x(), 68);
}

TEST(LoadScale, EmberHasTicksAndAMarkerButNoFill) {
    const InstrumentTheme t("Ember", false);
    const auto fills = LoadScale{40, t}.fills(scaleSize);
    // One centred rule 1 point high, nine ticks every 10 points, then the value marker, with no
    // fill rectangle.
    ASSERT_EQ(fills.size(), 1u + 9u + 1u);
    EXPECT_EQ(fills[0], (FilledRect{QRectF(0, 4, 100, 1), t.rule}));
    for (int i = 1; i < 10; ++i) {
        // Only the middle tick at x 50 is 7 tall; the others are 3 tall, centred as (9 − 3) / 2 =
        // 3.
        const double tall = i == 5 ? 7 : 3;
        EXPECT_EQ(fills[i], (FilledRect{QRectF(10 * i, (9 - tall) / 2, 1, tall), t.muted})) << i;
    }
    // The marker is 2 wide and centred on the value: 40 gives x 39 to 41, full height.
    EXPECT_EQ(fills.back(), (FilledRect{QRectF(39, 0, 2, 9), t.trace}));
}

TEST(LoadScale, MarkerStaysInsideForOutOfRangeValues) {
    const InstrumentTheme t("Cobalt", true);
    struct Case {
        double value;
        double markerX;
        double filled;
    };
    // Each case is the value, the expected marker x and the fill width. −20 and NaN behave as 0.
    // 150 clamps the fill to 100 and the marker to 100 − 2 = 98. 0.5 keeps a 0.5 fill, but its
    // marker at 0.5 − 1 is pulled back to 0.
    const Case cases[] = {{-20, 0, 0}, {0, 0, 0}, {0.5, 0, 0.5}, {100, 98, 100}, {150, 98, 100}, {NAN, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto fills = LoadScale{c.value, t}.fills(scaleSize);
        // Rule, fill, three ticks and the marker; fills[3] is the middle tick.
        ASSERT_EQ(fills.size(), 2u + 3u + 1u);
        EXPECT_EQ(fills[0].rect, QRectF(0, 4, 100, 1));
        EXPECT_EQ(fills[1].rect.width(), c.filled);
        EXPECT_EQ(fills.back().rect, QRectF(c.markerX, 0, 2, 9));
        EXPECT_EQ(fills[3].rect.height(), 7);  // the middle of four divisions
    }
}

TEST(TableHeading, FontRuleAndColours) {
    for (const auto& name : InstrumentTheme::paletteNames()) {
        SCOPED_TRACE(name);
        // All palettes share an 11-pixel DemiBold font; only Graphite uses a 1.5 rule, the rest
        // 0.5.
        const TableHeading heading{InstrumentTheme(name, false)};
        EXPECT_EQ(heading.font().pixelSize(), 11);
        EXPECT_EQ(heading.font().weight(), QFont::DemiBold);
        EXPECT_EQ(heading.ruleThickness(), name == "Graphite" ? 1.5 : 0.5);
    }
    const QFont phosphor = TableHeading{InstrumentTheme("Phosphor", false)}.font();
    // The face actually drawn is checked, not the family asked for; its name is printed on
    // failure.
    EXPECT_TRUE(test::drawsMonospaced(phosphor)) << test::drawnFamily(phosphor);
    const QFont cobalt = TableHeading{InstrumentTheme("Cobalt", false)}.font();
    EXPECT_FALSE(test::drawsMonospaced(cobalt)) << test::drawnFamily(cobalt);
}

TEST(TableHeading, FillsTheRowWithTheWellAndRulesItsBottom) {
    const InstrumentTheme t("Graphite", true);
    const TableHeading heading{t};
    // Row height is rounded up to whole pixels, so the last row h − 1 falls on the bottom rule.
    const int h = int(std::ceil(heading.rowHeight()));
    QImage image(120, h, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    {
        QPainter painter(&image);
        heading.draw(painter, QRectF(0, 0, 120, h), QStringLiteral("PID"));
    }
    // Pixel x 118 is at the far right, away from the text, so it shows the well colour.
    EXPECT_EQ(image.pixelColor(118, 1).rgb(), t.well.rgb());
    EXPECT_EQ(image.pixelColor(118, h - 1).rgb(), t.rule.rgb());
    // The text starts at the leading edge, in ink.
    bool inkNearLeft = false;
    // Any pixel lighter than mid-grey in the first 8 columns, away from the top and bottom 3 rows,
    // counts as heading text.
    for (int y = 3; y < h - 3; ++y)
        for (int x = 0; x < 8; ++x) inkNearLeft |= image.pixelColor(x, y).lightness() > 128;
    EXPECT_TRUE(inkNearLeft);
}

TEST(EmberMeter, AnglesAndNeedle) {
    // Values 0 to 100 map linearly onto −138 to −42 degrees, 0.96 degrees per percent, so 50 is
    // −90: straight up, because y grows downward.
    EXPECT_EQ(EmberMeter::angle(0), -138);
    EXPECT_EQ(EmberMeter::angle(50), -90);
    EXPECT_EQ(EmberMeter::angle(100), -42);
    const QSizeF s = EmberMeter::size;
    // Pivot at (43.5, 54.56), below the 44-point card; needle reach r = 45.32 − 1 = 44.32.
    const QPointF c(43.5, 1.24 * 44);
    const double r = 1.03 * 44 - 1;
    struct Case {
        double value;
        double degrees;
    };
    // Out-of-range values clamp: −5 and NaN sit at −138 and 150 at −42.
    for (const Case k : {Case{50, -90}, Case{-5, -138}, Case{0, -138}, Case{150, -42}, Case{NAN, -138}}) {
        SCOPED_TRACE(k.value);
        const auto n = EmberMeter{k.value}.needle(s);
        const double a = k.degrees * std::numbers::pi / 180;
        EXPECT_EQ(n.line.p1(), c);
        EXPECT_NEAR(n.line.p2().x(), c.x() + r * std::cos(a), 1e-9);
        EXPECT_NEAR(n.line.p2().y(), c.y() + r * std::sin(a), 1e-9);
        EXPECT_EQ(n.width, 1.8);
        EXPECT_EQ(n.colour, EmberMeter::red());
    }
}

TEST(EmberMeter, TwentyOneTicksRedFrom85) {
    const auto ticks = EmberMeter::ticks(EmberMeter::size);
    ASSERT_EQ(ticks.size(), 21u);
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        SCOPED_TRACE(k);
        // Ticks every 5 %, with a major tick every fifth (0, 25, 50, 75, 100): 5 long and 1.3
        // wide, against 2 and 0.8.
        const bool major = k % 5 == 0;
        EXPECT_NEAR(ticks[k].line.length(), major ? 5 : 2, 1e-9);
        EXPECT_EQ(ticks[k].width, major ? 1.3 : 0.8);
        // Indexes 17 to 20, from 85 % up, are red.
        EXPECT_EQ(ticks[k].colour, k <= 16 ? EmberMeter::brown() : EmberMeter::red());
    }
    const auto labels = EmberMeter::labels(EmberMeter::size);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[1].text, "50");
    EXPECT_NEAR(labels[1].centre.x(), 43.5, 1e-9);
    // The middle label sits 6 points above the arc top: 54.56 − 45.32 − 6 = 3.24.
    EXPECT_NEAR(labels[1].centre.y(), 1.24 * 44 - 1.03 * 44 - 6, 1e-9);
}

TEST(EmberMeter, DrawsOnItsCardWithTheNeedleUp) {
    // Drawn into an 87 × 44 transparent image so the rounded corner stays clear.
    QImage image(87, 44, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        EmberMeter{50}.draw(painter);
    }
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);  // rounded corner
    EXPECT_EQ(image.pixelColor(80, 40).rgb(), EmberMeter::background().rgb());
    // The needle runs straight up the middle.
    const QColor needle = image.pixelColor(43, 30);
    // At 50 the needle rises from x 43.5, so this pixel must be clearly red.
    EXPECT_GT(needle.red(), needle.green() + 60);
}

TEST(EmberMeter, LabelsStayWholeOnTheCard) {
    // Drawn on a wider transparent image: whatever the serif face, no figure may spill past the
    // card's right edge, where the widget would cut it off, and "100" is still drawn beside it.
    const QSizeF s = EmberMeter::size;
    QImage image(int(s.width()) + 20, int(s.height()), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        EmberMeter{0}.draw(painter);
    }
    // Any non-transparent pixel right of the card width fails at once.
    for (int y = 0; y < image.height(); ++y)
        for (int x = int(s.width()); x < image.width(); ++x)
            ASSERT_EQ(image.pixelColor(x, y).alpha(), 0) << "ink beyond the card at " << x << "," << y;
    // Right of the last tick (about x = 77) only the figures of "100" are drawn.
    int inked = 0;
    // Counts opaque pixels darker than lightness 110 between x 80 and the card edge, in rows 0 to
    // 29, as figure ink.
    for (int y = 0; y < 30; ++y)
        for (int x = 80; x < int(s.width()); ++x) {
            const QColor c = image.pixelColor(x, y);
            inked += c.alpha() == 255 && c.lightness() < 110;
        }
    EXPECT_GT(inked, 4);
}

TEST(ThemeTile, BorderInsideTheEdgeAndAccessibility) {
    struct Case {
        bool selected;
        int inkedRows;  // rows of border colour along the top edge
        QColor colour;
        const char* value;
    };
    const InstrumentTheme t("Cobalt", true);
    // Selected tiles get a 2-row border in ink and report "Selected"; others get a 1-row
    // rule-coloured border and an empty value.
    const Case cases[] = {{true, 2, t.ink, "Selected"}, {false, 1, t.rule, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        const ThemeTile tile{t, c.selected};
        EXPECT_EQ(tile.accessibleName(), "Cobalt");
        EXPECT_EQ(tile.accessibleValue(), c.value);
        // The tile keeps the offered width but is 60 high.
        const QSizeF size = ThemeTile::sizeFor(QSizeF(120, 20));
        ASSERT_EQ(size, QSizeF(120, 60));
        QImage image(120, 60, QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        {
            QPainter painter(&image);
            tile.drawFrame(painter, size);
        }
        // The border rows come first, then paper just inside them, both at the top and at the
        // mirrored bottom row 59 − inkedRows.
        for (int y = 0; y < c.inkedRows; ++y) EXPECT_EQ(image.pixelColor(60, y).rgb(), c.colour.rgb()) << y;
        EXPECT_EQ(image.pixelColor(60, c.inkedRows).rgb(), t.paper.rgb());
        EXPECT_EQ(image.pixelColor(60, 59 - c.inkedRows).rgb(), t.paper.rgb());
        // The right edge column, x 119 at mid height, is border, so the border lies inside the
        // image.
        EXPECT_EQ(image.pixelColor(119, 30).rgb(), c.colour.rgb());
        EXPECT_NE(image.pixelColor(0, 0).rgb(), t.paper.rgb());  // rounded corner
    }
}

TEST(ThemeTile, WaitingTextStaysInsideThePadding) {
    const InstrumentTheme t("Ember", false);
    const ThemeTile tile{t, false};
    // Content is inset 5 points on every side.
    EXPECT_EQ(tile.contentRect(QSizeF(100, 60)), QRectF(5, 5, 90, 50));
    QImage image(100, 60, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        tile.drawWaiting(painter, QSizeF(100, 60));
    }
    // The ink must fit inside the padding and be over 20 pixels tall.
    const auto ink = test::inkBounds(image, image.rect());
    ASSERT_TRUE(ink);
    EXPECT_TRUE(QRect(5, 5, 90, 50).contains(*ink)) << ink->x() << "," << ink->y() << " " << ink->width();
    EXPECT_GT(ink->height(), 20);  // two lines: the name over the caption
}

}  // namespace
}  // namespace vantelo
