#include "ui/inspector/MemorySection.h"

#include <QVBoxLayout>

#include "findings/SectionSummary.h"
#include "ui/charts/Trace.h"
#include "ui/inspector/ProcessTableView.h"
#include "ui/inspector/SummaryLine.h"
#include "ui/theme/ActiveTheme.h"

namespace vantelo {

MemorySection::MemorySection(QWidget* parent) : PanelSection(parent) {
    setObjectName(QStringLiteral("memorySection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    chart_ = new Trace(this);
    chart_->setObjectName(QStringLiteral("memoryChart"));
    chart_->setFixedHeight(64);
    chart_->setRecipe(usedMemoryRecipe());
    wired_ = new SummaryLine(this);
    swap_ = new SummaryLine(this);
    processes_ = new ProcessTableView(this);
    processes_->setObjectName(QStringLiteral("residentTable"));
    layout->addWidget(chart_);
    layout->addWidget(wired_);
    layout->addWidget(swap_);
    layout->addWidget(processes_);
    connect(chart_, &Trace::scrubbed, this, &PanelSection::selectionRequested);
}

void MemorySection::applyTheme(const InstrumentTheme& theme) {
    chart_->setTheme(theme);
    wired_->applyTheme(theme, bodyFont(theme));
    swap_->applyTheme(theme, bodyFont(theme));
    processes_->applyTheme(theme, captionFont(theme));
}

void MemorySection::showMoment(const PanelMoment& m) {
    chart_->setFrames(m.history);
    chart_->setCursorDate(m.selection);
    const std::vector<SummaryRow> rows = memoryRows(*m.selected);
    wired_->setRow(rows[0]);
    swap_->setRow(rows[1]);
    processes_->setTable(ProcessTable::memory(*m.selected));
}

}  // namespace vantelo
