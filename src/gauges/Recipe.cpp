/*
 * Converts gauge recipes between JSON text and the Recipe struct, checks them against the shared
 * rules, and derives the number and text a gauge shows from a Reading. decode reports every fault
 * through DecodeError or a parse exception and returns nothing instead of throwing. value selects
 * the Reading field that matches the sensor, and display formats it according to the sensor's
 * kind.
 */
#include "gauges/Recipe.h"

#include <nlohmann/json.hpp>
#include <set>

#include "base/Failure.h"
#include "probes/Bytes.h"
#include "probes/RecipeRules.h"
#include "record/NumberText.h"

namespace vantelo {

namespace {

using Json = nlohmann::json;

// Carries a decode reason. It is caught only in decode, so it never leaves this file.
struct DecodeError {
    std::string reason;
};

// Null when the member is absent; otherwise it points into object and stays valid while object
// lives.
const Json* member(const Json& object, const char* name) {
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// A null value counts as not a string and throws.
std::string requiredString(const Json& object, const char* name) {
    const Json* value = member(object, name);
    if (!value) throw DecodeError{std::string("missing \"") + name + "\""};
    if (!value->is_string()) throw DecodeError{std::string("\"") + name + "\" is not a string"};
    return value->get<std::string>();
}

// An absent member and a null one both give nothing; any other non-string throws.
std::optional<std::string> optionalString(const Json& object, const char* name) {
    const Json* value = member(object, name);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) throw DecodeError{std::string("\"") + name + "\" is not a string"};
    return value->get<std::string>();
}

}  // namespace

// On success *error is left untouched; on failure it receives the reason if error is not null.
std::optional<Recipe> Recipe::decode(std::string_view text, std::string* error) {
    try {
        // Syntax errors throw Json::exception, which the handler below turns into its what() text.
        Json object = Json::parse(text);
        if (!object.is_object()) throw DecodeError{"not a JSON object"};
        Recipe recipe;

        const Json* version = member(object, "version");
        if (!version) throw DecodeError{"missing \"version\""};
        // 1.0 is a float in JSON and is rejected. A value such as 3000000000 passes this check but
        // fails the int range check.
        if (!version->is_number_integer()) throw DecodeError{"\"version\" is not an integer"};
        auto number = version->get<std::int64_t>();
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            throw DecodeError{"\"version\" is out of range"};
        recipe.version = static_cast<int>(number);

        recipe.title = requiredString(object, "title");
        std::string sensor = requiredString(object, "sensor");
        auto named = sensorNamed(sensor);
        if (!named) throw DecodeError{"unknown sensor \"" + sensor + "\""};
        recipe.sensor = *named;

        // An absent or null member leaves processes empty; duplicate names are kept.
        if (const Json* processes = member(object, "processes"); processes && !processes->is_null()) {
            if (!processes->is_array()) throw DecodeError{"\"processes\" is not an array"};
            for (const Json& name : *processes) {
                if (!name.is_string()) throw DecodeError{"\"processes\" holds something other than a string"};
                recipe.processes.push_back(name.get<std::string>());
            }
        }
        // An absent or null chart keeps the default "line". The chart's value is checked by
        // validate, not here.
        if (auto chart = optionalString(object, "chart")) recipe.chart = *chart;
        // These members are read for every sensor, not only fileValue.
        recipe.file = optionalString(object, "file");
        recipe.field = optionalString(object, "field");
        recipe.unit = optionalString(object, "unit");
        recipe.pane = optionalString(object, "pane");
        return recipe;
    } catch (const DecodeError& e) {
        if (error) *error = e.reason;
    } catch (const Json::exception& e) {
        if (error) *error = e.what();
    }
    return std::nullopt;
}

std::string Recipe::json() const {
    // nlohmann's object keeps its members sorted by name.
    nlohmann::json object = nlohmann::json::object();
    object["version"] = version;
    object["title"] = title;
    object["sensor"] = std::string(sensorName(sensor));
    // processes is always written, even when empty, while the optional members appear only when
    // set.
    object["processes"] = processes;
    object["chart"] = chart;
    if (file) object["file"] = *file;
    if (field) object["field"] = *field;
    if (unit) object["unit"] = *unit;
    if (pane) object["pane"] = *pane;
    try {
        // dump throws on a string that is not UTF-8, and the empty result reports that.
        return object.dump(2);
    } catch (const nlohmann::json::exception&) {
        return "";
    }
}

void Recipe::validate() const {
    if (!recipeRulesHold(version, title, chart, processes, perProcess(sensor)))
        throw Failure(std::string(invalidRecipeMessage));
}

void Recipe::validateFile() const {
    // Other sensors pass whatever file, field and unit hold.
    if (sensor == Sensor::fileValue && !fileRulesHold(file, field, unit))
        throw Failure(std::string(invalidFileRecipeMessage));
}

// Joined with the 0x1f byte: file "/a.json" and field "cpu.load" give "/a.json", 0x1f, "cpu.load".
// With both absent, only the separator remains.
std::string Recipe::sourceKey() const { return file.value_or("") + '\x1f' + field.value_or(""); }

std::optional<double> Recipe::value(const Reading& reading) const {
    switch (sensor) {
        case Sensor::cpu:
            return reading.cpu;
        case Sensor::processCPU: {
            double sum = 0;
            // The set drops duplicate names so a process listed twice is counted once. Names
            // absent from the reading add nothing, so the result is 0 rather than no value.
            for (const std::string& name : std::set<std::string>(processes.begin(), processes.end())) {
                if (auto it = reading.processCPU.find(name); it != reading.processCPU.end()) sum += it->second;
            }
            return sum;
        }
        case Sensor::processDiskWrite: {
            // A Reading that could not tell who wrote has no value; one that could and does not name
            // these processes had them write nothing.
            if (!reading.processDisk) return std::nullopt;
            const std::set<std::string> names(processes.begin(), processes.end());
            double sum = 0;
            // Names are not made distinct in the rows, so several rows for one listed name all add
            // up.
            for (const DiskRow& row : reading.processDisk->rows)
                if (names.contains(row.name)) sum += row.write;
            return sum;
        }
        case Sensor::download:
            return reading.rx;
        case Sensor::upload:
            return reading.tx;
        case Sensor::memory:
            return reading.memory;
        case Sensor::swap:
            return reading.swap;
        case Sensor::diskFree:
            return reading.diskFree;
        case Sensor::diskRead:
            return reading.diskRead;
        case Sensor::diskWrite:
            return reading.diskWrite;
        case Sensor::gpu:
            return reading.gpu;
        case Sensor::battery:
            return reading.battery;
        case Sensor::fileValue: {
            // No external map, or no entry for this recipe's key, means no value.
            if (!reading.external) return std::nullopt;
            auto it = reading.external->find(sourceKey());
            if (it == reading.external->end()) return std::nullopt;
            return it->second;
        }
    }
    // Reached only for a value outside the enumerators.
    return std::nullopt;
}

std::string Recipe::display(std::optional<double> value) const {
    // No value shows as an em dash.
    if (!value) return "\u2014";
    switch (sensor) {
        case Sensor::fileValue:
            // fixedText with 2, then a space and the unit; an absent unit leaves a trailing space.
            return fixedText(*value, 2) + " " + unit.value_or("");
        case Sensor::cpu:
        case Sensor::processCPU:
        case Sensor::gpu:
        case Sensor::battery:
            return fixedText(*value, 1) + "%";
        case Sensor::download:
        case Sensor::upload:
        case Sensor::diskRead:
        case Sensor::diskWrite:
        case Sensor::processDiskWrite:
            // Rate sensors append "/s" to the byte text.
            return bytes(value) + "/s";
        case Sensor::memory:
        case Sensor::swap:
        case Sensor::diskFree:
            return bytes(value);
    }
    return "\u2014";
}

// optional == const char* is false when pane is absent, and the match is exact and case-sensitive.
std::string gaugeView(const Recipe& recipe) {
    for (const char* section : {"CPU", "Network", "Memory", "Disk Space"})
        if (recipe.pane == section) return section;
    return "Overview";
}

}  // namespace vantelo
