/*
 * A frameless Qt popup of fixed size that shows a plain page of labels and buttons until
 * `setContent` hands it a panel that covers it. The buttons and the keyboard shortcuts only emit
 * signals; the owner decides what they do. A press outside the popup lets Qt close it, and
 * `closedByPressAt` then reports where the press landed. A custom event from the gauge file picker
 * drives `holdOpen`, which swaps the window flags. `switching_` keeps the hide caused by that swap
 * from being reported as `closed`.
 */
#include "ui/InspectorPopup.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/theme/Accessibility.h"
#include "ui/wish/GaugeFilePicker.h"

namespace vantelo {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Qt::Popup makes Qt close the window when a press lands outside it.
InspectorPopup::InspectorPopup(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    // Never shown (the popup has no frame); it lets window tools find the popup.
    setWindowTitle(QStringLiteral("Vantelo Inspector"));
    setObjectName(QStringLiteral("VanteloInspector"));
    readAsWindow(this);
    // The size is fixed, so `setContent` can size the panel to `rect()` without a layout.
    setFixedSize(width, height);

    // The plain labels and buttons sit in a page of their own, hidden under a panel: covered,
    // they would still be read by a screen reader and reached by Tab.
    plain_ = new QWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(plain_);
    auto* layout = new QVBoxLayout(plain_);
    layout->setContentsMargins(16, 14, 16, 14);
    section_ = new QLabel(plain_);
    QFont heading = section_->font();
    heading.setBold(true);
    heading.setPixelSize(15);
    section_->setFont(heading);
    title_ = new QLabel(plain_);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    title_->setWordWrap(true);
    detail_ = new QLabel(plain_);
    detail_->setWordWrap(true);
    // PlaceholderText is set in both palettes that DesktopAppearance applies, so the detail stays
    // dimmed in light and dark modes.
    detail_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(section_);
    layout->addWidget(title_);
    layout->addWidget(detail_);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    auto* settings = new QPushButton(QStringLiteral("Settings…"), plain_);
    auto* quit = new QPushButton(QStringLiteral("Quit Vantelo"), plain_);
    buttons->addWidget(settings);
    buttons->addStretch(1);
    buttons->addWidget(quit);
    layout->addLayout(buttons);
    // The buttons and the window actions emit the same two signals.
    connect(settings, &QPushButton::clicked, this, &InspectorPopup::settingsRequested);
    connect(quit, &QPushButton::clicked, this, &InspectorPopup::quitRequested);

    // Actions on the window itself, so the shortcuts work wherever the focus is inside it.
    auto* settingsAction = new QAction(QStringLiteral("Settings…"), this);
    settingsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    auto* quitAction = new QAction(QStringLiteral("Quit Vantelo"), this);
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    addAction(settingsAction);
    addAction(quitAction);
    connect(settingsAction, &QAction::triggered, this, &InspectorPopup::settingsRequested);
    connect(quitAction, &QAction::triggered, this, &InspectorPopup::quitRequested);
}

void InspectorPopup::setSection(const std::string& view) { section_->setText(qs(view)); }

void InspectorPopup::setFinding(const std::string& title, const std::string& detail) {
    title_->setText(qs(title));
    detail_->setText(qs(detail));
    // An empty detail hides its label altogether.
    detail_->setVisible(!detail.empty());
}

void InspectorPopup::setContent(QWidget* content) {
    // The previous panel is deleted before the new one is taken. Passing null goes back to the
    // plain page.
    delete content_;
    content_ = content;
    plain_->setVisible(!content_);
    if (!content_) return;
    // The panel is not in a layout, so its parent and geometry are set by hand. `raise` puts it on
    // top of the popup's other children.
    content_->setParent(this);
    content_->setGeometry(rect());
    content_->show();
    content_->raise();
}

void InspectorPopup::mousePressEvent(QMouseEvent* event) {
    // These values are read before the base handler runs, because that handler may close the
    // popup.
    const bool outside = !rect().contains(event->position().toPoint());
    const QPoint at = event->globalPosition().toPoint();
    const Qt::MouseButton button = event->button();
    // Qt closes a popup on a press outside it.
    QWidget::mousePressEvent(event);
    // The signal fires only for an outside press that actually hid the popup. An outside press
    // that left it open emits nothing.
    if (outside && !isVisible()) emit closedByPressAt(at, button);
}

void InspectorPopup::holdOpen(bool open) {
    // A repeated request with the same state changes nothing and does not hide the window.
    if (open == held_) return;
    held_ = open;
    // Geometry and visibility are saved first because `setWindowFlags` hides the window.
    const QRect geometry = this->geometry();
    const bool visible = isVisible();
    // Changing the flags hides the window; that is no closing.
    switching_ = true;
    setWindowFlags(open ? Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                        : Qt::Popup | Qt::FramelessWindowHint);
    setGeometry(geometry);
    if (visible) show();
    switching_ = false;
    // On becoming a popup again after the dialog, the window is raised and activated so it regains
    // focus.
    if (visible && !open) {
        raise();
        activateWindow();
    }
}

bool InspectorPopup::event(QEvent* event) {
    // The picker's event carries whether its dialog is opening or has closed.
    if (event->type() == GaugeFilePickerEvent::registeredType()) {
        holdOpen(static_cast<GaugeFilePickerEvent*>(event)->open());
        return true;
    }
    return QWidget::event(event);
}

void InspectorPopup::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Every hide is reported except the one caused by a flag swap in `holdOpen`.
    if (!switching_) emit closed();
}

}  // namespace vantelo
