#pragma once

#include <QAccessible>

class QAbstractButton;
class QWidget;

namespace vantelo {

// How our windows read to assistive technology where Qt's own reading falls short. Installed once
// per application (every function below installs it):
//  - a container lists only the children a sighted user sees: a hidden view's section, a hidden
//    message or an empty label is no part of the tree;
//  - a popup passed to readAsWindow is one of the application's windows, named by its title (Qt
//    leaves every popup out of the application's children, so a screen reader could reach it only
//    through its focus events);
//  - a readout is one element with a role, a name and its value in words as description.
void installAccessibility();

// `popup` is a window of its own to assistive technology, named by its window title.
void readAsWindow(QWidget* popup);

// `widget` is one element, its children hidden: the name says what it shows (accessibleName), the
// description says the figures in words (accessibleDescription), and `role` what it is: a chart,
// a static text, an indicator.
void readAsReadout(QWidget* widget, QAccessible::Role role);

// `button` is one choice of several (a segment, a palette tile): a radio button with its checked
// state, where Qt would read a checkable button as a check box.
void readAsRadioButton(QAbstractButton* button);

// `widget` groups controls under one name (a segmented control's "Signal").
void readAsGroup(QWidget* widget);

// `widget` is decoration that repeats what a readout beside it says (a load scale, a dial).
void hideFromAccessibility(QWidget* widget);

// A slider whose value is told in words by its accessibleDescription (a time, a date), never as the
// bare position Qt would read.
void readValueAsDescription(QWidget* slider);

// Tells assistive technology that the description of `widget` changed.
void announceDescription(QWidget* widget);

}  // namespace vantelo
