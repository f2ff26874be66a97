/*
 * Serialises the per-root map of finished folder reports to one JSON object and reads it back with
 * nlohmann::json. Encoding goes through JsonWriter, whose ok() says whether every value could be
 * written. Decoding is all-or-nothing, so one malformed report rejects the whole document.
 */
#include "folders/FolderReportJson.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "record/JsonWriter.h"

namespace vantelo {

namespace {

using nlohmann::json;

// Accepts only integral JSON numbers. An unsigned value above the int64 maximum, such as 2^63,
// yields nothing rather than wrapping to a negative size; floats and strings yield nothing too.
std::optional<std::int64_t> integerValue(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_number_unsigned()) {
        auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (it->is_number_integer()) return it->get<std::int64_t>();
    return std::nullopt;
}

std::optional<FolderReport> decodeReport(const json& object) {
    if (!object.is_object()) return std::nullopt;
    auto date = object.find("date");
    auto largest = object.find("largest");
    auto visited = integerValue(object, "visited");
    auto skipped = integerValue(object, "skipped");
    if (date == object.end() || !date->is_number() || largest == object.end() || !largest->is_array() || !visited ||
        !skipped) {
        return std::nullopt;
    }
    // The date is read as a double, so an integral date in the text is accepted as well.
    FolderReport report{.date = Date{date->get<double>()}, .visited = *visited, .skipped = *skipped};
    for (const json& row : *largest) {
        // A malformed row fails the whole report; it is never skipped.
        if (!row.is_object()) return std::nullopt;
        auto name = row.find("name");
        auto allocated = integerValue(row, "allocated");
        if (name == row.end() || !name->is_string() || !allocated) return std::nullopt;
        report.largest.push_back(FolderSize{name->get<std::string>(), *allocated});
    }
    return report;
}

}  // namespace

std::optional<std::string> encodeFolderReports(const FolderReports& reports) {
    JsonWriter w;
    w.beginObject();
    for (const auto& [path, report] : reports) {
        w.key(path);
        w.beginObject();
        w.key("date");
        w.number(report.date.sinceReference);
        w.key("largest");
        w.beginArray();
        for (const FolderSize& size : report.largest) {
            w.beginObject();
            w.key("name");
            w.string(size.name);
            w.key("allocated");
            w.integer(size.allocated);
            w.endObject();
        }
        w.endArray();
        w.key("visited");
        w.integer(report.visited);
        w.key("skipped");
        w.integer(report.skipped);
        w.endObject();
    }
    w.endObject();
    // A failed writer yields nothing, so no partial text is ever returned.
    if (!w.ok()) return std::nullopt;
    return w.take();
}

std::optional<FolderReports> decodeFolderReports(std::string_view text) {
    // The non-throwing parse marks bad text as discarded instead of raising; a top-level array or
    // number is rejected as well.
    json document = json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;
    FolderReports reports;
    for (const auto& [path, value] : document.items()) {
        auto report = decodeReport(value);
        if (!report) return std::nullopt;
        // Each top-level key is taken unchanged as the root path the report belongs to.
        reports.emplace(path, std::move(*report));
    }
    return reports;
}

}  // namespace vantelo
