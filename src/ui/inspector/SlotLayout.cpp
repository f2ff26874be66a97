#include "ui/inspector/SlotLayout.h"

#include <QBoxLayout>

namespace vantelo {

SlotLayout::SlotLayout(QBoxLayout* layout, int count) : layout_(layout), widgets_(std::size_t(count)) {}

void SlotLayout::set(int slot, QWidget* widget, Qt::Alignment alignment) {
    QPointer<QWidget>& current = widgets_[std::size_t(slot)];
    if (current == widget) return;
    if (current) {
        layout_->removeWidget(current);
        delete current.data();
    }
    current = widget;
    if (!widget) return;
    int index = 0;
    for (int i = slot - 1; i >= 0; --i) {
        if (QWidget* before = widgets_[std::size_t(i)]) {
            index = layout_->indexOf(before) + 1;
            break;
        }
    }
    layout_->insertWidget(index, widget, 0, alignment);
}

}  // namespace vantelo
