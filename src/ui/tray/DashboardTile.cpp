/*
 * A clickable widget that draws one StatusItem as a rounded tile: its image at twice the tray
 * size, tinted in the window text colour, with its title to the right. It keeps a reference to the
 * item, so the item must outlive the tile. refresh() re-reads the tooltip and accessible name and
 * asks for a new layout and repaint, and sizeHint() and paintEvent() lay out the same parts the
 * same way. A release inside the tile emits clicked() for the left button or menuRequested() for
 * the right.
 */
#include "ui/tray/DashboardTile.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>

#include "ui/tray/StatusItem.h"

namespace vantelo {
namespace {

// Applied to the image size, the title's pixel size and the tile height alike.
constexpr int scale = 2;  // the 20-point tray pictures, shown twice as large
constexpr int padding = 10;

QFont titleFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(12 * scale);
    font.setWeight(QFont::Medium);
    return font;
}

}  // namespace

DashboardTile::DashboardTile(const StatusItem& item, QWidget* parent) : QWidget(parent), item_(item) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    refresh();
}

// updateGeometry() is needed because sizeHint() depends on the item's image and title, which may
// have changed.
void DashboardTile::refresh() {
    setToolTip(QString::fromStdString(item_.toolTip()));
    setAccessibleName(QString::fromStdString(item_.accessibleText()));
    updateGeometry();
    update();
}

// Example: a 20-wide image gives 40, a title 50 pixels wide adds 56, and padding makes 116; height
// is always 20 * 2 + 20 = 60 whatever the content.
QSize DashboardTile::sizeHint() const {
    double width = 0;
    if (item_.image()) width += item_.image()->size().width() * scale;
    if (!item_.title().empty()) {
        width += QFontMetrics(titleFont()).horizontalAdvance(QString::fromStdString(item_.title())) + 6;
    }
    return QSize(int(width) + 2 * padding, 20 * scale + 2 * padding);
}

void DashboardTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor ink = palette().color(QPalette::WindowText);
    QColor fill = palette().color(QPalette::Base);
    if (item_.highlighted()) fill = palette().color(QPalette::Highlight);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Inset by one pixel so the antialiased edge stays inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    double x = padding;
    if (item_.image()) {
        // The copy is asked for at scale times the device pixel ratio and then tagged with that
        // ratio, so QPainter draws it at scale times its logical size.
        const QImage picture = item_.image()->tinted(ink, scale * devicePixelRatioF());
        const double top = (height() - item_.image()->size().height() * scale) / 2;
        QImage shown = picture;
        shown.setDevicePixelRatio(devicePixelRatioF());
        painter.drawImage(QPointF(x, top), shown);
        // The 6-pixel gap before the title matches the one counted in sizeHint().
        x += item_.image()->size().width() * scale + 6;
    }
    if (!item_.title().empty()) {
        painter.setPen(ink);
        painter.setFont(titleFont());
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         QString::fromStdString(item_.title()));
    }
}

void DashboardTile::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the tile is ignored, so dragging off after pressing cancels the click.
    if (!rect().contains(event->position().toPoint())) return;
    if (event->button() == Qt::LeftButton) emit clicked();
    if (event->button() == Qt::RightButton) emit menuRequested(event->globalPosition().toPoint());
}

}  // namespace vantelo
