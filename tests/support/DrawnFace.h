#pragma once

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QString>
#include <string>

namespace vantelo::test {

// Whether the face that draws `font` gives a narrow and a wide letter, a digit, a point and a space
// the same advance: monospaced as a reader sees it. Fontconfig's spacing flag (what
// QFontInfo::fixedPitch reports) is not asked: Debian's Noto Sans Mono lacks it, though it draws
// every glyph one width.
inline bool drawsMonospaced(const QFont& font) {
    const QFontMetricsF metrics(font);
    const QString probes = QStringLiteral("iWm1. ");
    const qreal first = metrics.horizontalAdvance(probes.front());
    if (first <= 0) return false;
    for (const QChar c : probes)
        if (metrics.horizontalAdvance(c) != first) return false;
    return true;
}

// The family of the face that actually draws `font`, for messages.
inline std::string drawnFamily(const QFont& font) {
    const QFontInfo info(font);
    return info.family().toStdString() + " " + std::to_string(info.pixelSize()) + " px";
}

}  // namespace vantelo::test
