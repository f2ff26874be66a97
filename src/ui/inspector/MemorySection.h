#pragma once

#include "ui/inspector/PanelSection.h"

namespace vantelo {

class ProcessTableView;
class SummaryLine;
class Trace;

// "Used memory" over the history, wired and compressed memory, swap, and the processes by
// resident memory.
class MemorySection : public PanelSection {
    Q_OBJECT
public:
    explicit MemorySection(QWidget* parent = nullptr);

    void applyTheme(const InstrumentTheme& theme) override;
    void showMoment(const PanelMoment& moment) override;

    Trace* chart() const { return chart_; }
    ProcessTableView* processes() const { return processes_; }

private:
    Trace* chart_;
    SummaryLine* wired_;
    SummaryLine* swap_;
    ProcessTableView* processes_;
};

}  // namespace vantelo
