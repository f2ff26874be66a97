#pragma once

#include <QWidget>

#include "ui/inspector/PanelMoment.h"

namespace vantelo {

// One of the column's sections. It is built once and kept: each redraw only changes its content,
// so a drag across one of its charts, a hovered button or a hosted widget survives the Model's
// changes.
class PanelSection : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Fonts and colours; called once at first and then only when the palette or variant changes.
    virtual void applyTheme(const InstrumentTheme& theme) = 0;
    // The content for the moment; called on every redraw while the section is shown.
    virtual void showMoment(const PanelMoment& moment) = 0;

signals:
    // A chart was scrubbed or a button picked a moment.
    void selectionRequested(Date moment);
    // Something the section shows changed without a Model change (a disclosure opened).
    void redrawRequested();
};

}  // namespace vantelo
