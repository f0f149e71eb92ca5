// The delete-for-good dialogs state the size of everything they delete: the
// sum over several items of different sizes, never one item's size alone.
// Each item of a list is large enough to change the rounded figure (tens of
// megabytes where the title shows hundredths of a gigabyte), so a sum that
// left any one of them out would show another title.
#include "Model/Model.h"
#include "Shell/Confirmations.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

TrashItem trashEntry(std::string name, std::int64_t bytes) {
    TrashItem item;
    item.path = "/h/.Trash/" + std::move(name);
    item.measurement.bytes = bytes;
    return item;
}

LogRecord stored(std::string path, Destination destination, std::int64_t bytes) {
    LogRecord record;
    record.id = Uuid::random();
    record.phase = Phase::done;
    record.originalPath = std::move(path);
    record.destination = destination;
    record.bytes = bytes;
    return record;
}

struct SizeCase {
    const char* rule;
    Confirmation kind;
    std::function<void(Model&)> arrange;
    QString title;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.rule; }

class DeleteForGoodSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DeleteForGoodSize, TheTitleCarriesTheWholeSize) {
    const SizeCase& c = GetParam();
    test::TestFacilities doubles;
    Model model(nullptr, doubles.facilities("/nonexistent/home"));
    QWidget window;
    window.show();
    Confirmations confirmations(model, &window);
    c.arrange(model);

    auto* dialog = qobject_cast<QMessageBox*>(confirmations.dialog(c.kind).openDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), c.title);
    dialog->reject();
}

INSTANTIATE_TEST_SUITE_P(
    SeveralItems, DeleteForGoodSize,
    ::testing::Values(
        SizeCase{"trash", Confirmation::trash,
                 [](Model& model) {
                     TrashPlan plan;
                     plan.items = {trashEntry("film.mov", 1'000'000'000), trashEntry("Fotky", 200'000'000),
                                   trashEntry("a.txt", 30'000'000)};
                     model.setTrash(plan);
                     model.setConfirmTrash(true);
                 },
                 QStringLiteral("Trvale smazat 3 položek z koše (1,23 GB)?")},
        SizeCase{"purgeAll", Confirmation::purgeAll,
                 [](Model& model) {
                     model.setPurgingAll(shareRecords({stored("/h/Library/Caches/A", Destination::quarantine, 450'000'000),
                                                        stored("/h/Downloads/b.dmg", Destination::trash, 2'000'000'000),
                                                        stored("/h/Downloads/c.zip", Destination::trash, 60'000'000)}));
                     model.setConfirmPurgeAll(true);
                 },
                 QStringLiteral("Trvale smazat všech 3 položek (2,51 GB)?")},
        SizeCase{"purgeOne", Confirmation::purge,
                 [](Model& model) {
                     model.setPurging(stored("/h/Downloads/b.dmg", Destination::trash, 2'340'000'000));
                     model.setConfirmPurge(true);
                 },
                 QStringLiteral("Trvale smazat \u201Eb.dmg\u201C (2,34 GB)?")}),
    [](const auto& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
