// The widgets every window draws in its palette: the segmented control, the drop-down, a control
// a passing wheel must not change, and how they read to assistive technology.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <memory>

#include "ui/theme/Accessibility.h"
#include "ui/theme/ActiveTheme.h"
#include "ui/theme/DropDown.h"
#include "ui/theme/SegmentedControl.h"

namespace vantelo {
namespace {

// The three segment labels; both SegmentedControl tests use them, and the accessibility checks
// compare child names against them by index.
const std::vector<QString> labels{"System", "Light", "Dark"};

// Pairs each palette name with light and then dark, so every loop over this list runs twice per
// palette name.
std::vector<InstrumentTheme> everyTheme() {
    std::vector<InstrumentTheme> out;
    for (const std::string& name : InstrumentTheme::paletteNames())
        for (bool dark : {false, true}) out.emplace_back(name, dark);
    return out;
}

TEST(SegmentedControl, TheChoiceShowsInEveryPalette) {
    for (const InstrumentTheme& theme : everyTheme()) {
        // The trace names the palette and judges its mode by the paper colour: lightness below 128
        // counts as dark.
        SCOPED_TRACE(theme.name + (theme.paper.lightness() < 128 ? " dark" : " light"));
        SegmentedControl control(labels);
        control.resize(300, 24);
        control.applyTheme(theme, SegmentedControl::tintFor(theme), captionFont(theme));
        // The middle segment ("Light") is chosen, so its two neighbours show what an unchosen
        // segment looks like.
        control.setChosen(1);
        const QImage image = control.grab().toImage();
        // Left of each label, where no glyph is drawn: the fill, and the chosen one's edge.
        auto at = [&](int segment, int dx) {
            // The sample is taken at the row's vertical centre, dx pixels right of the segment's
            // left edge: dx 0 hits the border column and dx 6 lands in the fill before the label
            // starts.
            const QRect r = control.segment(segment)->geometry();
            return image.pixelColor(r.left() + dx, r.center().y());
        };
        // Unchosen segments must be filled with exactly the theme's well colour. Only the RGB
        // parts are compared, so alpha is ignored.
        EXPECT_EQ(at(0, 6).rgb(), theme.well.rgb());
        EXPECT_EQ(at(2, 6).rgb(), theme.well.rgb());
        // The chosen segment passes if either its fill or its edge stands out against the well.
        // For example, a fill at 1.2:1 with an edge at 4.5:1 gives 4.5, which passes.
        const double stands = std::max(contrastRatio(at(1, 6), theme.well), contrastRatio(at(1, 0), theme.well));
        EXPECT_GE(stands, 3.0) << "fill " << at(1, 6).name().toStdString() << " edge " << at(1, 0).name().toStdString();
    }
}

TEST(SegmentedControl, OneTabStopArrowsChooseAndSegmentsReadAsRadioButtons) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Before"), &window);
    auto* control = new SegmentedControl(labels, &window);
    control->setAccessibleName(QStringLiteral("Appearance"));
    auto* after = new QPushButton(QStringLiteral("After"), &window);
    layout->addWidget(before);
    layout->addWidget(control);
    layout->addWidget(after);
    std::vector<int> chosen;
    QObject::connect(control, &SegmentedControl::chosenByUser, [&](int i) { chosen.push_back(i); });
    // The choice is set before the window is shown so that Tab has a non-first segment to land on.
    control->setChosen(2);
    window.show();
    // The window is activated so that the simulated key clicks move focus.
    QApplication::setActiveWindow(&window);
    before->setFocus();

    // Tab enters the group at its chosen segment and leaves it at the next control.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Tab lands on the chosen segment (2), not on the first one.
    EXPECT_EQ(QApplication::focusWidget(), control->segment(2));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // A second Tab leaves the group entirely, so the control is one tab stop however many segments
    // it has.
    EXPECT_EQ(QApplication::focusWidget(), after);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), control->segment(2));

    // Arrows move the choice and the focus along, round the ends.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    // Traced from segment 2: Right wraps to 0, Left wraps back to 2, Left goes to 1, and Home goes
    // to 0. Each step is reported through chosenByUser.
    EXPECT_EQ(chosen, (std::vector<int>{0, 2, 1, 0}));
    EXPECT_EQ(control->chosen(), 0);
    EXPECT_EQ(QApplication::focusWidget(), control->segment(0));
    // A choice made from outside changes nothing the user did.
    control->setChosen(1);
    // setChosen from code does not emit chosenByUser, so the log still holds only the four key
    // presses.
    EXPECT_EQ(chosen.size(), 4u);

    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(control);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), "Appearance");
    ASSERT_EQ(group->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* segment = group->child(i);
        EXPECT_EQ(segment->role(), QAccessible::RadioButton);
        EXPECT_EQ(segment->text(QAccessible::Name), labels[std::size_t(i)]);
        // Only segment 1 reads as checked, which shows that the accessible state follows the
        // programmatic setChosen(1).
        EXPECT_EQ(segment->state().checked, i == 1);
    }
    // A screen reader's press chooses, as a click does.
    group->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press action chooses the segment and also emits chosenByUser, as the last logged entry
    // shows.
    EXPECT_EQ(control->chosen(), 2);
    EXPECT_EQ(chosen.back(), 2);
}

