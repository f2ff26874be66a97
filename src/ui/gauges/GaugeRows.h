#pragma once

#include <QWidget>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gauges/SavedGauge.h"
#include "record/Reading.h"
#include "ui/floating/TearOffHandle.h"
#include "ui/theme/InstrumentTheme.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vantelo {

class DraftState;
class RecipeChart;

// One saved gauge: its title and shown value, its chart over the history, the handle that tears
// it off, "Edit recipe" and "Remove widget".
class GaugeRow : public QWidget {
    Q_OBJECT
public:
    GaugeRow(const SavedGauge& gauge, DraftState* state, TearOffHandle::Detach detach, QWidget* parent = nullptr);

    const SavedGauge& gauge() const { return gauge_; }
    RecipeChart* chart() const { return chart_; }

    void setGauge(const SavedGauge& gauge);
    void setDetach(TearOffHandle::Detach detach);
    void setTheme(const InstrumentTheme& theme);
    void showMoment(std::span<const Reading> history, const Reading* selected, std::optional<Date> cursor);

signals:
    void scrubbed(Date date);

private:
    void updateTexts();

    SavedGauge gauge_;
    DraftState* state_;
    TearOffHandle::Detach detach_;
    QLabel* title_ = nullptr;
    QLabel* value_ = nullptr;
    RecipeChart* chart_ = nullptr;
    TearOffHandle* handle_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* remove_ = nullptr;
    InstrumentTheme theme_{"Phosphor", false};
};

// The saved gauges of the view the panel shows, in the Model's order. Rows are kept while their
// gauge is listed, so a drag across a chart survives the readings that arrive meanwhile.
class GaugeRows : public QWidget {
    Q_OBJECT
public:
    explicit GaugeRows(DraftState* state, QWidget* parent = nullptr);

    // Where a torn-off gauge goes; without one the handles are hidden.
    void setDetach(TearOffHandle::Detach detach);
    void setTheme(const InstrumentTheme& theme);
    void showMoment(const std::vector<SavedGauge>& gauges, std::string_view view, std::span<const Reading> history,
                    const Reading* selected, std::optional<Date> cursor);

    GaugeRow* row(const std::string& id) const;
    std::vector<GaugeRow*> rows() const;

signals:
    void scrubbed(Date date);

private:
    DraftState* state_;
    TearOffHandle::Detach detach_;
    QVBoxLayout* layout_;
    std::vector<GaugeRow*> rows_;
    std::optional<InstrumentTheme> theme_;
};

}  // namespace vantelo
