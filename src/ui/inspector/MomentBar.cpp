#include "ui/inspector/MomentBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/inspector/PanelTexts.h"
#include "ui/inspector/SummaryLine.h"
#include "ui/theme/ActiveTheme.h"

namespace vantelo {
namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

MomentBar::MomentBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("momentBar"));
    setAutoFillBackground(true);
    // A subclass of QWidget draws its style sheet's background and border only when asked to.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 3, 3);
    row->setSpacing(8);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("momentText"));
    live_ = new QPushButton(qs(backToLiveText), this);
    live_->setObjectName(QStringLiteral("backToLive"));
    live_->setToolTip(QStringLiteral("Follow the latest reading again"));
    row->addWidget(text_, 1);
    row->addWidget(live_);
    hide();
    connect(live_, &QPushButton::clicked, this, &MomentBar::backToLive);
}

void MomentBar::showPast(Date shown, Date latest) { text_->setText(qs(pastMomentText(shown, latest))); }

void MomentBar::applyTheme(const InstrumentTheme& theme) {
    const QFont caption = captionFont(theme);
    setStyleSheet(QStringLiteral("#momentBar { background: %1; border: 1px solid %2; border-radius: %3px; }")
                      .arg(theme.well.name(), theme.trace.name(), QString::number(theme.radius)));
    text_->setFont(caption);
    setTextColour(text_, theme.ink);
    styleBorderedButton(live_, theme, caption);
}

}  // namespace vantelo
