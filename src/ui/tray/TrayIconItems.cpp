#include "ui/tray/TrayIconItems.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QSystemTrayIcon>

#include "ui/status/TemplateIcon.h"
#include "ui/tray/StatusBar.h"

namespace vantelo {

TrayIconItems::TrayIconItems(StatusBar& bar, QObject* parent) : QObject(parent), bar_(bar) {}

TrayIconItems::~TrayIconItems() {
    for (auto& [item, icon] : icons_) delete icon;
}

void TrayIconItems::added(StatusItem& item, std::size_t) {
    auto* icon = new QSystemTrayIcon(this);
    icons_[&item] = icon;
    refresh(item, *icon, StatusItem::Part::picture);
    refresh(item, *icon, StatusItem::Part::toolTip);
    connect(icon, &QSystemTrayIcon::activated, this, [this, &item](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Context) {
            bar_.requestMenu(item, QCursor::pos());
        } else {
            bar_.activate(item, std::nullopt);
        }
    });
}

void TrayIconItems::removed(StatusItem& item) {
    auto it = icons_.find(&item);
    if (it == icons_.end()) return;
    it->second->hide();
    delete it->second;
    icons_.erase(it);
}

void TrayIconItems::changed(StatusItem& item, StatusItem::Part part) {
    if (auto it = icons_.find(&item); it != icons_.end()) refresh(item, *it->second, part);
}

void TrayIconItems::refresh(StatusItem& item, QSystemTrayIcon& icon, StatusItem::Part part) {
    if (part == StatusItem::Part::picture && item.icon()) {
        icon.setIcon(templateIcon(*item.icon(), bar_.ink()));
        // Shown once it has a picture: an XEmbed tray would dock an empty slot otherwise.
        if (!icon.isVisible() && !dockScheduled_) {
            dockScheduled_ = true;
            // Later, once every item of this change has its picture, so they dock together.
            QMetaObject::invokeMethod(this, &TrayIconItems::dock, Qt::QueuedConnection);
        }
    }
    if (part == StatusItem::Part::toolTip || part == StatusItem::Part::title || part == StatusItem::Part::picture) {
        // The tool tip carries the figure already.
        const QString tip = QString::fromStdString(item.toolTip());
        if (icon.toolTip() != tip) icon.setToolTip(tip);
    }
}

void TrayIconItems::dock() {
    dockScheduled_ = false;
    // trayer places each newly docked icon left of the earlier ones, so the rightmost item
    // docks first. An icon docks only after every icon right
    // of it, or a late picture would put it out of order.
    const std::vector<StatusItem*> items = bar_.items();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        auto icon = icons_.find(*it);
        if (icon == icons_.end()) continue;
        if (icon->second->isVisible()) continue;
        if (!(*it)->icon()) return;
        icon->second->show();
    }
}

std::optional<QRect> TrayIconItems::geometry(const StatusItem& item) const {
    auto it = icons_.find(&item);
    if (it == icons_.end() || it->second->geometry().isEmpty()) return std::nullopt;
    return it->second->geometry();
}

}  // namespace vantelo
