#pragma once

#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <vector>

class QPainter;

namespace vantelo {

// A small analogue dial in the Ember palette: only the top of its arc shows, its centre sits
// below the canvas.
struct EmberMeter {
    static constexpr QSizeF size{87, 44};

    struct Stroke {
        QLineF line;
        double width = 0;
        QColor colour;

        bool operator==(const Stroke&) const = default;
    };

    struct Label {
        QString text;
        QPointF centre;

        bool operator==(const Label&) const = default;
    };

    double value = 0;  // percent

    static QColor background();
    static QColor brown();
    static QColor red();
    // The dial's angle for a value, in degrees, y downwards: −138° at 0, −90° at 50, −42° at 100.
    static double angle(double u);
    static QPointF centre(QSizeF canvas);
    static double radius(QSizeF canvas);

    static std::vector<Stroke> ticks(QSizeF canvas);
    static std::vector<Label> labels(QSizeF canvas);
    Stroke needle(QSizeF canvas) const;

    void draw(QPainter& painter, QSizeF canvas = size) const;
};

}  // namespace vantelo
