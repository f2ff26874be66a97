#include "ui/tray/TrayIconItems.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "ui/status/TemplateIcon.h"
#include "ui/tray/Backdrop.h"
#include "ui/tray/StatusBar.h"

namespace vantelo {

TrayIconItems::TrayIconItems(StatusBar& bar, QObject* parent) : QObject(parent), bar_(bar) {
    look_ = new QTimer(this);
    look_->setInterval(1000);
    connect(look_, &QTimer::timeout, this, &TrayIconItems::lookBehind);
}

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
    if (icons_.empty()) {
        look_->stop();
        seen_.reset();
    }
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
    if (!look_->isActive()) look_->start();
}

void TrayIconItems::lookBehind() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    std::vector<QColor> behind;
    for (const auto& [item, icon] : icons_) {
        const QRect area = icon->geometry();
        if (!icon->isVisible() || area.isEmpty() || !item->icon()) continue;
        const QImage shown = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        if (shown.isNull()) continue;
        // The icon as the tray shows it: fitted into its slot as the icon engine does, centred, at
        // the screen's pixels.
        QImage mask(shown.size(), QImage::Format_Alpha8);
        mask.fill(0);
        const TemplateImage::Fit fit = item->icon()->fitInto(mask.size());
        QImage drawn = fit.design->render(fit.ratio);
        drawn.setDevicePixelRatio(1);
        QPainter painter(&mask);
        painter.drawImage(QPoint((mask.width() - drawn.width()) / 2, (mask.height() - drawn.height()) / 2), drawn);
        painter.end();
        if (auto colour = colourBehind(shown, mask)) behind.push_back(*colour);
    }
    if (behind.empty()) return;
    // The icons share one tray: its middle colour.
    std::nth_element(behind.begin(), behind.begin() + std::ptrdiff_t(behind.size() / 2), behind.end(),
                     [](const QColor& a, const QColor& b) { return a.lightness() < b.lightness(); });
    const QColor middle = behind[behind.size() / 2];
    if (seen_ && seen_->rgb() == middle.rgb()) return;
    seen_ = middle;
    bar_.reportBackdrop(middle, std::nullopt);
}

std::optional<QRect> TrayIconItems::geometry(const StatusItem& item) const {
    auto it = icons_.find(&item);
    if (it == icons_.end() || it->second->geometry().isEmpty()) return std::nullopt;
    return it->second->geometry();
}

}  // namespace vantelo
