// The application catalog, the related files of the chosen application,
// leftovers, and the plans that uninstall an application or remove leftovers.
#include "Model/Model.h"

#include "Apps/AppCatalog.h"
#include "Apps/LastUsed.h"
#include "Model/WorkPool.h"
#include "Support/Error.h"
#include "System/SystemLeftovers.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace velmora {
namespace {

constexpr const char* kCaskroom = "/opt/homebrew/Caskroom";

} // namespace

std::string Model::applicationsDir() const { return m_fixture ? m_fixture->applications() : "/Applications"; }

// Works in stages: history, application list, leftovers, then the earlier pick. The busy flag is
// cleared only on failure or at the very end, so it stays set while the list is already visible.
// Every wait is followed by a check of the weak pointer, because the model can be destroyed while
// the coroutine is suspended.
QCoro::Task<> Model::loadApps() {
    setBusy(true);
    std::shared_ptr<SafetyCore> core;
    try {
        core = makeCore();
    } catch (const std::exception& error) {
        setError(QString::fromStdString(userDescription(error)));
        setAppsLoad({.read = false, .failure = m_error});
        setBusy(false);
        co_return;
    }
    const QPointer<Model> alive(this);
    // The callback records the failure and clears the busy flag itself, because the early return
    // after the wait does neither.
    QCoro::Task<bool> reading = reloadHistory(core, [this](const std::exception_ptr& error) {
        setError(QString::fromStdString(userDescription(error)));
        setAppsLoad({.read = false, .failure = m_error});
        setBusy(false);
    });
    if (!co_await std::move(reading) || !alive) co_return;
    refreshRunning();

    // The catalog is copied into each worker lambda, so the workers read no members of the model.
    const AppCatalog catalog(pathGuard(), applicationsDir(), kCaskroom);
    QFuture<std::vector<InstalledApp>> listing =
        QtConcurrent::run(workPool(), [catalog] { return catalog.installed(spotlightLastUsed); });
    const std::vector<InstalledApp> apps = co_await listing;
    if (!alive) co_return;
    // Published before the leftover search, so the list shows while it runs.
    setInstalled(apps);
    setAppsLoad({.read = true, .failure = std::nullopt});

    // With a fixture the system folders are left out, so applications of the real system cannot
    // vouch for an identifier in the fixture.
    std::vector<std::string> identifierFolders{applicationsDir(), m_home + "/Applications"};
    if (!m_fixture) {
        identifierFolders.emplace_back("/System/Applications");
        identifierFolders.emplace_back("/System/Library/CoreServices");
    }
    QFuture<std::set<std::string>> identifying =
        QtConcurrent::run(workPool(), [identifierFolders] { return AppCatalog::knownIdentifiers(identifierFolders); });
    std::set<std::string> known = co_await identifying;
    if (!alive) co_return;
    // A program can run from a folder that was not read; adding its identifier keeps its files
    // from being listed as leftovers.
    known.insert(m_running.begin(), m_running.end());

    std::vector<std::string> names;
    names.reserve(apps.size());
    for (const InstalledApp& app : apps) names.push_back(app.name);

    // Linux keeps no registry of applications beyond the folders read above
    // and the running programs, which the known set already holds; nothing
    // else can vouch for an identifier.
    QFuture<Leftovers> searching = QtConcurrent::run(workPool(), [catalog, known, names] {
        return catalog.orphans(known, names, [](const std::string&) { return false; });
    });
    Leftovers found = co_await searching;
    if (!alive) co_return;
    setUnidentifiedApps(std::move(found.unidentified));
    setOrphans(std::move(found.groups));
    // Ticks from an earlier search are dropped, since their paths may be missing from the new
    // groups.
    setSelectedOrphans({});

    // Must follow the publishing of the new list, because pick looks the path up in m_installed.
    // An application that is gone loses its pick instead.
    if (m_pickedApp) {
        const std::string picked = *m_pickedApp;
        if (std::ranges::any_of(apps, [&](const InstalledApp& app) { return app.path == picked; })) {
            QCoro::Task<> repick = pick(picked);
            co_await std::move(repick);
            if (!alive) co_return;
        } else {
            setPickedApp(std::nullopt);
        }
    }
    setBusy(false);
}

