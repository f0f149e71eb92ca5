// The keyboard's conventions: Enter presses the focused button of every kind
// the app draws, never a check box; Tab brings a control into view in a
// scroll area and on a list row, a click does not.
#include "Controls/KeyboardFocus.h"
#include "Controls/PrimaryButton.h"
#include "Controls/RoundButton.h"
#include "Controls/RowList.h"
#include "Pages/Disk/SymbolButton.h"
#include "VelmoraMain/Doubles/FocusCheck.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

struct ButtonKind {
    const char* name;
    // Makes a new button owned by the given parent, so each round's window takes its button with
    // it when it is destroyed.
    std::function<QAbstractButton*(QWidget*)> make;
};

TEST(KeyboardFocus, EnterPressesTheFocusedButtonOfEveryKind) {
    const ButtonKind kinds[] = {
        {"push", [](QWidget* parent) { return new QPushButton(QStringLiteral("Vyprázdnit…"), parent); }},
        {"primary", [](QWidget* parent) { return new PrimaryButton(QStringLiteral("Odinstalovat…"), parent); }},
        {"pill", [](QWidget* parent) { return new PillButton(QStringLiteral("Projít…"), parent); }},
        {"round", [](QWidget* parent) { return new RoundButton(QStringLiteral("Uklidit"), parent); }},
        {"symbol", [](QWidget* parent) { return new SymbolButton("xmark", QStringLiteral("Odebrat"), 12, parent); }},
    };
    // It is handed no widget, yet has to serve each window built after it, so it is made first and
    // lives to the end of the test.
    KeyboardFocus keys;
    for (const ButtonKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* before = new QPushButton(QStringLiteral("Před"), &window);
        column->addWidget(before);
        QAbstractButton* button = kind.make(&window);
        column->addWidget(button);
        int presses = 0;
        QObject::connect(button, &QAbstractButton::clicked, [&] { ++presses; });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // The button under test is reached by a real Tab from its neighbour, which also proves
        // that its kind accepts Tab at all.
        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_TRUE(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_EQ(presses, 1) << "Return";
        // The keypad's Enter arrives with the keypad modifier, which must not count as a modifier
        // the way Control does below. The counter runs on: 1, 2, then still 2.
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(presses, 2) << "Enter";
        QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(presses, 2) << "with a modifier it is another key";
    }

    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* box = new QCheckBox(QStringLiteral("Označit vše"), &window);
    column->addWidget(box);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // The box has the focus for both keys: Return must leave it unticked, and Space then shows
    // that the box was able to answer.
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_FALSE(box->isChecked()) << "a tick stays Space's";
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(box->isChecked());
}

// A button at the foot of a scroll area, and one on the last row of a list,
// come into view when Tab reaches them; a click scrolls nothing.
TEST(KeyboardFocus, TabBringsTheControlIntoView) {
    KeyboardFocus keys;
    // Declared before the window, so the model outlives the list that shows it.
    QStandardItemModel model;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* start = new QPushButton(QStringLiteral("Začátek"), &window);
    column->addWidget(start);
    auto* area = new QScrollArea(&window);
    // The area and the list take no focus themselves, so Tab has just three stops: start, low and
    // last.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    // With 900 pixels above it in an area 200 high, the button starts well out of view.
    rows->addSpacing(900);
    auto* low = new QPushButton(QStringLiteral("Dole"), content);
    rows->addWidget(low);
    area->setWidget(content);
    area->setFixedHeight(200);
    column->addWidget(area);

    auto* list = new RowListView(&window);
    for (int row = 0; row < 40; ++row) model.appendRow(new QStandardItem(QStringLiteral("řádek %1").arg(row)));
    list->setModel(&model);
    list->setFocusPolicy(Qt::NoFocus);
    list->setFixedHeight(150);
    auto* last = new QPushButton(QStringLiteral("Vyprázdnit…"));
    // The model must be set before this call, since the view accepts a widget only for an index of
    // its own model. The view then owns the button.
    list->setIndexWidget(model.index(39, 0), last);
    column->addWidget(list);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // Item views lay out their rows late. Without this wait the last row might not yet be below
    // the visible part, and the Tab test would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->visualRect(model.index(39, 0)).top() > list->height(); }))
        << "the rows are laid out, the last one below the list's foot";

    // The mouse reason stands for a click. This runs before any Tab, while the area is still at
    // the top, so 0 means it has not moved.
    low->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(area->verticalScrollBar()->value(), 0) << "a click scrolls nothing";
    // The focus goes back to the top, so that low gets it again, now through Tab, and this time
    // must scroll into view.
    start->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(start, Qt::Key_Tab);
    ASSERT_TRUE(low->hasFocus());
    EXPECT_EQ(test::focusProblem(low, false), std::nullopt);
    // Tab goes on from the area's button to the one on row 39, where the list, not the scroll
    // area, has to do the scrolling.
    QTest::keyClick(low, Qt::Key_Tab);
    ASSERT_TRUE(last->hasFocus());
    EXPECT_EQ(test::focusProblem(last, false), std::nullopt);
}

} // namespace
} // namespace velmora
