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
        icon.setIcon(templateIcon(*item.icon(), QGuiApplication::palette().color(QPalette::WindowText)));
        // Shown once it has a picture: an XEmbed tray would dock an empty slot otherwise.
        if (!icon.isVisible()) icon.show();
    }
    if (part == StatusItem::Part::toolTip || part == StatusItem::Part::title || part == StatusItem::Part::picture) {
        // No text beside the icon here: the tool tip leads with it.
        const std::string text = item.label().empty() ? item.toolTip() : item.label() + "\n" + item.toolTip();
        const QString tip = QString::fromStdString(text);
        if (icon.toolTip() != tip) icon.setToolTip(tip);
    }
}

std::optional<QRect> TrayIconItems::geometry(const StatusItem& item) const {
    auto it = icons_.find(&item);
    if (it == icons_.end() || it->second->geometry().isEmpty()) return std::nullopt;
    return it->second->geometry();
}

}  // namespace vantelo
