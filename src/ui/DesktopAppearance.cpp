/*
 * Takes a snapshot of the platform's palettes when built, then lays a light or dark palette over
 * the whole application, or puts the snapshot back. `apply` stores the mode and calls `update`,
 * which works out whether the application should be dark, light or unknown and changes palettes
 * only when that answer differs from the last one applied. Under the system mode, each change the
 * DesktopScheme reports runs `update` again. `systemChanged` is emitted only when that change
 * actually flipped the palette.
 */
#include "ui/DesktopAppearance.h"

#include <QApplication>
#include <QToolTip>

#include "ui/tray/DesktopScheme.h"

namespace vantelo {
namespace {

// Widget classes the platform gives palettes of their own. Setting the application palette does
// not reach them, so each one is set by name.
constexpr const char* ownPalettes[] = {"QMenu", "QMenuBar", "QTipLabel"};

}  // namespace

// The snapshot is what gets restored later, so it holds whatever palettes are in place when this
// object is constructed.
DesktopAppearance::DesktopAppearance(DesktopScheme& scheme, QObject* parent)
    : QObject(parent), scheme_(scheme), platform_(QGuiApplication::palette()), platformToolTip_(QToolTip::palette()) {
    for (const char* name : ownPalettes) platformClasses_[name] = QApplication::palette(name);
    connect(&scheme_, &DesktopScheme::changed, this, [this] {
        if (mode_ != AppearanceMode::system) return;
        // Comparing before and after keeps signals quiet when nothing changed. For example, a
        // scheme change that leaves the tone dark while dark is already applied emits nothing.
        const std::optional<bool> before = appliedDark_;
        update();
        if (appliedDark_ != before) emit systemChanged();
    });
}

void DesktopAppearance::apply(AppearanceMode mode) {
    mode_ = mode;
    update();
}

// `dark` has three states: true, false, or empty when the mode is system and the scheme knows no
// tone.
void DesktopAppearance::update() {
    std::optional<bool> dark;
    switch (mode_) {
        case AppearanceMode::dark: dark = true; break;
        case AppearanceMode::light: dark = false; break;
        case AppearanceMode::system:
            if (auto tone = scheme_.tone()) dark = *tone == Tone::dark;
            break;
    }
    // `appliedDark_` starts empty. So a first update under system with no known tone does nothing,
    // and the platform palettes stay as they are.
    if (dark == appliedDark_) return;
    appliedDark_ = dark;
    // This tests whether the optional is empty, not whether it holds false. An explicit light
    // choice goes on to `lightPalette`, and only an unknown tone restores the platform's palettes.
    if (!dark) {
        QApplication::setPalette(platform_);
        for (const auto& [name, palette] : platformClasses_) QApplication::setPalette(palette, name.c_str());
        QToolTip::setPalette(platformToolTip_);
        return;
    }
    const QPalette palette = *dark ? darkPalette() : lightPalette();
    QApplication::setPalette(palette);
    // The same palette is set on each class that keeps its own, so menus, the menu bar and tool
    // tips follow the choice.
    for (const char* name : ownPalettes) QApplication::setPalette(palette, name);
    QToolTip::setPalette(palette);
}

QPalette DesktopAppearance::lightPalette() {
    // Fusion's own light colours.
    QPalette p(QColor(0xef, 0xef, 0xef));
    p.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xf7, 0xf7, 0xf7));
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Button, QColor(0xef, 0xef, 0xef));
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Link, QColor(0x00, 0x00, 0xff));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xbe, 0xbe, 0xbe));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0xbe, 0xbe, 0xbe));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xbe, 0xbe, 0xbe));
    return p;
}

// Unlike the light palette, this one sets Light, Midlight, Mid, Dark and Shadow explicitly. In the
// light palette those roles keep the values the QPalette constructor derives from its button
// colour.
QPalette DesktopAppearance::darkPalette() {
    QPalette p(QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::ToolTipBase, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::ToolTipText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x8e, 0xd4));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    p.setColor(QPalette::Link, QColor(0x6a, 0xb4, 0xff));
    p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return p;
}

}  // namespace vantelo
