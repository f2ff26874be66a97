#pragma once

#include <QRect>
#include <cstddef>
#include <optional>

#include "ui/tray/StatusItem.h"

namespace vantelo {

// Shows a StatusBar's items somewhere: a tray over D-Bus, an XEmbed tray, a window. A presenter
// reports clicks back through the bar it was given.
class StatusPresenter {
public:
    virtual ~StatusPresenter() = default;
    // `position` counts from the left among the items now shown.
    virtual void added(StatusItem& item, std::size_t position) = 0;
    virtual void removed(StatusItem& item) = 0;
    virtual void changed(StatusItem& item, StatusItem::Part part) = 0;
    // Where the item's icon is on screen, when the tray tells.
    virtual std::optional<QRect> geometry(const StatusItem&) const { return std::nullopt; }
    // A presenter that is a window comes to the front and answers true; trays answer false.
    virtual bool reveal() { return false; }
};

}  // namespace vantelo
