#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

class QBoxLayout;

namespace vantelo {

// The widgets of a box layout in a fixed order of slots, so a place filled late lands where it
// belongs whatever else is filled, and an empty place takes no room.
class SlotLayout {
public:
    SlotLayout(QBoxLayout* layout, int count);

    // Puts `widget` in the slot, deleting what was there; null empties it.
    void set(int slot, QWidget* widget, Qt::Alignment alignment = {});
    QWidget* at(int slot) const { return widgets_[std::size_t(slot)]; }

private:
    QBoxLayout* layout_;
    std::vector<QPointer<QWidget>> widgets_;
};

}  // namespace vantelo
