/*
 * Holds the state the pages show and announces every change with changed() and the field's name.
 * Setters run on the model's own thread: most pass through storeIfChanged(), which keeps quiet
 * about an equal value, or storeAlways(), which does not compare. Findings and selection also feed
 * per-row flags and running totals, which are brought up to date before listeners hear of the
 * change. A new history queues a check of its records, held back while an operation runs and
 * started when setBusy(false) arrives. Workers report through relayProgress(), which brings their
 * counts back to an event loop.
 */
#include "Model/Model.h"

#include "Apps/SystemDock.h"
#include "Model/WorkPool.h"
#include "Platform/FullDiskAccess.h"
#include "Platform/LaunchctlStandIn.h"
#include "Platform/UserHome.h"
#include "Services/DefaultFacilities.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <cmath>
#include <limits>
#include <system_error>

namespace velmora {
namespace {

// A sum can only overflow when both numbers have the same sign, so the sign of `bytes` tells which
// limit was crossed: the maximum less 10, plus 20, stays at the maximum.
std::int64_t saturatingAdd(std::int64_t sum, std::int64_t bytes) {
    std::int64_t result = 0;
    if (!__builtin_add_overflow(sum, bytes, &result)) return result;
    return bytes > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// The sandbox's home, else the one given, else the process's own; the one
// source of the home for everything the model builds.
std::string modelHome(const std::shared_ptr<Fixture>& fixture, std::string given) {
    if (fixture) return fixture->home();
    if (!given.empty()) return given;
    auto chosen = processHome();
    if (!chosen) throw std::system_error(chosen.error(), "home");
    return std::move(*chosen);
}

} // namespace

// Members are initialized in the order of their declaration, and m_home reads m_fixture, so
// m_fixture has to be declared before it. Moving the value out of facilities.runner leaves
// facilities.runner itself set, so the test in the body still tells a given runner from the
// default one.
Model::Model(std::shared_ptr<Fixture> fixture, ModelFacilities facilities, QObject* parent)
    : QObject(parent),
      m_runner(facilities.runner ? std::move(*facilities.runner) : ProcessRunner(systemRunner)),
      m_fetcher(facilities.fetcher ? std::move(facilities.fetcher) : webFetcher),
      m_system(facilities.system ? std::move(facilities.system) : defaultSystemService()),
      m_fixture(std::move(fixture)),
      m_home(modelHome(m_fixture, std::move(facilities.home))),
      m_registry(facilities.registry ? std::move(facilities.registry) : defaultHelperRegistry()),
      m_workspace(facilities.workspace ? std::move(facilities.workspace) : defaultWorkspace()),
      m_folderPicker(facilities.folderPicker ? std::move(facilities.folderPicker) : defaultFolderPicker()),
      m_clock(facilities.clock ? std::move(facilities.clock) : Clock(systemNow)) {
    // Where the system has no launchctl, ours answers, for this model's home.
    if (!facilities.runner)
        m_runner = withLaunchctlStandIn(std::move(m_runner), {m_home, m_fixture ? m_fixture->root() : std::string()});
    // Comes after the runner is wrapped, because the dock is built with the runner as it stands
    // here. With a fixture there is no dock at all, so users of it must expect null.
    setDock(m_fixture ? nullptr : std::make_shared<SystemDock>(m_home, m_runner));
    // The default probe captures a copy of the home and not the model, so it does not depend on
    // the model's lifetime.
    m_accessProbe = facilities.fullDiskAccess ? facilities.fullDiskAccess
                                              : [home = m_home] { return hasFullDiskAccess(home); };
    m_hasFDA = m_accessProbe();
}

Model::~Model() = default;

// The returned function may be called on a worker: it only posts to the relay's thread, where the
// setter then runs. That thread has to be the model's own, or the setter's thread check aborts.
// The model may be gone by then, which the QPointer catches, but the relay is a plain pointer and
// must outlive the calls. With a total of 10, a call with 3 stores the pair (3, 10).
std::function<void(std::size_t)> Model::relayProgress(QObject& relay, std::int64_t total,
                                                      void (Model::*set)(Progress)) {
    return [relay = &relay, alive = QPointer<Model>(this), total, set](std::size_t settled) {
        QMetaObject::invokeMethod(
            relay,
            [alive, total, set, settled] {
                if (alive) (alive->*set)(std::pair(static_cast<std::int64_t>(settled), total));
            },
            Qt::QueuedConnection);
    };
}

void Model::requireMainThread() const {
    // A page or a coroutine that forgot to come back to the main thread
    // would race the views that read this state; stop at the first such write.
    if (QThread::currentThread() != thread()) qFatal("Model changed off its thread");
}

// An equal value is dropped without a signal. The store comes before the signal, so a listener
// that reads the field gets the new value.
template <typename T>
void Model::storeIfChanged(T& slot, T value, Field field) {
    requireMainThread();
    if (slot == value) return;
    slot = std::move(value);
    emit changed(field);
}

// Signals even when the new value equals the old, so a listener cannot take the signal as proof of
// a difference. The type needs no comparison, only move assignment.
template <typename T>
void Model::storeAlways(T& slot, T value, Field field) {
    requireMainThread();
    slot = std::move(value);
    emit changed(field);
}

void Model::setHasFDA(bool value) { storeIfChanged(m_hasFDA, value, Field::hasFDA); }
void Model::setFindings(std::vector<Finding> value) {
    requireMainThread();
    letGoOnWorker(std::exchange(m_findings, std::make_shared<const std::vector<Finding>>(std::move(value))));
    // Flags and totals are rebuilt for the new list before the signal, so listeners never read
    // flags that belong to the old rows. The selected paths themselves stay, including those that
    // no longer match a finding.
    markSelectedFindings();
    emit changed(Field::findings);
}
void Model::setSelected(Paths value) {
    requireMainThread();
    // Compared first, because a real change costs a pass over all findings and a repaint by the
    // listeners.
    if (m_selected == value) return;
    letGoOnWorker(std::make_shared<const Paths>(std::exchange(m_selected, std::move(value))));
    markSelectedFindings();
    emit changed(Field::selected);
}
// Takes the list, the selection and the flag for each row together, which spares looking every
// path up in the selection. The caller must have made them agree: ticked[i] is true exactly when
// `selected` holds the path of findings[i].
void Model::storeScan(std::vector<Finding> findings, Paths selected, std::vector<bool> ticked) {
    requireMainThread();
    letGoOnWorker(std::exchange(m_findings, std::make_shared<const std::vector<Finding>>(std::move(findings))));
    letGoOnWorker(std::make_shared<const Paths>(std::exchange(m_selected, std::move(selected))));
    m_findingSelected = std::move(ticked);
    // Flags are read by row number, so there must be one per finding: missing ones become false
    // and surplus ones are cut off.
    m_findingSelected.resize(m_findings->size(), false);
    m_selectedFindings = {};
    for (std::size_t i = 0; i < m_findings->size(); ++i) {
        if (!m_findingSelected[i]) continue;
        ++m_selectedFindings.count;
        m_selectedFindings.bytes += (*m_findings)[i].measurement.bytes;
    }
    // Both signals wait until everything is stored; a listener to the first already sees the new
    // selection with the new findings.
    emit changed(Field::findings);
    emit changed(Field::selected);
}
// Switches one row without the pass over all findings that setSelected() makes. An index past the
// end, perhaps from a list since replaced, is ignored.
void Model::selectFinding(std::size_t index, bool selected) {
    requireMainThread();
    if (index >= m_findings->size()) return;
    const Finding& finding = (*m_findings)[index];
    // insert() and erase() report whether the path really went in or out. Without that, selecting
    // a selected row again would add its bytes to the total twice.
    const bool switched = selected ? m_selected.insert(finding.path).second : m_selected.erase(finding.path) > 0;
    if (!switched) return;
    m_findingSelected[index] = selected;
    const std::int64_t sign = selected ? 1 : -1;
    m_selectedFindings.count += sign;
    // Selecting a finding of 500 bytes takes a total of 1000 to 1500, and deselecting it brings
    // 1000 back.
    m_selectedFindings.bytes += sign * finding.measurement.bytes;
    emit changed(Field::selected);
}
void Model::setScanned(bool value) { storeIfChanged(m_scanned, value, Field::scanned); }
void Model::setBusy(bool value) {
    requireMainThread();
    if (m_busy == value) return;
    m_busy = value;
    // Starts the check that setHistory() held back during the operation. The exchange clears the
    // mark, so however many histories were set meanwhile, one check runs.
    if (!m_busy && std::exchange(m_storedCheckWhenIdle, false)) {
        QCoro::Task<> checking = recheckStored();
        (void)checking;  // runs on by itself
    }
    emit changed(Field::busy);
}
void Model::setSection(std::optional<Section> value) { storeIfChanged(m_section, value, Field::section); }
void Model::setPlan(std::optional<CleanupPlan> value) { storeAlways(m_plan, std::move(value), Field::plan); }
CleanupPlan Model::takePlan() {
    requireMainThread();
    CleanupPlan taken = std::move(m_plan).value_or(CleanupPlan{});
    // Moving the plan out leaves the optional still holding an emptied plan, so it has to be reset
    // to read as none. Without a plan the caller gets a default one, and the signal is sent all
    // the same.
    m_plan.reset();
    emit changed(Field::plan);
    return taken;
}
void Model::setTrash(std::optional<TrashPlan> value) { storeAlways(m_trash, std::move(value), Field::trash); }
void Model::setConfirmPlan(bool value) { storeIfChanged(m_confirmPlan, value, Field::confirmPlan); }
void Model::setPlanning(bool value) { storeIfChanged(m_planning, value, Field::planning); }
void Model::setConfirmTrash(bool value) { storeIfChanged(m_confirmTrash, value, Field::confirmTrash); }
void Model::setEmptyProgress(Progress value) { storeIfChanged(m_emptyProgress, value, Field::emptyProgress); }
void Model::setCloudTrash(std::int64_t value) { storeIfChanged(m_cloudTrash, value, Field::cloudTrash); }
void Model::setUnused(std::vector<UnusedApp> value) { storeAlways(m_unused, std::move(value), Field::unused); }
void Model::setApps(std::vector<RunningApp> value) { storeAlways(m_apps, std::move(value), Field::apps); }
void Model::setPurging(std::optional<LogRecord> value) { storeIfChanged(m_purging, std::move(value), Field::purging); }
void Model::setConfirmPurge(bool value) { storeIfChanged(m_confirmPurge, value, Field::confirmPurge); }
void Model::setQuitting(std::optional<RunningApp> value) {
    storeAlways(m_quitting, std::move(value), Field::quitting);
}
void Model::setConfirmQuit(bool value) { storeIfChanged(m_confirmQuit, value, Field::confirmQuit); }
void Model::setPurgingAll(RecordList value) {
    storeIfChanged(m_purgingAll, std::move(value), Field::purgingAll);
}
void Model::setConfirmPurgeAll(bool value) { storeIfChanged(m_confirmPurgeAll, value, Field::confirmPurgeAll); }
// Signals for a repeated value too, unlike setEmptyProgress().
void Model::setPurgeProgress(Progress value) { storeAlways(m_purgeProgress, value, Field::purgeProgress); }
void Model::setInstalled(std::vector<InstalledApp> value) {
    storeAlways(m_installed, std::move(value), Field::installed);
}
void Model::setAppsLoad(AppsLoad value) { storeIfChanged(m_appsLoad, std::move(value), Field::appsLoad); }
void Model::setPickedApp(std::optional<std::string> value) {
    storeIfChanged(m_pickedApp, std::move(value), Field::pickedApp);
}
void Model::setStats(std::optional<SystemStats> value) { storeAlways(m_stats, std::move(value), Field::stats); }

void Model::setCpu(double value) {
    requireMainThread();
    // A NaN compares unequal to everything, itself included, so it always notifies.
    if (m_cpu == value) return;
    m_cpu = value;
    emit changed(Field::cpu);
}

void Model::setTop(std::vector<ProcessUsage> value) { storeIfChanged(m_top, std::move(value), Field::top); }
void Model::setStartup(std::vector<StartupItem> value) {
    storeIfChanged(m_startup, std::move(value), Field::startup);
}
void Model::setDisabling(std::optional<StartupItem> value) {
    storeIfChanged(m_disabling, std::move(value), Field::disabling);
}
void Model::setConfirmDisable(bool value) { storeIfChanged(m_confirmDisable, value, Field::confirmDisable); }
void Model::setStartupSwitching(Switches value) {
    storeIfChanged(m_startupSwitching, std::move(value), Field::startupSwitching);
}
// Replaces the runner alone. startupStore() picks the new one up at its next call, while the dock
// made in the constructor is left as it is.
void Model::setRunner(ProcessRunner value) { storeAlways(m_runner, std::move(value), Field::runner); }
void Model::setDock(std::shared_ptr<DockStore> value) { storeAlways(m_dock, std::move(value), Field::dock); }
void Model::setFetcher(Fetcher value) { storeAlways(m_fetcher, std::move(value), Field::fetcher); }
void Model::setUpdates(std::vector<AppUpdate> value) {
    storeIfChanged(m_updates, std::move(value), Field::updates);
}
void Model::setUpdatesBusy(bool value) { storeIfChanged(m_updatesBusy, value, Field::updatesBusy); }
void Model::setUpdatesChecked(std::optional<Date> value) {
    storeIfChanged(m_updatesChecked, value, Field::updatesChecked);
}
void Model::setSystem(std::shared_ptr<SystemService> value) {
    storeAlways(m_system, std::move(value), Field::system);
}
void Model::setHelper(HelperState value) { storeIfChanged(m_helper, value, Field::helper); }
void Model::setSystemItems(std::vector<SystemItem> value) {
    storeIfChanged(m_systemItems, std::move(value), Field::systemItems);
}
void Model::setSelectedSystem(Paths value) {
    storeIfChanged(m_selectedSystem, std::move(value), Field::selectedSystem);
}
void Model::setSystemHistory(std::vector<LogRecord> value) {
    storeIfChanged(m_systemHistory, std::move(value), Field::systemHistory);
}
void Model::setSystemAction(std::optional<SystemAction> value) {
    storeAlways(m_systemAction, std::move(value), Field::systemAction);
}
void Model::setConfirmSystem(bool value) { storeIfChanged(m_confirmSystem, value, Field::confirmSystem); }
void Model::setStorage(std::optional<StorageMap> value) {
    storeAlways(m_storage, std::move(value), Field::storage);
}
void Model::setStorageBusy(bool value) { storeIfChanged(m_storageBusy, value, Field::storageBusy); }
// Only swaps the flag held here; a scan polling the old flag goes on until someone calls cancel()
// on it.
void Model::setStorageCancel(std::shared_ptr<CancelFlag> value) {
    storeAlways(m_storageCancel, std::move(value), Field::storageCancel);
}
void Model::setStoragePath(std::optional<std::string> value) {
    storeIfChanged(m_storagePath, std::move(value), Field::storagePath);
}
void Model::setDuplicates(std::optional<DuplicateReport> value) {
    storeIfChanged(m_duplicates, std::move(value), Field::duplicates);
}
void Model::setDupFolders(std::vector<std::string> value) {
    storeIfChanged(m_dupFolders, std::move(value), Field::dupFolders);
}
void Model::setDupSelected(Paths value) { storeIfChanged(m_dupSelected, std::move(value), Field::dupSelected); }
void Model::setDupMinBytes(std::int64_t value) { storeIfChanged(m_dupMinBytes, value, Field::dupMinBytes); }
void Model::setDupBusy(bool value) { storeIfChanged(m_dupBusy, value, Field::dupBusy); }
void Model::setDupCancel(std::shared_ptr<CancelFlag> value) {
    storeAlways(m_dupCancel, std::move(value), Field::dupCancel);
}
void Model::setDupProgress(Progress value) { storeAlways(m_dupProgress, value, Field::dupProgress); }
void Model::setRemovingDupFolder(std::optional<std::string> value) {
    storeAlways(m_removingDupFolder, std::move(value), Field::removingDupFolder);
}
void Model::setConfirmRemoveDupFolder(bool value) {
    storeIfChanged(m_confirmRemoveDupFolder, value, Field::confirmRemoveDupFolder);
}
void Model::setDiskTotal(std::int64_t value) { storeIfChanged(m_diskTotal, value, Field::diskTotal); }
void Model::setDiskFree(std::int64_t value) { storeIfChanged(m_diskFree, value, Field::diskFree); }
void Model::setHelpers(std::vector<AppProcess> value) { storeIfChanged(m_helpers, std::move(value), Field::helpers); }
void Model::setSystemParts(std::vector<std::string> value) {
    storeIfChanged(m_systemParts, std::move(value), Field::systemParts);
}
void Model::setRelated(std::vector<RelatedFile> value) { storeAlways(m_related, std::move(value), Field::related); }
void Model::setSelectedRelated(Paths value) {
    storeIfChanged(m_selectedRelated, std::move(value), Field::selectedRelated);
}
void Model::setOrphans(std::vector<Orphan> value) { storeAlways(m_orphans, std::move(value), Field::orphans); }
void Model::setUnidentifiedApps(std::vector<std::string> value) {
    storeIfChanged(m_unidentifiedApps, std::move(value), Field::unidentifiedApps);
}
void Model::setSelectedOrphans(Paths value) {
    storeIfChanged(m_selectedOrphans, std::move(value), Field::selectedOrphans);
}
void Model::setUninstalling(std::optional<InstalledApp> value) {
    storeAlways(m_uninstalling, std::move(value), Field::uninstalling);
}
void Model::setSkippedRunning(std::vector<std::string> value) {
    storeIfChanged(m_skippedRunning, std::move(value), Field::skippedRunning);
}
void Model::setMessage(std::optional<QString> value, Tone tone) {
    requireMainThread();
    // The tone counts as part of the message: the same text in another tone is stored and
    // signalled.
    if (m_message == value && m_messageTone == tone) return;
    m_message = std::move(value);
    m_messageTone = tone;
    emit changed(Field::message);
}
void Model::setHistory(std::vector<LogRecord> value) {
    requireMainThread();
    if (*m_history != value) {
        letGoOnWorker(std::exchange(m_history, shareRecords(std::move(value))));
        m_storedStale = m_storedChecks;
        emit changed(Field::history);
    } else if (m_stored) {
        // Same records and an answer already there: nothing to check. An unchanged history without
        // an answer goes on, since the first check is still owed.
        return;
    }
    // Checked once control is back in the event loop: every assignment made
    // before then is served by one check, and none reports before the
    // history's own notification is handled.
    if (m_storedCheckQueued) return;
    m_storedCheckQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the check starts, so a history set from here on queues a check of its
            // own.
            m_storedCheckQueued = false;
            // While an operation runs, the answer would be out of date at
            // once and the check would take the processor from it and from
            // the window: it waits for the end. The first check, the last
            // step of loading the history, does not.
            if (m_busy && m_stored) {
                // Picked up by setBusy() when the operation ends.
                m_storedCheckWhenIdle = true;
            } else {
                QCoro::Task<> checking = recheckStored();
                (void)checking;  // runs on by itself; a later check supersedes it
            }
            // The read that queued it ends once the check, a read of its own, has begun.
            if (m_checkHoldsRead) {
                // Ending the read only now keeps the count from touching zero in between: it goes
                // 1, 2, 1 and not 1, 0, 1, so the loading state does not flicker.
                m_checkHoldsRead = false;
                endHistoryRead();
            }
        },
        Qt::QueuedConnection);
}
void Model::setStored(RecordList value) {
    requireMainThread();
    // Compares the two pointers, which costs nothing; the records themselves are compared below
    // only when the pointers differ.
    if (m_stored == value) return;
    // Checks that overlapped compared with an older list; a new list of the
    // same records would have the page compare 50,000 rows for nothing.
    if (m_stored && value && *m_stored == *value) {
        letGoOnWorker(std::move(value));
        return;
    }
    RecordList before = std::exchange(m_stored, std::move(value));
    emit changed(Field::stored);
    // The first answer ends the loading state even while reads are still counted.
    if (!before) noteHistoryLoading();
    letGoOnWorker(std::move(before));
}
// Each call needs its endHistoryRead(). Reads may overlap, which is why they are counted and not
// kept as a yes or no.
void Model::beginHistoryRead() {
    ++m_historyReads;
    noteHistoryLoading();
}
void Model::endHistoryRead() {
    --m_historyReads;
    noteHistoryLoading();
}
// Loading means no answer has come yet and at least one read is under way. Once an answer is
// stored, further reads go on without showing as loading.
void Model::noteHistoryLoading() { storeIfChanged(m_historyLoading, !m_stored && m_historyReads > 0, Field::historyLoading); }
void Model::setExclusions(std::vector<std::string> value) {
    storeIfChanged(m_exclusions, std::move(value), Field::exclusions);
}
void Model::setExclusionsDamage(std::optional<QString> value) {
    storeIfChanged(m_exclusionsDamage, std::move(value), Field::exclusionsDamage);
}
void Model::setRunning(Paths value) { storeIfChanged(m_running, std::move(value), Field::running); }
void Model::setSteps(std::vector<TestStep> value) { storeAlways(m_steps, std::move(value), Field::steps); }
void Model::setError(std::optional<QString> value) { storeIfChanged(m_error, std::move(value), Field::error); }
void Model::setCore(std::shared_ptr<SafetyCore> value) { storeAlways(m_core, std::move(value), Field::core); }

