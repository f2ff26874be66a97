/*
 * Decides whether a ready-made suggestion fits what the user is typing. The query is lowercased
 * and split into words on Unicode white space. The suggestion's text, title, sensor name, sensor
 * keywords and process names are joined and lowercased the same way. The suggestion matches when
 * each word occurs somewhere in that joined text.
 */
#include "gauges/Suggestion.h"

#include <QString>
#include <vector>

namespace vantelo {

namespace {

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string lowered(std::string_view text) { return fromUtf8(text).toLower().toStdString(); }

// For example, "  Disk  Firefox " gives "disk" and "firefox"; runs of white space produce no empty
// words.
std::vector<std::string> words(std::string_view query) {
    const QString text = fromUtf8(query).toLower();
    std::vector<std::string> pieces;
    QString piece;
    for (QChar c : text) {
        if (c.isSpace()) {
            if (!piece.isEmpty()) pieces.push_back(piece.toStdString());
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.isEmpty()) pieces.push_back(piece.toStdString());
    return pieces;
}

}  // namespace

// Paired sensors share one list, so either member of a pair answers to the same words.
std::string_view sensorKeywords(Sensor sensor) {
    switch (sensor) {
        case Sensor::cpu:
        case Sensor::processCPU:
            return "cpu processor load processes";
        case Sensor::download:
        case Sensor::upload:
            return "network internet traffic bandwidth wifi";
        case Sensor::memory:
        case Sensor::swap:
            return "memory ram pressure";
        case Sensor::diskFree:
            return "disk space storage capacity available free";
        case Sensor::diskRead:
        case Sensor::diskWrite:
            return "disk storage throughput io";
        case Sensor::processDiskWrite:
            return "disk storage throughput io writes processes";
        case Sensor::gpu:
            return "graphics processor";
        case Sensor::battery:
            return "battery charge power";
        case Sensor::fileValue:
            return "file json log custom sensor";
    }
    return "";
}

bool Suggestion::matches(std::string_view query) const {
    const std::vector<std::string> pieces = words(query);
    // A blank query matches every suggestion.
    if (pieces.empty()) return true;
    std::string haystack = text;
    for (std::string_view part :
         {std::string_view(recipe.title), sensorName(recipe.sensor), sensorKeywords(recipe.sensor)})
        haystack.append(" ").append(part);
    for (const std::string& name : recipe.processes) haystack.append(" ").append(name);
    // Lowercased after joining, so the lowercasing matches the one applied to the query words.
    haystack = lowered(haystack);
    for (const std::string& piece : pieces) {
        // Substring search: "fire" matches "firefox", word order does not matter, and a word may
        // span the joining spaces.
        if (haystack.find(piece) == std::string::npos) return false;
    }
    return true;
}

}  // namespace vantelo
