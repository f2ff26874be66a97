#include "ui/inspector/ProcessTableView.h"

#include <QPainter>
#include <QVBoxLayout>

#include "ui/charts/TableHeadingBar.h"
#include "ui/theme/Accessibility.h"

namespace vantelo {

// The rows, painted in one pass: eight rows of three or four labels each would cost more to lay out
// on every reading than the whole table costs to draw.
class ProcessTableView::Rows : public QWidget {
public:
    static constexpr int padding = 3;

    explicit Rows(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }

    void setTable(const ProcessTable& table) {
        table_ = &table;
        resize();
        update();
    }
    void setTheme(const InstrumentTheme& theme, const QFont& font) {
        ink_ = theme.ink;
        setFont(font);
        resize();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!table_) return;
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(ink_);
        const int line = rowHeight();
        const int inset = 4;
        int columnsWidth = 0;
        for (const ProcessTable::Column& column : table_->columns) columnsWidth += column.width;
        int y = 0;
        for (const ProcessTable::Row& row : table_->rows) {
            int right = width() - columnsWidth;
            const QRect name(inset, y, right - 2 * inset, line);
            painter.drawText(
                name, Qt::AlignLeft | Qt::AlignVCenter,
                painter.fontMetrics().elidedText(QString::fromStdString(row.name), Qt::ElideRight, name.width()));
            for (std::size_t c = 0; c < table_->columns.size() && c < row.cells.size(); ++c) {
                const int w = table_->columns[c].width;
                painter.drawText(QRect(right, y, w - inset, line), Qt::AlignRight | Qt::AlignVCenter,
                                 QString::fromStdString(row.cells[c]));
                right += w;
            }
            y += line;
        }
    }

private:
    int rowHeight() const { return fontMetrics().height() + 2 * padding; }
    void resize() { setFixedHeight(table_ ? rowHeight() * int(table_->rows.size()) : 0); }

    const ProcessTable* table_ = nullptr;
    QColor ink_;
};

ProcessTableView::ProcessTableView(QWidget* parent) : QWidget(parent) {
    readAsReadout(this, QAccessible::Table);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    heading_ = new TableHeadingBar(this);
    rows_ = new Rows(this);
    layout->addWidget(heading_);
    layout->addWidget(rows_);
}

void ProcessTableView::setTable(ProcessTable table) {
    if (table == table_) return;
    if (table.columns != table_.columns) {
        std::vector<TableHeadingBar::Column> columns;
        for (const ProcessTable::Column& c : table.columns)
            columns.push_back({QString::fromStdString(c.heading), c.width});
        heading_->setColumns(std::move(columns));
    }
    table_ = std::move(table);
    heading_->setTitle(QString::fromStdString(table_.title));
    rows_->setTable(table_);
    // One element to a reader: the table's title, then each row's figures in words.
    setAccessibleName(QString::fromStdString(table_.title));
    QStringList rows;
    for (const ProcessTable::Row& row : table_.rows) {
        std::string line = row.name;
        for (std::size_t c = 0; c < row.cells.size() && c < table_.columns.size(); ++c)
            line += ", " + table_.columns[c].spoken + row.cells[c];
        rows << QString::fromStdString(line);
    }
    setAccessibleDescription(rows.join(QStringLiteral("; ")));
}

void ProcessTableView::applyTheme(const InstrumentTheme& theme, const QFont& font) {
    heading_->setTheme(theme);
    rows_->setTheme(theme, font);
}

}  // namespace vantelo
