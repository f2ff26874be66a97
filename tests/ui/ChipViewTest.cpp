/*
 * Checks the chip instrument's pieces through their pure layout functions, with no widget shown.
 * ChipStrip turns a minute of optional loads into column rectangles, grid lines and coloured
 * fills. ChipTexts formats loads, titles and accessible row descriptions. ChipPlan::of combines a
 * ChipViewInput (history, current reading, theme, hardware, flags) into texts, shapes, strips,
 * rows and help that the tests measure against the plan size and font metrics.
 * CPUCoreGrid::planFor and ThemeTile reuse the same plan type for the core grid and the mini view
 * in theme tiles. A few tests paint a plan into a QImage and sample its pixels.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "ChipFixtures.h"
#include "ImageProbe.h"
#include "probes/ChipLayout.h"
#include "ui/chip/CPUCoreGrid.h"
#include "ui/chip/ChipPlan.h"
#include "ui/chip/ChipStrip.h"
#include "ui/chip/ChipTexts.h"
#include "ui/settings/ThemeTile.h"

namespace vantelo {
namespace {

using test::chipStart;

TEST(ChipStrip, ColumnsClampAndNeverVanish) {
    const QSizeF size(60, 17);
    struct Case {
        int index;
        double value;
        QRectF column;
    };
    const Case cases[] = {
        {0, 50, QRectF(0, 8.5, 2, 8.5)},   {29, 100, QRectF(58, 0, 2, 17)},
        {3, 150, QRectF(6, 0, 2, 17)},     {4, 0, QRectF(8, 16, 2, 1)},
        {5, -20, QRectF(8 + 2, 16, 2, 1)}, {6, 2, QRectF(12, 16, 2, 1)},  // 0.34 pt rounds up to 1
        {7, NAN, QRectF(14, 16, 2, 1)},    {1, 10, QRectF(2, 15.3, 2, 1.7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The column depends only on index, value and size, so it is tested without building a
        // strip.
        const QRectF got = ChipStrip::column(c.index, c.value, size);
        EXPECT_NEAR(got.x(), c.column.x(), 1e-9);
        EXPECT_NEAR(got.y(), c.column.y(), 1e-9);
        EXPECT_NEAR(got.width(), c.column.width(), 1e-9);
        EXPECT_NEAR(got.height(), c.column.height(), 1e-9);
    }
}

// Horizontal lines sit at the quarters of the height (11 / 4 = 2.75). Vertical lines at the
// width's quarters appear at height 17 but not at 16.
TEST(ChipStrip, GridQuartersAndVerticalsOnlyInTheLargerStrips) {
    struct Case {
        QSizeF size;
        std::vector<QLineF> lines;
    };
    const Case cases[] = {
        {QSizeF(40, 11), {QLineF(0, 2.75, 40, 2.75), QLineF(0, 5.5, 40, 5.5), QLineF(0, 8.25, 40, 8.25)}},
        {QSizeF(40, 16), {QLineF(0, 4, 40, 4), QLineF(0, 8, 40, 8), QLineF(0, 12, 40, 12)}},
        {QSizeF(40, 17),
         {QLineF(0, 4.25, 40, 4.25), QLineF(0, 8.5, 40, 8.5), QLineF(0, 12.75, 40, 12.75), QLineF(10, 0, 10, 17),
          QLineF(20, 0, 20, 17), QLineF(30, 0, 30, 17)}},
    };
    // Vector equality also fixes the order: the horizontal lines come first, top to bottom, then
    // the vertical lines left to right.
    for (const Case& c : cases) EXPECT_EQ(ChipStrip::gridLines(c.size), c.lines) << c.size.height();
}

// Only slots 0, 10 and 29 have values, and one of them is zero. This checks that every palette,
// for both the CPU and GPU colouring, still paints at the zero column's 1-point floor.
TEST(ChipStrip, EveryThemeDrawsInsideItsColumnsAndReachesTheirTop) {
    const QSizeF size(90, 17);
    std::vector<std::optional<double>> values(30);
    values[0] = 0;
    values[10] = 37;
    values[29] = 100;
    for (const auto& name : InstrumentTheme::paletteNames()) {
        for (bool gpu : {false, true}) {
            SCOPED_TRACE(name + (gpu ? " gpu" : ""));
            const ChipStrip strip{values, InstrumentTheme(name, true), gpu};
            const auto fills = strip.fills(size);
            ASSERT_FALSE(fills.empty());
            for (int slot : {0, 10, 29}) {
                // The expected column for a slot comes from the same column function. The top of
                // its fills starts at the strip's bottom and is pulled up by each fill that
                // touches the column.
                const QRectF column = ChipStrip::column(slot, *values[std::size_t(slot)], size);
                double top = size.height();
                int inside = 0;
                for (const FilledRect& f : fills) {
                    if (!column.intersects(f.rect)) continue;
                    ++inside;
                    // The 1e-9 widening lets fills that meet the column edge exactly pass despite
                    // floating-point rounding.
                    EXPECT_TRUE(column.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(f.rect)) << slot;
                    EXPECT_EQ(f.colour.rgb(), strip.load().rgb());
                    top = std::min(top, f.rect.top());
                }
                EXPECT_GT(inside, 0) << slot;
                // The highest fill must reach the column's top, so no theme leaves the tip of a
                // bar undrawn.
                EXPECT_NEAR(top, column.top(), 1e-9) << slot;
            }
            // Absent slots stay empty.
            const QRectF empty = ChipStrip::column(20, 100, size);
            for (const FilledRect& f : fills) EXPECT_FALSE(empty.intersects(f.rect));
        }
    }
    // For a light Cobalt GPU strip, the load colour is the theme's secondary colour.
    EXPECT_EQ((ChipStrip{values, InstrumentTheme("Cobalt", false), true}.load()),
              InstrumentTheme("Cobalt", false).secondary);
}

// Loads keep one decimal, so 99.96 rounds up to "100.0%". Core numbers are padded to two digits
// but not cut at three. Titles are uppercased only under Phosphor, and the trademark sign
// survives. The strip summary takes "latest" from the last present value, skipping trailing gaps,
// and gives "No values yet" when every value is absent.
TEST(ChipTexts, Formats) {
    struct Case {
        std::string got, want;
    };
    const Case cases[] = {
        {loadText(7), "7.0%"},
        {loadText(99.96), "100.0%"},
        {roundLoadText(66.4), "66%"},
        {roundLoadText(0), "0%"},
        {coreNumberText(3), "03"},
        {coreNumberText(12), "12"},
        {coreNumberText(127), "127"},
        {coreCountText(6), "6 cores"},
        {resumedText(8), "Resumed \u00b7 8 s missing"},
        {titleText("Performance 2", "Phosphor"), "PERFORMANCE 2"},
        {titleText("Performance 2", "Ember"), "Performance 2"},
        {titleText("Ryzen\u2122 7", "Phosphor"), "RYZEN\u2122 7"},
        {gpuTitle(std::nullopt), "GPU"},
        {gpuTitle(10), "GPU 10 cores"},
        {gpuValueText(std::nullopt), "Load unavailable"},
        {gpuValueText(26.25), "26.2%"},
        {gridCellLabel(3), "CPU core 3"},
        {stripValueText({}), "No values yet"},
        {stripValueText({std::nullopt, std::nullopt}), "No values yet"},
        {stripValueText({12.0, std::nullopt, 80.26, 3.0, std::nullopt}), "3.0%, latest; lowest 3.0%, highest 80.3%"},
        {stripValueText({0.0}), "0.0%, latest; lowest 0.0%, highest 0.0%"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// A 16-core three-cluster machine splits into three rows. Only PCPU has a clock, so the Efficiency
// row shows an em dash and Performance 1 shows 3228 MHz as "3.23 GHz".
TEST(ChipTexts, RowAccessibilityNamesTheClockOnTheBanksFirstRowOnly) {
    Reading r;
    r.cores = {1, 2, 3, 4, 8, 9.25, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    r.clusterMHz = std::map<std::string, double>{{"PCPU", 3228}};
    const ChipLayout layout = ChipLayout::of(test::threeClusterArm().groups(r.cores.size()));
    ASSERT_EQ(layout.rows.size(), 3u);  // E 0–3, P 4–9, P 10–15
    EXPECT_EQ(rowAccessibleText(layout.rows[0], r),
              "Efficiency, 4 cores, \u2014, Core 0, 1.0%, Core 1, 2.0%, Core 2, 3.0%, Core 3, 4.0%");
    EXPECT_EQ(rowAccessibleText(layout.rows[1], r),
              "Performance 1, 6 cores, 3.23 GHz, Core 4, 8.0%, Core 5, 9.2%, Core 6, 10.0%, Core 7, 11.0%, "
              "Core 8, 12.0%, Core 9, 13.0%");

    // A bank of ten: two rows, the second without its clock.
    ChipHardware ten{"X", std::nullopt, {test::coreBank("Performance", "PCPU", 0, 9)}};
    const ChipLayout two = ChipLayout::of(ten.groups(10));
    ASSERT_EQ(two.rows.size(), 2u);
    Reading r10;
    r10.cores = std::vector<double>(10, 50);
    // The continuation row omits its clock entirely, not even a dash, and lists cores 6–9 only.
    EXPECT_EQ(rowAccessibleText(two.rows[1], r10),
              "Performance, 10 cores, Core 6, 50.0%, Core 7, 50.0%, Core 8, 50.0%, Core 9, 50.0%");
}

// A view's input over a history of `cores` cores, each at 10 × its index percent.
ChipViewInput inputFor(const ChipHardware& chip, int cores, const std::string& palette, bool mini,
                       std::vector<Reading>& history) {
    history = test::chipHistory(30, cores, chipStart, [](int, int c) { return double(c % 10) * 10 + 5; });
    ChipViewInput in;
    // The frames pointer aliases the caller's vector, so the caller's history must outlive any
    // plan built from this input.
    in.frames = &history;
    in.reading = history.back();
    in.skin = InstrumentTheme(palette, false);
    in.mini = mini;
    in.chip = chip;
    return in;
}

// Allows 1e-9 of overshoot on every edge so that rectangles computed to touch the border still
// count as inside.
bool inside(const QRectF& r, QSizeF size) {
    return r.left() >= -1e-9 && r.top() >= -1e-9 && r.right() <= size.width() + 1e-9 &&
           r.bottom() <= size.height() + 1e-9;
}

// The full view is 344 wide and the mini view 183, whatever the core count. The mini view keeps
// one row and 11-point strips. The full view uses 17-point strips up to 16 cores and 11-point
// strips for the 64- and 192-core servers.
TEST(ChipPlan, EveryMachineStaysInsideItsWidthAndEveryNumberFitsItsCell) {
    struct Machine {
        const char* name;
        ChipHardware chip;
        int cores;
        std::size_t rows;
        double strip;  // full view strip height
    };
    const Machine machines[] = {
        {"vm", test::twoCoreVm(), 2, 1, 17},
        {"arm", test::threeClusterArm(), 16, 3, 17},
        {"server", test::server(64, 2), 64, 12, 11},
        {"big server", test::server(192, 4), 192, 32, 11},
    };
    for (const Machine& m : machines) {
        for (const auto& palette : InstrumentTheme::paletteNames()) {
            for (bool mini : {false, true}) {
                SCOPED_TRACE(std::string(m.name) + " " + palette + (mini ? " mini" : " full"));
                std::vector<Reading> history;
                ChipViewInput in = inputFor(m.chip, m.cores, palette, mini, history);
                // Setting 100 produces the longest per-core load text, so the width check covers
                // the worst case.
                in.reading.cores[0] = 100;  // the widest load text
                const ChipPlan plan = ChipPlan::of(in);
                EXPECT_EQ(plan.size.width(), mini ? 183 : 344);
                EXPECT_EQ(plan.rows.size(), mini ? 1 : m.rows);
                for (const auto& t : plan.texts) {
                    EXPECT_TRUE(inside(t.rect, plan.size)) << t.text.toStdString();
                    // Each text's drawn advance in its own font may exceed its cell by at most
                    // half a point.
                    EXPECT_LE(QFontMetricsF(t.font).horizontalAdvance(t.text), t.rect.width() + 0.5)
                        << t.text.toStdString();
                }
                for (const auto& s : plan.shapes) EXPECT_TRUE(inside(s.rect, plan.size));
                for (const auto& s : plan.strips) {
                    EXPECT_TRUE(inside(s.rect, plan.size));
                    // Only CPU strips have fixed heights; the GPU strip is exempt.
                    if (!s.strip.gpu) {
                        EXPECT_EQ(s.rect.height(), mini ? 11 : m.strip);
                    }
                }
                // The GPU strip is planned only in the full view.
                EXPECT_EQ(plan.gpuStrip.has_value(), !mini);
                // The rows run downwards without overlapping.
                for (std::size_t i = 1; i < plan.rows.size(); ++i)
                    EXPECT_GT(plan.rows[i].rect.top(), plan.rows[i - 1].rect.bottom());
            }
        }
    }
}

// Cells share the 344 width with 4-point gaps. Two VM cells get (344 − 4) / 2 = 170. The four E
// cells get (344 − 12) / 4 = 83, and the six P cells get (344 − 20) / 6 = 54.
TEST(ChipPlan, SmallBanksShareTheWidthAndLargeOnesKeepTheirColumns) {
    std::vector<Reading> history;
    const ChipPlan vm = ChipPlan::of(inputFor(test::twoCoreVm(), 2, "Graphite", false, history));
    ASSERT_EQ(vm.cells.size(), 2u);
    EXPECT_EQ(vm.cells[0].rect.width(), (344 - 4) / 2.0);
    const ChipPlan arm = ChipPlan::of(inputFor(test::threeClusterArm(), 16, "Graphite", false, history));
    ASSERT_EQ(arm.cells.size(), 16u);
    EXPECT_EQ(arm.cells[0].rect.width(), (344 - 3 * 4) / 4.0);  // E: four cells
    EXPECT_EQ(arm.cells[4].rect.width(), (344 - 5 * 4) / 6.0);  // P: six
    ChipHardware ten{"X", std::nullopt, {test::coreBank("Performance", "PCPU", 0, 9)}};
    // For the ten-core bank, cores 6–9 keep the first row's six-column pitch instead of stretching
    // across the width.
    const ChipPlan rows = ChipPlan::of(inputFor(ten, 10, "Graphite", false, history));
    // The second row's cells sit under the first row's.
    EXPECT_EQ(rows.cells[6].rect.left(), rows.cells[0].rect.left());
    EXPECT_EQ(rows.cells[9].rect.left(), rows.cells[3].rect.left());
    EXPECT_GT(rows.cells[6].rect.top(), rows.cells[0].rect.bottom());
}

// Each case sets the flags and lists what the header should show. The badge appears only for
// Graphite, full view and not stale. "Live" needs the full view and a moment that is neither stale
// nor past. The resumed note needs a gap and no staleness. A checkmark follows selection. The mini
// view's title is the palette name, uppercased under Phosphor.
TEST(ChipPlan, HeaderPerThemeAndState) {
    struct Case {
        const char* palette;
        bool mini, stale, past, selected, gap;
        const char* title;
        bool badge, live, resumed, check;
    };
    const Case cases[] = {
        {"Graphite", false, false, false, false, false, "Three-Cluster SoC", true, true, false, false},
        {"Graphite", false, true, false, false, false, "Three-Cluster SoC", false, false, false, false},
        {"Phosphor", false, false, false, false, true, "THREE-CLUSTER SOC", false, true, true, false},
        {"Phosphor", false, true, false, false, true, "THREE-CLUSTER SOC", false, false, false, false},
        // A scrubbed moment is not live, though its minute may still show its gap.
        {"Phosphor", false, false, true, false, true, "THREE-CLUSTER SOC", false, false, true, false},
        {"Ember", true, false, false, true, true, "Ember", false, false, false, true},
        {"Cobalt", true, false, false, false, false, "Cobalt", false, false, false, false},
        {"Phosphor", true, false, false, true, false, "PHOSPHOR", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.palette) + (c.mini ? " mini" : "") + (c.stale ? " stale" : "") +
                     (c.past ? " past" : ""));
        std::vector<Reading> history;
        ChipViewInput in = inputFor(test::threeClusterArm(), 16, c.palette, c.mini, history);
        // Erasing five readings just before the newest one leaves the gap that the header reports
        // as ten seconds missing.
        if (c.gap) history.erase(history.end() - 6, history.end() - 1);  // ten seconds without readings
        in.stale = c.stale;
        in.past = c.past;
        in.selected = c.selected;
        // 43.25 should show as "43.2%". The test locates the header load by this exact text.
        in.reading.cpu = 43.25;
        const ChipPlan plan = ChipPlan::of(in);
        ASSERT_FALSE(plan.texts.empty());
        EXPECT_EQ(plan.texts[0].text.toStdString(), c.title);
        EXPECT_EQ(plan.texts[0].font.italic(), std::string(c.palette) == "Ember");
        const auto* load = plan.text(QStringLiteral("43.2%"));
        ASSERT_TRUE(load);
        const InstrumentTheme& t = in.skin;
        // On the badge the load is written in paper colour; otherwise it is muted when stale and
        // ink when fresh.
        EXPECT_EQ(load->colour, c.badge ? t.paper : c.stale ? t.muted : t.ink);
        bool badge = false;
        // A badge is detected as any ink-coloured shape that overlaps the load text's rectangle.
        for (const auto& s : plan.shapes) badge |= s.colour == t.ink && s.rect.intersects(load->rect);
        EXPECT_EQ(badge, c.badge);
        EXPECT_EQ(plan.text(QStringLiteral("Live")) != nullptr, c.live);
        EXPECT_EQ(plan.text(QStringLiteral("Resumed \u00b7 10 s missing")) != nullptr, c.resumed);
        EXPECT_EQ(plan.checkmark.has_value(), c.check);
        EXPECT_FALSE(plan.close);
    }
}

// Every palette must show the VM's full name, uppercased under Phosphor. When a gap adds the
// resumed note, the note must move rather than shorten the title.
TEST(ChipPlan, ALongProcessorNameKeepsItsModelWhenAGapIsShown) {
    // "Intel(R) Xeon(R) Processor": room for it beside the load and "Live", none for the gap too.
    const ChipHardware chip = test::twoCoreVm();
    for (const std::string& palette : InstrumentTheme::paletteNames()) {
        for (bool gap : {false, true}) {
            SCOPED_TRACE(palette + (gap ? " with a gap" : ""));
            std::vector<Reading> history;
            ChipViewInput in = inputFor(chip, 2, palette, false, history);
            if (gap) history.erase(history.end() - 6, history.end() - 1);
            const ChipPlan plan = ChipPlan::of(in);
            const QString whole = palette == "Phosphor" ? QString::fromStdString(chip.name).toUpper()
                                                        : QString::fromStdString(chip.name);
            const auto* title = plan.text(whole);
            // On failure, the message prints whatever shortened title the plan produced instead.
            ASSERT_TRUE(title) << "cut to " << plan.texts[0].text.toStdString();
            const auto* note = plan.text(QStringLiteral("Resumed \u00b7 10 s missing"));
            ASSERT_EQ(note != nullptr, gap);
            if (!gap) continue;
            // Beside the title where both fit (Cobalt's narrow face), else on a line of its own;
            // never over anything else, never outside the view.
            EXPECT_TRUE(inside(note->rect, plan.size));
            // Comparison is by address, so only the note itself is skipped.
            for (const ChipPlan::Text& other : plan.texts) {
                if (&other != note) {
                    EXPECT_FALSE(other.rect.intersects(note->rect)) << other.text.toStdString();
                }
            }
        }
    }
}

// Staleness halves every strip's opacity and turns per-core load texts from ink to muted.
TEST(ChipPlan, StaleDimsStripsAndLoads) {
    for (bool stale : {false, true}) {
        std::vector<Reading> history;
        ChipViewInput in = inputFor(test::twoCoreVm(), 2, "Cobalt", false, history);
        in.stale = stale;
        const ChipPlan plan = ChipPlan::of(in);
        for (const auto& s : plan.strips) EXPECT_EQ(s.opacity, stale ? 0.5 : 1.0);
        // "15%" is core 1's load under inputFor's formula, so it identifies a per-core text rather
        // than the header.
        const auto* core = plan.text(QStringLiteral("15%"));  // core 1
        ASSERT_TRUE(core);
        EXPECT_EQ(core->colour, stale ? in.skin.muted : in.skin.ink);
    }
}

// Reading i gives core c the value i + c across 40 readings. With the newest at the strip's end,
// slot 29 holds reading 39 and slot 0 holds reading 10. Erasing reading 35 must leave slot 25
// empty rather than shifting later readings left.
TEST(ChipPlan, StripsCarryTheMinuteEndingAtTheEnd) {
    std::vector<Reading> history = test::chipHistory(40, 2, chipStart, [](int i, int c) { return double(i + c); });
    history.erase(history.begin() + 35);  // one slot without a reading
    ChipViewInput in;
    in.frames = &history;
    in.reading = history.back();
    in.chip = test::twoCoreVm();
    ChipPlan plan = ChipPlan::of(in);
    // The strips come in core order, followed by the GPU strip last.
    ASSERT_EQ(plan.strips.size(), 3u);  // two cores and the GPU
    const auto& core1 = plan.strips[1].strip.values;
    EXPECT_EQ(core1[29], 40.0);  // reading 39, core 1
    EXPECT_EQ(core1[0], 11.0);   // reading 10
    EXPECT_FALSE(core1[25]);     // reading 35 is missing
    EXPECT_TRUE(plan.strips[2].strip.gpu);
    EXPECT_EQ(plan.strips[2].strip.values[29], 39.0);
    // The GPU strip speaks the minute it draws.
    ASSERT_TRUE(plan.gpuStrip);
    EXPECT_EQ(plan.gpuStrip->value.toStdString(), stripValueText(plan.strips[2].strip.values));
    EXPECT_EQ(plan.gpuStrip->value.toStdString().substr(0, 14), "39.0%, latest;");

    // Ending two slots later, as a stale view does: the newest slots are empty.
    in.end = chipStart + 4;
    plan = ChipPlan::of(in);
    EXPECT_FALSE(plan.strips[1].strip.values[29]);
    EXPECT_EQ(plan.strips[1].strip.values[27], 40.0);
}

// Each plan row's accessible text must equal rowAccessibleText for the matching layout row. Help
// follows the rows, so the E row with no clock gets "Clock unavailable" and the clocked P row gets
// the explanation. The GPU strip carries its own accessible name, and the axis is labelled "−60 s"
// and "now".
TEST(ChipPlan, AccessibilityAndHelpTexts) {
    std::vector<Reading> history;
    ChipViewInput in = inputFor(test::threeClusterArm(), 16, "Graphite", false, history);
    in.reading.clusterMHz = std::map<std::string, double>{{"PCPU", 3228}};
    const ChipPlan plan = ChipPlan::of(in);
    const ChipLayout layout = ChipLayout::of(in.chip.groups(16));
    ASSERT_EQ(plan.rows.size(), layout.rows.size());
    for (std::size_t i = 0; i < layout.rows.size(); ++i)
        EXPECT_EQ(plan.rows[i].text.toStdString(), rowAccessibleText(layout.rows[i], in.reading));
    ASSERT_EQ(plan.help.size(), 3u);
    EXPECT_EQ(plan.help[0].text, "Clock unavailable");
    EXPECT_EQ(plan.help[1].text, "Average clock while this cluster was active during the last sample.");
    ASSERT_TRUE(plan.gpuStrip);
    EXPECT_EQ(plan.gpuStrip->text, "GPU load history");
    EXPECT_TRUE(plan.text(QStringLiteral("GPU 10 cores")));
    EXPECT_TRUE(plan.text(QStringLiteral("\u221260 s")));
    EXPECT_TRUE(plan.text(QStringLiteral("now")));
}

TEST(ChipPlan, PaintsStaleStripsAtHalfStrength) {
    // Every load is 100, so every column is full height and the sampled pixel lies inside a bar.
    std::vector<Reading> history = test::chipHistory(30, 2, chipStart, [](int, int) { return 100.0; });
    for (bool stale : {false, true}) {
        ChipViewInput in;
        in.frames = &history;
        in.reading = history.back();
        in.skin = InstrumentTheme("Graphite", false);
        in.chip = test::twoCoreVm();
        in.stale = stale;
        const ChipPlan plan = ChipPlan::of(in);
        QImage image(plan.size.toSize(), QImage::Format_ARGB32);
        image.fill(in.skin.paper);
        {
            QPainter painter(&image);
            plan.paint(painter);
        }
        const QRectF strip = plan.strips[0].rect;
        // Between grid lines, in a full column.
        const QColor pixel = image.pixelColor(int(strip.left() + 3), int(strip.top() + strip.height() * 0.15));
        const QColor trace = in.skin.trace, well = in.skin.well;
        // At half opacity the trace blends evenly with the well beneath it. The red channel is
        // compared within 3 levels.
        const int expected = stale ? (trace.red() + well.red()) / 2 : trace.red();
        EXPECT_NEAR(pixel.red(), expected, 3) << stale;
    }
}

// The result is capped at 8 columns, stays at 8 when 0 or 12 are wanted at width 521, drops to 4
// at 300 and 1 at 40, and gives 2 when 2 are wanted.
TEST(CPUCoreGrid, ColumnsFitTheWidth) {
    struct Case {
        double width;
        int wanted, columns;
    };
    const Case cases[] = {{521, 8, 8}, {521, 0, 8}, {521, 12, 8}, {300, 8, 4}, {40, 8, 1}, {521, 2, 2}};
    for (const Case& c : cases) EXPECT_EQ(CPUCoreGrid::columnsFor(c.width, c.wanted), c.columns) << c.width;
}

TEST(CPUCoreGrid, CellsBarsAndTexts) {
    const InstrumentTheme t("Phosphor", true);
    Reading r;
    r.cores = {-5, 50, 150, 12.34};
    ChipHardware chip{
        "X", std::nullopt, {test::coreBank("Efficiency", "ECPU", 0, 1), test::coreBank("Performance", "PCPU", 2, 3)}};
    r.clusterMHz = std::map<std::string, double>{{"ECPU", 2064}};
    // Two columns across 250 leave one 5-point gap, so each cell is 122.5 wide.
    const ChipPlan plan = CPUCoreGrid::planFor(r, t, 2, chip, 250);
    ASSERT_EQ(plan.rows.size(), 4u);
    const double cell = (250 - 5) / 2.0;
    // The bar fill is clamped: −5 draws nothing and 150 fills the cell. The value texts still show
    // the raw −5.0% and 150.0%.
    const double filled[] = {0, cell / 2, cell, cell * 0.1234};
    const char* values[] = {"-5.0%", "50.0%", "150.0%", "12.3%"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plan.rows[std::size_t(i)].text.toStdString(), "CPU core " + std::to_string(i));
        EXPECT_EQ(plan.rows[std::size_t(i)].value.toStdString(), values[i]);
        EXPECT_EQ(plan.cells[std::size_t(i)].rect.width(), cell);
        // The track, then its filled part.
        const auto& track = plan.shapes[std::size_t(2 * i)];
        const auto& fill = plan.shapes[std::size_t(2 * i + 1)];
        EXPECT_EQ(track.colour, t.rule);
        EXPECT_EQ(track.rect.height(), 3);
        EXPECT_EQ(fill.colour, t.trace);
        EXPECT_NEAR(fill.rect.width(), filled[i], 1e-9);
    }
    // ECPU's 2064 MHz shows as "2.06 GHz". PCPU has no clock and gets an em dash, and the Phosphor
    // bank heading is uppercased.
    EXPECT_TRUE(plan.text(QStringLiteral("2.06 GHz")));
    EXPECT_TRUE(plan.text(QStringLiteral("\u2014")));
    EXPECT_TRUE(plan.text(QStringLiteral("PERFORMANCE")));
    EXPECT_FALSE(plan.text(QStringLiteral("Per-core readings unavailable")));

    // A reading with no per-core loads yields only the muted notice and no rows.
    const ChipPlan none = CPUCoreGrid::planFor(Reading{}, t, 8, chip, 250);
    ASSERT_EQ(none.texts.size(), 1u);
    EXPECT_EQ(none.texts[0].text, "Per-core readings unavailable");
    EXPECT_EQ(none.texts[0].colour, t.muted);
    EXPECT_TRUE(none.rows.empty());
}

// The second constructor argument marks the tile as selected, which the checkmark on the chip
// confirms. With an empty history the tile returns no chip.
TEST(ThemeTile, ShowsTheMiniChipViewOnceReadingsExist) {
    const ThemeTile tile{InstrumentTheme("Ember", true), true};
    EXPECT_FALSE(tile.chip({}, false, std::nullopt, test::twoCoreVm()));
    const auto history = test::chipHistory(30, 2, chipStart, [](int, int c) { return 40.0 + c; });
    const auto chip = tile.chip(history, false, std::nullopt, test::twoCoreVm());
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->size.width(), 183);
    EXPECT_TRUE(chip->checkmark);
    EXPECT_EQ(chip->texts[0].text, "Ember");
    EXPECT_EQ(chip->skin, tile.theme);
    const QSizeF size = ThemeTile::sizeFor(QSizeF(221, 0), &*chip);
    // The tile is the chip's height plus 10, but never under 60.
    EXPECT_EQ(size.height(), std::max(60.0, chip->size.height() + 10));
    QImage image(size.toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        tile.drawChip(painter, size, *chip);
    }
    // Every painted pixel must fall inside the tile's content rectangle. A width over 150 tells
    // the 183-wide mini view apart from the narrower waiting text.
    const auto ink = test::inkBounds(image, image.rect());
    ASSERT_TRUE(ink);
    EXPECT_TRUE(tile.contentRect(size).toAlignedRect().contains(*ink));
    EXPECT_GT(ink->width(), 150);  // the chip view, not the waiting text
}

}  // namespace
}  // namespace vantelo
