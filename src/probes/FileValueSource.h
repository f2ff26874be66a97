#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantelo {

// Gauge files are a few hundred bytes; anything past this is not one, and is not read.
inline constexpr std::size_t gaugeFileMaxBytes = 1024 * 1024;

// What a fileValue gauge reads: a data file and a dotted field in its newest object.
struct FileValueSource {
    std::string file;
    std::string field;

    // The key of the value in a Reading's `external` map: file, U+001F, field.
    std::string key() const { return file + '\x1F' + field; }
    bool operator==(const FileValueSource&) const = default;
};

// The file and field of a saved gauge file whose sensor is fileValue and names both. Absent for
// any other gauge, for bytes that do not decode as a recipe, and for a recipe that fails the
// checks the app makes (RecipeRules): an invalid gauge is not read, nor a relative path that
// would resolve against the recorder's working folder.
//
// This decodes only what the recorder needs, with the same member rules as Recipe::decode (a test
// holds the two together): the recipe library needs Qt Core, which the recorder image leaves out,
// and links the probes, which would make a cycle with the Sampler.
std::optional<FileValueSource> fileValueSource(std::string_view recipeJson);

}  // namespace vantelo
