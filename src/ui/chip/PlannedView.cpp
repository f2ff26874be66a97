#include "ui/chip/PlannedView.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "ui/theme/Accessibility.h"

namespace vantelo {

PlannedView::PlannedView(bool fixedWidth, QWidget* parent) : QWidget(parent), fixedWidth_(fixedWidth) {}

void PlannedView::setPlan(ChipPlan plan) {
    plan_ = std::move(plan);
    std::vector<const ChipPlan::Spot*> wanted;
    for (const auto& spot : plan_.rows) wanted.push_back(&spot);
    if (plan_.gpuStrip) wanted.push_back(&*plan_.gpuStrip);
    // The elements are kept while their number holds, so a reader's focus survives an update.
    while (spots_.size() > wanted.size()) {
        delete spots_.back();
        spots_.pop_back();
    }
    while (spots_.size() < wanted.size()) {
        auto* spot = new QWidget(this);
        spot->setObjectName(QStringLiteral("spot"));
        readAsReadout(spot, QAccessible::StaticText);
        spot->setAttribute(Qt::WA_TransparentForMouseEvents);
        spot->show();
        spots_.push_back(spot);
    }
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        spots_[i]->setGeometry(wanted[i]->rect.toAlignedRect());
        spots_[i]->setAccessibleName(wanted[i]->text);
        spots_[i]->setAccessibleDescription(wanted[i]->value);
    }
    const QSize size = plan_.size.toSize();
    if (fixedWidth_ && (minimumSize() != size || maximumSize() != size)) setFixedSize(size);
    if (!fixedWidth_ && (minimumHeight() != size.height() || maximumHeight() != size.height()))
        setFixedHeight(size.height());
    update();
}

ChipPlan PlannedView::planAt(double) const { return plan_; }

void PlannedView::replan() { setPlan(planAt(std::max(width(), 1))); }

int PlannedView::heightForWidth(int width) const {
    return fixedWidth_ ? plan_.size.toSize().height() : int(planAt(width).size.height());
}

QSize PlannedView::sizeHint() const { return plan_.size.toSize(); }

void PlannedView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!fixedWidth_ && plan_.size.width() != width()) replan();
}

void PlannedView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    plan_.paint(painter);
}

bool PlannedView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        for (const auto& spot : plan_.help) {
            if (spot.rect.contains(help->pos())) {
                QToolTip::showText(help->globalPos(), spot.text, this, spot.rect.toAlignedRect());
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace vantelo
