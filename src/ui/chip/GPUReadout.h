#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

#include "ui/chip/ChipPlan.h"
#include "ui/chip/PlannedView.h"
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
    // The line across a width: the title on the left, the value on the right.
    ChipPlan plan(double width, bool stale) const;
};

// The GPU line of the inspector's CPU section.
class GPUReadoutView : public PlannedView {
    Q_OBJECT
public:
    explicit GPUReadoutView(QWidget* parent = nullptr);
    void setReadout(GPUReadout readout, bool stale);

protected:
    ChipPlan planAt(double width) const override;

private:
    GPUReadout readout_;
    bool stale_ = false;
};

}  // namespace vantelo
