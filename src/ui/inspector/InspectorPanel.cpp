#include "ui/inspector/InspectorPanel.h"

#include <unistd.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "model/History.h"
#include "probes/ChipHardware.h"
#include "ui/folders/FolderUsageView.h"
#include "ui/gauges/GaugeEditor.h"
#include "ui/gauges/GaugeRows.h"
#include "ui/inspector/ChipPlace.h"
#include "ui/inspector/CpuSection.h"
#include "ui/inspector/DiskSection.h"
#include "ui/inspector/FindingRow.h"
#include "ui/inspector/InspectorHeader.h"
#include "ui/inspector/MemorySection.h"
#include "ui/inspector/MomentBar.h"
#include "ui/inspector/NetworkSection.h"
#include "ui/inspector/PanelColumn.h"
#include "ui/inspector/PanelTexts.h"
#include "ui/inspector/SlotLayout.h"
#include "ui/inspector/SummaryLine.h"
#include "ui/inspector/ViewControl.h"
#include "ui/latency/LatencyView.h"
#include "ui/theme/ActiveTheme.h"
#include "ui/wish/DraftState.h"
#include "ui/wish/WishArea.h"

namespace vantelo {
namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

InspectorPanel::Machine InspectorPanel::Machine::current() {
    Machine machine;
    int cores = 0;
    for (const CoreBank& bank : ChipHardware::current().banks) cores += int(bank.ids.size());
    if (cores == 0) cores = int(std::max(1L, ::sysconf(_SC_NPROCESSORS_CONF)));
    machine.processors = cores;
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) machine.memoryBytes = std::uint64_t(pages) * std::uint64_t(pageSize);
    return machine;
}

InspectorPanel::InspectorPanel(Model* model, QWidget* parent) : InspectorPanel(model, Machine::current(), parent) {}

InspectorPanel::~InspectorPanel() = default;

InspectorPanel::InspectorPanel(Model* model, Machine machine, QWidget* parent)
    : QWidget(parent), model_(model), machine_(machine), theme_("Phosphor", false) {
    setObjectName(QStringLiteral("inspector"));
    setFixedSize(panelWidth, panelHeight);
    setAutoFillBackground(true);

    // The Model publishes several changes for one merge, and a button may change the Model from
    // inside its own click: redraw once, after the event that caused the change has finished.
    pending_ = new QTimer(this);
    pending_->setSingleShot(true);
    pending_->setInterval(0);
    connect(pending_, &QTimer::timeout, this, &InspectorPanel::refresh);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    header_ = new InspectorHeader(machine_.processors, machine_.memoryBytes, this);
    connect(header_, &InspectorHeader::settingsRequested, this, &InspectorPanel::settingsRequested);
    connect(header_, &InspectorHeader::quitRequested, this, &InspectorPanel::quitRequested);
    layout->addWidget(header_);

    finding_ = new FindingRow(this);
    connect(finding_, &FindingRow::jumpRequested, this, &InspectorPanel::navigate);
    layout->addWidget(finding_);

    momentBar_ = new MomentBar(this);
    connect(momentBar_, &MomentBar::backToLive, this, &InspectorPanel::backToLive);
    layout->addWidget(momentBar_);

    views_ = new ViewControl(this);
    // The control changes only the Model's view; the panel's own jumps go through navigate.
    connect(views_, &ViewControl::viewChosen, this, [this](const std::string& view) {
        if (model_) model_->setView(view);
    });
    layout->addWidget(views_);

    column_ = new PanelColumn(this);
    connect(column_, &PanelColumn::selectionRequested, this, &InspectorPanel::scrub);
    connect(column_, &PanelColumn::redrawRequested, pending_, qOverload<>(&QTimer::start));
    layout->addWidget(column_, 1);
    wishPlace_ = new QWidget(this);
    wishPlace_->setObjectName(QStringLiteral("wishPlace"));
    auto* wishLayout = new QVBoxLayout(wishPlace_);
    wishLayout->setContentsMargins(0, 0, 0, 0);
    wishSlot_ = std::make_unique<SlotLayout>(wishLayout, 1);
    wishPlace_->hide();
    layout->addWidget(wishPlace_);
    buildGauges();

    issue_ = new QLabel(this);
    issue_->setObjectName(QStringLiteral("issue"));
    issue_->setWordWrap(true);
    issue_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(issue_);

    auto* footer = new QHBoxLayout;
    footerStatus_ = new QLabel(this);
    footerStatus_->setObjectName(QStringLiteral("footerStatus"));
    footerDesign_ = new QLabel(qs(designText), this);
    footerDesign_->setObjectName(QStringLiteral("footerDesign"));
    footer->addWidget(footerStatus_);
    footer->addStretch(1);
    footer->addWidget(footerDesign_);
    layout->addLayout(footer);

    // The processor's own widgets follow every moment the panel shows.
    auto* chip = new ChipPlace;
    auto* gpu = new GpuPlace;
    connect(this, &InspectorPanel::momentShown, chip, &ChipPlace::showMoment);
    connect(this, &InspectorPanel::momentShown, gpu, &GpuPlace::showMoment);
    host(Place::chipView, chip);
    host(Place::gpuReadout, gpu);

    if (model_) connect(model_, &Model::changed, pending_, qOverload<>(&QTimer::start));
    hostUsageViews();
    refresh();
}

