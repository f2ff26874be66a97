#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <string>
#include <string_view>

namespace vantelo {

inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Text colour of a label or button, kept apart from the rest of the inherited palette.
inline void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText, colour);
    p.setColor(QPalette::Text, colour);
    widget->setPalette(p);
}

}  // namespace vantelo
