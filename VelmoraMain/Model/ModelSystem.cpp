// The system section: the helper's registration, the inventory of system
// items, the helper's quarantine and the privileged actions the user confirms.
//
// Nothing here touches a system path: every change is a request to the
// helper, which checks, journals and moves. The helper client retries a
// failed connection once by itself, so no call is repeated here. Futures and
// tasks are named before they are awaited (g++ 12 coroutine bug).
#include "Model/Model.h"

#include "Apps/AppCatalog.h"
#include "Apps/Dock.h"
#include "Apps/LastUsed.h"
#include "Model/WorkPool.h"
#include "Safety/Exclusions.h"
#include "Scanners/SystemCatalog.h"
#include "Services/HelperRegistry.h"
#include "Services/SystemService.h"
#include "Support/Error.h"
#include "Support/PathText.h"
#include "Support/Unicode.h"
#include "System/HelperIdentity.h"
#include "System/SystemGuard.h"

#include <QCoroFuture>
#include <QPointer>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace velmora {
namespace {

// The reason sent with each item of a Remove action; an uninstall sends one that names the
// application.
constexpr const char* kSystemReason = "Systémová položka";
constexpr const char* kCaskroom = "/opt/homebrew/Caskroom";
// The final report names at most this many failures: of seven, the first four appear.
constexpr std::size_t kReportedFailures = 4;

// Canonically equivalent forms are equal, letter case matters.
bool onNeverDeleteList(const std::string& path, const std::vector<std::string>& list) {
    const std::string bundle = nfc(path);
    return std::ranges::any_of(list, [&](const std::string& entry) {
        const std::string normal = nfc(entry);
        return bundle == normal || bundle.starts_with(normal + "/");
    });
}

// What a system action achieved. Both members can be filled at once, since one failed request does
// not stop the rest of a batch.
struct Outcome {
    int done = 0;
    QStringList failures;
};

} // namespace

// The inventory in refreshSystem() and the guard in prepareSystemUninstall() both take their root
// from here, so under a fixture they look at the same tree.
std::string Model::systemRoot() const { return m_fixture ? m_fixture->root() + "/sys" : std::string(); }

// Registers the helper, then goes by the state the registry reports rather than by the
// registration's answer alone.
QCoro::Task<> Model::enableHelper() {
    setError(std::nullopt);
    setMessage(std::nullopt);
    const QPointer<Model> alive(this);
    QCoro::Task<std::optional<std::string>> registering = registerHelper();
    const std::optional<std::string> failure = co_await std::move(registering);
    if (!alive) co_return;
    if (failure) {
        refreshHelperState();
        // A failed registration that still leaves the helper on, or waiting for the user's
        // approval, is not reported as an error. The state has to be read just before, or this
        // would judge by the old one.
        if (m_helper != HelperState::needsApproval && m_helper != HelperState::on)
            setError(tr("Zapnout nejde: %1").arg(QString::fromStdString(*failure)));
    }
    refreshHelperState();
    // Reached after a failed registration too: waiting for approval is a normal stage, and the
    // settings are where the user moves on from it.
    if (m_helper == HelperState::needsApproval) m_registry->openApprovalSettings();
}

QCoro::Task<> Model::disableHelper() {
    const QPointer<Model> alive(this);
    QCoro::Task<std::optional<std::string>> unregistering = unregisterHelper();
    const std::optional<std::string> failure = co_await std::move(unregistering);
    if (!alive) co_return;
    if (failure)
        setError(QString::fromStdString(*failure));
    else
        setMessage(tr("Pomocník je vypnutý."));
    // Read again after success and failure alike, so the page shows the registry's answer and not
    // the one hoped for.
    refreshHelperState();
}

