// The application's side of the floating panels: made on first use, and "Inspect ›" opening the
// inspector on the CPU view at the finding's moment.
#include <QLabel>
#include <QPushButton>

#include "tray/DelegateFixture.h"
#include "ui/InspectorPopup.h"
#include "ui/floating/FloatingInstrument.h"
#include "ui/floating/MeterPanel.h"

namespace vantelo {
namespace {

class InspectActionTest : public test::DelegateFixture {
protected:
    // Thirty-two seconds of core 1 at 100 %: the chip finding's condition.
    void saturate() {
        std::vector<Reading> minute;
        for (int i = 0; i < 17; ++i) minute.push_back(reading(2.0 * i, 40, {10, 100, 30, 40}));
        *now = minute.back().date;
        delegate->model().merge(std::move(minute));
        settle();
    }
    void pressInspect() {
        MeterPanel& panel = delegate->instruments().show(Instrument::chip());
        auto* inspect = panel.content()->findChild<QPushButton*>("inspect");
        ASSERT_NE(inspect, nullptr);
        ASSERT_TRUE(inspect->isVisibleTo(&panel));
        inspect->click();
        settle();
    }
};

TEST_F(InspectActionTest, OpensThePopupOnTheCpuItemAtTheFindingsMoment) {
    launch({"Network", "CPU"});
    saturate();
    ASSERT_TRUE(delegate->model().chipFinding());
    delegate->model().setView("Memory");
    pressInspect();
    EXPECT_TRUE(delegate->popoverVisible());
    EXPECT_EQ(delegate->anchor(), "CPU");
    EXPECT_EQ(delegate->model().view(), "CPU");
    EXPECT_EQ(delegate->model().selection(), delegate->model().chipFinding()->sample);
    EXPECT_EQ(delegate->popover().sectionLabel()->text(), "CPU");
}

TEST_F(InspectActionTest, WithoutACpuItemTheFirstItemOpensStillOnTheCpuView) {
    launch({"Memory", "Network"});
    saturate();
    pressInspect();
    EXPECT_TRUE(delegate->popoverVisible());
    EXPECT_EQ(delegate->anchor(), "Memory");
    EXPECT_EQ(delegate->model().view(), "CPU");
}

TEST_F(InspectActionTest, ThePanelsAreMadeOnceAndOnlyWhenAsked) {
    launch({"CPU"});
    InstrumentWindows& first = delegate->instruments();
    EXPECT_EQ(&first, &delegate->instruments());
    EXPECT_TRUE(first.meters().empty());
}

}  // namespace
}  // namespace vantelo
