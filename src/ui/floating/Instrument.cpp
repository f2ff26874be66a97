#include "ui/floating/Instrument.h"

namespace vantelo {

std::string instrumentTitle(const Instrument& instrument, const std::string& processorName) {
    switch (instrument.kind) {
    case Instrument::Kind::gauge: return instrument.recipe.title;
    case Instrument::Kind::network: return networkInstrumentName;
    case Instrument::Kind::chip: return processorName;
    }
    return {};
}

}  // namespace vantelo
