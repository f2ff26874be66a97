#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <set>

#include "ui/InspectorPopup.h"

namespace vantelo {
namespace {

// What Tab reaches inside the popup: Qt's own test for a stop, over the whole focus chain.
std::set<QString> tabStops(const InspectorPopup& popup) {
    std::set<QString> out;
    for (QWidget* w = popup.nextInFocusChain(); w && w != &popup; w = w->nextInFocusChain())
        if (popup.isAncestorOf(w) && w->isVisibleTo(&popup) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            out.insert(w->accessibleName().isEmpty() ? qobject_cast<QPushButton*>(w) ? qobject_cast<QPushButton*>(w)->text()
                                                                                   : w->objectName()
                                                    : w->accessibleName());
    return out;
}

// The names a screen reader finds anywhere in the popup.
std::set<QString> readNames(QAccessibleInterface* a) {
    std::set<QString> out;
    if (!a || a->state().invisible) return out;
    out.insert(a->text(QAccessible::Name));
    for (int i = 0; i < a->childCount(); ++i) out.merge(readNames(a->child(i)));
    return out;
}

TEST(InspectorPopup, APanelReplacesThePlainPageForTabAndForScreenReaders) {
    InspectorPopup popup;
    popup.setSection("CPU");
    popup.setFinding("systemd leads measured CPU", "12:00:00 · 30%");
    popup.show();
    EXPECT_EQ(tabStops(popup), (std::set<QString>{"Settings…", "Quit Vantelo"}));
    EXPECT_TRUE(readNames(QAccessible::queryAccessibleInterface(&popup)).count("systemd leads measured CPU"));

    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(new QLabel(QStringLiteral("Recent CPU peak")));
    layout->addWidget(new QPushButton(QStringLiteral("Settings")));
    popup.setContent(panel);
    EXPECT_EQ(tabStops(popup), (std::set<QString>{"Settings"}));
    const std::set<QString> read = readNames(QAccessible::queryAccessibleInterface(&popup));
    EXPECT_TRUE(read.count("Recent CPU peak"));
    for (const char* covered : {"CPU", "systemd leads measured CPU", "Settings…", "Quit Vantelo"})
        EXPECT_FALSE(read.count(QString::fromUtf8(covered))) << covered;

    // Without a panel the plain page is back, with the finding kept up to date meanwhile.
    popup.setFinding("Recent CPU peak · 90%", "");
    popup.setContent(nullptr);
    EXPECT_EQ(tabStops(popup), (std::set<QString>{"Settings…", "Quit Vantelo"}));
    EXPECT_TRUE(popup.findingTitle()->isVisibleTo(&popup));
    EXPECT_FALSE(popup.findingDetail()->isVisibleTo(&popup));
    EXPECT_TRUE(readNames(QAccessible::queryAccessibleInterface(&popup)).count("Recent CPU peak · 90%"));
}

}  // namespace
}  // namespace vantelo
