#include "ui/inspector/ProcessTableView.h"

#include <QPainter>
#include <QVBoxLayout>

#include "ui/charts/TableHeadingBar.h"
#include "ui/theme/Accessibility.h"

namespace vantelo {

// The rows, painted in one pass: eight rows of four labels each would cost more to lay out on
// every reading than the whole table costs to draw.
class ProcessTableView::Rows : public QWidget {
public:
    static constexpr int padding = 3;

    explicit Rows(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }

    void setRows(const std::vector<ProcessTable::Row>& rows) {
        rows_ = &rows;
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
        if (!rows_) return;
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(ink_);
        const int line = rowHeight();
        const int inset = 4;
        int y = 0;
        for (const ProcessTable::Row& row : *rows_) {
            int right = width();
            for (auto it = std::rbegin(ProcessTable::columns); it != std::rend(ProcessTable::columns); ++it)
                right -= it->width;
            const QRect name(inset, y, right - 2 * inset, line);
            painter.drawText(
                name, Qt::AlignLeft | Qt::AlignVCenter,
                painter.fontMetrics().elidedText(QString::fromStdString(row.name), Qt::ElideRight, name.width()));
            const std::string* cells[] = {&row.pid, &row.cpu, &row.resident};
            for (std::size_t c = 0; c < 3; ++c) {
                const int w = ProcessTable::columns[c].width;
                painter.drawText(QRect(right, y, w - inset, line), Qt::AlignRight | Qt::AlignVCenter,
                                 QString::fromStdString(*cells[c]));
                right += w;
            }
            y += line;
        }
    }

private:
    int rowHeight() const { return fontMetrics().height() + 2 * padding; }
    void resize() { setFixedHeight(rows_ ? rowHeight() * int(rows_->size()) : 0); }

    const std::vector<ProcessTable::Row>* rows_ = nullptr;
    QColor ink_;
};

ProcessTableView::ProcessTableView(QWidget* parent) : QWidget(parent) {
    readAsReadout(this, QAccessible::Table);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    heading_ = new TableHeadingBar(this);
    std::vector<TableHeadingBar::Column> columns;
    for (const ProcessTable::Column& c : ProcessTable::columns)
        columns.push_back({QString::fromUtf8(c.heading), c.width});
    heading_->setColumns(std::move(columns));
    rows_ = new Rows(this);
    layout->addWidget(heading_);
    layout->addWidget(rows_);
}

void ProcessTableView::setTable(ProcessTable table) {
    if (table == table_) return;
    table_ = std::move(table);
    heading_->setTitle(QString::fromStdString(table_.title));
    rows_->setRows(table_.rows);
    // One element to a reader: the table's title, then each row's figures in words.
    setAccessibleName(QString::fromStdString(table_.title));
    QStringList rows;
    for (const ProcessTable::Row& row : table_.rows)
        rows << QString::fromStdString(row.name + ", process " + row.pid + ", " + row.cpu + ", " + row.resident);
    setAccessibleDescription(rows.join(QStringLiteral("; ")));
}

void ProcessTableView::applyTheme(const InstrumentTheme& theme, const QFont& font) {
    heading_->setTheme(theme);
    rows_->setTheme(theme, font);
}

}  // namespace vantelo
