#pragma once

#include <QWidget>

#include "findings/ProcessTable.h"
#include "ui/theme/InstrumentTheme.h"

namespace vantelo {

class TableHeadingBar;

// A section's process list: a heading row in the palette's heading style with the title and the
// table's columns ("PID", "CPU · host", "Resident"; or the disk's "Read" and "Write"), then at most
// eight rows.
class ProcessTableView : public QWidget {
    Q_OBJECT
public:
    explicit ProcessTableView(QWidget* parent = nullptr);

    void setTable(ProcessTable table);
    void applyTheme(const InstrumentTheme& theme, const QFont& font);

    const ProcessTable& table() const { return table_; }

private:
    class Rows;

    TableHeadingBar* heading_;
    Rows* rows_;
    ProcessTable table_;
};

}  // namespace vantelo
