// The keys across a page's rebuilds: they follow their control into the new
// content (in the row of its name), wait on the content while it is
// disabled and go to the nearest control before it once the page has
// settled, passing over a control that discards work on the way, and give
// way to the user, to a page left behind and to a control that discards work.
#include "Controls/KeptKeys.h"
#include "Controls/KeyboardFocus.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

// How a page's content comes back: the control named `disabled` (a name,
// or "row/switch" for a row's switch) cannot take the keys, the one named
// `discarding` is marked as discarding work, and whether the page has settled.
struct KeysContent {
    const char* disabled = nullptr;
    const char* discarding = nullptr;
    bool settled = false;
};

// A window with two controls of its own and a holder whose content, buttons
// "a" and "b" and two rows "first" and "second" with a button "switch" each,
// is built anew as a page does it.
class Page {
public:
    Page() : m_outside(new QPushButton("outside", &m_window)), m_elsewhere(new QPushButton("elsewhere", &m_window)) {
        auto* column = new QVBoxLayout(&m_window);
        column->addWidget(m_outside);
        column->addWidget(m_elsewhere);
        column->addWidget(m_holder = new QWidget);
        new QVBoxLayout(m_holder);
        rebuild();
        m_window.show();
        m_window.activateWindow();
        m_ready = QTest::qWaitForWindowActive(&m_window);
    }

    [[nodiscard]] bool ready() const { return m_ready; }

    void rebuild(KeysContent build = {}) {
        m_keys.leave(*m_holder);
        if (m_content) {
            m_holder->layout()->removeWidget(m_content);
            m_content->hide();
            m_content->deleteLater();
        }
        m_content = new QWidget(m_holder);
        auto* column = new QVBoxLayout(m_content);
        for (const char* name : {"a", "b"}) {
            auto* button = new QPushButton(name, m_content);
            button->setObjectName(name);
            column->addWidget(button);
        }
        for (const char* name : {"first", "second"}) {
            auto* row = new QWidget(m_content);
            row->setObjectName(name);
            auto* line = new QVBoxLayout(row);
            auto* button = new QPushButton(name, row);
            button->setObjectName("switch");
            line->addWidget(button);
            column->addWidget(row);
        }
        if (build.disabled) named(build.disabled)->setEnabled(false);
        if (build.discarding) markDiscardsWork(named(build.discarding));
        m_holder->layout()->addWidget(m_content);
        m_content->show();
        m_keys.arrive(*m_holder, build.settled);
    }

    QWidget* control(const char* name) const { return m_content->findChild<QWidget*>(name); }
    QWidget* switchOf(const char* row) const { return control(row)->findChild<QWidget*>("switch"); }
    // A control by its name, or a row's switch as "row/switch", as keys() names them.
    QWidget* named(const char* name) const {
        const QString text = QString::fromLatin1(name);
        if (!text.endsWith("/switch")) return control(name);
        return switchOf(text.chopped(7).toLatin1().constData());
    }
    QWidget* outside() const { return m_outside; }
    QWidget* elsewhere() const { return m_elsewhere; }
    QWidget* holder() const { return m_holder; }
    // The object name, "holder" for the holder itself, and the row's name before a row's switch.
    QString keys() const {
        const QWidget* focus = QApplication::focusWidget();
        if (!focus) return "none";
        if (focus == m_holder) return "holder";
        if (focus->objectName() == "switch") return focus->parentWidget()->objectName() + "/switch";
        return focus->objectName();
    }

private:
    QWidget m_window;
    QPushButton* m_outside;
    QPushButton* m_elsewhere;
    QWidget* m_holder = nullptr;
    QWidget* m_content = nullptr;
    KeptKeys m_keys;
    bool m_ready = false;
};

struct Road {
    const char* rule;
    std::function<void(Page&)> walk;
    const char* keysOn;  // the object name, or "outside" for a control outside the content
};

void PrintTo(const Road& road, std::ostream* os) { *os << road.rule; }

class KeptKeysRoads : public ::testing::TestWithParam<Road> {};

TEST_P(KeptKeysRoads, EndWithTheKeysWhereTheyBelong) {
    Page page;
    ASSERT_TRUE(page.ready());
    page.outside()->setObjectName("outside");
    page.elsewhere()->setObjectName("outside");
    GetParam().walk(page);
    EXPECT_EQ(page.keys(), GetParam().keysOn);
}

// The user's own move while the keys wait: the one of the two outside
// controls that Qt did not park them on.
void userMoves(Page& page) {
    (QApplication::focusWidget() == page.outside() ? page.elsewhere() : page.outside())->setFocus(Qt::TabFocusReason);
}

INSTANTIATE_TEST_SUITE_P(
    Rebuilds, KeptKeysRoads,
    ::testing::Values(
        Road{"followTheirControl",
             [](Page& page) {
                 page.control("b")->setFocus(Qt::TabFocusReason);
                 page.rebuild();
             },
             "b"},
        Road{"waitWhileItIsDisabled",
             [](Page& page) {
                 page.control("b")->setFocus(Qt::TabFocusReason);
                 page.rebuild({.disabled = "b"});
                 page.rebuild({.disabled = "b"});
                 page.rebuild();
             },
             "b"},
        Road{"followTheirControlInTheRowOfItsName",
             [](Page& page) {
                 page.switchOf("second")->setFocus(Qt::TabFocusReason);
                 page.rebuild();
             },
             "second/switch"},
        Road{"waitOnTheContentWhileItIsDisabled",
             [](Page& page) {
                 page.control("b")->setFocus(Qt::TabFocusReason);
                 page.rebuild({.disabled = "b"});
             },
             "holder"},
        Road{"goToTheNearestControlBeforeItOnceThePageHasSettled",
             [](Page& page) {
                 page.control("b")->setFocus(Qt::TabFocusReason);
                 page.rebuild({.disabled = "b"});
                 page.rebuild({.disabled = "b", .settled = true});
             },
             "a"},
        Road{"stayWhereTheUserMovedThemMeanwhile",
             [](Page& page) {
                 page.control("b")->setFocus(Qt::TabFocusReason);
                 page.rebuild({.disabled = "b"});
                 userMoves(page);
                 page.rebuild();
             },
             "outside"},
        Road{"stayOutOfAPageLeftMeanwhile",
             [](Page& page) {
                 page.control("b")->setFocus(Qt::TabFocusReason);
                 page.rebuild({.disabled = "b"});
                 page.holder()->hide();
                 page.rebuild();
                 page.holder()->show();
                 page.rebuild();
             },
             "outside"},
        Road{"neverGoToAControlThatDiscardsWork",
             [](Page& page) {
                 page.control("b")->setFocus(Qt::TabFocusReason);
                 page.rebuild({.discarding = "b"});
             },
             "outside"},
        Road{"passOverAControlThatDiscardsWorkOnTheWayToTheNearestBefore",
             [](Page& page) {
                 page.named("first/switch")->setFocus(Qt::TabFocusReason);
                 page.rebuild({.disabled = "first/switch", .discarding = "b", .settled = true});
             },
             "a"},
        Road{"goToTheSameKindAtItsPositionWhereNoneHasTheName",
             [](Page& page) {
                 page.control("b")->setObjectName("gone");
                 page.control("gone")->setFocus(Qt::TabFocusReason);
                 page.rebuild();
             },
             "b"},
        Road{"areNotTakenFromOutsideTheContent",
             [](Page& page) {
                 page.outside()->setFocus(Qt::TabFocusReason);
                 page.rebuild();
             },
             "outside"}),
    [](const auto& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