// Lists the system items, trims the selection to them, then asks the helper for its version and
// its history. The inventory needs no helper, so it is shown even when the helper is off or does
// not answer. Callers need not clear the busy state, which ends here.
QCoro::Task<> Model::refreshSystem() {
    refreshHelperState();
    setBusy(true);
    const AppCatalog catalog(pathGuard(), m_fixture ? m_fixture->applications() : "/Applications", kCaskroom);
    const SystemCatalog inventory{systemRoot()};
    // The members are copied into locals on the main thread, and the worker captures those copies,
    // so it never reads the model.
    const ProcessRunner runner = m_runner;
    const std::vector<std::string> exclusions = m_exclusions;
    std::vector<InstalledApp> owners = m_installed;
    const QPointer<Model> alive(this);
    if (owners.empty()) {
        // Serves this inventory only; the applications page keeps its own list.
        QFuture<std::vector<InstalledApp>> scanning =
            QtConcurrent::run(workPool(), [catalog] { return catalog.installed(spotlightLastUsed); });
        owners = co_await scanning;
        if (!alive) co_return;
    }
    QFuture<std::vector<SystemItem>> listing =
        QtConcurrent::run(workPool(), [inventory, owners, exclusions, runner] { return inventory.items(owners, exclusions, runner); });
    std::vector<SystemItem> items = co_await listing;
    if (!alive) co_return;
    setSystemItems(std::move(items));

    Paths kept;
    // Keeps only selected paths that are still listed: with a and b selected and b and c listed, b
    // stays. A vanished item therefore cannot remain selected out of sight.
    for (const SystemItem& item : m_systemItems)
        if (m_selectedSystem.contains(item.path)) kept.insert(item.path);
    setSelectedSystem(std::move(kept));

    // Without a running helper there is nobody to ask. The history is emptied and no error is
    // shown, since a helper turned off is an ordinary state.
    if (m_helper != HelperState::on) {
        setSystemHistory({});
        setBusy(false);
        co_return;
    }
    // The client is kept alive by this copy should the model replace it meanwhile.
    const std::shared_ptr<SystemService> service = m_system;
    QCoro::Task<ServiceResult<std::string>> asking = service->version();
    const ServiceResult<std::string> version = co_await std::move(asking);
    if (!alive) co_return;
    // The history is asked for only when the versions are equal. A failed call or a different
    // version sets an error and leaves the system history shown before as it was.
    if (!version) {
        setError(version.error().text);
    } else if (*version != HelperIdentity::version) {
        setError(tr("Pomocník je ze starší verze. Vypni ho a znovu zapni."));
    } else {
        QCoro::Task<ServiceResult<std::vector<LogRecord>>> reading = service->history();
        const ServiceResult<std::vector<LogRecord>> history = co_await std::move(reading);
        if (!alive) co_return;
        if (!history) {
            setError(history.error().text);
        } else {
            std::vector<LogRecord> held;
            // Only finished operations are listed; records in another phase are left out.
            for (const LogRecord& record : *history)
                if (record.phase == Phase::done) held.push_back(record);
            setSystemHistory(std::move(held));
        }
    }
    setBusy(false);
}

