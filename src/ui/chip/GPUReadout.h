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

}  // namespace vantelo