// Everything tied to the previous pick is emptied before the first wait, so its files never appear
// under the new one. An empty or unknown path ends there.
QCoro::Task<> Model::pick(std::optional<std::string> path) {
    setPickedApp(path);
    setRelated({});
    setSelectedRelated({});
    setSystemParts({});
    if (!path) co_return;
    const auto found = std::ranges::find(m_installed, *path, &InstalledApp::path);
    if (found == m_installed.end()) co_return;
    // Copied because m_installed may be replaced during the wait, which would invalidate the
    // iterator.
    const InstalledApp app = *found;

    const QPointer<Model> alive(this);
    const AppCatalog catalog(pathGuard(), applicationsDir(), kCaskroom);
    QFuture<std::vector<RelatedFile>> reading =
        QtConcurrent::run(workPool(), [catalog, app, others = m_installed] { return catalog.related(app, others); });
    // If A is picked and then B, the result for A finds B in m_pickedApp and is discarded.
    std::vector<RelatedFile> related = co_await reading;
    // The user may have chosen again while the files were read.
    if (!alive || m_pickedApp != path) co_return;

    // Only certain matches are ticked in advance; the rest are listed for the user to decide. The
    // paths are gathered before the list is moved away.
    Paths certain;
    for (const RelatedFile& file : related)
        if (file.certain) certain.insert(file.path);
    setRelated(std::move(related));
    setSystemParts(systemLeftovers(app.bundleId, "/Library"));
    setSelectedRelated(std::move(certain));
}

// Only prepares a plan and asks for confirmation. The application is taken by value so that it
// outlives the suspension.
QCoro::Task<> Model::uninstall(InstalledApp app) {
    setError(std::nullopt);
    setMessage(std::nullopt);
    setSkippedRunning({});
    if (isRunning(app)) {
        setError(tr("%1 běží. Nejdřív ji ukonči.").arg(QString::fromStdString(app.name)));
        co_return;
    }
    // The main program was ruled out above, so whatever still runs from this path is published as
    // helpers and does not stop the uninstall.
    setHelpers(processes(app.path));
    const std::shared_ptr<SafetyCore> core = makeCoreOrReport();
    if (!core) co_return;

    const std::string reason = "Odinstalace: " + app.name;
    // The application goes first because the check after preparation looks for it at the front of
    // the plan.
    std::vector<CleanupRequest> requests{{app.path, reason, Destination::trash, std::nullopt}};
    for (const RelatedFile& file : m_related)
        if (m_selectedRelated.contains(file.path))
            requests.push_back({file.path, reason, Destination::trash, std::nullopt});
    const QPointer<Model> alive(this);
    // The worker shares ownership of the core, so preparation can finish even if the model is
    // gone.
    QFuture<CleanupPlan> preparing = QtConcurrent::run(workPool(), [core, requests] { return core->prepare(requests); });
    CleanupPlan plan = co_await preparing;
    if (!alive) co_return;

    // If the application was refused but a related file was approved, the front item is that file
    // and the plan is not offered; the first refusal is shown instead.
    if (!plan.items.empty() && plan.items.front().approved.path == app.path) {
        setUninstalling(std::move(app));
        setPlan(std::move(plan));
        setConfirmPlan(true);
    } else if (!plan.refused.empty()) {
        setError(QString::fromStdString(plan.refused.front().refusal.explanation()));
    } else {
        setError(tr("Aplikaci nejde odinstalovat."));
    }
}

// Requests are built from the groups, so a selected path that no longer belongs to one is ignored.
// Leftovers go to quarantine, whereas uninstall uses the trash.
QCoro::Task<> Model::removeOrphans() {
    clearBeforePlanning();
    const std::shared_ptr<SafetyCore> core = makeCoreOrReport();
    if (!core) co_return;

    std::vector<CleanupRequest> requests;
    for (const Orphan& group : m_orphans)
        for (const RelatedFile& file : group.files)
            if (m_selectedOrphans.contains(file.path))
                requests.push_back({file.path, "Zbytek po aplikaci", Destination::quarantine, std::nullopt});
    const QPointer<Model> alive(this);
    QFuture<CleanupPlan> preparing = QtConcurrent::run(workPool(), [core, requests] { return core->prepare(requests); });
    CleanupPlan plan = co_await preparing;
    if (!alive) co_return;
    setPlan(std::move(plan));
    setConfirmPlan(true);
}

// Helpers running alone do not count; one process must be the main program.
bool Model::isRunning(const InstalledApp& app) const {
    return std::ranges::any_of(processes(app.path),
                               [&](const AppProcess& process) { return isMainProgram(process, app.path); });
}

} // namespace velmora
