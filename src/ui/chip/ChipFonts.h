#pragma once

#include <QFont>
#include <QString>
#include <string_view>

#include "ui/theme/InstrumentTheme.h"

namespace vantelo {

// The chip view's fonts: the theme's design at a size in points, condensed for Cobalt.
QFont chipFont(const InstrumentTheme& skin, int points, QFont::Weight weight);
// The title style of the header and the bank lines: semibold, italic for Ember.
QFont chipTitleFont(const InstrumentTheme& skin, int points);

// Whole points, so texts laid side by side never overlap by a fraction.
double lineHeight(const QFont& font);
double advance(const QFont& font, const QString& text);

inline QString qtext(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace vantelo
