#include "gauges/Recipe.h"

#include "FuzzTargets.h"
#include "base/Failure.h"
#include "probes/FileValueSource.h"

namespace vantelo::fuzz {

// A saved gauge file. The recorder reads the same bytes through its own small decoder, which must
// agree with the recipe's about every fileValue gauge.
void recipe(std::string_view input) {
    std::string error;
    auto decoded = Recipe::decode(input, &error);
    auto source = fileValueSource(input);
    if (!decoded) {
        require(!error.empty(), "a refused recipe says why");
        require(!source, "the recorder reads no source from a file the recipe decoder refuses");
        return;
    }
    const bool names = decoded->sensor == Sensor::fileValue && decoded->file && decoded->field;
    require(source.has_value() == names, "the recorder reads a source exactly from a fileValue recipe naming one");
    if (source) require(source->file == *decoded->file && source->field == *decoded->field, "both read the same source");

    const std::string json = decoded->json();
    if (!json.empty()) {
        auto again = Recipe::decode(json);
        require(again && *again == *decoded, "a recipe is the same after a trip through its file");
    }
    try {
        decoded->validate();
        decoded->validateFile();
    } catch (const Failure&) {
    }
    (void)decoded->display(1.5);
}

}  // namespace vantelo::fuzz