// Lets the caller change the map in place, without copying it out and back. The edit gets the
// optional itself and may also clear it. The signal follows even if nothing was changed.
void Model::editStorage(const std::function<void(std::optional<StorageMap>&)>& edit) {
    requireMainThread();
    edit(m_storage);
    emit changed(Field::storage);
}

// Works like editStorage(): unlike setDuplicates(), it compares nothing and signals each time.
void Model::editDuplicates(const std::function<void(std::optional<DuplicateReport>&)>& edit) {
    requireMainThread();
    edit(m_duplicates);
    emit changed(Field::duplicates);
}

PathGuard Model::pathGuard() const {
    requireMainThread();
    // Building a guard asks the kernel for the canonical home and applications
    // folder, and the pages ask for the guard per row and per click; so the
    // guard last built is handed out again while the home and the never-delete
    // list it was built over are the same (a copy costs no system call).
    struct Built {
        std::string home;
        std::vector<std::string> exclusions;
        PathGuard guard;
    };
    // Static, so all models in the process share one slot, and two with different homes replace
    // each other's guard in turn. It has no lock and relies on the thread check above.
    static std::optional<Built> last;
    const std::string home = m_fixture ? m_fixture->root() : m_home;
    // The lists are compared in order, so the same exclusions in another order also build a new
    // guard.
    if (!last || last->home != home || last->exclusions != m_exclusions)
        last.emplace(Built{home, m_exclusions,
                           m_fixture ? m_fixture->pathGuard(m_exclusions)
                                     : PathGuard(m_home, "/Applications", m_exclusions)});
    // Returned by value: a caller's guard keeps the exclusions it was built with after the list
    // changes, so ask again instead of storing it.
    return last->guard;
}

