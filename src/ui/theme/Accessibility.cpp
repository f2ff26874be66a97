/*
 * Gives chosen widgets accessible interfaces of their own through a factory registered on first
 * use. Each public function below registers the factory and then tags its widget with a dynamic
 * property. When Qt asks the factory for an object's interface, it checks those properties in a
 * fixed order (readout, value in words, radio) before falling back to a filtered container for
 * objects whose class is exactly QWidget or QStackedWidget. Containers and the application rebuild
 * their child lists from the live widget tree on every call, so showing or hiding a child changes
 * what a reader finds.
 */
#include "ui/theme/Accessibility.h"

#include <QAbstractButton>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusFrame>
#include <QLabel>
#include <QMenu>
#include <QWidget>

namespace vantelo {
namespace {

// These names are the only link between the functions that set the properties and the factory and
// filters that read them; a widget keeps its reading for as long as its property stays set.
constexpr const char* windowProperty = "vanteloReadsAsWindow";
constexpr const char* readoutProperty = "vanteloReadoutRole";
constexpr const char* valueProperty = "vanteloValueInWords";
constexpr const char* radioProperty = "vanteloReadsAsRadio";
constexpr const char* groupProperty = "vanteloReadsAsGroup";
constexpr const char* hiddenProperty = "vanteloHiddenFromReaders";

// What a sighted user sees of a child: not hidden, not a window of its own, not an empty label.
bool seen(const QWidget* child) {
    // Menus, focus frames and the rubber band are floating helpers parented to a widget, and
    // anything passed to hideFromAccessibility is dropped too, so only the readout beside it is
    // read.
    if (child->isHidden() || child->isWindow() || child->property(hiddenProperty).toBool() ||
        qobject_cast<const QMenu*>(child) ||
        qobject_cast<const QFocusFrame*>(child) || child->objectName() == QLatin1String("qt_rubberband"))
        return false;
    // A label with no text counts only while it shows a pixmap or movie; a cleared message label
    // without a picture drops out of the tree.
    if (const auto* label = qobject_cast<const QLabel*>(child))
        return !label->text().isEmpty() || !label->pixmap().isNull() || label->movie();
    return true;
}

// Only direct children, in QObject's child order. The list is rebuilt on each call, so it reflects
// visibility at that moment.
QList<QWidget*> seenChildren(const QWidget* widget) {
    QList<QWidget*> out;
    for (QObject* o : widget->children())
        if (auto* child = qobject_cast<QWidget*>(o); child && seen(child)) out.append(child);
    return out;
}

// A plain container (every panel, section and row of ours): its children as they are shown.
class Container : public QAccessibleWidget {
public:
    // The role is fixed when the interface is built: Window for a top-level widget, Grouping when
    // readAsGroup tagged it, Client otherwise.
    explicit Container(QWidget* widget)
        : QAccessibleWidget(widget, widget->isWindow()                         ? QAccessible::Window
                                    : widget->property(groupProperty).toBool() ? QAccessible::Grouping
                                                                               : QAccessible::Client) {}

