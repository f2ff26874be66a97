/*
 * Checks WishField alone, placed between two plain line edits so that focus moved by Tab can be
 * seen. The fixture's commands record every call as a string in calls. The completion, moveUsed
 * and dismissUsed fields set what those commands answer. The tests cover which keys become
 * commands, when Tab completes and when it moves on, whether unused keys are passed on,
 * input-method composition, focus taken by request number, redraws that keep the caret, and the
 * font choice.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <string>
#include <vector>

#include "support/DrawnFace.h"
#include "ui/wish/WishField.h"

namespace vantelo {
namespace {

// A window with the field between two plain inputs, and commands that write down every call.
class WishFieldTest : public ::testing::Test {
protected:
    // The field starts with focus request 3, which FocusIsTakenOnlyWhenTheRequestChanges relies
    // on.
    WishFieldTest() {
        auto* layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        // Focus only works in a shown, active window. Calls are cleared after setFocus because
        // gaining focus already sends activate.
        field = new WishField(3, &window);
        after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(field);
        layout->addWidget(after);
        WishField::Commands commands;
        commands.completion = [this]() -> std::optional<QString> {
            calls.push_back("completion");
            return completion;
        };
        commands.activate = [this] { calls.push_back("activate"); };
        commands.move = [this](int step) {
            calls.push_back("move " + std::to_string(step));
            return moveUsed;
        };
        commands.submit = [this] { calls.push_back("submit"); };
        commands.dismiss = [this] {
            calls.push_back("dismiss");
            return dismissUsed;
        };
        commands.edited = [this](const QString& text) { calls.push_back("edited " + text.toStdString()); };
        field->setCommands(std::move(commands));
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        calls.clear();
    }

    // A preedit-only input-method event leaves the field composing.
    void compose(const QString& preedit) {
        QInputMethodEvent event(preedit, {});
        QApplication::sendEvent(field, &event);
    }
    // A commit with no preedit ends the composition.
    void commit(const QString& text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(field, &event);
    }

    QWidget window;
    QLineEdit* before;
    WishField* field;
    QLineEdit* after;
    std::vector<std::string> calls;
    std::optional<QString> completion;
    // Each flag says whether move or dismiss used its key. False leaves the key event unaccepted.
    bool moveUsed = true;
    bool dismissUsed = true;
};

using Calls = std::vector<std::string>;

TEST_F(WishFieldTest, NamesItselfForReadersAndTheEye) {
    EXPECT_EQ(field->placeholderText().toStdString(), "What do you wish you could see?");
    EXPECT_EQ(field->accessibleName().toStdString(), "What do you wish you could see?");
}

// Down steps by +1 and Up by -1, and both Return and Enter submit.
TEST_F(WishFieldTest, ArrowsReturnAndEscapeBecomeCommands) {
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(calls, (Calls{"move 1", "move -1", "submit", "submit", "dismiss"}));
}

// Each keystroke reports the new text before activating.
TEST_F(WishFieldTest, TypingReportsTheTextThenActivates) {
    QTest::keyClicks(field, "cp");
    EXPECT_EQ(calls, (Calls{"edited c", "activate", "edited cp", "activate"}));
}

TEST_F(WishFieldTest, TabReplacesTheWholeTextWithTheCompletionAndKeepsFocus) {
    completion = QStringLiteral("Graph disk writes per second");
    QTest::keyClicks(field, "disk w");
    // The caret moves mid-text so the test shows that Tab replaces the whole text, not the part
    // before the caret.
    field->setCursorPosition(2);
    calls.clear();
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(field->text().toStdString(), "Graph disk writes per second");
    EXPECT_TRUE(field->hasFocus());
    // A completion is an edit like typing, so the panel hears of the new text.
    EXPECT_EQ(calls, (Calls{"completion", "edited Graph disk writes per second", "activate"}));
}

// Tab passes focus on whenever there is nothing new to complete: the field is empty, or its text
// already equals the completion.
TEST_F(WishFieldTest, TabNeverHoldsTheFocusInTheField) {
    completion = QStringLiteral("Graph disk writes per second");
    struct Case {
        const char* name;
        QString typed;
        QString textAfterTab;
    };
    const Case cases[] = {
        // Reached by Tab with nothing typed: the ideas show, the next Tab goes on untouched.
        {"empty", QString(), QString()},
        // Already what the completion would give.
        {"completed", *completion, *completion},
    };
    for (const Case& c : cases) {
        before->setFocus();
        field->setText(c.typed);
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_TRUE(field->hasFocus()) << c.name;
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_EQ(field->text(), c.textAfterTab) << c.name;
        EXPECT_TRUE(after->hasFocus()) << c.name;
    }
    // A completion, then Tab again: the second one leaves.
    field->setFocus();
    field->setText(QString());
    QTest::keyClicks(field, "disk");
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
}

// With completion left unset, Tab has nothing to insert, so the text stays and focus moves on.
TEST_F(WishFieldTest, TabWithoutCompletionLeavesTheTextAndMovesFocusOn) {
    QTest::keyClicks(field, "zzz");
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(field->text().toStdString(), "zzz");
    EXPECT_TRUE(after->hasFocus());
}

// The event is sent directly so its accepted flag can be read. When dismiss reports it did
// nothing, the event stays unaccepted for the window to handle.
TEST_F(WishFieldTest, UnusedEscapeIsLeftToTheWindow) {
    dismissUsed = false;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(field, &escape);
    EXPECT_FALSE(escape.isAccepted());
    dismissUsed = true;
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(field, &again);
    EXPECT_TRUE(again.isAccepted());
}

TEST_F(WishFieldTest, UnusedArrowIsNotConsumed) {
    moveUsed = false;
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(field, &down);
    EXPECT_EQ(calls, (Calls{"move 1"}));
    EXPECT_FALSE(down.isAccepted());
}

// While a preedit is active, arrows, Return, Escape and Tab produce no commands and neither end
// the composition nor move focus. After the commit, Down maps to move again.
TEST_F(WishFieldTest, KeysDuringAnInputMethodCompositionBelongToTheComposition) {
    completion = QStringLiteral("Track battery charge");
    compose(QStringLiteral("でん"));
    ASSERT_TRUE(field->composing());
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Escape, Qt::Key_Tab}) {
        QTest::keyClick(field, key);
        EXPECT_TRUE(field->hasFocus()) << key;
        EXPECT_TRUE(field->composing()) << key;
    }
    EXPECT_EQ(calls, Calls{});
    EXPECT_TRUE(field->hasFocus());

    commit(QStringLiteral("電"));
    EXPECT_FALSE(field->composing());
    calls.clear();
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(calls, (Calls{"move 1"}));
}

// The third update argument is a focus request number. The field takes focus only when that number
// differs from the last one it saw, so repeating 4 does not take focus back.
TEST_F(WishFieldTest, FocusIsTakenOnlyWhenTheRequestChanges) {
    after->setFocus();
    // Created with request 3: the same number again is no request.
    field->update(QString(), false, 3);
    QApplication::processEvents();
    EXPECT_TRUE(after->hasFocus());

    field->update(QString(), false, 4);
    QApplication::processEvents();
    EXPECT_TRUE(field->hasFocus());

    after->setFocus();
    field->update(QString(), false, 4);
    QApplication::processEvents();
    EXPECT_TRUE(after->hasFocus());
}

// An update with the same text leaves the caret and selection alone. The second argument only
// picks the font.
TEST_F(WishFieldTest, RedrawWithEqualTextKeepsTheCaretAndSelection) {
    QTest::keyClicks(field, "graph memory");
    field->setCursorPosition(5);
    field->update(QStringLiteral("graph memory"), false, 3);
    EXPECT_EQ(field->cursorPosition(), 5);
    field->setSelection(0, 5);
    field->update(QStringLiteral("graph memory"), true, 3);
    EXPECT_EQ(field->selectedText().toStdString(), "graph");

    // Text set by update does not call edited, unlike typing or Tab completion.
    field->update(QStringLiteral("swap"), false, 3);
    EXPECT_EQ(field->text().toStdString(), "swap");
    // Assigned by the panel, not typed: no edit is reported back.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "edited swap"), 0);
}

// Focus arriving by Tab and a mouse click each send exactly one activate.
TEST_F(WishFieldTest, KeyboardFocusActivatesAndAClickDoesToo) {
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(field->hasFocus());
    EXPECT_EQ(calls, (Calls{"activate"}));
    calls.clear();
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(calls, (Calls{"activate"}));
}

// True gives a monospaced face at 12 px; false gives the normal face at 13 px.
TEST_F(WishFieldTest, MonospacedFaceOnlyWhenAsked) {
    field->update(QString(), true, 3);
    EXPECT_TRUE(test::drawsMonospaced(field->font())) << test::drawnFamily(field->font());
    EXPECT_EQ(QFontInfo(field->font()).pixelSize(), 12);
    field->update(QString(), false, 3);
    EXPECT_FALSE(test::drawsMonospaced(field->font())) << test::drawnFamily(field->font());
    EXPECT_EQ(QFontInfo(field->font()).pixelSize(), 13);
}

}  // namespace
}  // namespace vantelo
