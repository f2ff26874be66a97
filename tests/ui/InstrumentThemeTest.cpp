/*
 * Checks InstrumentTheme's palettes, grid geometry, grid stroke and heading fonts against fixed
 * expectations. A table of every palette and variant pins each colour role, font design and
 * radius. Other tests cover unknown names, which fall back to Phosphor's look, and gridPlan lines
 * measured at given sizes. drawGrid is painted into transparent images and probed by pixel alpha,
 * and heading fonts are checked by their requested metrics and by the face actually drawn.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QPainter>

#include "ImageProbe.h"
#include "support/DrawnFace.h"
#include "ui/theme/InstrumentTheme.h"

namespace vantelo {
namespace {

// One expected theme: its colour roles as opaque RGB values, the font design and the corner
// radius.
struct PaletteRow {
    const char* name;
    bool dark;
    QRgb paper, well, ink, muted, trace, secondary, rule;
    FontDesign design;
    double radius;
};

const PaletteRow paletteTable[] = {
    {"Graphite", true, 0x121212, 0x000000, 0xF2F2EF, 0xA2A29D, 0xEDEDEA, 0xEDEDEA, 0x34342F, FontDesign::Default, 0},
    {"Graphite", false, 0xF6F5F1, 0xFFFFFF, 0x101010, 0x4B4A49, 0x111111, 0x535353, 0x999995, FontDesign::Default, 0},
    {"Cobalt", true, 0x162D4B, 0x0C1F37, 0xE5EFFA, 0xADC4DF, 0x66DCFF, 0xF2B4D3, 0x3C5978, FontDesign::Default, 1},
    {"Cobalt", false, 0xE1ECF7, 0xF4F8FC, 0x15335A, 0x405F80, 0x07599B, 0x83305C, 0x9BB3C8, FontDesign::Default, 1},
    {"Phosphor", true, 0x0C1710, 0x060D08, 0xC8ECD0, 0x94B79D, 0x7AEF90, 0xFFBE66, 0x324C39, FontDesign::Monospaced, 2},
    {"Phosphor", false, 0xE0EADC, 0xF0F5EB, 0x16391F, 0x405E45, 0x205E32, 0x775115, 0x9EAF9B, FontDesign::Monospaced,
     2},
    {"Ember", true, 0x291E19, 0x1D1512, 0xFFE8BF, 0xD8B89C, 0xFF935C, 0xFFCD78, 0x63493B, FontDesign::Serif, 9},
    {"Ember", false, 0xFCF6E9, 0xF2E5CD, 0x2A1D14, 0x6B5544, 0xAE431A, 0x6E3A1C, 0xC9B38E, FontDesign::Serif, 9},
};

// The table stores colours without alpha, so 0xFF is forced into the top byte to compare with the
// theme's opaque colours.
QColor rgb(QRgb value) { return QColor::fromRgb(value | 0xFF000000u); }

TEST(InstrumentTheme, EveryPaletteAndVariantHasItsTableColours) {
    for (const PaletteRow& row : paletteTable) {
        SCOPED_TRACE(std::string(row.name) + (row.dark ? " dark" : " light"));
        const InstrumentTheme t(row.name, row.dark);
        EXPECT_EQ(t.name, row.name);
        EXPECT_EQ(t.paper, rgb(row.paper));
        EXPECT_EQ(t.well, rgb(row.well));
        EXPECT_EQ(t.ink, rgb(row.ink));
        EXPECT_EQ(t.muted, rgb(row.muted));
        EXPECT_EQ(t.trace, rgb(row.trace));
        EXPECT_EQ(t.secondary, rgb(row.secondary));
        EXPECT_EQ(t.rule, rgb(row.rule));
        EXPECT_EQ(t.design, row.design);
        EXPECT_EQ(t.radius, row.radius);
        EXPECT_EQ(t.paper.alpha(), 255);
    }
    EXPECT_EQ(InstrumentTheme("Graphite", true).trace, InstrumentTheme("Graphite", true).secondary);
}

// Unknown, empty, lower-cased or space-padded names draw with Phosphor's colours and design but
// keep the given name. After the name is overwritten, the whole theme equals Phosphor's, which
// proves nothing else differs.
TEST(InstrumentTheme, UnknownOrMiscasedNamesDrawWithPhosphorButKeepTheirName) {
    for (const char* name : {"Solarized", "", "phosphor", "Ember "}) {
        SCOPED_TRACE(name);
        for (bool dark : {false, true}) {
            InstrumentTheme t(name, dark);
            const InstrumentTheme phosphor("Phosphor", dark);
            EXPECT_EQ(t.name, name);
            EXPECT_EQ(t.paper, phosphor.paper);
            EXPECT_EQ(t.rule, phosphor.rule);
            EXPECT_EQ(t.design, FontDesign::Monospaced);
            t.name = "Phosphor";
            EXPECT_EQ(t, phosphor);
        }
    }
}

// Keeps only the y of each horizontal line, identified by equal end heights.
std::vector<double> horizontalYs(const GridPlan& plan) {
    std::vector<double> ys;
    for (const QLineF& l : plan.lines)
        if (l.y1() == l.y2()) ys.push_back(l.y1());
    return ys;
}

// Grid stroke follows the palette name: Phosphor has 7 horizontal lines at 0.55 opacity, Cobalt
// adds 13 verticals, Graphite draws thicker lines at 0.85, and Ember alone is dashed. An unknown
// name gets the plain 3-line grid, unlike the Phosphor fallback for its colours.
TEST(InstrumentTheme, GridDivisionsAndStrokeFollowThePaletteName) {
    struct Case {
        const char* name;
        std::size_t horizontal, vertical;
        double opacity, width;
        std::vector<double> dashes;
    };
    const Case cases[] = {
        {"Phosphor", 7, 0, 0.55, 0.6, {}}, {"Cobalt", 5, 13, 0.7, 0.6, {}},  {"Graphite", 3, 0, 0.7, 0.85, {}},
        {"Ember", 3, 0, 0.7, 0.6, {1, 3}}, {"Nonesuch", 3, 0, 0.7, 0.6, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InstrumentTheme t(c.name, false);
        const GridPlan plan = t.gridPlan(QSizeF(200, 60));
        EXPECT_EQ(horizontalYs(plan).size(), c.horizontal);
        EXPECT_EQ(plan.lines.size(), c.horizontal + c.vertical);
        EXPECT_NEAR(plan.colour.alphaF(), c.opacity, 0.003);
        EXPECT_EQ(plan.colour.rgb(), t.rule.rgb());
        EXPECT_EQ(plan.width, c.width);
        EXPECT_EQ(plan.dashes, c.dashes);
        EXPECT_EQ(plan.miterLimit, 10);
        // Top and bottom lines are included, inset 3 and 4 points from the sides.
        EXPECT_EQ(plan.lines.front(), QLineF(3, 4, 196, 4));
        EXPECT_EQ(plan.lines[c.horizontal - 1], QLineF(3, 55, 196, 55));
    }
}

// At 41 high, Phosphor's seven lines span y 4 to 36, six gaps of 32 / 6 ≈ 5.33 each.
TEST(InstrumentTheme, PhosphorGridOn100By41) {
    const auto ys = horizontalYs(InstrumentTheme("Phosphor", true).gridPlan(QSizeF(100, 41)));
    const std::vector<double> expected{4, 9.3333333, 14.6666667, 20, 25.3333333, 30.6666667, 36};
    ASSERT_EQ(ys.size(), expected.size());
    for (std::size_t i = 0; i < ys.size(); ++i) EXPECT_NEAR(ys[i], expected[i], 1e-6) << i;
}

// The 5 horizontal lines come first, so index 5 is the first vertical. The verticals run 10 apart
// from x 3, so index 11 is at 3 + 6 × 10 = 63 and index 17 at 123, each spanning y 4 to 45.
TEST(InstrumentTheme, CobaltVerticalLinesSpanTheGrid) {
    const GridPlan plan = InstrumentTheme("Cobalt", true).gridPlan(QSizeF(127, 50));
    ASSERT_EQ(plan.lines.size(), 5u + 13u);
    EXPECT_EQ(plan.lines[5], QLineF(3, 4, 3, 45));
    EXPECT_EQ(plan.lines[11], QLineF(63, 4, 63, 45));
    EXPECT_EQ(plan.lines[17], QLineF(123, 4, 123, 45));
}

TEST(InstrumentTheme, DrawnGridStopsExactlyAtItsEnds) {
    QImage image(100, 41, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        InstrumentTheme("Graphite", false).drawGrid(painter, QSizeF(100, 41));
    }
    // Graphite: lines at y 4, 20, 36 from x 3 to x 96, 0.85 wide, butt-ended.
    // 0.85 wide around y = 20 at 0.7 opacity: rows 19 and 20 share about 0.6 of full ink.
    const int across = test::alphaAt(image, 50, 19) + test::alphaAt(image, 50, 20);
    // The two rows together should carry about 0.85 × 0.7 × 255 ≈ 152 of alpha, within 12.
    EXPECT_NEAR(across, 0.85 * 0.7 * 255, 12);
    EXPECT_GT(test::alphaAt(image, 3, 4) + test::alphaAt(image, 3, 3), 100);
    // Nothing may be drawn left of x 3 or at x 96, so the caps add no length past the line ends.
    EXPECT_EQ(test::alphaAt(image, 2, 20), 0);
    EXPECT_EQ(test::alphaAt(image, 96, 20), 0);
    // Rows 12 and 28 lie midway between lines and stay empty.
    EXPECT_EQ(test::alphaAt(image, 50, 12), 0);
    EXPECT_EQ(test::alphaAt(image, 50, 28), 0);
}

TEST(InstrumentTheme, EmberGridIsDashedOneOnThreeOff) {
    QImage image(100, 41, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        InstrumentTheme("Ember", false).drawGrid(painter, QSizeF(100, 41));
    }
    int inked = 0;
    // Counts the x positions along the middle line (y 20) where either of its two straddled rows
    // has any ink.
    for (int x = 3; x < 96; ++x) inked += test::alphaAt(image, x, 20) > 0 || test::alphaAt(image, x, 19) > 0;
    // One point in every four, give or take antialiasing at the dash ends.
    EXPECT_GT(inked, 15);
    EXPECT_LT(inked, 60);
}

// Ember's heading is 17 pixels and the others 15. Graphite's is Black weight and Cobalt's is
// condensed. Unknown names get the default heading. The last checks render the font and examine
// the face drawn, not just the one requested.
TEST(InstrumentTheme, HeadingFontBySize) {
    struct Case {
        const char* name;
        int pixels;
        QFont::Weight weight;
        int stretch;
    };
    const Case cases[] = {{"Ember", 17, QFont::DemiBold, QFont::Unstretched},
                          {"Graphite", 15, QFont::Black, QFont::Unstretched},
                          {"Cobalt", 15, QFont::DemiBold, QFont::Condensed},
                          {"Phosphor", 15, QFont::DemiBold, QFont::Unstretched},
                          {"Other", 15, QFont::DemiBold, QFont::Unstretched}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QFont f = InstrumentTheme(c.name, true).heading();
        EXPECT_EQ(f.pixelSize(), c.pixels);
        EXPECT_EQ(f.weight(), c.weight);
        EXPECT_EQ(f.stretch(), c.stretch);
    }
    const QFont phosphor = InstrumentTheme("Phosphor", true).heading();
    const QFont graphite = InstrumentTheme("Graphite", true).heading();
    EXPECT_TRUE(test::drawsMonospaced(phosphor)) << test::drawnFamily(phosphor);
    EXPECT_FALSE(test::drawsMonospaced(graphite)) << test::drawnFamily(graphite);
}

}  // namespace
}  // namespace vantelo
