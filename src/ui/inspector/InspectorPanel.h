#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/Model.h"
#include "ui/floating/TearOffHandle.h"
#include "ui/gauges/GaugeEditor.h"
#include "ui/gauges/GaugeRows.h"
#include "ui/inspector/PanelMoment.h"
#include "ui/theme/InstrumentTheme.h"
#include "ui/wish/WishArea.h"

class QLabel;
class QTimer;

namespace vantelo {

class CpuSection;
class DraftState;
class DiskSection;
class FindingRow;
class InspectorHeader;
class MemorySection;
class MomentBar;
class NetworkSection;
class PanelColumn;
class SlotLayout;
class ViewControl;

// The inspector: for the Reading selected in the Model, one of five views chosen by a segmented
// control, headed by the finding, followed by the saved gauges and the wish area. It keeps no data
// of its own. Every widget in its scrolling column is built once and kept: a change the Model
// publishes only updates their content, so a drag across a chart, a caret in a text field or a
// hovered button survives the readings that arrive meanwhile.
//
// Widgets built elsewhere live in named places (see Place). A hosted widget learns what to show
// from momentShown, emitted after every redraw, and its palette from themeChanged; moment() gives
// the same at any time. Charts scrub through scrub(); backToLive() returns to the latest Reading.
class InspectorPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 545;
    static constexpr int panelHeight = 610;
    static constexpr int padding = 12;
    static constexpr int spacing = 8;

    // What the header says about the host.
    struct Machine {
        int processors = 1;
        std::uint64_t memoryBytes = 0;
        static Machine current();
    };

    // Where widgets built elsewhere live. The panel takes ownership, keeps the widget alive and in
    // its place across every Model change and view switch, and deletes the one it replaces. An
    // empty place takes no room, and so does a hosted widget that hides itself. Hosting schedules
    // a redraw, so the new widget hears momentShown at once; it reads theme() for its first look
    // and follows themeChanged after.
    enum class Place {
        // Column, above the section: the editor of a drafted or edited recipe.
        gaugeEditor,
        // CPU section (shown in "CPU" and "Overview"), below the load chart, its readouts and the
        // peak button: the chip view with its core grid.
        chipView,
        // CPU section: a GPU line in place of the plain "GPU" row; the load scale stays under it.
        gpuReadout,
        // Disk Space section, last: the folder usage view. The panel shows it only while live.
        folderView,
        // Network section, first: the latency line.
        latencyLine,
        // Network section, right of the network chart: the handle that tears the chart off.
        networkHandle,
        // Column, after the section: the saved gauge rows of the current view.
        savedGauges,
        // Below the column, outside it, so it stays in view however far the column scrolls:
        // "Widget ideas" and the wish field.
        wishArea,
    };

    explicit InspectorPanel(Model* model, QWidget* parent = nullptr);
    InspectorPanel(Model* model, Machine machine, QWidget* parent = nullptr);
    ~InspectorPanel() override;

    // Sets the Model's view and closes the gauge editor and the suggestion list; the way every
    // in-panel jump changes views.
    void navigate(const std::string& view);
    void refresh();

    // Adds a suggested or drafted recipe as a gauge of the current view; a file value opens its
    // preview first.
    void addIdea(const Recipe& recipe);
    // Rebuilds the wish suggestions for the view and the selected Reading, and opens the list.
    void refreshSuggestions();
    // The gauge row the column scrolls to after a save.
    const std::optional<std::string>& scrollTarget() const;
    // The gauge to scroll to when the panel first appears.
    void setInitialWidget(std::optional<std::string> id) { initialWidget_ = std::move(id); }
    const std::optional<std::string>& initialWidget() const { return initialWidget_; }
    // Where a saved gauge torn off its row goes; without it the rows have no handle.
    void setDetach(TearOffHandle::Detach detach);

    DraftState* drafts() const { return drafts_; }
    GaugeRows* gaugeRows() const { return gauges_; }
    WishArea* wishArea() const { return wish_; }

    void host(Place place, QWidget* widget);
    QWidget* hosted(Place place) const;

    // Shows the moment of the Reading nearest `date` everywhere: the finding, every section and
    // the cursor of every chart.
    void scrub(Date date);
    // Follows the latest Reading again.
    void backToLive();

    // What the panel shows now; its references live as long as the Model's next change.
    PanelMoment moment() const;
    Model* model() const { return model_; }
    const InstrumentTheme& theme() const { return theme_; }

    CpuSection* cpuSection() const;
    MemorySection* memorySection() const;
    DiskSection* diskSection() const;
    NetworkSection* networkSection() const;

signals:
    void settingsRequested();
    void quitRequested();
    // After every redraw, with what it showed.
    void momentShown(const PanelMoment& moment);
    // The palette or its variant changed; sent before the redraw that uses it.
    void themeChanged(const InstrumentTheme& theme);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildGauges();
    void scrollToGauge(const std::string& id);
    void applyTheme();
    // The Model's folder ranking in the Disk Space section and the latency line in the Network
    // section, both following the panel's palette; the latency line also its moment.
    void hostUsageViews();

    QPointer<Model> model_;
    QTimer* pending_ = nullptr;
    Machine machine_;
    InstrumentTheme theme_;
    bool themed_ = false;

    InspectorHeader* header_ = nullptr;
    FindingRow* finding_ = nullptr;
    MomentBar* momentBar_ = nullptr;
    ViewControl* views_ = nullptr;
    PanelColumn* column_ = nullptr;
    QWidget* wishPlace_ = nullptr;
    std::unique_ptr<SlotLayout> wishSlot_;
    QLabel* issue_ = nullptr;
    QLabel* footerStatus_ = nullptr;
    QLabel* footerDesign_ = nullptr;
    DraftState* drafts_ = nullptr;
    // Guarded: another widget hosted in their place replaces them.
    QPointer<GaugeEditor> editor_;
    QPointer<GaugeRows> gauges_;
    QPointer<WishArea> wish_;
    std::optional<std::string> initialWidget_;
    bool appeared_ = false;
    std::optional<std::string> scrolledTo_;
    // The recipe and mode the editor last opened with, so it is scrolled to once per opening.
    std::optional<std::pair<int, bool>> editorShown_;
};

}  // namespace vantelo
