#include "ui/inspector/InspectorPanel.h"

#include <unistd.h>

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <numeric>

#include "probes/ChipHardware.h"
#include "ui/inspector/PanelSections.h"
#include "ui/inspector/PanelTexts.h"
#include "ui/theme/ActiveTheme.h"

namespace vantelo {
namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

void setColour(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText, colour);
    widget->setPalette(p);
}

// A theme icon where the desktop has one, else a plain glyph that every font carries.
void setSymbol(QToolButton* button, const char* iconName, const QString& glyph) {
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(iconName));
    if (icon.isNull()) {
        button->setText(glyph);
    } else {
        button->setIcon(icon);
    }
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

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    buildHeader(layout);
    buildFindingRow(layout);
    buildViewControl(layout);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("column"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll_, 1);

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

    // The Model publishes several changes for one merge, and a button may change the Model from
    // inside its own click: redraw once, after the event that caused the change has finished.
    pending_ = new QTimer(this);
    pending_->setSingleShot(true);
    pending_->setInterval(0);
    connect(pending_, &QTimer::timeout, this, &InspectorPanel::refresh);
    if (model_) connect(model_, &Model::changed, pending_, qOverload<>(&QTimer::start));
    refresh();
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
    setSymbol(gear_, "preferences-system", QStringLiteral("⚙"));
    gear_->setToolTip(QStringLiteral("Settings"));
    gear_->setAccessibleName(QStringLiteral("Settings"));
    gear_->setAutoRaise(true);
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
    setSymbol(menuButton_, "open-menu", QStringLiteral("⋯"));
    menuButton_->setAccessibleName(QStringLiteral("Vantelo menu"));
    menuButton_->setAutoRaise(true);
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

void InspectorPanel::navigate(const std::string& view) {
    // The gauge editor and the wish list are cleared here once they exist.
    if (model_) model_->setView(view);
}

void InspectorPanel::applyTheme() {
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

    const std::optional<Reading> selected = model_->selected();
    const auto target = pressureShortcut(selected ? &*selected : nullptr, model_->stale(), model_->view());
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

    rebuildBody();

    const auto& issue = model_->issue();
    issue_->setText(issue ? qs(*issue) : QString());
    issue_->setVisible(issue.has_value());
    footerStatus_->setText(qs(footerStatus(model_->stale(), !model_->history().empty())));
}

void InspectorPanel::rebuildBody() {
    const int position = scroll_->verticalScrollBar()->value();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("body"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);

    const std::optional<Reading> selected = model_->selected();
    if (!selected) {
        column->addWidget(waitingSection(theme_));
    } else {
        QPointer<Model> model = model_;
        const SectionContext context{theme_, model_->history(), [model](Date moment) {
                                         if (model) model->setSelection(moment);
                                     }};
        if (QWidget* section = sectionFor(model_->view(), *selected, context)) column->addWidget(section);
    }
    // The saved gauges of the view and the wish area follow the section once they are built.
    column->addStretch(1);
    scroll_->setWidget(content);
    scroll_->verticalScrollBar()->setValue(position);
}

}  // namespace vantelo
