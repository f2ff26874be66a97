#include "ui/inspector/CpuSection.h"

#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "findings/Finding.h"
#include "findings/SectionSummary.h"
#include "ui/charts/LoadScaleView.h"
#include "ui/charts/Trace.h"
#include "ui/inspector/ProcessTableView.h"
#include "ui/inspector/RecentMinuteView.h"
#include "ui/inspector/SummaryLine.h"
#include "ui/theme/ActiveTheme.h"

namespace vantelo {

CpuSection::CpuSection(QWidget* parent) : PanelSection(parent), slots_(new QVBoxLayout(this), slotCount) {
    setObjectName(QStringLiteral("cpuSection"));
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    chart_ = new Trace(this);
    chart_->setObjectName(QStringLiteral("cpuChart"));
    chart_->setFixedHeight(72);
    load_ = new SummaryLine(this);
    peak_ = new QPushButton(this);
    peak_->setObjectName(QStringLiteral("peakButton"));
    peak_->setFlat(true);
    gpu_ = new SummaryLine(this);
    gpu_->setObjectName(QStringLiteral("gpuLine"));
    gpuScale_ = new LoadScaleView(this, true);
    gpuScale_->setObjectName(QStringLiteral("gpuScale"));
    disclosure_ = new QToolButton(this);
    disclosure_->setObjectName(QStringLiteral("minuteDisclosure"));
    disclosure_->setText(QStringLiteral("What happened just now?"));
    disclosure_->setCheckable(true);
    disclosure_->setAutoRaise(true);
    disclosure_->setArrowType(Qt::RightArrow);
    disclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure_->setIconSize(QSize(8, 8));
    minute_ = new RecentMinuteView(this);
    minute_->hide();
    contributors_ = new ProcessTableView(this);
    contributors_->setObjectName(QStringLiteral("contributors"));

    slots_.set(chartSlot, chart_);
    slots_.set(loadSlot, load_);
    slots_.set(peakSlot, peak_, Qt::AlignLeft);
    slots_.set(gpuRowSlot, gpu_);
    slots_.set(gpuScaleSlot, gpuScale_);
    slots_.set(disclosureSlot, disclosure_, Qt::AlignLeft);
    slots_.set(minuteSlot, minute_);
    slots_.set(contributorsSlot, contributors_);

    connect(chart_, &Trace::scrubbed, this, &PanelSection::selectionRequested);
    connect(peak_, &QPushButton::clicked, this, [this] {
        if (peakDate_) emit selectionRequested(*peakDate_);
    });
    connect(minute_, &RecentMinuteView::resumed, this, &PanelSection::redrawRequested);
    connect(disclosure_, &QToolButton::toggled, this, &CpuSection::setShowingMinute);
}

void CpuSection::hostChipView(QWidget* widget) { slots_.set(chipPlace, widget); }

void CpuSection::hostGpuReadout(QWidget* widget) {
    slots_.set(gpuPlace, widget);
    if (widget) gpu_->hide();
}

bool CpuSection::showingMinute() const { return disclosure_->isChecked(); }

void CpuSection::setShowingMinute(bool open) {
    disclosure_->setChecked(open);
    disclosure_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    if (!open) minute_->reset();
    minute_->setVisible(open);
    if (open) emit redrawRequested();
}

void CpuSection::applyTheme(const InstrumentTheme& theme) {
    const QFont body = bodyFont(theme);
    chart_->setTheme(theme);
    chart_->setRecipe(cpuLoadRecipe(theme.name));
    load_->applyTheme(theme, body);
    gpu_->applyTheme(theme, body);
    gpuScale_->setTheme(theme);
    styleLinkButton(peak_, theme, body);
    disclosure_->setFont(body);
    setTextColour(disclosure_, theme.ink);
    // A disclosure, not a button: no frame in any state, whatever the desktop style draws.
    disclosure_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; "
                                              "color: %1; } QToolButton:hover { color: %2; }")
                                   .arg(theme.ink.name(), theme.trace.name()));
    minute_->applyTheme(theme);
    contributors_->applyTheme(theme, captionFont(theme));
}

void CpuSection::showMoment(const PanelMoment& m) {
    const Reading& reading = *m.selected;
    chart_->setFrames(m.history);
    chart_->setCursorDate(m.selection);
    load_->setRow({"User / system / idle", userSystemIdle(reading)});

    const Reading* peak = peakReading(m.history);
    peakDate_ = peak ? std::optional(peak->date) : std::nullopt;
    if (peak) peak_->setText(QString::fromStdString(peakLabel(*peak)));
    peak_->setVisible(peak != nullptr);

    if (reading.gpu) gpu_->setRow({"GPU", percentText(*reading.gpu)});
    gpu_->setVisible(reading.gpu.has_value() && !gpuReadout());
    gpuScale_->setValue(reading.gpu);
    gpuScale_->setVisible(reading.gpu.has_value());

    if (showingMinute()) minute_->showMinute(m.history, minuteEnd(m.selection, m.chipEnd, reading.date));
    contributors_->setTable(ProcessTable::contributors(reading));
}

}  // namespace vantelo