void InspectorPanel::hostUsageViews() {
    if (!model_) return;
    auto* folders = new FolderUsageView(model_->folderUsage());
    connect(this, &InspectorPanel::themeChanged, folders, &FolderUsageView::setTheme);
    host(Place::folderView, folders);

    auto* latency = new LatencyView;
    connect(this, &InspectorPanel::themeChanged, latency, &LatencyView::setTheme);
    // It measures while shown: only in the Network view, only while the popup is open.
    connect(this, &InspectorPanel::momentShown, latency, [latency](const PanelMoment& m) {
        latency->measureFor(m.selected ? m.selected->defaultDevice : std::nullopt, m.stale);
    });
    host(Place::latencyLine, latency);
}

void InspectorPanel::navigate(const std::string& view) { drafts_->navigate(view); }

void InspectorPanel::addIdea(const Recipe& recipe) { drafts_->addIdea(recipe); }

void InspectorPanel::refreshSuggestions() { drafts_->refresh(); }

const std::optional<std::string>& InspectorPanel::scrollTarget() const { return drafts_->scrollTarget(); }

void InspectorPanel::setDetach(TearOffHandle::Detach detach) {
    if (gauges_) gauges_->setDetach(std::move(detach));
}

void InspectorPanel::buildGauges() {
    drafts_ = new DraftState(model_, this);
    editor_ = new GaugeEditor(drafts_);
    gauges_ = new GaugeRows(drafts_);
    wish_ = new WishArea(drafts_);
    host(Place::gaugeEditor, editor_);
    host(Place::savedGauges, gauges_);
    host(Place::wishArea, wish_);
    connect(gauges_, &GaugeRows::scrubbed, this, &InspectorPanel::scrub);
    // The saved row appears with the Model's next redraw; scroll to it then.
    connect(drafts_, &DraftState::changed, this, [this] {
        if (drafts_->scrollTarget() != scrolledTo_) pending_->start();
        // The editor opens at the top of the column, wherever the user had scrolled to ("Edit
        // recipe" on a lower gauge, a provider's recipe arriving): bring it into view, and again
        // when it switches between its fields and the recipe text.
        const std::optional<std::pair<int, bool>> editor =
            drafts_->draft() ? std::optional(std::pair(drafts_->draftGeneration(), drafts_->editing())) : std::nullopt;
        if (editor != editorShown_) {
            editorShown_ = editor;
            if (editor) column_->scrollToWhenPlaced([this]() -> QWidget* { return editor_; });
        }
    });
}

void InspectorPanel::scrollToGauge(const std::string& id) {
    column_->scrollToWhenPlaced([this, id]() -> QWidget* { return gauges_ ? gauges_->row(id) : nullptr; });
}

void InspectorPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (appeared_) return;
    appeared_ = true;
    if (initialWidget_) scrollToGauge(*initialWidget_);
}

void InspectorPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    drafts_->panelClosed();
}

void InspectorPanel::applyTheme() {
    setPalette(widgetPalette(theme_, palette()));
    setFont(bodyFont(theme_));
    header_->applyTheme(theme_);
    finding_->applyTheme(theme_);
    momentBar_->applyTheme(theme_);
    views_->applyTheme(theme_);
    column_->applyTheme(theme_);

    const QFont caption = captionFont(theme_);
    issue_->setFont(caption);
    footerStatus_->setFont(caption);
    footerDesign_->setFont(caption);
    setTextColour(footerStatus_, theme_.muted);
    setTextColour(footerDesign_, theme_.muted);
    setTextColour(issue_, theme_.secondary);
    if (editor_) editor_->setTheme(theme_);
    if (gauges_) gauges_->setTheme(theme_);
    if (wish_) wish_->setTheme(theme_);
    emit themeChanged(theme_);
}

