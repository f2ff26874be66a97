#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vantelo {

// What a gauge charts. Declaration order is the order wherever all sensors are listed.
enum class Sensor {
    cpu,
    processCPU,
    download,
    upload,
    memory,
    swap,
    diskFree,
    diskRead,
    diskWrite,
    gpu,
    battery,
    fileValue,
    processDiskWrite,  // bytes per second the recipe's processes sent toward storage
};

inline constexpr std::array<Sensor, 13> allSensors{
    Sensor::cpu,     Sensor::processCPU, Sensor::download,         Sensor::upload,    Sensor::memory,
    Sensor::swap,    Sensor::diskFree,   Sensor::diskRead,         Sensor::diskWrite, Sensor::gpu,
    Sensor::battery, Sensor::fileValue,  Sensor::processDiskWrite,
};

// The sensors that sum what the recipe's named processes did, and so need at least one name.
bool perProcess(Sensor sensor);

// The raw value stored in recipe files.
std::string_view sensorName(Sensor sensor);
// Case-sensitive; nothing for any other text.
std::optional<Sensor> sensorNamed(std::string_view name);
// Percent sensors chart on a fixed 0–100 scale.
bool percent(Sensor sensor);

}  // namespace vantelo
