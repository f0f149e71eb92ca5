// The safety self-test: the real engine on a throw-away sandbox.
#include "Model/Model.h"

#include "Model/WorkPool.h"
#include "Support/Error.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <expected>
#include <filesystem>

namespace velmora {
namespace {

// Links followed, as a person looking for the file would.
bool exists(const std::string& path) {
    // With the error_code overload a path that cannot be examined counts as absent instead of
    // throwing.
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

// The default maker of runSelfTest(). It passes an empty exclusion list, so the user's own
// never-delete entries cannot change the outcome of the test.
std::unique_ptr<SafetyCore> liveEngine(const Fixture& sandbox) {
    return sandbox.core(Mode::live, {}, nullptr, systemNow);
}

} // namespace

// An empty maker brings the default back: runSelfTest() falls to liveEngine() when none is set.
void Model::setSelfTestEngine(SelfTestEngine maker) { m_selfTestEngine = std::move(maker); }

// Hands setSteps() a whole new list, the present steps and one more, and leaves m_steps itself
// unedited.
void Model::addStep(const QString& name, bool ok) {
    std::vector<TestStep> steps = m_steps;
    steps.push_back(TestStep{Uuid::random(), name.toStdString(), ok});
    setSteps(std::move(steps));
}

// Plans, executes and restores three requests, adding a step after each check. A check that comes
// out false is recorded and the run goes on; an engine error caught on the way ends it through
// stop(), with the steps gathered so far still listed.
QCoro::Task<> Model::runSelfTest() {
    setSteps({});
    setError(std::nullopt);

    std::shared_ptr<Fixture> sandbox;
    try {
        sandbox = std::make_shared<Fixture>();
    } catch (const std::exception& error) {
        setError(QString::fromStdString(userDescription(error)));
        co_return;
    }
    // Every way out below removes the sandbox before it reports.
    const auto stop = [this, sandbox](const std::string& description) {
        sandbox->cleanUp();
        setError(QString::fromStdString(description));
    };

    std::shared_ptr<SafetyCore> engine;
    try {
        engine = (m_selfTestEngine ? m_selfTestEngine : liveEngine)(*sandbox);
    } catch (const std::exception& error) {
        stop(userDescription(error));
        co_return;
    }

    const std::string cache = sandbox->path("Library/Caches/com.example.app");
    const std::string installer = sandbox->path("Downloads/instalace.dmg");
    const std::string document = sandbox->path("Documents/smlouva.pdf");
    // Two requests are meant to pass, one for each destination, and the document is there to be
    // refused.
    const std::vector<CleanupRequest> requests{
        {cache, "test", Destination::quarantine, std::nullopt},
        {installer, "test", Destination::trash, std::nullopt},
        {document, "test", Destination::trash, std::nullopt},
    };

    const QPointer<Model> alive(this);
    QFuture<CleanupPlan> planning = QtConcurrent::run(workPool(), [engine, requests] { return engine->prepare(requests); });
    const CleanupPlan plan = co_await planning;
    if (!alive) co_return;
    addStep(tr("Suchý běh nic nezměnil"), exists(cache));
    std::vector<std::string> refused;
    for (const RefusedItem& item : plan.refused) refused.push_back(item.path);
    // Compares the whole list: the step fails when nothing was refused, and also when the
    // installer was refused along with the document.
    addStep(tr("Dokument byl odmítnut"), refused == std::vector<std::string>{document});

    using Results = std::expected<std::vector<ItemResult>, std::string>;
    QFuture<Results> executing = QtConcurrent::run(workPool(), [engine, plan]() -> Results {
        try {
            return engine->execute(plan, false);
        } catch (const std::exception& error) {
            return std::unexpected(userDescription(error));
        }
    });
    const Results results = co_await executing;
    if (!alive) co_return;
    if (!results) {
        stop(results.error());
        co_return;
    }
    // True for an empty result list as well, so the step below also looks whether the cache has
    // really gone.
    const bool allDone = std::ranges::all_of(*results, [](const ItemResult& result) { return !result.error; });
    addStep(tr("Cache je v karanténě, instalační soubor v koši"), allDone && !exists(cache));
    addStep(tr("Dokument zůstal na místě"), exists(document));

    std::vector<LogRecord> records;
    try {
        records = engine->log().current();
    } catch (const std::exception& error) {
        stop(userDescription(error));
        co_return;
    }
    const auto done = std::ranges::count_if(records, [](const LogRecord& record) { return record.phase == Phase::done; });
    // Three requests less the refused document leave two finished records, the cache and the
    // installer.
    addStep(tr("Vše je zapsané v protokolu"), done == 2);

    // One restore at a time, each awaited before the next begins. The first failure ends the run,
    // so the last step is then not added at all.
    for (const ItemResult& result : *results) {
        QFuture<std::optional<std::string>> restoring =
            QtConcurrent::run(workPool(), [engine, id = result.id]() -> std::optional<std::string> {
                try {
                    engine->restore(id);
                    return std::nullopt;
                } catch (const std::exception& error) {
                    return userDescription(error);
                }
            });
        const std::optional<std::string> failure = co_await restoring;
        if (!alive) co_return;
        if (failure) {
            stop(*failure);
            co_return;
        }
    }
    addStep(tr("Obnova vrátila obě položky zpět"), exists(cache) && exists(installer));
    sandbox->cleanUp();
}

} // namespace velmora
