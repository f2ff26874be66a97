#include "record/Recorder.h"

#include "app/Paths.h"

namespace vantelo {

std::optional<std::string> runSampler(std::int32_t /*parent*/) {
    if (auto failure = Paths::prepare()) return failure;
    return std::nullopt;
}

}  // namespace vantelo
