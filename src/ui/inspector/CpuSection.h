#pragma once

#include <optional>

#include "ui/inspector/PanelSection.h"
#include "ui/inspector/SlotLayout.h"

class QPushButton;
class QToolButton;

namespace vantelo {

class ProcessTableView;
class RecentMinuteView;
class SummaryLine;
class Trace;
class LoadScaleView;

// The CPU section, also shown under the overview's system rows. Top to bottom: the "CPU load"
// chart, "User / system / idle", the peak button, the chip view's place, the GPU line over its
// load scale, "What happened just now?" with the recent minute, and the measured contributors.
// The chart's readouts and the peak that scrubs it stay beside the chart; the explanation of the
// moment comes last, nearest the processes that explain it.
class CpuSection : public PanelSection {
    Q_OBJECT
public:
    explicit CpuSection(QWidget* parent = nullptr);

    void applyTheme(const InstrumentTheme& theme) override;
    void showMoment(const PanelMoment& moment) override;

    // The chip view (core grid, banks, clocks) of the processor. Owned, kept across redraws.
    void hostChipView(QWidget* widget);
    // A richer GPU line in place of the plain "GPU" row; the load scale stays below it.
    void hostGpuReadout(QWidget* widget);
    QWidget* chipView() const { return slots_.at(chipPlace); }
    QWidget* gpuReadout() const { return slots_.at(gpuPlace); }

    // Transient: the recent minute is open. Closing it discards its state.
    bool showingMinute() const;
    void setShowingMinute(bool open);

    Trace* chart() const { return chart_; }
    RecentMinuteView* minute() const { return minute_; }
    ProcessTableView* contributors() const { return contributors_; }

private:
    enum Slot {
        chartSlot,
        loadSlot,
        peakSlot,
        chipPlace,
        gpuPlace,
        gpuRowSlot,
        gpuScaleSlot,
        disclosureSlot,
        minuteSlot,
        contributorsSlot,
        slotCount
    };

    SlotLayout slots_;
    Trace* chart_;
    SummaryLine* load_;
    QPushButton* peak_;
    SummaryLine* gpu_;
    LoadScaleView* gpuScale_;
    QToolButton* disclosure_;
    RecentMinuteView* minute_;
    ProcessTableView* contributors_;
    std::optional<Date> peakDate_;
};

}  // namespace vantelo