// Carries out the one action held in the variant. Each branch sends its requests one after another
// and fills the outcome; the lists are then read again, and only after that is the outcome
// reported.
QCoro::Task<> Model::runSystemAction(SystemAction action) {
    setError(std::nullopt);
    setMessage(std::nullopt);
    setBusy(true);
    const std::shared_ptr<SystemService> service = m_system;
    const QPointer<Model> alive(this);
    Outcome outcome;

    if (auto* remove = std::get_if<SystemAction::Remove>(&action.kind)) {
        // Daemons first: a daemon's program may live among the other items.
        std::vector<SystemItem> items = remove->items;
        // Stable, so the order within both groups survives: tool, daemon A, app, daemon B becomes
        // daemon A, daemon B, tool, app.
        std::ranges::stable_partition(items,
                                      [](const SystemItem& item) { return item.zone == SystemGuard::Zone::daemons; });
        for (const SystemItem& item : items) {
            // Device and inode travel with the path, so the request names one particular file and
            // not merely whatever lies at that path by now.
            QCoro::Task<ServiceResult<void>> sending =
                service->quarantine(item.path, item.identity.device, item.identity.inode, item.mark, kSystemReason);
            const ServiceResult<void> sent = co_await std::move(sending);
            if (!alive) co_return;
            if (sent)
                ++outcome.done;
            else
                outcome.failures << QString::fromStdString(item.name()) + QStringLiteral(": ") + sent.error().text;
        }
    } else if (auto* toggle = std::get_if<SystemAction::Toggle>(&action.kind)) {
        QCoro::Task<ServiceResult<void>> sending = service->setDaemon(toggle->item.path, toggle->enabled);
        const ServiceResult<void> sent = co_await std::move(sending);
        if (!alive) co_return;
        if (sent)
            outcome.done = 1;
        else
            outcome.failures = {QString::fromStdString(toggle->item.name()) + QStringLiteral(": ") + sent.error().text};
    } else if (auto* purge = std::get_if<SystemAction::Purge>(&action.kind)) {
        // Records are purged by id; the original path serves only to name a failure, by its last
        // component.
        for (const LogRecord& record : purge->records) {
            QCoro::Task<ServiceResult<void>> sending = service->purge(record.id);
            const ServiceResult<void> sent = co_await std::move(sending);
            if (!alive) co_return;
            if (sent)
                ++outcome.done;
            else
                outcome.failures << QString::fromStdString(lastPathComponent(record.originalPath)) + QStringLiteral(": ") +
                                        sent.error().text;
        }
    } else if (auto* uninstall = std::get_if<SystemAction::Uninstall>(&action.kind)) {
        const InstalledApp& app = uninstall->app;
        // prepareSystemUninstall() checked this too, but the application may have been started
        // while the confirmation was open. Nothing has been sent yet, and busy is cleared here
        // because this way out skips refreshSystem().
        if (isRunning(app)) {
            setBusy(false);
            setError(tr("%1 mezitím běží. Nic se neodstranilo.").arg(QString::fromStdString(app.name)));
            co_return;
        }
        // Done before the request, while the bundle still lies at the path its processes are
        // looked up by.
        terminateHelpers(processes(app.path), app.path);
        QCoro::Task<ServiceResult<void>> sending =
            service->quarantine(app.path, uninstall->identity.device, uninstall->identity.inode, uninstall->mark,
                                "Odinstalace: " + app.name);
        const ServiceResult<void> sent = co_await std::move(sending);
        if (!alive) co_return;
        // If the bundle could not be moved, its Dock entry and its related files are left alone:
        // the application is still installed and may need them.
        if (!sent) {
            outcome.failures = {QString::fromStdString(app.name) + QStringLiteral(": ") + sent.error().text};
        } else {
            outcome.done = 1;
            if (m_dock) Dock::remove(app.path, app.bundleId, *m_dock);
            if (const std::shared_ptr<SafetyCore> core = m_core) {
                // Carries the worker's results back, so the model's own members change only on the
                // main thread after the await.
                struct Executed {
                    int done = 0;
                    QStringList failures;
                    std::optional<std::vector<LogRecord>> history;
                };
                QFuture<Executed> executing = QtConcurrent::run(workPool(), [core, plan = uninstall->plan] {
                    Executed result;
                    try {
                        for (const ItemResult& item : core->execute(plan, false)) {
                            if (item.error)
                                result.failures << QString::fromStdString(lastPathComponent(item.path));
                            else
                                ++result.done;
                        }
                    } catch (const std::exception& error) {
                        result.failures << QString::fromStdString(userDescription(error));
                    }
                    // A separate try block: when the execution throws part way, the journal is
                    // still read, and what was done before the error reaches the history.
                    try {
                        result.history = core->log().current();
                    } catch (const std::exception&) {
                        // An unreadable journal keeps the history the page shows.
                    }
                    return result;
                });
                Executed executed = co_await executing;
                if (!alive) co_return;
                // Adds to the bundle's own one: with three related files moved, the report says
                // four.
                outcome.done += executed.done;
                outcome.failures << executed.failures;
                if (executed.history) setHistory(std::move(*executed.history));
            }
        }
        // Whether the bundle went or stayed, the list shows what is installed now.
        QCoro::Task<> reloading = loadApps();
        co_await std::move(reloading);
        if (!alive) co_return;
    }

    // Emptied before the refresh, which keeps any selected path still listed: an item whose
    // removal failed would otherwise stay selected.
    setSelectedSystem({});
    QCoro::Task<> refreshing = refreshSystem();
    co_await std::move(refreshing);
    if (!alive) co_return;
    // Reported after the refresh because refreshSystem() may set an error of its own, which would
    // replace the failures named here. A batch that succeeded in part gets both a message and an
    // error.
    if (outcome.done > 0) setMessage(tr("Hotovo: %1.").arg(outcome.done));
    if (!outcome.failures.isEmpty())
        setError(tr("Nepodařilo se: %1").arg(outcome.failures.mid(0, kReportedFailures).join(QStringLiteral("; "))));
}

