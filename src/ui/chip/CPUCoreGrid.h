#pragma once

#include "probes/ChipHardware.h"
#include "record/Reading.h"
#include "ui/chip/PlannedView.h"

namespace vantelo {

// The inspector's per-core grid: the shown Reading's cores without history, bank by bank under a
// heading with the bank's clock; each cell has its number, its load and a thin bar. It takes the
// width its layout gives it.
class CPUCoreGrid : public PlannedView {
    Q_OBJECT
public:
    static constexpr double spacing = 5;
    // A cell is never narrower than "00 100.0%" needs, so wide machines get more rows instead.
    static constexpr double minimumCellWidth = 60;

    explicit CPUCoreGrid(QWidget* parent = nullptr);

    // `columns` is what the host asks for; fewer are used when the width cannot hold them.
    void setInput(Reading reading, InstrumentTheme skin, int columns, ChipHardware chip);

    // The columns that fit a width: at most `wanted`, at least one.
    static int columnsFor(double width, int wanted);
    static ChipPlan planFor(const Reading& reading, const InstrumentTheme& skin, int columns, const ChipHardware& chip,
                            double width);

protected:
    ChipPlan planAt(double width) const override;

private:
    Reading reading_;
    InstrumentTheme skin_{"Phosphor", false};
    int columns_ = 8;
    ChipHardware chip_;
};

}  // namespace vantelo
