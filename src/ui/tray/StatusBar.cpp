/*
 * Keeps the application's tray items apart from the tray that shows them and relays between the
 * two. Item lifetime, ink and item changes go out to the current presenter. Clicks, menu requests,
 * commands and backdrop reports come back from it to handlers the application set. Items are owned
 * through unique_ptr, so a reference from create stays valid until remove erases that item.
 */
#include "ui/tray/StatusBar.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

#include "ui/tray/StatusPresenter.h"

namespace vantelo {

// Clearing the presenter here makes it drop every item while the items still exist.
StatusBar::~StatusBar() { setPresenter(nullptr); }

StatusItem& StatusBar::create(std::string key) {
    // Inserting at the front makes the new item leftmost, which is why the presenter hears
    // position 0.
    items_.insert(items_.begin(), std::make_unique<StatusItem>(std::move(key), *this));
    StatusItem& item = *items_.front();
    if (presenter_) presenter_->added(item, 0);
    return item;
}

void StatusBar::remove(StatusItem& item) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == &item; });
    if (it == items_.end()) return;
    // The presenter is told before erase destroys the item, so it can still read it.
    if (presenter_) presenter_->removed(item);
    items_.erase(it);
}

std::vector<StatusItem*> StatusBar::items() const {
    std::vector<StatusItem*> out;
    out.reserve(items_.size());
    for (const auto& item : items_) out.push_back(item.get());
    return out;
}

void StatusBar::setPresenter(StatusPresenter* presenter) {
    if (presenter == presenter_) return;
    // The old presenter drops every item, and then the new one receives them left to right with
    // their indices.
    if (presenter_) {
        for (const auto& item : items_) presenter_->removed(*item);
    }
    // What one tray saw behind its icons says nothing of the next one.
    reportBackdrop(std::nullopt, std::nullopt);
    presenter_ = presenter;
    if (presenter_) {
        for (std::size_t i = 0; i < items_.size(); ++i) presenter_->added(*items_[i], i);
    }
}

Ink StatusBar::ink() const {
    // An invalid colour means the ink is unset. The palette is read on each call rather than
    // stored.
    return ink_.colour.isValid() ? ink_ : Ink(QGuiApplication::palette().color(QPalette::WindowText));
}

void StatusBar::setInk(const Ink& ink) {
    if (ink == ink_) return;
    ink_ = ink;
    if (!presenter_) return;
    for (const auto& item : items_) presenter_->changed(*item, StatusItem::Part::picture);
}

void StatusBar::activate(StatusItem& item, std::optional<QPoint> at) {
    // A null point keeps the previous click rather than clearing it.
    if (at) item.setLastClick(at);
    if (activate_) activate_(item, at);
}

void StatusBar::requestMenu(StatusItem& item, std::optional<QPoint> at) {
    if (menu_) menu_(item, at);
}

void StatusBar::command(Command which, StatusItem& item) {
    if (command_) command_(which, item);
}

void StatusBar::reportBackdrop(std::optional<QColor> measured, std::optional<Tone> known) {
    if (backdrop_) backdrop_(measured, known);
}

void StatusBar::changed(StatusItem& item, StatusItem::Part part) {
    if (presenter_) presenter_->changed(item, part);
}

}  // namespace vantelo
