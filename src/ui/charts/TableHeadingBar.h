#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "ui/theme/TableHeading.h"

namespace vantelo {

// A table's heading row in the palette's heading style: the title leading, then optional column
// headings right-aligned in fixed widths.
class TableHeadingBar : public QWidget {
    Q_OBJECT
public:
    struct Column {
        QString heading;
        int width;
    };

    explicit TableHeadingBar(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setColumns(std::vector<Column> columns);
    void setTheme(const InstrumentTheme& theme);

    const QString& title() const { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    std::vector<Column> columns_;
    TableHeading heading_{InstrumentTheme("Phosphor", false)};
};

}  // namespace vantelo
