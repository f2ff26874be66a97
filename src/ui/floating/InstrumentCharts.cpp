#include "ui/floating/InstrumentCharts.h"

#include "ui/charts/NetworkTrace.h"
#include "ui/charts/Trace.h"
#include "ui/chip/ChipView.h"

namespace vantelo {

InstrumentChart makeInstrumentChart(const Instrument& instrument, const std::function<void()>& close,
                                    QWidget* parent) {
    switch (instrument.kind) {
    case Instrument::Kind::gauge: {
        auto* trace = new Trace(parent);
        trace->setRecipe(instrument.recipe);
        // A floating panel is always live: the marker follows the latest reading.
        return {trace, [trace](const Model& model, const InstrumentTheme& theme) {
                    if (!(trace->theme() == theme)) trace->setTheme(theme);
                    trace->setFrames(model.history());
                }};
    }
    case Instrument::Kind::network: {
        auto* trace = new NetworkTrace(parent);
        return {trace, [trace](const Model& model, const InstrumentTheme& theme) {
                    trace->setTheme(theme);
                    trace->setFrames(model.history());
                    if (!model.history().empty()) trace->setSelected(model.history().back().date);
                }};
    }
    case Instrument::Kind::chip: {
        auto* view = new ChipView(parent);
        view->setClose(close);
        return {view, [view](const Model& model, const InstrumentTheme& theme) { view->showModel(model, theme); }};
    }
    }
    return {};
}

}  // namespace vantelo
