#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantelo {

// What a fileValue gauge reads: a data file and a dotted field in its newest object.
struct FileValueSource {
    std::string file;
    std::string field;

    // The key of the value in a Reading's `external` map: file, U+001F, field.
    std::string key() const { return file + '\x1F' + field; }
    bool operator==(const FileValueSource&) const = default;
};

// The file and field of a saved gauge file whose sensor is fileValue and names both. Absent for
// any other gauge and for bytes that do not decode as a recipe (the members are type-checked the
// way recipe decoding checks them, so a gauge the app rejects is not sampled either).
std::optional<FileValueSource> fileValueSource(std::string_view recipeJson);

}  // namespace vantelo
