#pragma once

#include <string>

#include "base/Date.h"

namespace vantelo {

// The one clock-time form every view prints a sample's time in: "HH:mm:ss", 24-hour, local zone.
std::string timeFormat(Date date);

}  // namespace vantelo
