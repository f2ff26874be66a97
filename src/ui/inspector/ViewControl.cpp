#include "ui/inspector/ViewControl.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

#include "ui/inspector/PanelTexts.h"
#include "ui/theme/ActiveTheme.h"

namespace vantelo {
namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Text on the control's tint must stay readable whether the tint is white, ink or a trace colour.
QColor onTint(const QColor& tint) { return tint.lightness() > 150 ? QColor(0x10, 0x10, 0x10) : QColor(Qt::white); }

}  // namespace

ViewControl::ViewControl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("viewControl"));
    setAccessibleName(QStringLiteral("Signal"));
    auto* segments = new QHBoxLayout(this);
    segments->setContentsMargins(12, 0, 12, 0);
    segments->setSpacing(0);
    views_ = new QButtonGroup(this);
    views_->setExclusive(true);
    int id = 0;
    for (std::string_view name : inspectorViews) {
        auto* segment = new QToolButton(this);
        segment->setText(qs(name));
        segment->setObjectName(qs(name));
        segment->setCheckable(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        views_->addButton(segment, id++);
        segments->addWidget(segment);
    }
    connect(views_, &QButtonGroup::idClicked, this,
            [this](int index) { emit viewChosen(std::string(inspectorViews[std::size_t(index)])); });
}

void ViewControl::setView(std::string_view view) {
    QAbstractButton* current = nullptr;
    for (std::size_t i = 0; i < inspectorViews.size(); ++i)
        if (inspectorViews[i] == view) current = views_->button(int(i));
    if (current) {
        current->setChecked(true);
    } else if (QAbstractButton* checked = views_->checkedButton()) {
        views_->setExclusive(false);
        checked->setChecked(false);
        views_->setExclusive(true);
    }
}

void ViewControl::applyTheme(const InstrumentTheme& theme) {
    const QColor tint = theme.name == "Graphite" ? theme.ink : theme.name == "Cobalt" ? QColor(Qt::white) : theme.trace;
    setFont(captionFont(theme));
    setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid %3; padding: 3px 0; }"
                                 "QToolButton:checked { color: %4; background: %5; border-color: %5; }")
                      .arg(theme.ink.name(), theme.well.name(), theme.rule.name(), onTint(tint).name(), tint.name()));
    setProperty("tint", tint);
}

}  // namespace vantelo
