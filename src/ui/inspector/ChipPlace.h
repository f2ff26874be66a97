#pragma once

#include <QWidget>
#include <functional>

#include "probes/ChipHardware.h"
#include "ui/inspector/PanelMoment.h"

class QHBoxLayout;

namespace vantelo {

class ChipView;
class CPUCoreGrid;
class GPUReadoutView;

// The CPU section's processor: the chip view of the moment shown, with room at its right for the
// handle that floats it, and under it the core grid with the exact load of every core.
class ChipPlace : public QWidget {
    Q_OBJECT
public:
    // Columns the core grid asks for; fewer when the section is narrower.
    static constexpr int gridColumns = 8;

    explicit ChipPlace(ChipHardware chip = ChipHardware::current(), QWidget* parent = nullptr);

    void showMoment(const PanelMoment& moment);
    // The tear-off handle (" Float CPU & GPU"), right of the chip view; null removes it.
    void setHandle(QWidget* handle);

    ChipView* view() const { return view_; }
    CPUCoreGrid* grid() const { return grid_; }
    QWidget* handle() const { return handle_; }

private:
    ChipHardware chip_;
    QHBoxLayout* top_ = nullptr;
    ChipView* view_ = nullptr;
    QWidget* handle_ = nullptr;
    CPUCoreGrid* grid_ = nullptr;
};

// The CPU section's GPU line: "GPU" and the load of the moment shown, or "Load unavailable".
class GpuPlace : public QWidget {
    Q_OBJECT
public:
    explicit GpuPlace(ChipHardware chip = ChipHardware::current(), QWidget* parent = nullptr);
    void showMoment(const PanelMoment& moment);
    GPUReadoutView* readout() const { return readout_; }

private:
    ChipHardware chip_;
    GPUReadoutView* readout_ = nullptr;
};

}  // namespace vantelo
