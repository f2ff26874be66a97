#include "ui/theme/SegmentedControl.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

#include "ui/theme/Accessibility.h"
#include "ui/theme/ActiveTheme.h"

namespace vantelo {

SegmentedControl::SegmentedControl(const std::vector<QString>& labels, QWidget* parent) : QWidget(parent) {
    readAsGroup(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    int id = 0;
    for (const QString& label : labels) {
        auto* segment = new QToolButton(this);
        readAsRadioButton(segment);
        segment->setText(label);
        segment->setObjectName(label);
        segment->setCheckable(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segment->installEventFilter(this);
        group_->addButton(segment, id++);
        row->addWidget(segment);
    }
    connect(group_, &QButtonGroup::idClicked, this, [this](int index) {
        updateTabStop();
        emit chosenByUser(index);
    });
    updateTabStop();
}

int SegmentedControl::count() const { return int(group_->buttons().size()); }

QAbstractButton* SegmentedControl::segment(int index) const { return group_->button(index); }

int SegmentedControl::chosen() const { return group_->checkedId(); }

void SegmentedControl::setChosen(int index) {
    if (QAbstractButton* wanted = group_->button(index)) {
        wanted->setChecked(true);
    } else if (QAbstractButton* checked = group_->checkedButton()) {
        group_->setExclusive(false);
        checked->setChecked(false);
        group_->setExclusive(true);
    }
    updateTabStop();
}

void SegmentedControl::choose(int index) {
    QAbstractButton* target = group_->button(index);
    if (!target || target->isChecked()) return;
    target->setFocus(Qt::TabFocusReason);
    target->click();
}

void SegmentedControl::updateTabStop() {
    // The chosen segment (the first when none is) is the group's one stop in the Tab chain; a click
    // on any other still focuses it.
    const int stop = std::max(0, chosen());
    for (QAbstractButton* button : group_->buttons())
        button->setFocusPolicy(group_->id(button) == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool SegmentedControl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* button = qobject_cast<QAbstractButton*>(watched);
    const int here = button ? group_->id(button) : -1;
    if (here < 0) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QWidget::eventFilter(watched, event);
    int next = -1;
    switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            next = (here + count() - 1) % count();
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            next = (here + 1) % count();
            break;
        case Qt::Key_Home:
            next = 0;
            break;
        case Qt::Key_End:
            next = count() - 1;
            break;
        default:
            return QWidget::eventFilter(watched, event);
    }
    choose(next);
    return true;
}

QColor SegmentedControl::onTint(const QColor& tint) {
    return tint.lightness() > 150 ? QColor(0x10, 0x10, 0x10) : QColor(Qt::white);
}

QColor SegmentedControl::tintFor(const InstrumentTheme& theme) {
    if (theme.name == "Graphite") return theme.ink;
    if (theme.name == "Cobalt") return Qt::white;
    return theme.trace;
}

void SegmentedControl::applyTheme(const InstrumentTheme& theme, const QColor& tint, const QFont& font) {
    // A tint that hardly stands out from the well (white on Cobalt's light well) gets an ink edge,
    // so the choice shows in every palette.
    const QColor edge = contrastRatio(tint, theme.well) < 1.5 ? theme.ink : tint;
    setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid %3; padding: 3px 0; }"
                                 "QToolButton:checked { color: %4; background: %5; border-color: %6; }"
                                 "QToolButton:focus { text-decoration: underline; }")
                      .arg(theme.ink.name(), theme.well.name(), theme.rule.name(), onTint(tint).name(), tint.name(),
                           edge.name()));
    for (QAbstractButton* button : group_->buttons()) button->setFont(font);
    setFont(font);
}

}  // namespace vantelo
