#include "gauges/UserText.h"

#include <QCollator>
#include <QString>

namespace vantelo {

namespace {

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

std::string trimmedText(std::string_view utf8) { return fromUtf8(utf8).trimmed().toStdString(); }

int compareTitles(std::string_view a, std::string_view b) {
    // One collator per thread: QCollator is not safe to share, and building one per call is slow.
    thread_local QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(fromUtf8(a), fromUtf8(b));
}

}  // namespace vantelo
