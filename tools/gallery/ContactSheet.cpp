#include <QPainter>
#include <cmath>

#include "Pictures.h"

namespace vantelo::gallery {

QImage contactSheet(const std::vector<Reading>& history, qreal scale) {
    const double gap = 12;
    std::vector<QImage> panels;
    for (const StatusPicture& p : statusPictures(history)) panels.push_back(onPanels(p.image, scale));
    std::vector<QImage> cards;
    for (bool dark : {false, true})
        for (const std::string& name : InstrumentTheme::paletteNames())
            cards.push_back(themeCard({name, dark}, history, scale));

    const QSizeF card = cards.front().deviceIndependentSize();
    const double width = 4 * card.width() + 5 * gap;
    // Lay the panels out in rows that wrap at the sheet's width.
    std::vector<QPointF> at;
    double x = gap, y = gap, rowHeight = 0;
    for (const QImage& p : panels) {
        const QSizeF s = p.deviceIndependentSize();
        if (x + s.width() > width - gap) {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        at.emplace_back(x, y);
        x += s.width() + gap;
        rowHeight = std::max(rowHeight, s.height());
    }
    const double cardsTop = y + rowHeight + gap;
    const QImage tiles[] = {themeTiles(false, "Phosphor", scale), themeTiles(true, "Phosphor", scale)};
    const double tilesTop = cardsTop + 2 * (card.height() + gap);
    const double height = tilesTop + tiles[0].deviceIndependentSize().height() + gap;

    QImage sheet(int(std::ceil(width * scale)), int(std::ceil(height * scale)), QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(scale);
    sheet.fill(QColor(0xD6, 0xD6, 0xD3));
    QPainter painter(&sheet);
    for (std::size_t i = 0; i < panels.size(); ++i) painter.drawImage(at[i], panels[i]);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const double cx = gap + double(i % 4) * (card.width() + gap);
        const double cy = cardsTop + double(i / 4) * (card.height() + gap);
        painter.drawImage(QPointF(cx, cy), cards[i]);
    }
    painter.drawImage(QPointF(gap, tilesTop), tiles[0]);
    painter.drawImage(QPointF(2 * gap + tiles[0].deviceIndependentSize().width(), tilesTop), tiles[1]);
    return sheet;
}

}  // namespace vantelo::gallery
