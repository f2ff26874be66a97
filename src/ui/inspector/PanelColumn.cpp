#include "ui/inspector/PanelColumn.h"

#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/inspector/CpuSection.h"
#include "ui/inspector/DiskSection.h"
#include "ui/inspector/MemorySection.h"
#include "ui/inspector/NetworkSection.h"
#include "ui/inspector/PanelTexts.h"
#include "ui/inspector/SummaryLine.h"
#include "ui/inspector/SystemRowsView.h"
#include "ui/theme/ActiveTheme.h"

namespace vantelo {
namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The column's items, in order.
enum ColumnSlot {
    editorSlot,
    waitingSlot,
    systemRowsSlot,
    cpuSlot,
    networkSlot,
    memorySlot,
    diskSlot,
    gaugesSlot,
    columnSlots
};

int slotOf(PanelColumn::Place place) {
    switch (place) {
        case PanelColumn::Place::gaugeEditor:
            return editorSlot;
        case PanelColumn::Place::savedGauges:
            return gaugesSlot;
    }
    return gaugesSlot;
}

}  // namespace

PanelColumn::PanelColumn(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("column"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("body"));
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    slots_ = std::make_unique<SlotLayout>(column, columnSlots);

    waiting_ = new QWidget(body_);
    waiting_->setObjectName(QStringLiteral("waiting"));
    auto* waiting = new QVBoxLayout(waiting_);
    waiting->setContentsMargins(0, 40, 0, 0);
    waiting->setSpacing(6);
    busy_ = new QProgressBar(waiting_);
    busy_->setRange(0, 0);  // indeterminate
    busy_->setTextVisible(false);
    busy_->setFixedSize(120, 6);
    waiting->addWidget(busy_, 0, Qt::AlignHCenter);
    waitingText_ = new QLabel(qs(waitingText), waiting_);
    waiting->addWidget(waitingText_, 0, Qt::AlignHCenter);

    systemRows_ = new SystemRowsView(body_);
    cpu_ = new CpuSection(body_);
    network_ = new NetworkSection(body_);
    memory_ = new MemorySection(body_);
    disk_ = new DiskSection(body_);
    slots_->set(waitingSlot, waiting_);
    slots_->set(systemRowsSlot, systemRows_);
    slots_->set(cpuSlot, cpu_);
    slots_->set(networkSlot, network_);
    slots_->set(memorySlot, memory_);
    slots_->set(diskSlot, disk_);
    column->addStretch(1);
    for (PanelSection* section : sections()) {
        section->hide();
        connect(section, &PanelSection::selectionRequested, this, &PanelColumn::selectionRequested);
        connect(section, &PanelSection::redrawRequested, this, &PanelColumn::redrawRequested);
    }
    setWidget(body_);
}

PanelColumn::~PanelColumn() = default;

void PanelColumn::place(Place place, QWidget* widget) { slots_->set(slotOf(place), widget); }

QWidget* PanelColumn::placed(Place place) const { return slots_->at(slotOf(place)); }

std::array<PanelSection*, 5> PanelColumn::sections() const { return {systemRows_, cpu_, network_, memory_, disk_}; }

void PanelColumn::showMoment(const PanelMoment& m) {
    const bool reading = m.selected != nullptr;
    const std::string_view view = m.view;
    waiting_->setVisible(!reading);
    systemRows_->setVisible(reading && view == "Overview");
    cpu_->setVisible(reading && (view == "Overview" || view == "CPU"));
    network_->setVisible(reading && view == "Network");
    memory_->setVisible(reading && view == "Memory");
    disk_->setVisible(reading && view == "Disk Space");
    // Hidden sections keep what they showed last; they catch up when they are shown again.
    for (PanelSection* section : sections())
        if (reading && section->isVisibleTo(body_)) section->showMoment(m);
    if (shownView_ != view) {
        shownView_ = std::string(view);
        verticalScrollBar()->setValue(0);
    }
}

void PanelColumn::showRecorderRefused(bool refused) {
    waitingText_->setText(qs(refused ? recorderRefusedText : waitingText));
    busy_->setVisible(!refused);
}

void PanelColumn::applyTheme(const InstrumentTheme& theme) {
    viewport()->setAutoFillBackground(false);
    setTextColour(waitingText_, theme.muted);
    waitingText_->setFont(bodyFont(theme));
    for (PanelSection* section : sections()) section->applyTheme(theme);
}

void PanelColumn::scrollToWhenPlaced(std::function<QWidget*()> widget) {
    QTimer::singleShot(0, this, [this, widget = std::move(widget)] {
        body_->layout()->activate();
        QWidget* target = widget();
        if (!target || !target->isVisibleTo(body_)) return;
        const int top = target->mapTo(body_, QPoint(0, 0)).y();
        const int bottom = top + target->height();
        QScrollBar* bar = verticalScrollBar();
        // Down only as far as shows its bottom, never past its top.
        if (bottom > bar->value() + viewport()->height()) bar->setValue(bottom - viewport()->height());
        if (top < bar->value()) bar->setValue(top);
    });
}

}  // namespace vantelo
