#pragma once

#include <QPoint>
#include <QWidget>
#include <optional>

#include "ui/floating/Instrument.h"

class QTimer;

namespace vantelo {

class FloatingInstrument;

// A floating panel: a tool window above normal windows that does not take the keyboard from the
// user's application when it appears, but can take it when clicked (so its shortcuts work). It is
// moved by dragging its background. The chip's panel has no frame and rounded corners.
class MeterPanel : public QWidget {
    Q_OBJECT
public:
    explicit MeterPanel(Instrument::Kind kind, QWidget* parent = nullptr);

    void setContent(FloatingInstrument* content);
    FloatingInstrument* content() const { return content_; }
    // The window flags every panel of this kind gets.
    static Qt::WindowFlags flags(Instrument::Kind kind);
    // Whether the panel is being dragged by its background right now.
    bool moving() const { return grab_.has_value(); }

signals:
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void roundCorners();

    Instrument::Kind kind_;
    FloatingInstrument* content_ = nullptr;
    // Where the background was grabbed, relative to the window's frame.
    std::optional<QPoint> grab_;
};

// Whether a compositing manager runs on the X display, so translucent corners can be blended.
bool compositorRunning();
// Puts the X11 window of `widget` on every workspace (virtual desktop), as an instrument that
// floats above the user's work should be: before it is mapped through its properties, after
// through a request to the window manager. Does nothing on other platforms.
void joinAllWorkspaces(QWidget* widget);
// Whether a mouse button is held anywhere on the display, even over another program's window.
bool pointerButtonsDown();

}  // namespace vantelo
