#pragma once

#include <QPoint>
#include <QToolButton>
#include <functional>
#include <optional>

#include "ui/floating/Instrument.h"

namespace vantelo {

// The small button beside a chart that tears it off into a floating panel: a click opens the panel
// centred (or cascaded), a drag of at least four points opens it where the pointer is let go.
class TearOffHandle : public QToolButton {
    Q_OBJECT
public:
    // Opens or re-fronts the panel of an instrument; the point is where a drag ended.
    using Detach = std::function<void(const Instrument&, std::optional<QPoint>)>;

    static constexpr double dragDistance = 4;

    TearOffHandle(Instrument instrument, Detach detach, QWidget* parent = nullptr);

    const Instrument& instrument() const { return instrument_; }
    bool dragged() const { return dragged_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void detach(std::optional<QPoint> at);
    void publishPlace();

    Instrument instrument_;
    Detach detach_;
    std::optional<QPointF> start_;
    bool dragged_ = false;
    // Set while the button's own release handling runs, so its clicked signal does not detach twice.
    bool releasing_ = false;
    QRect published_;
    QObject* watchedWindow_ = nullptr;
};

// The handle's picture: a window with a smaller one in front, in `colour`.
QIcon tearOffIcon(const QColor& colour);

}  // namespace vantelo