// With a fixture both folders come from the sandbox, so the real applications folder is not among
// the roots.
std::vector<std::string> Model::storageRoots() const {
    if (m_fixture) return {m_fixture->home(), m_fixture->applications()};
    return {m_home, "/Applications"};
}

// Built on m_home, which is the fixture's home when there is one, so a sandboxed model gets a
// folder of its own.
std::string Model::dataDir() const { return m_home + "/Library/Application Support/Velmora"; }

std::int64_t Model::reclaimable() const {
    // Added up with saturatingAdd(), so huge sizes stop at the largest number instead of wrapping
    // round to a negative one.
    std::int64_t sum = 0;
    // What its disk cannot keep apart stays where it is: no space to win there.
    for (const Finding& finding : *m_findings)
        if (!finding.unmarked) sum = saturatingAdd(sum, finding.measurement.bytes);
    return sum;
}

// Rebuilds the flags and totals from the selected paths in one pass, for when the list or the
// whole selection is replaced. selectFinding() afterwards keeps them current one row at a time.
void Model::markSelectedFindings() {
    m_selectedFindings = {};
    // Sized before the early return, because selectFinding() writes to a row's flag even when
    // nothing was selected so far.
    m_findingSelected.assign(m_findings->size(), false);
    if (m_selected.empty()) return;
    for (std::size_t i = 0; i < m_findings->size(); ++i) {
        if (!m_selected.contains((*m_findings)[i].path)) continue;
        m_findingSelected[i] = true;
        ++m_selectedFindings.count;
        m_selectedFindings.bytes += (*m_findings)[i].measurement.bytes;
    }
}

std::int64_t Model::orphanBytes() const {
    std::int64_t sum = 0;
    // Saturates like reclaimable(), so the total never turns negative by overflow.
    for (const Orphan& orphan : m_orphans) sum = saturatingAdd(sum, orphan.bytes());
    return sum;
}

int Model::brokenStartup() const {
    // Counts the items whose programMissing holds; an empty list gives 0.
    return static_cast<int>(std::ranges::count_if(m_startup, &StartupItem::programMissing));
}

int Model::availableUpdates() const {
    // Counts only updates whose status is `available`; entries of another kind stay in the list
    // but not in this number.
    return static_cast<int>(std::ranges::count_if(
        m_updates, [](const AppUpdate& update) { return update.status.kind == AppUpdate::Status::Kind::available; }));
}

// Makes a new store at each call from the current home and runner. With a fixture, the system-wide
// library folder is the one under the sandbox's root instead of the real /Library.
Startup Model::startupStore() const {
    return Startup(m_home, m_fixture ? m_fixture->root() + "/Library" : "/Library", m_runner);
}

} // namespace velmora
