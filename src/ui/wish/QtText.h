#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <string>
#include <string_view>

#include "ui/theme/ActiveTheme.h"

namespace vantelo {

inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Text colour of a label or button, kept apart from the rest of the inherited palette.
inline void tintText(QWidget* widget, const QColor& colour) {
    widget->setPalette(withTextColour(widget->palette(), colour));
}

}  // namespace vantelo
