#include "ui/wish/WishField.h"

#include <QFocusEvent>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include "ui/theme/InstrumentTheme.h"

namespace vantelo {

WishField::WishField(int focusRequest, QWidget* parent) : QLineEdit(parent), lastFocusRequest_(focusRequest) {
    setObjectName(QStringLiteral("wishField"));
    setPlaceholderText(QString::fromUtf8(placeholder));
    setAccessibleName(QString::fromUtf8(placeholder));
    setClearButtonEnabled(false);
    // Yields width to the buttons beside it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(60);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (commands_.edited) commands_.edited(text);
        activate();
    });
}

void WishField::update(const QString& text, bool monospaced, int focusRequest) {
    const QFont wanted = monospaced ? themeFont(FontDesign::Monospaced, 12, QFont::Normal)
                                    : themeFont(FontDesign::Default, 13, QFont::Normal);
    if (font() != wanted) setFont(wanted);
    if (focusRequest != lastFocusRequest_) {
        lastFocusRequest_ = focusRequest;
        // After the redraw that carried the request, when the field is surely in its window.
        QTimer::singleShot(0, this, [field = QPointer<WishField>(this)] {
            if (field && field->window() && field->isVisible()) field->setFocus(Qt::OtherFocusReason);
        });
    }
    if (this->text() != text) setText(text);
}

void WishField::activate() {
    if (commands_.activate) commands_.activate();
}

bool WishField::complete() {
    // Tab completes what the user began; on an empty or already completed field it moves the focus
    // on, so a keyboard user is never held in the field.
    if (!commands_.completion || text().isEmpty()) return false;
    const std::optional<QString> completion = commands_.completion();
    if (!completion || *completion == text()) return false;
    // Through the editing commands rather than setText, so it is one undo step and counts as an edit.
    selectAll();
    insert(*completion);
    return true;
}

bool WishField::event(QEvent* event) {
    // Tab never reaches keyPressEvent: the widget base class turns it into a focus change first.
    if (event->type() == QEvent::KeyPress && composing_ && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
        QLineEdit::keyPressEvent(static_cast<QKeyEvent*>(event));
        event->accept();  // an ignored key would travel up to the window, which moves the focus
        return true;
    }
    if (event->type() == QEvent::KeyPress && !composing_) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) && complete()) {
            event->accept();
            return true;
        }
    }
    // Escape would otherwise close the popup through a shortcut before the field sees it.
    if (event->type() == QEvent::ShortcutOverride && !composing_) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void WishField::keyPressEvent(QKeyEvent* event) {
    if (composing_ || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (commands_.submit) commands_.submit();
            event->accept();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (commands_.move && commands_.move(event->key() == Qt::Key_Up ? -1 : 1)) {
                event->accept();
                return;
            }
            break;
        case Qt::Key_Escape:
            if (commands_.dismiss && commands_.dismiss()) {
                event->accept();
                return;
            }
            // Left to the window: a popup closes.
            event->ignore();
            return;
        default:
            break;
    }
    QLineEdit::keyPressEvent(event);
}

void WishField::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    activate();
}

void WishField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // A click is answered by mousePressEvent; focus reached from the keyboard opens the list here.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) activate();
}

void WishField::inputMethodEvent(QInputMethodEvent* event) {
    QLineEdit::inputMethodEvent(event);
    composing_ = !event->preeditString().isEmpty();
}

}  // namespace vantelo
