#include "ui/charts/LoadScaleView.h"

#include <QPainter>

#include "ui/theme/Accessibility.h"

namespace vantelo {

LoadScaleView::LoadScaleView(QWidget* parent, bool gpu)
    : QWidget(parent), scale_{std::nullopt, InstrumentTheme("Phosphor", false), gpu} {
    setFixedHeight(int(LoadScale::height));
    // The GPU line above it says the figure.
    hideFromAccessibility(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LoadScaleView::setValue(std::optional<double> value) {
    if (value == scale_.value) return;
    scale_.value = value;
    update();
}

void LoadScaleView::setTheme(const InstrumentTheme& theme) {
    if (theme == scale_.theme) return;
    scale_.theme = theme;
    update();
}

void LoadScaleView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    scale_.draw(painter, size());
}

}  // namespace vantelo
