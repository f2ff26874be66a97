#pragma once

#include <QWidget>

namespace vantelo {

class StatusItem;

// One item on the dashboard: its picture (the full-width tray image) with its text beside it.
class DashboardTile : public QWidget {
    Q_OBJECT
public:
    DashboardTile(const StatusItem& item, QWidget* parent = nullptr);

    void refresh();
    QSize sizeHint() const override;

signals:
    void clicked();
    void menuRequested(QPoint at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const StatusItem& item_;
};

}  // namespace vantelo
