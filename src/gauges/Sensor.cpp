/*
 * Maps each Sensor to the name stored in recipe files and back, and says which sensors count named
 * processes and which chart as percent. sensorNamed searches allSensors, so naming back works only
 * for sensors listed in that array.
 */
#include "gauges/Sensor.h"

namespace vantelo {

std::string_view sensorName(Sensor sensor) {
    switch (sensor) {
        case Sensor::cpu:
            return "cpu";
        case Sensor::processCPU:
            return "processCPU";
        case Sensor::download:
            return "download";
        case Sensor::upload:
            return "upload";
        case Sensor::memory:
            return "memory";
        case Sensor::swap:
            return "swap";
        case Sensor::diskFree:
            return "diskFree";
        case Sensor::diskRead:
            return "diskRead";
        case Sensor::diskWrite:
            return "diskWrite";
        case Sensor::gpu:
            return "gpu";
        case Sensor::battery:
            return "battery";
        case Sensor::fileValue:
            return "fileValue";
        case Sensor::processDiskWrite:
            return "processDiskWrite";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

// A linear scan with exact comparison, so "CPU" or "Cpu" gives nothing.
std::optional<Sensor> sensorNamed(std::string_view name) {
    for (Sensor sensor : allSensors) {
        if (sensorName(sensor) == name) return sensor;
    }
    return std::nullopt;
}

// Recipe::validate passes this on, and Recipe::value sums names for exactly these two sensors.
bool perProcess(Sensor sensor) { return sensor == Sensor::processCPU || sensor == Sensor::processDiskWrite; }

bool percent(Sensor sensor) {
    return sensor == Sensor::cpu || sensor == Sensor::processCPU || sensor == Sensor::gpu || sensor == Sensor::battery;
}

}  // namespace vantelo
