#include "ui/chip/GPUReadout.h"

#include <algorithm>

#include "ui/chip/ChipFonts.h"
#include "ui/chip/ChipTexts.h"

namespace vantelo {

QString GPUReadout::title() const { return QString::fromStdString(gpuTitle(cores)); }

QString GPUReadout::value() const { return QString::fromStdString(gpuValueText(load)); }

QFont GPUReadout::titleFont() const { return chipTitleFont(skin, 10); }

QFont GPUReadout::valueFont() const { return chipFont(skin, load ? 11 : 10, load ? QFont::Bold : QFont::Normal); }

QColor GPUReadout::valueColour(bool stale) const { return stale || !load ? skin.muted : skin.ink; }

ChipPlan GPUReadout::plan(double width, bool stale) const {
    ChipPlan plan;
    plan.skin = skin;
    const double height = std::max(lineHeight(titleFont()), lineHeight(valueFont()));
    const QRectF line(0, 0, width, height);
    plan.texts.push_back({line, title(), titleFont(), skin.ink});
    plan.texts.push_back({line, value(), valueFont(), valueColour(stale), Qt::AlignRight | Qt::AlignVCenter});
    plan.rows.push_back({line, title(), value()});
    plan.size = QSizeF(width, height);
    return plan;
}

GPUReadoutView::GPUReadoutView(QWidget* parent)
    : PlannedView(false, parent), readout_{std::nullopt, {"Phosphor", false}, std::nullopt} {
    setObjectName(QStringLiteral("gpuReadout"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void GPUReadoutView::setReadout(GPUReadout readout, bool stale) {
    readout_ = std::move(readout);
    stale_ = stale;
    replan();
}

ChipPlan GPUReadoutView::planAt(double width) const { return readout_.plan(width, stale_); }

}  // namespace vantelo
