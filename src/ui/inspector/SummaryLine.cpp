#include "ui/inspector/SummaryLine.h"

#include <QHBoxLayout>
#include <QLabel>

#include "ui/theme/Accessibility.h"
#include "ui/theme/ActiveTheme.h"

namespace vantelo {

SummaryLine::SummaryLine(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("row"));
    // One element to a reader: "Swap used", then its value.
    readAsReadout(this, QAccessible::StaticText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    label_ = sectionLabel(this);
    value_ = sectionLabel(this, "value");
    // A long value (several links, a long route) may be clipped, but never widens the column past
    // the panel's fixed width.
    value_->setMinimumWidth(1);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(label_);
    layout->addStretch(1);
    layout->addWidget(value_);
}

void SummaryLine::setRow(const SummaryRow& row) {
    label_->setText(QString::fromStdString(row.label));
    value_->setText(QString::fromStdString(row.value));
    setAccessibleName(label_->text());
    if (accessibleDescription() != value_->text()) {
        setAccessibleDescription(value_->text());
        announceDescription(this);
    }
}

void SummaryLine::applyTheme(const InstrumentTheme& theme, const QFont& font) {
    label_->setFont(font);
    value_->setFont(font);
    setTextColour(label_, theme.muted);
    setTextColour(value_, theme.ink);
}

void setTextColour(QWidget* widget, const QColor& colour) {
    widget->setPalette(withTextColour(widget->palette(), colour));
}

QLabel* sectionLabel(QWidget* parent, const char* objectName) {
    auto* label = new QLabel(parent);
    if (objectName) label->setObjectName(QString::fromLatin1(objectName));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

void styleLinkButton(QWidget* button, const InstrumentTheme& theme, const QFont& font) {
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton, QToolButton { color: %1; background: transparent; border: none; padding: 0; "
                       "text-align: left; } QPushButton:hover, QToolButton:hover { text-decoration: underline; }")
            .arg(theme.trace.name()));
}

void styleBorderedButton(QWidget* button, const InstrumentTheme& theme, const QFont& font) {
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; "
                       "border-radius: %4px; padding: 2px 8px; }"
                       "QPushButton:hover { border-color: %1; }"
                       "QPushButton:pressed { background: %3; }")
            .arg(theme.ink.name(), theme.well.name(), theme.rule.name(), QString::number(theme.radius)));
}

}  // namespace vantelo
