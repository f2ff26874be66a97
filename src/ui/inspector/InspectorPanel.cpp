#include "ui/inspector/InspectorPanel.h"

#include <unistd.h>

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <numeric>

#include "app/TimeFormat.h"
#include "model/History.h"
#include "probes/ChipHardware.h"
#include "ui/gauges/GaugeEditor.h"
#include "ui/gauges/GaugeRows.h"
#include "ui/folders/FolderUsageView.h"
#include "ui/inspector/ChipPlace.h"
#include "ui/inspector/CpuSection.h"
#include "ui/inspector/DiskSection.h"
#include "ui/inspector/MemorySection.h"
#include "ui/inspector/NetworkSection.h"
#include "ui/inspector/PanelTexts.h"
#include "ui/inspector/SummaryLine.h"
#include "ui/inspector/SystemRowsView.h"
#include "ui/latency/LatencyView.h"
#include "ui/status/SystemSymbol.h"
#include "ui/theme/ActiveTheme.h"
#include "ui/wish/DraftState.h"
#include "ui/wish/WishArea.h"

namespace vantelo {
namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

void setColour(QWidget* widget, const QColor& colour) { setTextColour(widget, colour); }

// The column's items, in order; the places of others' widgets among them.
enum ColumnSlot {
    editorSlot,
    waitingSlot,
    systemRowsSlot,
    cpuSlot,
    networkSlot,
    memorySlot,
    diskSlot,
    gaugesSlot,
    wishSlot,
    columnSlots
};

// The header's symbols in the theme's ink at 1× and 2×: a desktop icon in its own colours can
// vanish on a dark palette, and a text glyph is tiny or missing in many fonts.
QIcon inkSymbol(std::string_view name, const QColor& ink) {
    QIcon icon;
    const std::optional<SystemSymbol> symbol = SystemSymbol::named(name);
    if (!symbol) return icon;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(InspectorPanel::headerSymbolSize, InspectorPanel::headerSymbolSize) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        symbol->draw(painter, QRectF(1, 1, InspectorPanel::headerSymbolSize - 2, InspectorPanel::headerSymbolSize - 2));
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(0, 0, InspectorPanel::headerSymbolSize, InspectorPanel::headerSymbolSize), ink);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Text on the control's tint must stay readable whether the tint is white, ink or a trace colour.
QColor onTint(const QColor& tint) { return tint.lightness() > 150 ? QColor(0x10, 0x10, 0x10) : QColor(Qt::white); }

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
    buildHeader(layout);
    buildFindingRow(layout);
    buildMomentBar(layout);
    buildViewControl(layout);
    buildColumn(layout);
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

void InspectorPanel::buildHeader(QVBoxLayout* layout) {
    auto* header = new QHBoxLayout;
    header->setSpacing(spacing);
    title_ = new QLabel(QStringLiteral("Vantelo"), this);
    title_->setObjectName(QStringLiteral("title"));
    caption_ = new QLabel(qs(machineCaption(machine_.processors, machine_.memoryBytes)), this);
    caption_->setObjectName(QStringLiteral("machine"));
    header->addWidget(title_);
    header->addWidget(caption_, 0, Qt::AlignBaseline);
    header->addStretch(1);

    gear_ = new QToolButton(this);
    gear_->setObjectName(QStringLiteral("settings"));
    gear_->setToolTip(QStringLiteral("Settings"));
    gear_->setAccessibleName(QStringLiteral("Settings"));
    gear_->setAutoRaise(true);
    gear_->setIconSize(QSize(headerSymbolSize, headerSymbolSize));
    connect(gear_, &QToolButton::clicked, this, &InspectorPanel::settingsRequested);
    header->addWidget(gear_);

    menu_ = new QMenu(this);
    QAction* settings = menu_->addAction(QStringLiteral("Settings…"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QAction* quit = menu_->addAction(QStringLiteral("Quit Vantelo"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The shortcuts are shown here but bound by the window that hosts the panel; binding them
    // twice would make both ambiguous.
    connect(settings, &QAction::triggered, this, &InspectorPanel::settingsRequested);
    connect(quit, &QAction::triggered, this, &InspectorPanel::quitRequested);

    menuButton_ = new QToolButton(this);
    menuButton_->setObjectName(QStringLiteral("menu"));
    menuButton_->setAccessibleName(QStringLiteral("Vantelo menu"));
    menuButton_->setAutoRaise(true);
    menuButton_->setIconSize(QSize(headerSymbolSize, headerSymbolSize));
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setMenu(menu_);
    menuButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    header->addWidget(menuButton_);
    layout->addLayout(header);
}

void InspectorPanel::buildFindingRow(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->setSpacing(spacing);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(3);
    findingTitle_ = new QLabel(this);
    findingTitle_->setObjectName(QStringLiteral("findingTitle"));
    findingTitle_->setWordWrap(true);
    findingDetail_ = new QLabel(this);
    findingDetail_->setObjectName(QStringLiteral("findingDetail"));
    findingDetail_->setWordWrap(true);
    findingDetail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lines->addWidget(findingTitle_);
    lines->addWidget(findingDetail_);
    row->addLayout(lines, 1);

    shortcut_ = new QPushButton(this);
    shortcut_->setObjectName(QStringLiteral("pressureShortcut"));
    shortcut_->hide();
    connect(shortcut_, &QPushButton::clicked, this, [this] {
        if (!shortcutTarget_.empty()) navigate(shortcutTarget_);
    });
    row->addWidget(shortcut_, 0, Qt::AlignVCenter);
    layout->addLayout(row);
}

void InspectorPanel::buildViewControl(QVBoxLayout* layout) {
    viewControl_ = new QWidget(this);
    viewControl_->setObjectName(QStringLiteral("viewControl"));
    viewControl_->setAccessibleName(QStringLiteral("Signal"));
    auto* segments = new QHBoxLayout(viewControl_);
    segments->setContentsMargins(padding, 0, padding, 0);
    segments->setSpacing(0);
    views_ = new QButtonGroup(this);
    views_->setExclusive(true);
    int id = 0;
    for (std::string_view name : inspectorViews) {
        auto* segment = new QToolButton(viewControl_);
        segment->setText(qs(name));
        segment->setObjectName(qs(name));
        segment->setCheckable(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        views_->addButton(segment, id++);
        segments->addWidget(segment);
    }
    // The control changes only the Model's view; the panel's own jumps go through navigate.
    connect(views_, &QButtonGroup::idClicked, this, [this](int index) {
        if (model_) model_->setView(std::string(inspectorViews[std::size_t(index)]));
    });
    layout->addWidget(viewControl_);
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
    });
}

void InspectorPanel::scrollToGauge(const std::string& id) {
    // After the layout has placed a row that was only just made.
    QTimer::singleShot(0, this, [this, id] {
        body_->layout()->activate();
        if (GaugeRow* row = gauges_ ? gauges_->row(id) : nullptr) scroll_->ensureWidgetVisible(row, 0, 0);
    });
}

void InspectorPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (appeared_) return;
    appeared_ = true;
    if (initialWidget_) scrollToGauge(*initialWidget_);
}

void InspectorPanel::applyTheme() {
    gear_->setIcon(inkSymbol("gearshape", theme_.ink));
    menuButton_->setIcon(inkSymbol("ellipsis.circle", theme_.ink));
    setPalette(widgetPalette(theme_, palette()));
    setFont(bodyFont(theme_));
    scroll_->viewport()->setAutoFillBackground(false);

    const QFont heading = theme_.heading();
    const QFont caption = captionFont(theme_);
    title_->setFont(heading);
    findingTitle_->setFont(heading);
    // Qt 6.4 cannot ask for tabular figures; the desktop's UI fonts draw digits of one width anyway.
    caption_->setFont(caption);
    findingDetail_->setFont(caption);
    issue_->setFont(caption);
    footerStatus_->setFont(caption);
    footerDesign_->setFont(caption);
    setColour(caption_, theme_.muted);
    setColour(findingDetail_, theme_.muted);
    setColour(footerStatus_, theme_.muted);
    setColour(footerDesign_, theme_.muted);
    setColour(issue_, theme_.secondary);

    const QString radius = QString::number(theme_.radius);
    shortcut_->setFont(caption);
    shortcut_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; "
                                            "border-radius: %4px; padding: 3px 8px; }")
                                 .arg(theme_.ink.name(), theme_.well.name(), theme_.rule.name(), radius));

    const QColor tint = theme_.name == "Graphite" ? theme_.ink
                        : theme_.name == "Cobalt" ? QColor(Qt::white)
                                                  : theme_.trace;
    viewControl_->setFont(caption);
    viewControl_->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid %3; padding: 3px 0; }"
                       "QToolButton:checked { color: %4; background: %5; border-color: %5; }")
            .arg(theme_.ink.name(), theme_.well.name(), theme_.rule.name(), onTint(tint).name(), tint.name()));
    viewControl_->setProperty("tint", tint);

    momentBar_->setStyleSheet(
        QStringLiteral("#momentBar { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(theme_.well.name(), theme_.trace.name(), radius));
    momentText_->setFont(caption);
    setColour(momentText_, theme_.ink);
    styleBorderedButton(live_, theme_, caption);
    setColour(waitingText_, theme_.muted);
    waitingText_->setFont(bodyFont(theme_));
    for (PanelSection* section : sections()) section->applyTheme(theme_);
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

    const Finding finding = model_->finding();
    findingTitle_->setText(qs(finding.title));
    findingDetail_->setText(qs(finding.detail));

    const Reading* selected = selectedReading(model_->history(), model_->selection());
    const auto target = pressureShortcut(selected, model_->stale(), model_->view());
    shortcutTarget_ = target.value_or(std::string());
    shortcut_->setText(qs(shortcutTarget_ + " ›"));
    shortcut_->setVisible(target.has_value());

    QAbstractButton* current = nullptr;
    for (std::size_t i = 0; i < inspectorViews.size(); ++i)
        if (inspectorViews[i] == model_->view()) current = views_->button(int(i));
    if (current) {
        current->setChecked(true);
    } else if (QAbstractButton* checked = views_->checkedButton()) {
        // A view outside the list checks no segment.
        views_->setExclusive(false);
        checked->setChecked(false);
        views_->setExclusive(true);
    }

    const PanelMoment shown = moment();
    updateMomentBar(shown.selected);
    updateColumn(shown);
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

void InspectorPanel::buildMomentBar(QVBoxLayout* layout) {
    momentBar_ = new QWidget(this);
    momentBar_->setObjectName(QStringLiteral("momentBar"));
    momentBar_->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(momentBar_);
    row->setContentsMargins(8, 3, 3, 3);
    row->setSpacing(spacing);
    momentText_ = new QLabel(momentBar_);
    momentText_->setObjectName(QStringLiteral("momentText"));
    live_ = new QPushButton(qs(backToLiveText), momentBar_);
    live_->setObjectName(QStringLiteral("backToLive"));
    live_->setToolTip(QStringLiteral("Follow the latest reading again"));
    row->addWidget(momentText_, 1);
    row->addWidget(live_);
    momentBar_->hide();
    connect(live_, &QPushButton::clicked, this, &InspectorPanel::backToLive);
    layout->addWidget(momentBar_);
}

void InspectorPanel::buildColumn(QVBoxLayout* layout) {
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("column"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll_, 1);

    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("body"));
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column_ = std::make_unique<SlotLayout>(column, columnSlots);

    waiting_ = new QWidget(body_);
    waiting_->setObjectName(QStringLiteral("waiting"));
    auto* waiting = new QVBoxLayout(waiting_);
    waiting->setContentsMargins(0, 40, 0, 0);
    waiting->setSpacing(6);
    auto* busy = new QProgressBar(waiting_);
    busy->setRange(0, 0);  // indeterminate
    busy->setTextVisible(false);
    busy->setFixedSize(120, 6);
    waiting->addWidget(busy, 0, Qt::AlignHCenter);
    waitingText_ = new QLabel(qs(waitingText), waiting_);
    waiting->addWidget(waitingText_, 0, Qt::AlignHCenter);

    systemRows_ = new SystemRowsView(body_);
    cpu_ = new CpuSection(body_);
    network_ = new NetworkSection(body_);
    memory_ = new MemorySection(body_);
    disk_ = new DiskSection(body_);
    column_->set(waitingSlot, waiting_);
    column_->set(systemRowsSlot, systemRows_);
    column_->set(cpuSlot, cpu_);
    column_->set(networkSlot, network_);
    column_->set(memorySlot, memory_);
    column_->set(diskSlot, disk_);
    column->addStretch(1);
    for (PanelSection* section : sections()) {
        section->hide();
        connect(section, &PanelSection::selectionRequested, this, &InspectorPanel::scrub);
        connect(section, &PanelSection::redrawRequested, pending_, qOverload<>(&QTimer::start));
    }
    scroll_->setWidget(body_);
}

std::array<PanelSection*, 5> InspectorPanel::sections() const { return {systemRows_, cpu_, network_, memory_, disk_}; }

void InspectorPanel::host(Place place, QWidget* widget) {
    switch (place) {
        case Place::gaugeEditor:
            column_->set(editorSlot, widget);
            break;
        case Place::savedGauges:
            column_->set(gaugesSlot, widget);
            break;
        case Place::wishArea:
            column_->set(wishSlot, widget);
            break;
        case Place::chipView:
            cpu_->hostChipView(widget);
            break;
        case Place::gpuReadout:
            cpu_->hostGpuReadout(widget);
            break;
        case Place::folderView:
            disk_->hostFolderView(widget);
            break;
        case Place::latencyLine:
            network_->hostLatencyLine(widget);
            break;
        case Place::networkHandle:
            network_->hostTearOffHandle(widget);
            break;
    }
    if (widget) pending_->start();
}

QWidget* InspectorPanel::hosted(Place place) const {
    switch (place) {
        case Place::gaugeEditor:
            return column_->at(editorSlot);
        case Place::savedGauges:
            return column_->at(gaugesSlot);
        case Place::wishArea:
            return column_->at(wishSlot);
        case Place::chipView:
            return cpu_->chipView();
        case Place::gpuReadout:
            return cpu_->gpuReadout();
        case Place::folderView:
            return disk_->folderView();
        case Place::latencyLine:
            return network_->latencyLine();
        case Place::networkHandle:
            return network_->tearOffHandle();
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

void InspectorPanel::updateMomentBar(const Reading* selected) {
    const bool past = selected && model_->selection();
    if (past) momentText_->setText(qs(pastMomentText(selected->date, model_->history().back().date)));
    momentBar_->setVisible(past);
}

void InspectorPanel::updateColumn(const PanelMoment& m) {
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
        scroll_->verticalScrollBar()->setValue(0);
    }
}

}  // namespace vantelo
