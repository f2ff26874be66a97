#pragma once

#include <array>

#include "ui/inspector/PanelSection.h"

namespace vantelo {

class SummaryLine;

// The overview's grid: four rows of two label/value cells, 18 points between the columns.
class SystemRowsView : public PanelSection {
    Q_OBJECT
public:
    explicit SystemRowsView(QWidget* parent = nullptr);

    void applyTheme(const InstrumentTheme& theme) override;
    void showMoment(const PanelMoment& moment) override;

private:
    std::array<SummaryLine*, 8> cells_{};
};

}  // namespace vantelo
