#include "ui/tray/StatusNotifierItems.h"

#include "ui/tray/StatusBar.h"
#include "ui/tray/StatusNotifierItem.h"

namespace vantelo {
namespace {

// Connection names are process-wide: never hand out one twice, even across presenters.
int nextSerial() {
    static int serial = 0;
    return ++serial;
}

}  // namespace

StatusNotifierItems::StatusNotifierItems(StatusBar& bar, QString address, QObject* parent)
    : QObject(parent), bar_(bar), address_(std::move(address)) {}

StatusNotifierItems::~StatusNotifierItems() {
    for (auto& [item, published] : items_) delete published;
}

void StatusNotifierItems::added(StatusItem& item, std::size_t) {
    auto* published = new StatusNotifierItem(item, bar_, address_, nextSerial(), this);
    items_[&item] = published;
    // Positions count from the left; the watcher hears of items left to right.
    const auto all = bar_.items();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (auto it = items_.find(all[i]); it != items_.end()) it->second->setPosition(uint(i));
    }
    published->registerWithWatcher();
}

void StatusNotifierItems::removed(StatusItem& item) {
    auto it = items_.find(&item);
    if (it == items_.end()) return;
    delete it->second;
    items_.erase(it);
}

void StatusNotifierItems::changed(StatusItem& item, StatusItem::Part part) {
    if (part == StatusItem::Part::highlight || part == StatusItem::Part::accessibleText) return;
    if (auto it = items_.find(&item); it != items_.end()) it->second->refresh();
}

void StatusNotifierItems::registerAll() {
    // In bar order, so a tray that keeps arrival order shows them left to right.
    for (StatusItem* item : bar_.items()) {
        if (auto it = items_.find(item); it != items_.end()) it->second->registerWithWatcher();
    }
}

const StatusNotifierItem* StatusNotifierItems::published(const StatusItem& item) const {
    auto it = items_.find(&item);
    return it == items_.end() ? nullptr : it->second;
}

}  // namespace vantelo
