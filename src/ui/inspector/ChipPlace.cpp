#include "ui/inspector/ChipPlace.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The minute has a member named `slots`, which Qt's keyword macro would swallow.
#pragma push_macro("slots")
#undef slots
#include "findings/RecentMinute.h"
#pragma pop_macro("slots")
#include "ui/chip/CPUCoreGrid.h"
#include "ui/chip/ChipView.h"
#include "ui/chip/GPUReadout.h"

namespace vantelo {

ChipPlace::ChipPlace(ChipHardware chip, QWidget* parent) : QWidget(parent), chip_(std::move(chip)) {
    setObjectName(QStringLiteral("chipPlace"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    top_ = new QHBoxLayout;
    top_->setContentsMargins(0, 0, 0, 0);
    top_->setSpacing(8);
    view_ = new ChipView(this);
    top_->addWidget(view_, 0, Qt::AlignLeft | Qt::AlignTop);
    top_->addStretch(1);
    layout->addLayout(top_);
    grid_ = new CPUCoreGrid(this);
    layout->addWidget(grid_);
    hide();
}

void ChipPlace::showMoment(const PanelMoment& moment) {
    setVisible(moment.selected != nullptr);
    if (!moment.selected) return;
    const Reading& shown = *moment.selected;
    ChipViewInput input;
    input.frames = &moment.history;
    input.reading = shown;
    input.skin = moment.theme;
    // A scrubbed moment ends its own minute; the live one slides on with the Model's chipEnd.
    input.end = minuteEnd(moment.selection, moment.chipEnd, shown.date);
    input.stale = moment.stale && moment.live();
    input.past = !moment.live();
    input.chip = chip_;
    view_->setInput(std::move(input));
    grid_->setInput(shown, moment.theme, gridColumns, chip_);
}

void ChipPlace::setHandle(QWidget* handle) {
    delete handle_;
    handle_ = handle;
    if (handle_) top_->insertWidget(1, handle_, 0, Qt::AlignTop);
}

GpuPlace::GpuPlace(ChipHardware chip, QWidget* parent) : QWidget(parent), chip_(std::move(chip)) {
    setObjectName(QStringLiteral("gpuPlace"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    readout_ = new GPUReadoutView(this);
    layout->addWidget(readout_);
    hide();
}

void GpuPlace::showMoment(const PanelMoment& moment) {
    setVisible(moment.selected != nullptr);
    if (!moment.selected) return;
    readout_->setReadout({moment.selected->gpu, moment.theme, chip_.gpuCores}, moment.stale && moment.live());
}

}  // namespace vantelo
