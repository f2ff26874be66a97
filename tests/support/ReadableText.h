#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ui/theme/ActiveTheme.h"

namespace vantelo::test {

// The visible labels, buttons and drop-downs under `root` whose words, as drawn, stand out from
// their own background by less than `minimum`: the background is the commonest colour of the
// widget's area on screen, the words the pixel that differs most from it. One line per fault.
inline std::vector<std::string> unreadableTexts(QWidget* root, double minimum = 3.0) {
    std::vector<std::string> faults;
    const QImage shot = root->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = shot.devicePixelRatio();
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root) || widget->width() < 4 || widget->height() < 4) continue;
        QString text;
        if (const auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
        else if (const auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
        else if (const auto* box = qobject_cast<QComboBox*>(widget)) text = box->currentText();
        if (text.trimmed().isEmpty()) continue;
        const QRect area(widget->mapTo(root, QPoint(0, 0)) * ratio, widget->size() * ratio);
        const QRect inside = area.intersected(shot.rect());
        if (inside.isEmpty()) continue;
        std::map<QRgb, int> counts;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) ++counts[shot.pixel(x, y)];
        const QColor background(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                    return a.second < b.second;
                                })->first);
        double best = 1;
        for (const auto& [rgb, count] : counts) best = std::max(best, contrastRatio(QColor(rgb), background));
        if (best < minimum)
            faults.push_back(widget->metaObject()->className() + std::string(" \"") + text.toStdString() +
                             "\": contrast " + std::to_string(best) + " on " + background.name().toStdString());
    }
    return faults;
}

}  // namespace vantelo::test
