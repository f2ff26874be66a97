#include <cmath>

#include "FuzzTargets.h"
#include "probes/JSONReading.h"

namespace vantelo::fuzz {

// The tail of a file-value gauge's data file, whole and as the end of a longer file.
void jsonFile(std::string_view input) {
    for (bool cut : {false, true}) {
        auto object = JSONReading::lastObjectIn(input, cut);
        if (!object) continue;
        require(object->is_object(), "the newest object is an object");
        for (const auto& [name, value] : JSONReading::fields(*object)) require(std::isfinite(value), "fields are finite");
    }
}

}  // namespace vantelo::fuzz
