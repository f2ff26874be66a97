#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "ui/InspectorPopup.h"
#include "ui/wish/DraftState.h"

namespace vantelo {
namespace {

// Qt closes every popup when a modal dialog opens; the inspector's must survive its file dialog.
TEST(FilePickerPopupTest, PopupStaysOpenWhileTheFileDialogRunsAndIsAPopupAgainAfterwards) {
    InspectorPopup popup;
    auto* content = new QWidget;
    popup.setContent(content);
    popup.move(40, 40);
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    const QRect geometry = popup.geometry();
    QSignalSpy closed(&popup, &InspectorPopup::closed);

    bool visibleDuring = false;
    DraftState::Options options;
    options.chooseFile = [&](QWidget* parent) -> std::optional<std::string> {
        QDialog dialog(parent);
        QTimer::singleShot(0, &dialog, [&] {
            visibleDuring = popup.isVisible() && QApplication::activeModalWidget() == &dialog;
            dialog.accept();
        });
        dialog.exec();
        return std::nullopt;
    };
    DraftState state(nullptr, options);
    state.addIdea(Recipe{.title = "JSON measurement", .sensor = Sensor::fileValue});
    state.pickFile(content);

    EXPECT_TRUE(visibleDuring);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.windowType(), Qt::Popup);
    EXPECT_EQ(popup.geometry(), geometry);
    EXPECT_FALSE(popup.heldOpen());

    // Afterwards it closes like any popup, and says so.
    popup.close();
    EXPECT_EQ(closed.count(), 1);
}

}  // namespace
}  // namespace vantelo
