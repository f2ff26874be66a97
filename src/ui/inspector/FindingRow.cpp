#include "ui/inspector/FindingRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/inspector/SummaryLine.h"
#include "ui/theme/ActiveTheme.h"

namespace vantelo {
namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

FindingRow::FindingRow(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(3);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("findingTitle"));
    title_->setWordWrap(true);
    detail_ = new QLabel(this);
    detail_->setObjectName(QStringLiteral("findingDetail"));
    detail_->setWordWrap(true);
    detail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lines->addWidget(title_);
    lines->addWidget(detail_);
    row->addLayout(lines, 1);

    jump_ = new QPushButton(this);
    jump_->setObjectName(QStringLiteral("pressureShortcut"));
    jump_->hide();
    connect(jump_, &QPushButton::clicked, this, [this] {
        if (!target_.empty()) emit jumpRequested(target_);
    });
    row->addWidget(jump_, 0, Qt::AlignVCenter);
}

void FindingRow::showFinding(const Finding& finding, const std::optional<std::string>& jump) {
    title_->setText(qs(finding.title));
    detail_->setText(qs(finding.detail));
    target_ = jump.value_or(std::string());
    jump_->setText(qs(target_ + " ›"));
    jump_->setVisible(jump.has_value());
}

void FindingRow::applyTheme(const InstrumentTheme& theme) {
    const QFont caption = captionFont(theme);
    title_->setFont(theme.heading());
    detail_->setFont(caption);
    setTextColour(detail_, theme.muted);
    jump_->setFont(caption);
    jump_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; "
                       "border-radius: %4px; padding: 3px 8px; }")
            .arg(theme.ink.name(), theme.well.name(), theme.rule.name(), QString::number(theme.radius)));
}

}  // namespace vantelo
