#pragma once

#include "ui/inspector/PanelSection.h"
#include "ui/inspector/SlotLayout.h"

class QLabel;

namespace vantelo {

class ProcessTableView;
class SummaryLine;
class Trace;

// How full the startup volume is, the read and write rates each over their own line chart, the
// processes that moved the disk's bytes at the moment shown, and last the folder usage view, which
// only describes the present and so hides while a past moment is shown.
class DiskSection : public PanelSection {
    Q_OBJECT
public:
    explicit DiskSection(QWidget* parent = nullptr);

    void applyTheme(const InstrumentTheme& theme) override;
    void showMoment(const PanelMoment& moment) override;

    // The folder usage view. Owned, kept across redraws, shown only while live.
    void hostFolderView(QWidget* widget);
    QWidget* folderView() const { return slots_.at(folderPlace); }

    Trace* readChart() const { return reads_; }
    Trace* writeChart() const { return writes_; }
    ProcessTableView* contributors() const { return contributors_; }

private:
    class ShareBar;
    enum Slot {
        usedSlot,
        shareSlot,
        readRowSlot,
        readChartSlot,
        writeRowSlot,
        writeChartSlot,
        contributorsSlot,
        noContributorsSlot,
        folderPlace,
        slotCount
    };

    SlotLayout slots_;
    SummaryLine* used_;
    QWidget* share_;
    ShareBar* bar_;
    QLabel* percent_;
    SummaryLine* readRow_;
    SummaryLine* writeRow_;
    Trace* reads_;
    Trace* writes_;
    ProcessTableView* contributors_;
    QLabel* noContributors_;
};

}  // namespace vantelo
