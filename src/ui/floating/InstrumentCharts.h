#pragma once

#include "ui/floating/FloatingInstrument.h"

namespace vantelo {

// The charts floating panels show: a gauge's trace, the network trace, the chip view.
InstrumentChart makeInstrumentChart(const Instrument& instrument, const std::function<void()>& close, QWidget* parent);

}  // namespace vantelo
