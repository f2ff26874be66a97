/*
 * Holds the palette table and builds an InstrumentTheme from a palette name and a variant. The
 * theme then derives its heading font and chart grid from that name. gridPlan computes lines and
 * pen settings, and drawGrid only strokes what it returns.
 */
#include "ui/theme/InstrumentTheme.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPen>
#include <array>

namespace vantelo {
namespace {

// Seven colours per variant, in the order each table row lists them.
struct Variant {
    QRgb paper, well, ink, muted, trace, secondary, rule;
};

struct Palette {
    std::string_view name;
    Variant dark;
    Variant light;
    FontDesign design;
    double radius;
};

// Each entry gives the name, the dark variant, the light variant, the font design and the corner
// radius.
constexpr std::array<Palette, 4> palettes{{
    {"Graphite",
     {0x121212, 0x000000, 0xF2F2EF, 0xA2A29D, 0xEDEDEA, 0xEDEDEA, 0x34342F},
     {0xF6F5F1, 0xFFFFFF, 0x101010, 0x4B4A49, 0x111111, 0x535353, 0x999995},
     FontDesign::Default,
     0},
    {"Cobalt",
     {0x162D4B, 0x0C1F37, 0xE5EFFA, 0xADC4DF, 0x66DCFF, 0xF2B4D3, 0x3C5978},
     {0xE1ECF7, 0xF4F8FC, 0x15335A, 0x405F80, 0x07599B, 0x83305C, 0x9BB3C8},
     FontDesign::Default,
     1},
    {"Phosphor",
     {0x0C1710, 0x060D08, 0xC8ECD0, 0x94B79D, 0x7AEF90, 0xFFBE66, 0x324C39},
     {0xE0EADC, 0xF0F5EB, 0x16391F, 0x405E45, 0x205E32, 0x775115, 0x9EAF9B},
     FontDesign::Monospaced,
     2},
    {"Ember",
     {0x291E19, 0x1D1512, 0xFFE8BF, 0xD8B89C, 0xFF935C, 0xFFCD78, 0x63493B},
     {0xFCF6E9, 0xF2E5CD, 0x2A1D14, 0x6B5544, 0xAE431A, 0x6E3A1C, 0xC9B38E},
     FontDesign::Serif,
     9},
}};

// The match is exact and case-sensitive; any other name gets the entry at index 2.
const Palette& paletteFor(std::string_view name) {
    for (const auto& p : palettes)
        if (p.name == name) return p;
    return palettes[2];  // Phosphor
}

// Rebuilds the colour with qRgb, so each colour is fully opaque whatever the table's top byte
// holds.
QColor opaque(QRgb rgb) { return QColor::fromRgb(qRgb(qRed(rgb), qGreen(rgb), qBlue(rgb))); }

}  // namespace

// The given name is kept even when the colours come from the fallback palette.
InstrumentTheme::InstrumentTheme(std::string_view paletteName, bool dark) : name(paletteName) {
    const Palette& p = paletteFor(paletteName);
    const Variant& v = dark ? p.dark : p.light;
    paper = opaque(v.paper);
    well = opaque(v.well);
    ink = opaque(v.ink);
    muted = opaque(v.muted);
    trace = opaque(v.trace);
    secondary = opaque(v.secondary);
    rule = opaque(v.rule);
    design = p.design;
    radius = p.radius;
}

const std::vector<std::string>& InstrumentTheme::paletteNames() {
    // Built once and returned by reference, so callers share one list.
    static const std::vector<std::string> names{"Graphite", "Phosphor", "Cobalt", "Ember"};
    return names;
}

QFont themeFont(FontDesign design, int points, QFont::Weight weight) {
    QFont font;
    switch (design) {
        case FontDesign::Default:
            font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
            break;
        case FontDesign::Monospaced:
            font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            break;
        case FontDesign::Serif:
            // The generic family name plus a serif style hint lets font matching pick whatever
            // serif face the system has.
            font = QFont(QStringLiteral("serif"));
            font.setStyleHint(QFont::Serif);
            break;
    }
    font.setPixelSize(points);
    font.setWeight(weight);
    return font;
}

QFont InstrumentTheme::heading() const {
    // Ember headings are 17, the others 15; only Graphite uses Black weight, and only Cobalt is
    // condensed.
    QFont font = themeFont(design, name == "Ember" ? 17 : 15, name == "Graphite" ? QFont::Black : QFont::DemiBold);
    font.setStretch(name == "Cobalt" ? QFont::Condensed : QFont::Unstretched);
    return font;
}

GridPlan InstrumentTheme::gridPlan(QSizeF size) const {
    const double w = size.width(), h = size.height();
    GridPlan plan;
    // This gives n + 1 horizontal lines from y = 4 to h − 5, running from x = 3 to w − 4. With h =
    // 60 and n = 2, they fall at 4, 29.5 and 55.
    const int n = name == "Phosphor" ? 6 : name == "Cobalt" ? 4 : 2;
    for (int i = 0; i <= n; ++i) {
        const double y = (h - 9) * i / n + 4;
        plan.lines.emplace_back(3, y, w - 4, y);
    }
    if (name == "Cobalt") {
        // Cobalt alone adds 13 vertical lines, evenly spaced from x = 3 to w − 4.
        for (int j = 0; j <= 12; ++j) {
            const double x = (w - 7) * j / 12 + 3;
            plan.lines.emplace_back(x, 4, x, h - 5);
        }
    }
    plan.colour = rule;
    plan.colour.setAlphaF(name == "Phosphor" ? 0.55f : 0.7f);
    // Only Graphite has the heavier 0.85 line; Ember alone is dashed, 1 on and 3 off.
    plan.width = name == "Graphite" ? 0.85 : 0.6;
    if (name == "Ember") plan.dashes = {1, 3};
    return plan;
}

void InstrumentTheme::drawGrid(QPainter& painter, QSizeF size) const {
    const GridPlan plan = gridPlan(size);
    QPen pen(plan.colour, plan.width);
    // Butt ends, as the lines are measured from end to end; Qt's default square cap would lengthen them.
    pen.setCapStyle(Qt::FlatCap);
    pen.setMiterLimit(plan.miterLimit);
    if (!plan.dashes.empty()) {
        // Qt measures dash patterns in pen widths.
        QList<qreal> pattern;
        // At Ember's width of 0.6, the pattern becomes about 1.67 on and 5 off in pen widths.
        for (double d : plan.dashes) pattern.append(d / plan.width);
        pen.setDashPattern(pattern);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const QLineF& line : plan.lines) painter.drawLine(line);
    painter.restore();
}

}  // namespace vantelo