void InspectorPanel::refresh() {
    if (!model_) return;
    pending_->stop();
    InstrumentTheme theme = activeTheme(model_->palette(), model_->appearance());
    if (!themed_ || !(theme == theme_)) {
        theme_ = std::move(theme);
        themed_ = true;
        applyTheme();
    }

    const Reading* selected = selectedReading(model_->history(), model_->selection());
    finding_->showFinding(model_->finding(), pressureShortcut(selected, model_->stale(), model_->view()));
    views_->setView(model_->view());

    const PanelMoment shown = moment();
    const bool past = shown.selected && model_->selection();
    if (past) momentBar_->showPast(shown.selected->date, model_->history().back().date);
    momentBar_->setVisible(past);
    column_->showMoment(shown);
    column_->showRecorderRefused(model_->recorderRefused());
    if (gauges_) gauges_->showMoment(model_->recipes(), shown.view, shown.history, shown.selected, shown.selection);
    if (drafts_->scrollTarget() != scrolledTo_) {
        scrolledTo_ = drafts_->scrollTarget();
        if (scrolledTo_) scrollToGauge(*scrolledTo_);
    }
    emit momentShown(shown);

    const auto& issue = model_->issue();
    issue_->setText(issue ? qs(*issue) : QString());
    issue_->setVisible(issue.has_value());
    footerStatus_->setText(qs(footerStatus(model_->stale(), !model_->history().empty())));
}

CpuSection* InspectorPanel::cpuSection() const { return column_->cpu(); }
MemorySection* InspectorPanel::memorySection() const { return column_->memory(); }
DiskSection* InspectorPanel::diskSection() const { return column_->disk(); }
NetworkSection* InspectorPanel::networkSection() const { return column_->network(); }

void InspectorPanel::host(Place place, QWidget* widget) {
    switch (place) {
        case Place::gaugeEditor:
            column_->place(PanelColumn::Place::gaugeEditor, widget);
            break;
        case Place::savedGauges:
            column_->place(PanelColumn::Place::savedGauges, widget);
            break;
        case Place::wishArea:
            wishSlot_->set(0, widget);
            wishPlace_->setVisible(widget != nullptr);
            break;
        case Place::chipView:
            column_->cpu()->hostChipView(widget);
            break;
        case Place::gpuReadout:
            column_->cpu()->hostGpuReadout(widget);
            break;
        case Place::folderView:
            column_->disk()->hostFolderView(widget);
            break;
        case Place::latencyLine:
            column_->network()->hostLatencyLine(widget);
            break;
        case Place::networkHandle:
            column_->network()->hostTearOffHandle(widget);
            break;
    }
    if (widget) pending_->start();
}

QWidget* InspectorPanel::hosted(Place place) const {
    switch (place) {
        case Place::gaugeEditor:
            return column_->placed(PanelColumn::Place::gaugeEditor);
        case Place::savedGauges:
            return column_->placed(PanelColumn::Place::savedGauges);
        case Place::wishArea:
            return wishSlot_->at(0);
        case Place::chipView:
            return column_->cpu()->chipView();
        case Place::gpuReadout:
            return column_->cpu()->gpuReadout();
        case Place::folderView:
            return column_->disk()->folderView();
        case Place::latencyLine:
            return column_->network()->latencyLine();
        case Place::networkHandle:
            return column_->network()->tearOffHandle();
    }
    return nullptr;
}

void InspectorPanel::scrub(Date date) {
    if (model_) model_->setSelection(date);
}

void InspectorPanel::backToLive() {
    if (model_) model_->setSelection(std::nullopt);
}

PanelMoment InspectorPanel::moment() const {
    static const std::vector<Reading> none;
    if (!model_) return PanelMoment{theme_, none};
    const std::vector<Reading>& history = model_->history();
    return PanelMoment{theme_,
                       history,
                       selectedReading(history, model_->selection()),
                       model_->selection(),
                       model_->chipEnd(),
                       model_->view(),
                       model_->stale(),
                       model_};
}

}  // namespace vantelo
