#pragma once

#include <QObject>
#include <QPalette>
#include <map>
#include <optional>
#include <string>

#include "model/Settings.h"

namespace vantelo {

class DesktopScheme;

// The appearance setting applied to everything we show, the tray's menu, tool tips and dialogs
// as much as our own panels: "Light" and "Dark" give the application a light or a dark palette;
// "System" gives it the one the desktop's look calls for as DesktopScheme learns it (Qt 6.4 leaves
// its palette light on a dark XFCE or LXQt desktop), and the platform's own while the desktop
// says nothing.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    explicit DesktopAppearance(DesktopScheme& scheme, QObject* parent = nullptr);

    void apply(AppearanceMode mode);
    AppearanceMode mode() const { return mode_; }

    static QPalette lightPalette();
    static QPalette darkPalette();

signals:
    // Under "System", the desktop's look changed and the palette with it.
    void systemChanged();

private:
    void update();

    DesktopScheme& scheme_;
    AppearanceMode mode_ = AppearanceMode::system;
    QPalette platform_;
    // The palettes the platform gives menus and tool tips of their own, which the
    // application's palette does not reach.
    std::map<std::string, QPalette> platformClasses_;
    QPalette platformToolTip_;
    std::optional<bool> appliedDark_;
};

}  // namespace vantelo
