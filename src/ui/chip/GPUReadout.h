#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

#include "ui/theme/InstrumentTheme.h"

namespace vantelo {

// The chip view's GPU line: "GPU" (with its core count when known) and the load, or
// "Load unavailable".
struct GPUReadout {
    std::optional<double> load;
    InstrumentTheme skin;
    std::optional<int> cores;

    QString title() const;
    QString value() const;
    QFont titleFont() const;
    QFont valueFont() const;
    QColor valueColour(bool stale) const;
};

// The chip view's fonts: the theme's design at a size in points, condensed for Cobalt.
QFont chipFont(const InstrumentTheme& skin, int points, QFont::Weight weight);
// The title style of the header and the bank lines: semibold, italic for Ember.
QFont chipTitleFont(const InstrumentTheme& skin, int points);

}  // namespace vantelo
