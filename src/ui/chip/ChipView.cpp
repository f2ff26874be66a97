#include "ui/chip/ChipView.h"

#include <QToolButton>

#include "model/Model.h"
#include "ui/chip/ChipTexts.h"

namespace vantelo {

ChipView::ChipView(QWidget* parent) : PlannedView(true, parent) {
    setObjectName(QStringLiteral("chipView"));
    // The plan paints the button's symbol; the button itself only takes the click and the shortcut.
    closeButton_ = new QToolButton(this);
    closeButton_->setObjectName(QStringLiteral("closeChipMeter"));
    closeButton_->setAutoRaise(true);
    closeButton_->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    closeButton_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    closeButton_->setToolTip(QString::fromUtf8(closeChipText.data(), qsizetype(closeChipText.size())));
    closeButton_->setAccessibleName(closeButton_->toolTip());
    closeButton_->hide();
    connect(closeButton_, &QToolButton::clicked, this, [this] {
        if (close_) close_();
    });
}

void ChipView::setInput(ChipViewInput input) {
    input.closable = bool(close_);
    setPlan(ChipPlan::of(input));
    const auto& area = plan().close;
    closeButton_->setVisible(area.has_value());
    if (area) closeButton_->setGeometry(area->toAlignedRect());
    setAccessibleName(QString::fromStdString(input.mini ? input.skin.name : input.chip.name));
}

void ChipView::showModel(const Model& model, const InstrumentTheme& skin, bool mini) {
    const auto& history = model.history();
    setVisible(!history.empty());
    if (history.empty()) return;
    ChipViewInput input;
    input.frames = &history;
    input.reading = history.back();
    input.skin = skin;
    input.end = model.chipEnd();
    input.stale = model.stale();
    input.mini = mini;
    input.chip = ChipHardware::current();
    setInput(std::move(input));
}

void ChipView::setClose(std::function<void()> close) { close_ = std::move(close); }

}  // namespace vantelo
