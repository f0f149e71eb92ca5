// The walk-throughs' row click lands on the item it was asked for, even when
// the list changes while the click waits for the events queued before it (a
// page's list follows a check on a worker thread, whose answer may be queued
// just then), and lands nowhere when that item has gone meanwhile.
#include "VelmoraMain/Doubles/ListRows.h"

#include <QListView>
#include <QStringListModel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

namespace velmora {
namespace {

struct QueuedListChange {
    const char* name;
    std::function<void(QStringListModel&)> change;
    std::optional<QString> clicked;  // none: the click must land nowhere
};

void PrintTo(const QueuedListChange& change, std::ostream* out) { *out << change.name; }

class ClickRowWhileTheListChanges : public ::testing::TestWithParam<QueuedListChange> {};

TEST_P(ClickRowWhileTheListChanges, ClicksTheItemAskedForOrNothing) {
    QStringListModel rows({QStringLiteral("první"), QStringLiteral("druhý"), QStringLiteral("třetí")});
    QListView view;
    view.setModel(&rows);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    std::optional<QString> clicked;
    QObject::connect(&view, &QAbstractItemView::clicked, [&](const QModelIndex& index) { clicked = index.data().toString(); });

    QMetaObject::invokeMethod(&rows, [&] { GetParam().change(rows); }, Qt::QueuedConnection);
    const bool landed = test::clickRow(view, 1, [](const QRect& row) { return row; });

    EXPECT_EQ(landed, GetParam().clicked.has_value());
    EXPECT_EQ(clicked, GetParam().clicked);
}

INSTANTIATE_TEST_SUITE_P(
    ListRows, ClickRowWhileTheListChanges,
    ::testing::Values(
        QueuedListChange{"RowPutInAbove",
                         [](QStringListModel& rows) {
                             rows.insertRows(0, 1);
                             rows.setData(rows.index(0), QStringLiteral("nový"));
                         },
                         QStringLiteral("druhý")},
        QueuedListChange{"RowAboveTakenOut", [](QStringListModel& rows) { rows.removeRows(0, 1); },
                         QStringLiteral("druhý")},
        QueuedListChange{"TheRowItselfTakenOut", [](QStringListModel& rows) { rows.removeRows(1, 1); },
                         std::nullopt}),
    [](const ::testing::TestParamInfo<QueuedListChange>& info) { return std::string(info.param.name); });

} // namespace
} // namespace velmora
