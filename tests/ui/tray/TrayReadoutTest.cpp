// The figures in the tray icons, and the colour they are drawn in.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include "ImageProbe.h"
#include "tray/DelegateFixture.h"
#include "ui/StatusTexts.h"
#include "ui/status/PixelFont.h"
#include "ui/status/TrayIcon.h"

namespace vantelo {
namespace {

TEST(TrayFigures, CompactRatesAndFiguresFitASquare) {
    const std::pair<std::optional<double>, std::string> rates[] = {
        {std::nullopt, "—"}, {-1.0, "—"}, {INFINITY, "—"}, {0.0, "0"},        {999.4, "999"},
        {999.5, "1.0K"},     {1234, "1.2K"}, {9949, "9.9K"}, {9950, "10K"}, {45e6, "45M"},
        {999.4e3, "999K"},   {2.5e12, "2.5T"}, {7e15, "7000T"},
    };
    for (const auto& [value, text] : rates) EXPECT_EQ(StatusTexts::compactRate(value), text) << text;

    const std::pair<std::string, StatusTexts::Figure> figures[] = {
        {"7.8 GB", {"7.8", "GB"}},   {"412.4 GB", {"412", "GB"}}, {"9.96 GB", {"10", "GB"}},
        {"62 °C", {"62", "°C"}},     {"85%", {"85", "%"}},        {"—", {"—", ""}},
        {"-3.5 W", {"-3.5", "W"}},   {"", {"", ""}},              {"1450 RPM", {"1450", "RPM"}},
    };
    for (const auto& [text, figure] : figures) EXPECT_EQ(StatusTexts::compactFigure(text), figure) << text;
}

TEST(TrayFigures, ReadoutsDrawLargeFiguresInsideAOneUnitMargin) {
    using test::alphaAt;
    using test::inkBounds;
    // Wide figures at both scales: every icon keeps its outer columns clear, since XEmbed trays
    // put the squares edge to edge.
    const TemplateImage icons[] = {
        TrayIcon::cpuReadout("100%", {100, 100}, "Clusters", 2, false),
        TrayIcon::networkReadout("999K", "1.2M", {5.0}, {5.0}, false),
        TrayIcon::figureReadout("914", "MB", "memorychip", {}, false),
        TrayIcon::figureReadout("1450", "RPM", std::nullopt, {1.0, 2.0}, false),
    };
    for (qreal ratio : {1.0, 2.0}) {
        for (const TemplateImage& icon : icons) {
            const QImage image = icon.render(ratio);
            const auto box = inkBounds(image, image.rect(), 128);
            ASSERT_TRUE(box);
            EXPECT_GE(box->left(), int(ratio)) << ratio;
            EXPECT_LE(box->right(), image.width() - 1 - int(ratio)) << ratio;
        }
    }
    EXPECT_EQ(PixelFont::width("100", 2), 20);
    // The "3" of "37%" in large figures: solid top bar two units high at 1×, glyphs crisp (no
    // partly covered pixels in the figure's rows).
    const QImage cpu = TrayIcon::cpuReadout("37%", {}, "Cores", 4, false).render(1);
    int partial = 0;
    for (int y = 1; y <= 10; ++y)
        for (int x = 0; x < 22; ++x) partial += alphaAt(cpu, x, y) > 0 && alphaAt(cpu, x, y) < 255;
    EXPECT_EQ(partial, 0);
    EXPECT_EQ(alphaAt(cpu, 3, 1), 255);
    EXPECT_EQ(alphaAt(cpu, 3, 2), 255);
    // Stale: the same figure at reduced strength.
    const QImage stale = TrayIcon::cpuReadout("37%", {}, "Cores", 4, true).render(1);
    EXPECT_GT(alphaAt(stale, 3, 1), 60);
    EXPECT_LT(alphaAt(stale, 3, 1), 160);
}

// GNOME's top bar draws icons at 16 pixels. The 22-point design drawn that small puts its
// figures between pixels; each readout carries a 16-point design of its own whose figures stay on
// whole pixels at 1× and 2×, and trays are given that one at those sizes.
TEST(TrayFigures, CompactDesignsKeepTheirFiguresOnWholePixels) {
    using test::alphaAt;
    struct Case {
        const char* what;
        TemplateImage icon;
        std::vector<int> figureRows;  // rows of the 16-point design that hold only figures
    };
    const Case cases[] = {
        {"cpu", TrayIcon::cpuReadout("37%", {40, 90}, "Clusters", 2, false), {1, 2, 3, 4, 5}},
        {"cpu at 100", TrayIcon::cpuReadout("100%", {100}, "History", 8, false), {1, 2, 3, 4, 5}},
        {"network", TrayIcon::networkReadout("1.2M", "999K", {5.0}, {2.0}, false), {0, 1, 2, 3, 4, 8, 9, 10, 11, 12}},
        {"memory", TrayIcon::figureReadout("7.8", "GB", "memorychip", {}, false), {2, 3, 4, 5, 6}},
        {"short figure in large type", TrayIcon::figureReadout("62", "°C", std::nullopt, {1.0, 3.0}, false),
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    auto partial = [&](const QImage& image, const std::vector<int>& rows, int scale) {
        int count = 0;
        for (int row : rows)
            for (int y = row * scale; y < (row + 1) * scale; ++y)
                for (int x = 0; x < image.width(); ++x) count += alphaAt(image, x, y) > 0 && alphaAt(image, x, y) < 255;
        return count;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TemplateImage* compact = c.icon.compact();
        ASSERT_NE(compact, nullptr);
        EXPECT_EQ(compact->size(), QSizeF(16, 16));
        EXPECT_EQ(c.icon.fitInto(QSizeF(16, 16)).design, compact);
        EXPECT_EQ(c.icon.fitInto(QSizeF(22, 22)).design, &c.icon);
        for (int scale : {1, 2}) {
            const QImage image = compact->render(scale);
            ASSERT_EQ(image.size(), QSize(16 * scale, 16 * scale));
            EXPECT_EQ(partial(image, c.figureRows, scale), 0) << scale << "×";
            // Something is drawn in those rows.
            const auto box = test::inkBounds(image, image.rect(), 128);
            EXPECT_TRUE(box) << scale << "×";
        }
    }
    // What the compact design avoids: the large one drawn at 16 pixels leaves its figure between
    // pixels.
    const QImage scaled = TrayIcon::cpuReadout("37%", {}, "Cores", 4, false).render(16.0 / 22);
    ASSERT_EQ(scaled.size(), QSize(16, 16));
    EXPECT_GT(partial(scaled, {1, 2, 3, 4, 5, 6}, 1), 10);
}

TEST(TrayFigures, AnInkWithAHaloRingsEveryStrokeWithOnePixelOfTheHalo) {
    const TemplateImage bar(QSizeF(10, 10), [](QPainter& painter) { painter.fillRect(QRectF(4, 2, 2, 6), Qt::black); });
    const QColor ink(0xf2, 0xf2, 0xf2), halo(0x10, 0x10, 0x10);
    for (qreal ratio : {1.0, 2.0}) {
        const QImage image = bar.inked(Ink(ink, halo), ratio);
        const int r = int(ratio);
        ASSERT_EQ(image.width(), 10 * r);
        EXPECT_EQ(image.pixelColor(4 * r, 2 * r), ink) << ratio;
        EXPECT_EQ(image.pixelColor(4 * r - 1, 2 * r), halo) << "left of the stroke at " << ratio;
        EXPECT_EQ(image.pixelColor(4 * r, 8 * r), halo) << "below it at " << ratio;
        EXPECT_EQ(image.pixelColor(4 * r - 2, 2 * r).alpha(), 0) << "two pixels off at " << ratio;
        // Without a halo, only the stroke.
        EXPECT_EQ(bar.inked(Ink(ink), ratio).pixelColor(4 * r - 1, 2 * r).alpha(), 0) << ratio;
    }
}

}  // namespace
}  // namespace vantelo