TEST(DropDown, TheOpenListTakesThePalette) {
    for (const InstrumentTheme& theme : everyTheme()) {
        SCOPED_TRACE(theme.name + (theme.paper.lightness() < 128 ? " dark" : " light"));
        QComboBox box;
        box.addItems({QStringLiteral("One bar per core"), QStringLiteral("Cluster load"), QStringLiteral("History")});
        styleDropDown(&box, theme, bodyFont(theme));
        box.setCurrentIndex(1);
        box.show();
        // The popup must really be shown on the offscreen platform, or the view would have no
        // visible rows to grab.
        box.showPopup();
        QAbstractItemView* list = box.view();
        ASSERT_TRUE(list->isVisible());
        const QImage image = list->viewport()->grab().toImage();
        const QRect chosen = list->visualRect(list->model()->index(1, 0));
        const QRect other = list->visualRect(list->model()->index(0, 0));
        // Right of the text: the highlight is the palette's trace colour, the rest its paper.
        const int x = std::min(chosen.right(), image.width() - 1) - 3;
        EXPECT_EQ(image.pixelColor(x, chosen.center().y()).rgb(), theme.trace.rgb());
        EXPECT_EQ(image.pixelColor(x, other.center().y()).rgb(), theme.paper.rgb());
        // The popup is closed before the next palette so that each iteration opens a fresh list.
        box.hidePopup();
    }
}

TEST(Accessibility, ReadersSeeWhatIsShownAndReadoutsAsOne) {
    // Installed before any interface is queried, so the custom accessibility behaviour applies to
    // every widget made below.
    installAccessibility();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Panel"));
    auto* layout = new QVBoxLayout(&window);
    auto* shown = new QPushButton(QStringLiteral("Shown"), &window);
    auto* hidden = new QPushButton(QStringLiteral("Hidden"), &window);
    auto* empty = new QLabel(&window);
    auto* words = new QLabel(QStringLiteral("Words"), &window);
    auto* decoration = new QWidget(&window);
    hideFromAccessibility(decoration);
    auto* readout = new QWidget(&window);
    readAsReadout(readout, QAccessible::Chart);
    readout->setAccessibleName(QStringLiteral("CPU load history"));
    readout->setAccessibleDescription(QStringLiteral("42.0%, latest"));
    // This child label must not show up in the tree, because the readout is read as a single item
    // with no children.
    new QLabel(QStringLiteral("inside the readout"), readout);
    for (QWidget* w : std::initializer_list<QWidget*>{shown, hidden, empty, words, decoration, readout}) layout->addWidget(w);
    // Hidden before the window is shown, so the first query of the tree already leaves it out.
    hidden->hide();
    window.show();

    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->role(), QAccessible::Window);
    EXPECT_EQ(root->text(QAccessible::Name), "Panel");
    std::vector<QObject*> children;
    for (int i = 0; i < root->childCount(); ++i) children.push_back(root->child(i)->object());
    // The hidden button, the label with no text and the decoration are all left out. The order of
    // the rest follows the layout.
    EXPECT_EQ(children, (std::vector<QObject*>{shown, words, readout}));
    EXPECT_EQ(root->indexOfChild(QAccessible::queryAccessibleInterface(readout)), 2);
    EXPECT_EQ(root->indexOfChild(QAccessible::queryAccessibleInterface(hidden)), -1);
    hidden->show();
    // Showing the button adds it to the tree without any re-query, so the window's child list is
    // worked out live.
    EXPECT_EQ(root->childCount(), 4);

    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(readout);
    EXPECT_EQ(chart->role(), QAccessible::Chart);
    // The readout keeps its own name and description but hides the label inside it.
    EXPECT_EQ(chart->childCount(), 0);
    EXPECT_EQ(chart->text(QAccessible::Name), "CPU load history");
    EXPECT_EQ(chart->text(QAccessible::Description), "42.0%, latest");

    // A popup that asked to be a window is among the application's windows while it shows.
    QWidget popup(nullptr, Qt::Popup);
    popup.setWindowTitle(QStringLiteral("Vantelo Inspector"));
    readAsWindow(&popup);
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    auto windows = [&] {
        std::vector<QString> names;
        for (int i = 0; i < application->childCount(); ++i) names.push_back(application->child(i)->text(QAccessible::Name));
        return names;
    };
    const auto before = windows();
    // Before it is shown, the popup is not among the application's windows.
    EXPECT_EQ(std::count(before.begin(), before.end(), "Vantelo Inspector"), 0);
    popup.show();
    const auto listed = windows();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "Vantelo Inspector"), 1);
    QAccessibleInterface* popupInterface = QAccessible::queryAccessibleInterface(&popup);
    EXPECT_GE(application->indexOfChild(popupInterface), 0);
    // Once shown, the popup's accessible parent is the application object itself rather than
    // another window.
    EXPECT_EQ(popupInterface->parent()->object(), qApp);
    popup.hide();
}

TEST(Accessibility, ASliderTellsItsValueInWords) {
    installAccessibility();
    QSlider slider(Qt::Horizontal);
    // Set before the range and value, so the slider's accessible text reads from the description.
    readValueAsDescription(&slider);
    slider.setRange(0, 29);
    slider.setValue(12);
    slider.setAccessibleDescription(QStringLiteral("12:34:56"));
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(&slider);
    EXPECT_EQ(reading->role(), QAccessible::Slider);
    // The Value text is the description string, not the position 12 within the 0–29 range.
    EXPECT_EQ(reading->text(QAccessible::Value), "12:34:56");
    EXPECT_EQ(reading->valueInterface(), nullptr) << "the bare slot number would be read";
}

}  // namespace
}  // namespace vantelo
