#pragma once

#include <QWidget>
#include <optional>

#include "ui/theme/LoadScale.h"

namespace vantelo {

// The load scale as a widget, 9 points high and as wide as its row; empty for an absent value.
class LoadScaleView : public QWidget {
    Q_OBJECT
public:
    explicit LoadScaleView(QWidget* parent = nullptr, bool gpu = false);

    void setValue(std::optional<double> value);
    void setTheme(const InstrumentTheme& theme);
    const LoadScale& scale() const { return scale_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LoadScale scale_;
};

}  // namespace vantelo
