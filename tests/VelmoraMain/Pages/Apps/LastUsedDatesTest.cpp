// An application's last use as the pages show it, read from the access time
// of its main executable: the date on the applications page and the smart
// scan's list of applications unused for over 180 days, for times up to the
// latest one ext4 keeps (2446), beyond what a Date holds (2262-04-11).
#include "Model/Model.h"
#include "Model/WorkPool.h"
#include "Pages/Apps/AppsView.h"
#include "Pages/Cleaning/SmartView.h"
#include "Support/AccessTime.h"
#include "VelmoraMain/Doubles/PlantedApps.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <QLabel>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace velmora {
namespace {

constexpr std::int64_t kNowSeconds = 1'749'988'800;  // 2025-06-15 12:00 UTC

struct LastUseCase {
    const char* rule;
    std::int64_t seconds;  // the executable's access time, since 1970
    const char* shown;     // the date the pages write, in UTC
    bool listed;           // among the applications unused for over 180 days
};

// Dates are written in the local zone; these tests read them in UTC.
class UtcZone {
public:
    UtcZone() : m_zone(qgetenv("TZ")), m_hadZone(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", "UTC");
        ::tzset();
    }
    ~UtcZone() {
        if (m_hadZone)
            qputenv("TZ", m_zone);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    UtcZone(const UtcZone&) = delete;
    UtcZone& operator=(const UtcZone&) = delete;

private:
    QByteArray m_zone;
    bool m_hadZone;
};

QStringList labelsContaining(const QWidget& page, const QString& part) {
    QStringList found;
    for (const QLabel* label : page.findChildren<QLabel*>())
        if (label->text().contains(part)) found << label->text();
    return found;
}

class LastUsedDates : public ::testing::TestWithParam<LastUseCase> {
protected:
    void TearDown() override {
        // A load the page started may still wait for its worker.
        workPool()->waitForDone();
        QCoreApplication::processEvents();
    }
};

TEST_P(LastUsedDates, StayInRangeOnTheApplicationsPageAndInTheSmartScan) {
    const LastUseCase& c = GetParam();
    const UtcZone utc;
    auto fixture = std::make_shared<Fixture>();
    const std::string app = test::plantApp(fixture->applications(), "Daleko", "org.example.daleko");
    const std::string executable = app + "/Contents/MacOS/Daleko";
    if (const std::string why = test::setAccessTime(executable, c.seconds); !why.empty()) GTEST_SKIP() << why;

    test::TestFacilities doubles;
    ModelFacilities facilities = doubles.facilities();
    facilities.clock = [] { return Date{std::chrono::seconds{kNowSeconds}}; };
    Model model(fixture, facilities);

    test::waitFor(model.loadApps());
    ASSERT_EQ(model.installed().size(), 1U);
    model.setPickedApp(app);
    AppsView apps(model);
    const QString facts = QString::fromStdString(app) +
                          QStringLiteral("\nVerze 1.0, Mimo App Store\nNaposledy otevřená: ") + QString::fromUtf8(c.shown);
    EXPECT_EQ(labelsContaining(apps, QStringLiteral("Naposledy otevřená")), QStringList{facts});

    test::waitFor(model.scan());
    const bool listed =
        std::ranges::any_of(model.unused(), [&](const UnusedApp& unused) { return unused.path == app; });
    EXPECT_EQ(listed, c.listed);
    SmartView smart(model);
    smart.setDetail(true);
    const QStringList rows = labelsContaining(smart, QStringLiteral("Naposledy otevřená"));
    EXPECT_EQ(rows, c.listed ? QStringList{QStringLiteral("Naposledy otevřená ") + QString::fromUtf8(c.shown)}
                             : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    AccessTimes, LastUsedDates,
    ::testing::Values(LastUseCase{"unusedForHalfAYear", kNowSeconds - 181 * 86'400, "16.12.2024", true},
                      LastUseCase{"usedTomorrow", kNowSeconds + 86'400, "16.06.2025", false},
                      LastUseCase{"pastTheClocksSpan", 9'223'372'800, "11.04.2262", false},
                      LastUseCase{"ext4sLatestTime", 15'032'385'535, "11.04.2262", false}),
    [](const ::testing::TestParamInfo<LastUseCase>& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
