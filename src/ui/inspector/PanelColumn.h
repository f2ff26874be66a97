#pragma once

#include <QScrollArea>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "ui/inspector/PanelMoment.h"
#include "ui/inspector/SlotLayout.h"
#include "ui/theme/InstrumentTheme.h"

class QLabel;
class QProgressBar;

namespace vantelo {

class CpuSection;
class DiskSection;
class MemorySection;
class NetworkSection;
class PanelSection;
class SystemRowsView;

// The inspector's scrolling column: the place of the gauge editor, the view's sections (or the
// wait for a first Reading) and the saved gauges, in that order. The sections are built once and
// kept; the places take widgets built elsewhere.
class PanelColumn : public QScrollArea {
    Q_OBJECT
public:
    enum class Place { gaugeEditor, savedGauges };

    explicit PanelColumn(QWidget* parent = nullptr);
    ~PanelColumn() override;

    // Puts `widget` in the place, deleting what was there; null empties it.
    void place(Place place, QWidget* widget);
    QWidget* placed(Place place) const;

    // Shows the sections of the moment's view, each with the moment; back to the top when the view
    // changed.
    void showMoment(const PanelMoment& moment);
    // Without Readings: waiting for the recorder, or saying it cannot start (the panel's issue
    // line says why).
    void showRecorderRefused(bool refused);
    void applyTheme(const InstrumentTheme& theme);
    // Once the layout has placed a widget that was only just made: as much of it as fits, its top
    // first.
    void scrollToWhenPlaced(std::function<QWidget*()> widget);

    CpuSection* cpu() const { return cpu_; }
    NetworkSection* network() const { return network_; }
    MemorySection* memory() const { return memory_; }
    DiskSection* disk() const { return disk_; }

signals:
    // A section's chart was scrubbed or a button picked a moment.
    void selectionRequested(Date moment);
    void redrawRequested();

private:
    std::array<PanelSection*, 5> sections() const;

    QWidget* body_ = nullptr;
    std::unique_ptr<SlotLayout> slots_;
    QWidget* waiting_ = nullptr;
    QLabel* waitingText_ = nullptr;
    QProgressBar* busy_ = nullptr;
    SystemRowsView* systemRows_ = nullptr;
    CpuSection* cpu_ = nullptr;
    NetworkSection* network_ = nullptr;
    MemorySection* memory_ = nullptr;
    DiskSection* disk_ = nullptr;
    std::string shownView_;
};

}  // namespace vantelo
