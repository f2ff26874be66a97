#pragma once

#include <QWidget>
#include <optional>

#include "base/Date.h"

namespace vantelo {

// A chart the user can drag across to pick a moment: pressing and moving choose the frame nearest
// to the pointer, from the first pixel of the press (no minimum distance), and announce its date
// once per change, so a drag over one frame's width does not repeat the same selection.
class ScrubChart : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    // The date of the frame the user dragged to.
    void scrubbed(Date date);

protected:
    // The frame's date under pointer x, none when the chart has no frames.
    virtual std::optional<Date> dateAt(double x) const = 0;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void scrubTo(double x);

    bool dragging_ = false;
    std::optional<Date> last_;
};

}  // namespace vantelo
