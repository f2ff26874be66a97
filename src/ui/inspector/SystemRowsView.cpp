#include "ui/inspector/SystemRowsView.h"

#include <QGridLayout>

#include "findings/SystemRows.h"
#include "ui/inspector/SummaryLine.h"
#include "ui/theme/ActiveTheme.h"

namespace vantelo {

SystemRowsView::SystemRowsView(QWidget* parent) : PanelSection(parent) {
    setObjectName(QStringLiteral("systemRows"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(6);
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        cells_[i] = new SummaryLine(this);
        grid->addWidget(cells_[i], int(i / 2), int(i % 2));
    }
}

void SystemRowsView::applyTheme(const InstrumentTheme& theme) {
    for (SummaryLine* cell : cells_) cell->applyTheme(theme, captionFont(theme));
}

void SystemRowsView::showMoment(const PanelMoment& m) {
    std::size_t i = 0;
    for (const SystemRow& row : systemRows(*m.selected)) {
        cells_[i++]->setRow(row.left);
        cells_[i++]->setRow(row.right);
    }
}

}  // namespace vantelo
