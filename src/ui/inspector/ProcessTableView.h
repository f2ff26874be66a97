#pragma once

#include <QWidget>

#include "findings/ProcessTable.h"
#include "ui/theme/InstrumentTheme.h"

namespace vantelo {

class TableHeadingBar;

// The CPU and memory sections' process list: a heading row in the palette's heading style with the
// title and the "PID", "CPU · host" and "Resident" columns, then at most eight rows.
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
