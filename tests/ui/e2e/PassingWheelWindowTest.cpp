// A wheel turned over a control in a scrolling page, as the X server delivers it: on a private Xvfb,
// with xdotool's wheel clicks, in a real window of this test's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <memory>

#include "e2e/XDisplay.h"
#include "ui/theme/PassingWheel.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;
using test::eventually;

test::XDisplay* display = nullptr;

std::string x(const std::string& command) { return test::run(display->name(), command); }

// Turns the wheel `clicks` times away from the user (down the page) over `widget`'s middle.
void wheelDownOver(const QWidget* widget, int clicks) {
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    std::string command = "xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y());
    for (int i = 0; i < clicks; ++i) command += " click 5";
    x(command);
}

TEST(PassingWheelWindow, AWheelOverAnUnchosenControlScrollsThePageAndOnceChosenChangesIt) {
    QScrollArea area;
    area.setWindowFlags(Qt::FramelessWindowHint);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addSpacing(60);
    auto* slider = new QSlider(Qt::Horizontal, page);
    slider->setRange(0, 29);
    slider->setValue(29);
    auto* box = new QComboBox(page);
    box->addItems({QStringLiteral("One bar per core"), QStringLiteral("Cluster load"), QStringLiteral("History")});
    layout->addWidget(slider);
    layout->addWidget(box);
    layout->addSpacing(2000);
    passWheelUnlessFocused(slider);
    passWheelUnlessFocused(box);
    area.setWidget(page);
    area.setGeometry(40, 40, 300, 300);
    area.show();
    ASSERT_TRUE(eventually([&] { return area.isVisible() && slider->mapToGlobal(QPoint(0, 0)).y() > 40; }));

    for (QWidget* control : std::initializer_list<QWidget*>{slider, box}) {
        SCOPED_TRACE(control->metaObject()->className());
        area.verticalScrollBar()->setValue(0);
        area.setFocus();
        QApplication::processEvents();
        wheelDownOver(control, 1);
        EXPECT_TRUE(eventually([&] { return area.verticalScrollBar()->value() > 0; }, 3s)) << "the page did not scroll";
        EXPECT_FALSE(control->hasFocus()) << "the wheel took the focus";
    }
    EXPECT_EQ(slider->value(), 29);
    EXPECT_EQ(box->currentIndex(), 0);

    // Chosen with a click, the slider takes the wheel and the page stays.
    area.verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    const QPoint knob = slider->mapToGlobal(QPoint(slider->width() - 4, slider->height() / 2));
    x("xdotool mousemove " + std::to_string(knob.x()) + " " + std::to_string(knob.y()) + " click 1");
    ASSERT_TRUE(eventually([&] { return slider->hasFocus(); }, 3s));
    const int scrolled = area.verticalScrollBar()->value();
    wheelDownOver(slider, 2);
    EXPECT_TRUE(eventually([&] { return slider->value() < 29; }, 3s));
    EXPECT_EQ(area.verticalScrollBar()->value(), scrolled);
}

}  // namespace
}  // namespace vantelo

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    vantelo::test::XDisplay server;
    if (!server.running()) {
        std::fprintf(stderr, "no private X server\n");
        return 1;
    }
    vantelo::display = &server;
    qputenv("DISPLAY", QByteArray::fromStdString(server.name()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Widgets on X ask the session bus for an accessibility bus: none here, and none of the user's.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantelo-test-bus");
    QApplication app(argc, argv);
    const int status = RUN_ALL_TESTS();
    return status;
}
