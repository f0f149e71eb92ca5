// The cleaning road: the junk scan, turning a selection into a plan,
// carrying out any confirmed plan, emptying the Trash, the report after a
// cleanup, and asking a running application to quit.
#include "Model/Model.h"

#include "Apps/AppProcess.h"
#include "Apps/Dock.h"
#include "Apps/LastUsed.h"
#include "Apps/UnusedApps.h"
#include "Model/WorkPool.h"
#include "Safety/SafetyError.h"
#include "Scanners/Rule.h"
#include "Scanners/Scanner.h"
#include "Services/Workspace.h"
#include "Support/Error.h"
#include "Support/PathText.h"
#include "Support/Unicode.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPointer>
#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <expected>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace velmora {
namespace {

using namespace std::chrono_literals;

constexpr int kHelperChecks = 30;
constexpr auto kHelperPause = 100ms;
constexpr auto kQuitRefreshDelay = 2s;
constexpr double kUnusedDays = 180;
constexpr std::size_t kNamedFailures = 5;

std::unordered_set<std::string> asLookup(const Model::Paths& paths) { return {paths.begin(), paths.end()}; }

// The form in which a plan item and a finding are the same item: the
// parent's real path plus the name, compared as the guard compares. A home
// reached through a link gives findings and approved paths different texts
// for one item, and the owner check must not lose the finding over that.
// Many items share a few folders, so each folder's real path is asked for
// once.
class OwnerKeys {
public:
    std::string operator()(const std::string& path) {
        const std::string parent = parentPath(path);
        auto [known, fresh] = m_realParents.try_emplace(parent);
        if (fresh) {
            const QString real = QFileInfo(QString::fromStdString(parent)).canonicalFilePath();
            known->second = real.isEmpty() ? parent : real.toStdString();
        }
        return normalized(joinComponents(pathComponents(known->second + "/" + lastPathComponent(path))));
    }

private:
    std::unordered_map<std::string, std::string> m_realParents;
};

// What confirming a Trash plan came to: the items' results, or the Trash
// as it is now, which the user has not confirmed yet.
using TrashOutcome = std::variant<std::vector<ItemResult>, TrashPlan>;

// The plan the user confirmed may belong to an engine another page has
// replaced since the scan, or have outlived its time: the engine then
// refuses it before touching anything. The current engine plans the Trash
// again; when that lists the very entries confirmed, as measured then, the
// confirmation holds for it; otherwise the new plan needs one of its own.
TrashOutcome emptyOnCurrentEngine(SafetyCore& core, const TrashPlan& confirmed,
                                  const std::function<void(std::size_t)>& progress) {
    try {
        return core.emptyTrash(confirmed, progress);
    } catch (const SafetyError& error) {
        if (error.kind() != SafetyError::Kind::unknownPlan && error.kind() != SafetyError::Kind::planExpired) throw;
    }
    TrashPlan current = core.prepareEmptyTrash();
    if (current.items != confirmed.items) return current;
    return core.emptyTrash(current, progress);
}

// A failed item's name with the engine's reason, when it gave one.
QString failureText(const ItemResult& result) {
    QString text = QString::fromStdString(lastPathComponent(result.path));
    QString reason = QString::fromStdString(result.error->explanation());
    if (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
    if (!reason.isEmpty()) text += QStringLiteral(" (") + reason + QLatin1Char(')');
    return text;
}

} // namespace

void Model::failCleanup(const QString& text) {
    setBusy(false);
    setError(text);
}

QCoro::Task<> Model::reloadChangedLists(bool rescan) {
    const QPointer<Model> alive(this);
    if (rescan) {
        QCoro::Task<> rescanning = scan();
        co_await std::move(rescanning);
        if (!alive) co_return;
    }
    // A home with no application at all still has its leftovers listed,
    // and what a plan removed of them must leave the list.
    if (!m_installed.empty() || m_appsLoad.read) {
        QCoro::Task<> reloading = loadApps();
        co_await std::move(reloading);
    }
}

QCoro::Task<> Model::scan() {
    setBusy(true);
    setError(std::nullopt);
    setMessage(std::nullopt);
    setPlan(std::nullopt);

    std::shared_ptr<SafetyCore> core;
    std::vector<Rule> rules;
    try {
        core = makeCore();
        rules = Rule::bundled();
    } catch (const std::exception& error) {
        failCleanup(QString::fromStdString(userDescription(error)));
        co_return;
    }
    const PathGuard guard = pathGuard();
    refreshRunning();

    const Date scanTime = now();
    const QPointer<Model> alive(this);
    const std::unordered_set<std::string> running = asLookup(m_running);
    struct Found {
        std::vector<Finding> findings;
        Paths preselected;
        std::vector<bool> ticked;
    };
    // The preselection of 50,000 findings is tens of thousands of paths to
    // copy and sort: made beside the scan, not on the window's thread.
    QFuture<Found> finding = QtConcurrent::run(workPool(), [guard, rules, scanTime, running] {
        Found found{Scanner(guard, rules).scan(scanTime), {}, {}};
        found.ticked.resize(found.findings.size());
        for (std::size_t i = 0; i < found.findings.size(); ++i) {
            const Finding& item = found.findings[i];
            // What the scan could not list is unseen, and what sits on a disk that keeps no
            // mark of its entries cannot be set aside: the user ticks either, never the scan.
            if (item.level != Level::safe || item.measurement.unreadable > 0 || item.unmarked
                || !item.blockers(running).empty())
                continue;
            found.preselected.insert(item.path);
            found.ticked[i] = true;
        }
        return found;
    });
    // QCoro's co_await on a QFuture copies the result; 50,000 findings, a
    // plan or a journal of as many items are awaited as a void future and
    // then moved out.
    QFuture<void> scanned(finding);
    co_await scanned;
    if (!alive) co_return;
    Found found = finding.takeResult();
    storeScan(std::move(found.findings), std::move(found.preselected), std::move(found.ticked));

    QFuture<TrashPlan> trashPlanning = QtConcurrent::run(workPool(), [core] { return core->prepareEmptyTrash(); });
    QFuture<void> trashPlanned(trashPlanning);
    co_await trashPlanned;
    if (!alive) co_return;
    setTrash(trashPlanning.takeResult());
    // The Trash as it is now ends the count of an emptying that preceded the scan.
    setEmptyProgress(std::nullopt);

    const std::vector<std::string> dirs{m_fixture ? m_fixture->applications() : "/Applications",
                                        m_home + "/Applications"};
    QFuture<std::vector<UnusedApp>> unusedSearch = QtConcurrent::run(workPool(), [dirs, running, scanTime] {
        return unusedApps(dirs, running, kUnusedDays, scanTime, spotlightLastUsed);
    });
    std::vector<UnusedApp> unused = co_await unusedSearch;
    if (!alive) co_return;
    setUnused(std::move(unused));

    refreshApps();
    setCloudTrash(cloudTrashCount(m_home));
    setScanned(true);
    setBusy(false);
}

void Model::refreshApps() {
    const std::int32_t self = static_cast<std::int32_t>(QCoreApplication::applicationPid());
    std::vector<RunningApp> apps;
    for (const RunningApplication& app : m_workspace->runningApplications()) {
        if (app.pid == self || app.bundleIdentifier == "com.apple.finder") continue;
        apps.push_back({app.pid, app.name.empty() ? std::string("?") : app.name, app.bytes, app.executable});
    }
    std::ranges::stable_sort(apps, std::ranges::greater{}, &RunningApp::bytes);
    setApps(std::move(apps));
}

std::int64_t Model::cloudTrashCount(const std::string& home) {
    const QDir trash(QString::fromStdString(home + "/Library/Mobile Documents/.Trash"));
    const QStringList names = trash.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return std::ranges::count_if(names, [](const QString& name) { return name != QLatin1String(".DS_Store"); });
}

Model::Paths Model::selectablePaths() const {
    const std::unordered_set<std::string> running = asLookup(m_running);
    Paths paths;
    for (const Finding& found : *m_findings)
        if (!found.unmarked && found.blockers(running).empty()) paths.insert(found.path);
    return paths;
}

QCoro::Task<> Model::prepareClean() {
    // Planning 50,000 findings takes seconds on a loaded machine: a second
    // press meanwhile would plan them all again and open a second dialog.
    if (!m_core || m_planning) co_return;
    setPlanning(true);
    const std::shared_ptr<SafetyCore> core = m_core;
    setUninstalling(std::nullopt);
    refreshRunning();

    // Going through 50,000 findings held the window a third of a second
    // under load: the pass runs on a worker, over the findings the Model
    // shares and a copy of their ticks, and the press returns at once.
    struct Prepared {
        CleanupPlan plan;
        std::vector<std::string> skipped;
    };
    QFuture<Prepared> planning = QtConcurrent::run(
        workPool(), [core, findings = m_findings, ticked = m_findingSelected, running = asLookup(m_running)] {
            Prepared prepared;
            std::vector<CleanupRequest> requests;
            for (std::size_t i = 0; i < findings->size() && i < ticked.size(); ++i) {
                if (!ticked[i]) continue;
                const Finding& found = (*findings)[i];
                if (!found.blockers(running).empty())
                    prepared.skipped.push_back(found.name());
                else
                    requests.push_back(found.request());
            }
            prepared.plan = core->prepare(requests);
            return prepared;
        });
    const QPointer<Model> alive(this);
    QFuture<void> planned(planning);
    co_await planned;
    if (!alive) co_return;
    // Cleared before the dialog opens, so the button is back for the keys to
    // return to once it closes.
    setPlanning(false);
    // A rescan meanwhile built a new engine, which knows no plan of this
    // one, and lists the findings anew: a dialog of this plan could only end
    // in "Potvrzení vypršelo", so none opens, and the next press plans anew.
    if (m_core != core) {
        letGoOnWorker(std::make_shared<Prepared>(planning.takeResult()));
        co_return;
    }
    Prepared prepared = planning.takeResult();
    setSkippedRunning(std::move(prepared.skipped));
    setPlan(std::move(prepared.plan));
    setConfirmPlan(true);
}

std::shared_ptr<SafetyCore> Model::beginRunOnCore() {
    if (!m_core) {
        setError(tr("Jádro není připravené. Spusť sken znovu."));
        return nullptr;
    }
    setBusy(true);
    setError(std::nullopt);
    setMessage(std::nullopt);
    return m_core;
}

QCoro::Task<> Model::executePlan(CleanupPlan plan) {
    const std::shared_ptr<SafetyCore> core = beginRunOnCore();
    if (!core) co_return;

    const QPointer<Model> alive(this);
    const std::optional<InstalledApp> app = m_uninstalling;
    if (app) {
        setUninstalling(std::nullopt);
        if (plan.items.empty() || plan.items.front().approved.path != app->path) {
            failCleanup(tr("Aplikaci nejde odinstalovat, nic se nezměnilo."));
            co_return;
        }
        const QString name = QString::fromStdString(app->name);
        if (isRunning(*app)) {
            failCleanup(tr("%1 mezitím běží. Ukonči ji a zkus to znovu.").arg(name));
            co_return;
        }
        terminateHelpers(m_helpers, app->path);
        // The helpers get a moment to save and exit; the window stays live meanwhile.
        for (int check = 0; check < kHelperChecks && !processes(app->path).empty(); ++check) {
            QCoro::Task<> pause = QCoro::sleepFor(kHelperPause);
            co_await std::move(pause);
            if (!alive) co_return;
        }
        if (isRunning(*app)) {
            failCleanup(tr("%1 mezitím běží. Nic se neodstranilo.").arg(name));
            co_return;
        }
    }

    // Only a finding whose application runs can stop the plan; with none
    // running, no item needs to be looked up.
    refreshRunning();
    const std::unordered_set<std::string> running = asLookup(m_running);
    OwnerKeys ownerKey;
    std::unordered_set<std::string> blocked;
    for (const Finding& found : *m_findings)
        if (!found.blockers(running).empty()) blocked.insert(ownerKey(found.path));
    if (!blocked.empty()) {
        for (const PlanItem& item : plan.items) {
            if (blocked.contains(ownerKey(item.approved.path))) {
                failCleanup(tr("Některá aplikace se mezitím spustila. Nic se neodstranilo, zkus to znovu."));
                co_return;
            }
        }
    }

    const bool stopOnFailure = app.has_value();
    QFuture<std::expected<std::vector<ItemResult>, std::string>> executing = QtConcurrent::run(workPool(),
        [core, plan = std::move(plan), stopOnFailure]() -> std::expected<std::vector<ItemResult>, std::string> {
            try {
                return core->execute(plan, stopOnFailure);
            } catch (const std::exception& error) {
                return std::unexpected(userDescription(error));
            }
        });
    QFuture<void> executed(executing);
    co_await executed;
    if (!alive) co_return;
    std::expected<std::vector<ItemResult>, std::string> results = executing.takeResult();
    if (!results) {
        failCleanup(QString::fromStdString(results.error()));
        co_return;
    }

    if (app && m_dock) Dock::remove(app->path, app->bundleId, *m_dock);
    QCoro::Task<> applying = applyResults(std::move(*results), core);
    co_await std::move(applying);
}

QCoro::Task<> Model::emptyTrash(TrashPlan plan) {
    const std::shared_ptr<SafetyCore> core = beginRunOnCore();
    if (!core) co_return;

    // Tens of thousands of entries take the engine most of a minute: the
    // pages count them as they go, as a permanent deletion's are counted.
    const auto total = static_cast<std::int64_t>(plan.items.size());
    setEmptyProgress(std::pair<std::int64_t, std::int64_t>(0, total));
    const QPointer<Model> alive(this);
    QObject relay;
    const auto progress = relayProgress(relay, total, &Model::setEmptyProgress);
    QFuture<std::expected<TrashOutcome, std::string>> emptying = QtConcurrent::run(
        workPool(), [core, plan = std::move(plan), progress]() -> std::expected<TrashOutcome, std::string> {
            try {
                return emptyOnCurrentEngine(*core, plan, progress);
            } catch (const std::exception& error) {
                return std::unexpected(userDescription(error));
            }
        });
    QFuture<void> emptied(emptying);
    co_await emptied;
    if (!alive) co_return;
    std::expected<TrashOutcome, std::string> outcome = emptying.takeResult();
    if (!outcome) {
        setEmptyProgress(std::nullopt);
        failCleanup(QString::fromStdString(outcome.error()));
        co_return;
    }
    if (TrashPlan* current = std::get_if<TrashPlan>(&*outcome)) {
        setEmptyProgress(std::nullopt);
        setBusy(false);
        const bool anything = !current->items.empty();
        setTrash(std::move(*current));
        // With nothing left to confirm the dialog has closed for good, and
        // the banner says why nothing was deleted.
        if (anything)
            setConfirmTrash(true);
        else
            setMessage(tr("Koš už je prázdný."));
        co_return;
    }
    // The count stands until the rescan lists the Trash again: the plan
    // emptied would otherwise read as the Trash meanwhile.
    QCoro::Task<> applying = applyResults(std::get<std::vector<ItemResult>>(std::move(*outcome)), core);
    co_await std::move(applying);
    if (!alive) co_return;
    setEmptyProgress(std::nullopt);
}

QCoro::Task<> Model::applyResults(std::vector<ItemResult> results, std::shared_ptr<SafetyCore> core) {
    // At 50,000 items, copying their paths or freeing them held the window:
    // the paths are moved out, and what is left goes on a worker.
    std::vector<ItemResult> failed;
    std::vector<std::string> done;
    done.reserve(results.size());
    for (ItemResult& result : results) {
        if (result.error)
            failed.push_back(std::move(result));
        else
            done.push_back(std::move(result.path));
    }
    letGoOnWorker(std::make_shared<std::vector<ItemResult>>(std::move(results)));

    if (m_storage)
        editStorage([&](std::optional<StorageMap>& map) { map->remove(done); });
    if (m_duplicates && !m_duplicates->groups.empty()) {
        // Each removal walks the whole report; a cleanup of many findings
        // holds few of its copies, so only those are removed.
        std::unordered_set<std::string_view> copies;
        for (const DuplicateGroup& group : m_duplicates->groups)
            for (const DuplicateFile& file : group.files) copies.insert(file.path);
        std::vector<std::string_view> listed;
        for (const std::string& path : done)
            if (copies.contains(path)) listed.push_back(path);
        if (!listed.empty()) {
            editDuplicates([&](std::optional<DuplicateReport>& report) {
                for (const std::string_view path : listed) report->remove(std::string(path));
            });
            // Only copies of the report are ever selected.
            if (!m_dupSelected.empty()) {
                Paths dupSelected = m_dupSelected;
                for (const std::string_view path : listed) dupSelected.erase(std::string(path));
                setDupSelected(std::move(dupSelected));
            }
        }
    }
    const std::size_t doneCount = done.size();
    letGoOnWorker(std::make_shared<std::vector<std::string>>(std::move(done)));

    // The journal holds a record per item and step: read on a worker thread.
    const QPointer<Model> alive(this);
    QFuture<std::vector<LogRecord>> reading = QtConcurrent::run(workPool(), [core] {
        try {
            return core->log().current();
        } catch (const std::exception&) {
            // The history page shows the journal's trouble on its next reload;
            // the report of what was removed still matters more here.
            return std::vector<LogRecord>{};
        }
    });
    QFuture<void> read(reading);
    co_await read;
    if (!alive) co_return;
    setHistory(reading.takeResult());
    setBusy(false);

    QCoro::Task<> reloading = reloadChangedLists(true);
    co_await std::move(reloading);
    if (!alive) co_return;

    QString report = tr("Hotovo: %1 položek.").arg(doneCount);
    if (failed.empty()) {
        setMessage(report);
        co_return;
    }
    QStringList names;
    for (std::size_t i = 0; i < std::min(failed.size(), kNamedFailures); ++i)
        names << failureText(failed[i]);
    report += QLatin1Char(' ') +
              tr("Nepodařilo se %1: %2").arg(QString::number(failed.size()), names.join(QStringLiteral(", ")));
    // The rescan preselects what is still there, and an item that just
    // failed would stand ticked as if nothing had happened: it stays listed,
    // unticked, for the user to choose again once the reason is dealt with.
    OwnerKeys ownerKey;
    std::unordered_set<std::string> failedKeys;
    for (const ItemResult& result : failed) failedKeys.insert(ownerKey(result.path));
    Paths selected = m_selected;
    std::erase_if(selected, [&](const std::string& path) { return failedKeys.contains(ownerKey(path)); });
    setSelected(std::move(selected));
    setError(report);
}

void Model::quit(const RunningApp& app) {
    const std::vector<RunningApplication> running = m_workspace->runningApplications();
    const auto current = std::ranges::find(running, app.pid, &RunningApplication::pid);
    // Name and executable guard against a pid that another program has taken
    // over since the list was read; the workspace checks the executable again
    // on a pinned process before it signals.
    const bool qualifies = current != running.end() && !current->name.empty() && current->name == app.name &&
                           (app.executable.empty() || app.executable == current->executable);
    const QString name = QString::fromStdString(app.name);
    if (qualifies && m_workspace->terminate(current->pid, current->executable)) {
        setMessage(tr("Požádal jsem %1 o ukončení.").arg(name));
        setError(std::nullopt);
    } else {
        setMessage(std::nullopt);
        setError(tr("%1 se nepodařilo ukončit.").arg(name));
    }
    QTimer::singleShot(kQuitRefreshDelay, this, [this] {
        refreshRunning();
        refreshApps();
    });
}

} // namespace velmora
