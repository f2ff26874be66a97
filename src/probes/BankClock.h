#pragma once

#include <string>

#include "probes/ChipHardware.h"
#include "record/Reading.h"

namespace vantelo {

// A bank's clock in a Reading: "%.2f GHz" of its channel's MHz, or "—" when the bank has no
// channel or the Reading has no clock for it.
std::string bankClockText(const CoreBank& bank, const Reading& reading);

// The help text shown over that clock.
std::string bankClockHelp(const CoreBank& bank, const Reading& reading);

}  // namespace vantelo
