#pragma once

#include <QLineF>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "gauges/Recipe.h"
#include "record/Reading.h"

namespace vantelo {

// One frame of a gauge's history as its chart needs it: when, which recorder run, what value.
struct TraceSample {
    Date date;
    Uuid session;
    std::optional<double> value;

    bool operator==(const TraceSample&) const = default;
};

// The recipe's value of every frame, oldest first.
std::vector<TraceSample> traceSamples(std::span<const Reading> frames, const Recipe& recipe);

// Where a gauge chart puts everything, in the chart's own points, so the geometry can be checked
// without rendering. The plot keeps 3 points free on the left, 4 on the right and top, 5 below,
// the same insets the theme's grid uses.
struct TracePlan {
    enum class Style { line, area, bars };

    struct Marker {
        QLineF rule;  // dashed, from the top of the plot to the baseline
        QPointF dot;  // centre of the dot on the marked frame
        std::optional<double> value;

        bool operator==(const Marker&) const = default;
    };

    Style style = Style::line;
    double top = 1;                   // the value drawn at the top edge
    double baseline = 0;              // y of a zero value
    std::vector<QPolygonF> segments;  // the line, broken at gaps, missing values and new sessions
    std::vector<QRectF> bars;         // "bars" only
    std::optional<Marker> marker;
    double lineWidth = 1.65;

    static constexpr double dotDiameter = 5.2;
    static constexpr double areaOpacity = 0.16;
    // Frames further apart than this are not joined.
    static constexpr double maximumGap = 9;

    // Each segment closed down to the baseline, for the "area" style's fill.
    QPainterPath area() const;
    QPainterPath line() const;
};

TracePlan::Style traceStyle(std::string_view chart);

// `percentScale`: the sensor is a percentage and the chart's top is 100 whatever the data.
// `cursor`: the marked moment; none marks the last frame.
TracePlan planTrace(std::span<const TraceSample> samples, bool percentScale, std::optional<Date> cursor,
                    TracePlan::Style style, std::string_view themeName, QSizeF size);

// Scrubbing: the share of the plot's time span under pointer x, 0…1. The gauge chart measures
// from its plot's left inset, the network chart from its own left edge.
double traceScrubFraction(double x, double width);
double networkScrubFraction(double x, double width);

// The frame whose date is nearest to `target`, the earliest among equally near ones; none for no
// frames. `dates` ascending.
std::optional<std::size_t> nearestFrame(std::span<const Date> dates, Date target);

}  // namespace vantelo