// Asks the helper to put one item back by its record's id. On failure the lists are not read again
// and the helper's error stays as the only report.
QCoro::Task<> Model::restoreSystem(LogRecord record) {
    setError(std::nullopt);
    setMessage(std::nullopt);
    const std::shared_ptr<SystemService> service = m_system;
    const QPointer<Model> alive(this);
    QCoro::Task<ServiceResult<void>> sending = service->restore(record.id);
    const ServiceResult<void> sent = co_await std::move(sending);
    if (!alive) co_return;
    if (!sent) {
        setError(sent.error().text);
        co_return;
    }
    QString report = tr("Obnoveno.");
    // A path such as /Library/LaunchDaemons/a.plist gets the extra sentence, telling the user that
    // the restored service starts only after a restart.
    if (record.originalPath.find("/LaunchDaemons/") != std::string::npos)
        report += QStringLiteral(" ") + tr("Služba se spustí po restartu Macu.");
    // Can precede the refresh, which sets no message; an error the refresh meets appears beside
    // this one.
    setMessage(report);
    QCoro::Task<> refreshing = refreshSystem();
    co_await std::move(refreshing);
}

// Prepares an uninstall and moves nothing: the checks run in turn, the first refusal ends the
// preparation with its error, and only when all have passed is the action stored for
// runSystemAction() to carry out once confirmed.
QCoro::Task<> Model::prepareSystemUninstall(InstalledApp app) {
    setError(std::nullopt);
    setMessage(std::nullopt);
    if (isRunning(app)) {
        setError(tr("%1 běží. Nejdřív ji ukonči.").arg(QString::fromStdString(app.name)));
        co_return;
    }
    std::vector<std::string> list;
    try {
        // Read from the file and not taken from m_exclusions, so an entry added since the last
        // read counts. A list that cannot be read stops the uninstall, as nothing could then tell
        // whether the application is on it.
        list = readExclusions();
    } catch (const std::exception& error) {
        setError(QString::fromStdString(userDescription(error)));
        co_return;
    }
    setExclusions(list);
    if (onNeverDeleteList(app.path, list)) {
        setError(tr("Je na tvém seznamu „nikdy nemazat“."));
        co_return;
    }
    // The approval also yields the identity and the mark that runSystemAction() later sends with
    // the bundle's path.
    const auto approved = SystemGuard{systemRoot()}.check(app.path);
    if (!approved) {
        setError(QString::fromStdString(approved.error().explanation()));
        co_return;
    }
    const std::shared_ptr<SafetyCore> core = makeCoreOrReport();
    // makeCoreOrReport() has already set the error, so a null engine needs no further report.
    if (!core) co_return;
    std::vector<CleanupRequest> requests;
    // Only the related files the user selected enter the plan, bound for the Trash. The bundle is
    // not added to it: that one goes through the helper.
    for (const RelatedFile& file : m_related)
        if (m_selectedRelated.contains(file.path))
            requests.push_back({file.path, "Odinstalace: " + app.name, Destination::trash, std::nullopt});
    const QPointer<Model> alive(this);
    QFuture<CleanupPlan> planning = QtConcurrent::run(workPool(), [core, requests] { return core->prepare(requests); });
    CleanupPlan plan = co_await planning;
    if (!alive) co_return;
    // Stored before the confirmation is raised, so the action to be confirmed is already in place
    // when the flag turns true.
    setSystemAction(
        SystemAction{.kind = SystemAction::Uninstall{app, approved->identity, approved->mark, std::move(plan)}});
    setConfirmSystem(true);
}

} // namespace velmora
