#pragma once

#include <QWidget>
#include <vector>

#include "ui/chip/ChipPlan.h"

namespace vantelo {

// A widget that paints a ChipPlan, shows its help texts as tool tips and gives each of its
// accessible areas (rows, cells, the GPU strip) a named element of its own.
class PlannedView : public QWidget {
    Q_OBJECT
public:
    // A view of fixed width takes the plan's whole size; otherwise only its height, and the plan
    // is made again for each width the layout gives.
    explicit PlannedView(bool fixedWidth, QWidget* parent = nullptr);

    const ChipPlan& plan() const { return plan_; }

    bool hasHeightForWidth() const override { return !fixedWidth_; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // The named accessibility elements, in plan order.
    const std::vector<QWidget*>& spots() const { return spots_; }

protected:
    void setPlan(ChipPlan plan);
    // A view without a fixed width makes its plan for each width it is given.
    virtual ChipPlan planAt(double width) const;
    void replan();
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;

private:
    bool fixedWidth_;
    ChipPlan plan_;
    std::vector<QWidget*> spots_;
};

}  // namespace vantelo
