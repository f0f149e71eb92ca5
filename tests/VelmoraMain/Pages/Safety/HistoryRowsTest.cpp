// The history list's model: what a new set of records tells the view. A
// restore or a deletion takes out just its rows, a deletion of everything
// in one step, and new records go in where they stand; the view hears of a
// whole new layout only when the change is neither. Each list is a new one,
// and the list before is let go: the rows must read the new list alone.
#include "Model/Model.h"
#include "Pages/Safety/HistoryRows.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace velmora {
namespace {

LogRecord numbered(int number) {
    LogRecord record;
    record.id = Uuid::random();
    record.phase = Phase::done;
    record.originalPath = "/home/ann/Downloads/soubor " + std::to_string(number);
    record.storedPath = "/home/ann/.Trash/soubor " + std::to_string(number);
    return record;
}

std::vector<int> firstNumbers(int count) {
    std::vector<int> numbers(static_cast<std::size_t>(count));
    std::iota(numbers.begin(), numbers.end(), 0);
    return numbers;
}

std::vector<int> everyOther(int count) {
    std::vector<int> numbers;
    for (int number = 0; number < count; number += 2) numbers.push_back(number);
    return numbers;
}

struct RowsCase {
    const char* rule;
    std::vector<int> before;
    std::vector<int> after;
    std::vector<std::string> told;  // "-first..last", "+first..last" or "reset", in order
};

void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.rule; }

class HistoryRowsChange : public ::testing::TestWithParam<RowsCase> {
protected:
    test::TestFacilities m_doubles;
    Model m_model{nullptr, m_doubles.facilities("/nonexistent/velmora-home")};
};

TEST_P(HistoryRowsChange, TellsTheViewJustWhatChanged) {
    const RowsCase& c = GetParam();
    std::vector<LogRecord> all;
    for (int number = 0; number < 200; ++number) all.push_back(numbered(number));
    const auto pick = [&](const std::vector<int>& numbers) {
        std::vector<LogRecord> records;
        for (const int number : numbers) records.push_back(all.at(static_cast<std::size_t>(number)));
        return shareRecords(std::move(records));
    };
    HistoryRows rows(m_model);
    rows.setRecords(pick(c.before));

    std::vector<std::string> told;
    const auto range = [](char sign, int first, int last) {
        return sign + std::to_string(first) + ".." + std::to_string(last);
    };
    QObject::connect(&rows, &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int last) { told.push_back(range('-', first, last)); });
    QObject::connect(&rows, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { told.push_back(range('+', first, last)); });
    QObject::connect(&rows, &QAbstractItemModel::modelReset, [&] { told.push_back("reset"); });

    rows.setRecords(pick(c.after));

    EXPECT_EQ(told, c.told);
    EXPECT_EQ(*rows.records(), *pick(c.after));
    ASSERT_EQ(rows.rowCount(), static_cast<int>(c.after.size()));
    for (int row = 0; row < rows.rowCount(); ++row)
        EXPECT_EQ(rows.index(row).data().toString().toStdString(),
                  "soubor " + std::to_string(c.after.at(static_cast<std::size_t>(row))));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, HistoryRowsChange,
    ::testing::Values(
        RowsCase{"unchanged", {0, 1, 2}, {0, 1, 2}, {}},
        RowsCase{"oneRestored", {0, 1, 2, 3, 4}, {0, 1, 3, 4}, {"-2..2"}},
        RowsCase{"everythingDeletedAtOnce", firstNumbers(200), {}, {"-0..199"}},
        RowsCase{"stretchesGoLastFirst", {0, 1, 2, 3, 4, 5}, {0, 3, 5}, {"-4..4", "-1..2"}},
        RowsCase{"newOnTop", {2, 3, 4}, {0, 1, 2, 3, 4}, {"+0..1"}},
        RowsCase{"newInSeveralPlaces", {1, 3}, {0, 1, 2, 3, 4}, {"+0..0", "+2..2", "+4..4"}},
        RowsCase{"reordered", {0, 1, 2}, {2, 0, 1}, {"reset"}},
        RowsCase{"someGoneSomeNew", {0, 1, 2}, {0, 2, 3}, {"reset"}},
        RowsCase{"scatteredOverManyStretches", firstNumbers(200), everyOther(200), {"reset"}}),
    [](const auto& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