    // All three child methods use the same filtered list, so an index from child() matches
    // indexOfChild() as long as no child is shown or hidden in between.
    int childCount() const override { return int(seenChildren(widget()).size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = seenChildren(widget());
        if (index < 0 || index >= children.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(children[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Non-widget objects can't be among the filtered children; a widget that is not seen also
        // gets -1 from indexOf.
        if (!child || !child->object() || !child->object()->isWidgetType()) return -1;
        return int(seenChildren(widget()).indexOf(static_cast<QWidget*>(child->object())));
    }
    QString text(QAccessible::Text t) const override {
        // A window without an accessible name is named by its title, so a popup titled "CPU" reads
        // as "CPU".
        if (t == QAccessible::Name && widget()->isWindow() && widget()->accessibleName().isEmpty())
            return widget()->windowTitle();
        return QAccessibleWidget::text(t);
    }
};

// One element standing for what it draws: a chart, a row of figures, an indicator.
class Readout : public QAccessibleWidget {
public:
    Readout(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    // No children at all, so a reader stops at this one element and reads its name and
    // description.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// A slider whose position means a moment: read by its description, not by a bare number.
class ValueInWords : public QAccessibleWidget {
public:
    explicit ValueInWords(QWidget* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}
    QString text(QAccessible::Text t) const override {
        // Only Value is replaced; the owner must keep accessibleDescription current and call
        // announceDescription when it changes.
        if (t == QAccessible::Value) return widget()->accessibleDescription();
        return QAccessibleWidget::text(t);
    }
};

// Qt reads a checkable button as a check box; one choice of several is a radio button.
class Radio : public QAccessibleWidget {
public:
    explicit Radio(QWidget* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            // Falls back to the button's own text when no accessible name was set.
            return name.isEmpty() ? button()->text() : name;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Checkable is forced, and checked mirrors the button at each query, so the state never
        // lags behind a click.
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }
    // The press action is listed first; doAction clicks the button, which goes through the same
    // path as a mouse click.
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    // The static_cast is valid only because the factory builds a Radio just for QAbstractButton
    // objects.
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// The application with the popups that asked to be windows among its children.
class Application : public QAccessibleApplication {
public:
    int childCount() const override { return int(windows().size()); }
    QAccessibleInterface* child(int index) const override {
        const QObjectList list = windows();
        if (index < 0 || index >= list.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(list[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? int(windows().indexOf(child->object())) : -1;
    }

private:
    // Qt's own windows come first; tagged top-level widgets are appended only while visible and
    // not already listed, so a closed popup leaves the tree.
    QObjectList windows() const {
        QObjectList list;
        for (int i = 0; i < QAccessibleApplication::childCount(); ++i)
            if (QAccessibleInterface* window = QAccessibleApplication::child(i)) list.append(window->object());
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->property(windowProperty).toBool() && top->isVisible() && !list.contains(top)) list.append(top);
        return list;
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    // The application interface is replaced only when Qt asks by the application's own class name;
    // any other class gets nullptr.
    if (object == qApp) return className == QLatin1String(qApp->metaObject()->className()) ? new Application : nullptr;
    if (!object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // The checks run in order, so a widget tagged as a readout is read as one even if it also
    // carries the value or radio property.
    if (const QVariant role = object->property(readoutProperty); role.isValid())
        return new Readout(widget, QAccessible::Role(role.toInt()));
    if (object->property(valueProperty).toBool()) return new ValueInWords(widget);
    // The radio property alone is not enough: the object must really be a QAbstractButton.
    if (object->property(radioProperty).toBool() && qobject_cast<QAbstractButton*>(object)) return new Radio(widget);
    // A stacked widget (a tab widget's pages) shows one page: only that one is read.
    if (className == QLatin1String("QWidget") || className == QLatin1String("QStackedWidget"))
        return new Container(widget);
    // Returning nullptr leaves every other class to Qt's built-in interfaces.
    return nullptr;
}

}  // namespace

void installAccessibility() {
    // A function-local static registers the factory exactly once, however many times the tagging
    // functions run.
    static const bool installed = (QAccessible::installFactory(&factory), true);
    (void)installed;
}

void readAsWindow(QWidget* popup) {
    // Each tagger installs the factory before setting its property, so no caller needs to call
    // installAccessibility first.
    installAccessibility();
    popup->setProperty(windowProperty, true);
}

void readAsReadout(QWidget* widget, QAccessible::Role role) {
    installAccessibility();
    widget->setProperty(readoutProperty, int(role));
}

void readValueAsDescription(QWidget* slider) {
    installAccessibility();
    slider->setProperty(valueProperty, true);
}

void readAsRadioButton(QAbstractButton* button) {
    installAccessibility();
    button->setProperty(radioProperty, true);
}

void readAsGroup(QWidget* widget) {
    installAccessibility();
    widget->setProperty(groupProperty, true);
}

void hideFromAccessibility(QWidget* widget) {
    installAccessibility();
    widget->setProperty(hiddenProperty, true);
}

void announceDescription(QWidget* widget) {
    // Does nothing when no assistive technology is listening, so frequent updates cost nothing in
    // that case.
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(widget, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

}  // namespace vantelo
