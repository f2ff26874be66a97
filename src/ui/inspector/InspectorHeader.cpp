#include "ui/inspector/InspectorHeader.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "ui/inspector/PanelTexts.h"
#include "ui/inspector/SummaryLine.h"
#include "ui/status/SystemSymbol.h"
#include "ui/theme/ActiveTheme.h"

namespace vantelo {
namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

InspectorHeader::InspectorHeader(int processors, std::uint64_t memoryBytes, QWidget* parent) : QWidget(parent) {
    auto* header = new QHBoxLayout(this);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    title_ = new QLabel(QStringLiteral("Vantelo"), this);
    title_->setObjectName(QStringLiteral("title"));
    caption_ = new QLabel(qs(machineCaption(processors, memoryBytes)), this);
    caption_->setObjectName(QStringLiteral("machine"));
    header->addWidget(title_);
    header->addWidget(caption_, 0, Qt::AlignBaseline);
    header->addStretch(1);

    gear_ = new QToolButton(this);
    gear_->setObjectName(QStringLiteral("settings"));
    gear_->setToolTip(QStringLiteral("Settings"));
    gear_->setAccessibleName(QStringLiteral("Settings"));
    gear_->setAutoRaise(true);
    gear_->setIconSize(QSize(symbolSize, symbolSize));
    connect(gear_, &QToolButton::clicked, this, &InspectorHeader::settingsRequested);
    header->addWidget(gear_);

    menu_ = new QMenu(this);
    QAction* settings = menu_->addAction(QStringLiteral("Settings…"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QAction* quit = menu_->addAction(QStringLiteral("Quit Vantelo"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The shortcuts are shown here but bound by the window that hosts the panel. The menu lends its
    // actions to the button that opens it, so as window shortcuts they would be bound twice in the
    // popup and Qt would call both ambiguous and run neither: here they act only inside the open
    // menu.
    for (QAction* action : {settings, quit}) action->setShortcutContext(Qt::WidgetShortcut);
    connect(settings, &QAction::triggered, this, &InspectorHeader::settingsRequested);
    connect(quit, &QAction::triggered, this, &InspectorHeader::quitRequested);

    menuButton_ = new QToolButton(this);
    menuButton_->setObjectName(QStringLiteral("menu"));
    menuButton_->setAccessibleName(QStringLiteral("Vantelo menu"));
    menuButton_->setAutoRaise(true);
    menuButton_->setIconSize(QSize(symbolSize, symbolSize));
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setMenu(menu_);
    menuButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    header->addWidget(menuButton_);
}

void InspectorHeader::applyTheme(const InstrumentTheme& theme) {
    gear_->setIcon(SystemSymbol::tinted("gearshape", theme.ink, symbolSize));
    menuButton_->setIcon(SystemSymbol::tinted("ellipsis.circle", theme.ink, symbolSize));
    title_->setFont(theme.heading());
    // Qt 6.4 cannot ask for tabular figures; the desktop's UI fonts draw digits of one width anyway.
    caption_->setFont(captionFont(theme));
    setTextColour(caption_, theme.muted);
}

}  // namespace vantelo
