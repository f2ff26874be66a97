/*
 * Styles a combo box and its open list from a theme. It lets the wheel pass through unless the box
 * has focus, swaps in a plain delegate, sets both fonts, and builds one style sheet from the
 * theme's colours and corner radius.
 */
#include "ui/theme/DropDown.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyledItemDelegate>

#include "ui/theme/ActiveTheme.h"
#include "ui/theme/PassingWheel.h"
#include "ui/theme/SegmentedControl.h"

namespace vantelo {

void styleDropDown(QComboBox* box, const InstrumentTheme& theme, const QFont& font) {
    passWheelUnlessFocused(box);
    // The menu-like delegate Qt gives a combo box paints its rows in the desktop's colours; the
    // plain one follows the list's style sheet below.
    if (!qobject_cast<QStyledItemDelegate*>(box->itemDelegate())) box->setItemDelegate(new QStyledItemDelegate(box));
    box->setFont(font);
    // The list is a separate widget, so it needs its own font.
    box->view()->setFont(font);
    // The chained arg calls fill the lowest markers first: %1 ink, %2 well, %3 rule, %4 radius, %5
    // trace, %6 muted, %7 paper, %8 the tint for text on trace.
    box->setStyleSheet(
        QStringLiteral("QComboBox { color: %1; background: %2; border: 1px solid %3; border-radius: %4px;"
                       " padding: 2px 6px; }"
                       "QComboBox:focus { border-color: %5; }"
                       "QComboBox:disabled { color: %6; }"
                       "QComboBox QAbstractItemView { color: %1; background: %7; border: 1px solid %3;"
                       " selection-color: %8; selection-background-color: %5; outline: none; }"
                       "QComboBox QAbstractItemView::item { padding: 3px 6px; }"
                       "QComboBox QAbstractItemView::item:selected { color: %8; background: %5; }")
            .arg(theme.ink.name(), theme.well.name(), theme.rule.name())
            .arg(theme.radius)
            .arg(theme.trace.name(), theme.muted.name(), theme.paper.name(),
                 SegmentedControl::onTint(theme.trace).name()));
}

}  // namespace vantelo
