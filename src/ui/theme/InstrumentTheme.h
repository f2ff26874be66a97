#pragma once

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QSizeF>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace vantelo {

enum class FontDesign { Default, Serif, Monospaced };

// How a chart grid is stroked: where its lines run and with which pen, so the geometry can be
// checked without rendering.
struct GridPlan {
    std::vector<QLineF> lines;
    QColor colour;               // the rule colour with the grid's opacity applied
    double width = 0;            // points
    std::vector<double> dashes;  // on/off lengths in points; empty for solid lines
    double miterLimit = 10;

    bool operator==(const GridPlan&) const = default;
};

// The colour and type palette every panel and instrument draws with. Four palettes, each with a
// light and a dark variant; any other name draws with Phosphor's colours but keeps its own name,
// so the name-based choices (grid, heading) take their default branches.
struct InstrumentTheme {
    std::string name;
    QColor paper;      // panel background
    QColor well;       // chart wells and insets
    QColor ink;        // primary text
    QColor muted;      // secondary text
    QColor trace;      // primary chart line or bar
    QColor secondary;  // second series, e.g. upload
    QColor rule;       // grid lines and separators
    FontDesign design = FontDesign::Default;
    double radius = 0;  // corner radius of wells and tiles, points

    InstrumentTheme(std::string_view paletteName, bool dark);

    static const std::vector<std::string>& paletteNames();  // "Graphite", "Phosphor", "Cobalt", "Ember"

    QFont heading() const;
    GridPlan gridPlan(QSizeF size) const;
    void drawGrid(QPainter& painter, QSizeF size) const;

    bool operator==(const InstrumentTheme&) const = default;
};

// A font of the given design at a size in logical points (one point is one device-independent
// pixel, as on the desktop the palette was designed for).
QFont themeFont(FontDesign design, int points, QFont::Weight weight);

}  // namespace vantelo
