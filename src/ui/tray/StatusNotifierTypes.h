#pragma once

#include <QByteArray>
#include <QColor>
#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

#include "ui/status/TemplateImage.h"

namespace vantelo {

// One picture of a StatusNotifierItem: ARGB32 pixels in network byte order, D-Bus "(iiay)".
struct SniPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;

    bool operator==(const SniPixmap&) const = default;
};
using SniPixmaps = QList<SniPixmap>;

// The item's tool tip, D-Bus "(sa(iiay)ss)": icon name, pictures, title, description.
struct SniToolTip {
    QString iconName;
    SniPixmaps pixmaps;
    QString title;
    QString description;

    bool operator==(const SniToolTip&) const = default;
};

// Once per process, before any item is published.
void registerStatusNotifierTypes();

// The template image in `ink` at one and two pixels per point, its compact design first when it
// has one (16 and 32 pixels, then 22 and 44): trays take the size they draw, none scales.
SniPixmaps sniPixmaps(const TemplateImage& image, const Ink& ink);

QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& tip);

}  // namespace vantelo

Q_DECLARE_METATYPE(vantelo::SniPixmap)
Q_DECLARE_METATYPE(vantelo::SniToolTip)
