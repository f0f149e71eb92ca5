// Model.h: the app's one state object, observed by every page.
//
// Everything the window shows lives here, and nothing of it is saved: each
// launch starts from the initial values of the members below. Model lives on
// the main thread; every getter, setter and operation is called there, and
// a setter called from another thread stops the program. Asynchronous
// operations are coroutines that copy their inputs, run the blocking step on
// a worker thread and resume on the main thread to store the result. A Model
// may be destroyed while its operations wait: each one checks after every
// suspension that its Model still exists and otherwise ends quietly, and its
// workers hold copies only, never the Model.
//
// Every change is announced by the one signal changed(Field). Setters follow
// one notify rule per type: a value with equality notifies only when the new
// value differs (sets compared as sets, lists element by element); lists of
// findings and catalog records, plans, function values, the engine and the
// cancel flags notify on every assignment. A NaN `cpu` always counts as a
// change. fixture() and home() are constants and never notify.
//
// The outside facilities (process runner, web fetcher, helper client,
// helper registry, desktop workspace, folder picker, clock, Full Disk Access
// probe, home folder) are injected through ModelFacilities; an empty entry
// takes the real one. With a Fixture the model works in the self-test sandbox.
// The home is chosen once, here (Platform/UserHome.h, unless given), and is
// the one home of everything the model builds: the guard, the engine and its
// Trash mover, the scanners and the Trash the pages show and empty. A
// process with neither an absolute $HOME nor an account home cannot build a
// Model (std::system_error).
#pragma once

#include "Apps/AppProcess.h"
#include "Apps/DockStore.h"
#include "Apps/InstalledApp.h"
#include "Apps/RelatedFile.h"
#include "Apps/UnusedApps.h"
#include "Model/CancelFlag.h"
#include "Model/RecordList.h"
#include "Model/RunningApp.h"
#include "Model/Section.h"
#include "Model/SystemAction.h"
#include "Model/TestStep.h"
#include "Platform/Clock.h"
#include "Platform/ProcessRunner.h"
#include "Platform/WebFetcher.h"
#include "Safety/CleanupPlan.h"
#include "Safety/Fixture.h"
#include "Safety/LogRecord.h"
#include "Safety/PathGuard.h"
#include "Safety/SafetyCore.h"
#include "Safety/TrashPlan.h"
#include "Scanners/DuplicateReport.h"
#include "Scanners/Finding.h"
#include "Scanners/StorageMap.h"
#include "Scanners/SystemItem.h"
#include "Scanners/SystemStats.h"
#include "Services/HelperState.h"
#include "Startup/Startup.h"
#include "Startup/StartupItem.h"
#include "Updates/AppUpdate.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

class QWidget;

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

class FolderPicker;
class HelperRegistry;
class SystemService;
class Workspace;

struct ModelFacilities {
    std::optional<ProcessRunner> runner;         // systemRunner
    Fetcher fetcher;                             // webFetcher
    std::shared_ptr<SystemService> system;       // XPCSystemService
    std::shared_ptr<HelperRegistry> registry;    // SystemdHelperRegistry
    std::shared_ptr<Workspace> workspace;        // DesktopWorkspace
    std::shared_ptr<FolderPicker> folderPicker;  // DialogFolderPicker
    Clock clock;                                 // systemNow
    std::function<bool()> fullDiskAccess;        // hasFullDiskAccess() of the user's home
    std::string home;                            // processHome(); ignored with a fixture
};

class Model final : public QObject {
    Q_OBJECT

public:
    // One value per observable member, in declaration order.
    enum class Field {
        hasFDA, findings, selected, scanned, busy, section, plan, trash, confirmPlan, planning, confirmTrash, emptyProgress,
        cloudTrash,
        unused, apps, purging, confirmPurge, quitting, confirmQuit, purgingAll, confirmPurgeAll, purgeProgress,
        installed, appsLoad, pickedApp, stats, cpu, top, startup, disabling, confirmDisable, startupSwitching, runner, dock,
        fetcher, updates, updatesBusy, updatesChecked, system, helper, systemItems, selectedSystem, systemHistory,
        systemAction,
        confirmSystem, storage, storageBusy, storageCancel, storagePath, duplicates, dupFolders, dupSelected,
        dupMinBytes, dupBusy, dupCancel, dupProgress, removingDupFolder, confirmRemoveDupFolder, diskTotal, diskFree, helpers, systemParts, related,
        selectedRelated, orphans, unidentifiedApps, selectedOrphans, uninstalling, skippedRunning, message, history, stored,
        historyLoading, exclusions, exclusionsDamage, running, steps, error, core,
    };
    Q_ENUM(Field)

    using Paths = std::set<std::string>;
    using Switches = std::map<std::string, bool>;  // item path → the state it is being switched to (true = on)
    using Progress = std::optional<std::pair<std::int64_t, std::int64_t>>;  // (done, total)
    // How the last ended load of the applications went: it read their
    // folders, or it stopped before them for `failure` (the banner's
    // sentence). Neither before the first load ends.
    struct AppsLoad {
        bool read = false;
        std::optional<QString> failure;
        friend bool operator==(const AppsLoad&, const AppsLoad&) = default;
    };

    explicit Model(std::shared_ptr<Fixture> fixture = nullptr, ModelFacilities facilities = {},
                   QObject* parent = nullptr);
    ~Model() override;

    // ---- observable state, in declaration order ----
    [[nodiscard]] bool hasFDA() const { return m_hasFDA; }
    void setHasFDA(bool value);
    [[nodiscard]] const std::vector<Finding>& findings() const { return *m_findings; }
    void setFindings(std::vector<Finding> value);
    [[nodiscard]] const Paths& selected() const { return m_selected; }
    void setSelected(Paths value);
    // Ticks or unticks findings()[index] alone: a click copies no selection.
    void selectFinding(std::size_t index, bool selected);
    // The findings whose paths are selected, how many and their bytes: kept
    // as the findings and the selection change, so no page walks the list
    // to show them.
    struct SelectedFindings {
        std::int64_t count = 0;
        std::int64_t bytes = 0;
    };
    [[nodiscard]] SelectedFindings selectedFindings() const { return m_selectedFindings; }
    // Whether findings()[index]'s path is selected, answered without a search.
    [[nodiscard]] bool isFindingSelected(std::size_t index) const {
        return index < m_findingSelected.size() && m_findingSelected[index];
    }
    [[nodiscard]] bool scanned() const { return m_scanned; }
    void setScanned(bool value);
    [[nodiscard]] bool busy() const { return m_busy; }
    void setBusy(bool value);
    // Absent counts as the smart-scan page.
    [[nodiscard]] std::optional<Section> section() const { return m_section; }
    void setSection(std::optional<Section> value);
    [[nodiscard]] const std::optional<CleanupPlan>& plan() const { return m_plan; }
    void setPlan(std::optional<CleanupPlan> value);
    // The plan, moved out for the one run it was confirmed for: a plan of
    // many findings is handed over, not copied on the window's thread.
    [[nodiscard]] CleanupPlan takePlan();
    [[nodiscard]] const std::optional<TrashPlan>& trash() const { return m_trash; }
    void setTrash(std::optional<TrashPlan> value);
    [[nodiscard]] bool confirmPlan() const { return m_confirmPlan; }
    void setConfirmPlan(bool value);
    // The chosen findings are being planned (prepareClean()): the pages show
    // it at once, and a second press meanwhile plans nothing.
    [[nodiscard]] bool planning() const { return m_planning; }
    void setPlanning(bool value);
    [[nodiscard]] bool confirmTrash() const { return m_confirmTrash; }
    void setConfirmTrash(bool value);
    // How many entries of the Trash a running emptyTrash() has settled, of
    // how many; absent when none runs, and again once the Trash is listed
    // anew after it.
    [[nodiscard]] const Progress& emptyProgress() const { return m_emptyProgress; }
    void setEmptyProgress(Progress value);
    [[nodiscard]] std::int64_t cloudTrash() const { return m_cloudTrash; }
    void setCloudTrash(std::int64_t value);
    [[nodiscard]] const std::vector<UnusedApp>& unused() const { return m_unused; }
    void setUnused(std::vector<UnusedApp> value);
    [[nodiscard]] const std::vector<RunningApp>& apps() const { return m_apps; }
    void setApps(std::vector<RunningApp> value);
    [[nodiscard]] const std::optional<LogRecord>& purging() const { return m_purging; }
    void setPurging(std::optional<LogRecord> value);
    [[nodiscard]] bool confirmPurge() const { return m_confirmPurge; }
    void setConfirmPurge(bool value);
    [[nodiscard]] const std::optional<RunningApp>& quitting() const { return m_quitting; }
    void setQuitting(std::optional<RunningApp> value);
    [[nodiscard]] bool confirmQuit() const { return m_confirmQuit; }
    void setConfirmQuit(bool value);
    // Never null; empty when nothing is to be deleted.
    [[nodiscard]] const RecordList& purgingAll() const { return m_purgingAll; }
    void setPurgingAll(RecordList value);
    [[nodiscard]] bool confirmPurgeAll() const { return m_confirmPurgeAll; }
    void setConfirmPurgeAll(bool value);
    // How far a running purgeAll() has come; absent when none runs.
    [[nodiscard]] const Progress& purgeProgress() const { return m_purgeProgress; }
    void setPurgeProgress(Progress value);
    [[nodiscard]] const std::vector<InstalledApp>& installed() const { return m_installed; }
    void setInstalled(std::vector<InstalledApp> value);
    [[nodiscard]] const AppsLoad& appsLoad() const { return m_appsLoad; }
    void setAppsLoad(AppsLoad value);
    [[nodiscard]] const std::optional<std::string>& pickedApp() const { return m_pickedApp; }
    void setPickedApp(std::optional<std::string> value);
    [[nodiscard]] const std::optional<SystemStats>& stats() const { return m_stats; }
    void setStats(std::optional<SystemStats> value);
    [[nodiscard]] double cpu() const { return m_cpu; }
    void setCpu(double value);
    [[nodiscard]] const std::vector<ProcessUsage>& top() const { return m_top; }
    void setTop(std::vector<ProcessUsage> value);
    [[nodiscard]] const std::vector<StartupItem>& startup() const { return m_startup; }
    void setStartup(std::vector<StartupItem> value);
    [[nodiscard]] const std::optional<StartupItem>& disabling() const { return m_disabling; }
    void setDisabling(std::optional<StartupItem> value);
    [[nodiscard]] bool confirmDisable() const { return m_confirmDisable; }
    void setConfirmDisable(bool value);
    // The login items whose switch is under way, until the list read after it is stored.
    [[nodiscard]] const Switches& startupSwitching() const { return m_startupSwitching; }
    void setStartupSwitching(Switches value);
    [[nodiscard]] const ProcessRunner& runner() const { return m_runner; }
    void setRunner(ProcessRunner value);
    [[nodiscard]] const std::shared_ptr<DockStore>& dock() const { return m_dock; }
    void setDock(std::shared_ptr<DockStore> value);
    [[nodiscard]] const Fetcher& fetcher() const { return m_fetcher; }
    void setFetcher(Fetcher value);
    [[nodiscard]] const std::vector<AppUpdate>& updates() const { return m_updates; }
    void setUpdates(std::vector<AppUpdate> value);
    [[nodiscard]] bool updatesBusy() const { return m_updatesBusy; }
    void setUpdatesBusy(bool value);
    [[nodiscard]] const std::optional<Date>& updatesChecked() const { return m_updatesChecked; }
    void setUpdatesChecked(std::optional<Date> value);
    [[nodiscard]] const std::shared_ptr<SystemService>& system() const { return m_system; }
    void setSystem(std::shared_ptr<SystemService> value);
    [[nodiscard]] HelperState helper() const { return m_helper; }
    void setHelper(HelperState value);
    [[nodiscard]] const std::vector<SystemItem>& systemItems() const { return m_systemItems; }
    void setSystemItems(std::vector<SystemItem> value);
    [[nodiscard]] const Paths& selectedSystem() const { return m_selectedSystem; }
    void setSelectedSystem(Paths value);
    [[nodiscard]] const std::vector<LogRecord>& systemHistory() const { return m_systemHistory; }
    void setSystemHistory(std::vector<LogRecord> value);
    [[nodiscard]] const std::optional<SystemAction>& systemAction() const { return m_systemAction; }
    void setSystemAction(std::optional<SystemAction> value);
    [[nodiscard]] bool confirmSystem() const { return m_confirmSystem; }
    void setConfirmSystem(bool value);
    [[nodiscard]] const std::optional<StorageMap>& storage() const { return m_storage; }
    void setStorage(std::optional<StorageMap> value);
    [[nodiscard]] bool storageBusy() const { return m_storageBusy; }
    void setStorageBusy(bool value);
    [[nodiscard]] const std::shared_ptr<CancelFlag>& storageCancel() const { return m_storageCancel; }
    void setStorageCancel(std::shared_ptr<CancelFlag> value);
    [[nodiscard]] const std::optional<std::string>& storagePath() const { return m_storagePath; }
    void setStoragePath(std::optional<std::string> value);
    [[nodiscard]] const std::optional<DuplicateReport>& duplicates() const { return m_duplicates; }
    void setDuplicates(std::optional<DuplicateReport> value);
    [[nodiscard]] const std::vector<std::string>& dupFolders() const { return m_dupFolders; }
    void setDupFolders(std::vector<std::string> value);
    [[nodiscard]] const Paths& dupSelected() const { return m_dupSelected; }
    void setDupSelected(Paths value);
    [[nodiscard]] std::int64_t dupMinBytes() const { return m_dupMinBytes; }
    void setDupMinBytes(std::int64_t value);
    [[nodiscard]] bool dupBusy() const { return m_dupBusy; }
    void setDupBusy(bool value);
    [[nodiscard]] const std::shared_ptr<CancelFlag>& dupCancel() const { return m_dupCancel; }
    void setDupCancel(std::shared_ptr<CancelFlag> value);
    [[nodiscard]] const Progress& dupProgress() const { return m_dupProgress; }
    void setDupProgress(Progress value);
    // The folder whose removal waits for the user's yes, and the flag that asks.
    [[nodiscard]] const std::optional<std::string>& removingDupFolder() const { return m_removingDupFolder; }
    void setRemovingDupFolder(std::optional<std::string> value);
    [[nodiscard]] bool confirmRemoveDupFolder() const { return m_confirmRemoveDupFolder; }
    void setConfirmRemoveDupFolder(bool value);
    [[nodiscard]] std::int64_t diskTotal() const { return m_diskTotal; }
    void setDiskTotal(std::int64_t value);
    [[nodiscard]] std::int64_t diskFree() const { return m_diskFree; }
    void setDiskFree(std::int64_t value);
    [[nodiscard]] const std::vector<AppProcess>& helpers() const { return m_helpers; }
    void setHelpers(std::vector<AppProcess> value);
    [[nodiscard]] const std::vector<std::string>& systemParts() const { return m_systemParts; }
    void setSystemParts(std::vector<std::string> value);
    [[nodiscard]] const std::vector<RelatedFile>& related() const { return m_related; }
    void setRelated(std::vector<RelatedFile> value);
    [[nodiscard]] const Paths& selectedRelated() const { return m_selectedRelated; }
    void setSelectedRelated(Paths value);
    [[nodiscard]] const std::vector<Orphan>& orphans() const { return m_orphans; }
    void setOrphans(std::vector<Orphan> value);
    // The application bundles that name no identifier and so keep every
    // leftover back, as the last leftover search found them.
    [[nodiscard]] const std::vector<std::string>& unidentifiedApps() const { return m_unidentifiedApps; }
    void setUnidentifiedApps(std::vector<std::string> value);
    [[nodiscard]] const Paths& selectedOrphans() const { return m_selectedOrphans; }
    void setSelectedOrphans(Paths value);
    [[nodiscard]] const std::optional<InstalledApp>& uninstalling() const { return m_uninstalling; }
    void setUninstalling(std::optional<InstalledApp> value);
    [[nodiscard]] const std::vector<std::string>& skippedRunning() const { return m_skippedRunning; }
    void setSkippedRunning(std::vector<std::string> value);
    [[nodiscard]] const std::optional<QString>& message() const { return m_message; }
    // A report of work that was done, but with a loss the user must see,
    // wears the warning's look instead of the success's.
    enum class Tone { success, warning };
    [[nodiscard]] Tone messageTone() const { return m_messageTone; }
    void setMessage(std::optional<QString> value, Tone tone = Tone::success);
    [[nodiscard]] const std::vector<LogRecord>& history() const { return *m_history; }
    // A changed list, and an unchanged one while none has been checked yet,
    // has `stored` checked again (recheckStored()) once control is back in
    // the event loop, one check for every assignment made until then. While
    // an operation runs, a check after the first waits for its end.
    void setHistory(std::vector<LogRecord> value);
    // The `history` records for which isSetAside() holds, in history order,
    // as last checked; null until a history has been read and checked.
    // Given a list of the records it holds, it keeps its own and tells no change.
    [[nodiscard]] const RecordList& stored() const { return m_stored; }
    void setStored(RecordList value);
    // No `stored` yet, while the launch or another read of the journal, or
    // the check of what it read, is under way. False once the history is
    // known, and false when every read stopped before it was known: nothing
    // is on its way then.
    [[nodiscard]] bool historyLoading() const { return m_historyLoading; }
    [[nodiscard]] const std::vector<std::string>& exclusions() const { return m_exclusions; }
    void setExclusions(std::vector<std::string> value);
    // What is wrong with the never-delete list's file, as its last read found:
    // DamagedFile's sentence, or the read's own when its user may not read
    // the file; either way the file can be set aside. Absent when that read
    // gave a list, found no file or failed otherwise.
    [[nodiscard]] const std::optional<QString>& exclusionsDamage() const { return m_exclusionsDamage; }
    void setExclusionsDamage(std::optional<QString> value);
    [[nodiscard]] const Paths& running() const { return m_running; }
    void setRunning(Paths value);
    [[nodiscard]] const std::vector<TestStep>& steps() const { return m_steps; }
    void setSteps(std::vector<TestStep> value);
    [[nodiscard]] const std::optional<QString>& error() const { return m_error; }
    void setError(std::optional<QString> value);
    [[nodiscard]] const std::shared_ptr<Fixture>& fixture() const { return m_fixture; }
    [[nodiscard]] const std::string& home() const { return m_home; }
    [[nodiscard]] const std::shared_ptr<SafetyCore>& core() const { return m_core; }
    void setCore(std::shared_ptr<SafetyCore> value);

    // Changes the storage map or the duplicate report in place (the cleaning
    // pages remove executed items); notifies whether or not anything changed.
    void editStorage(const std::function<void(std::optional<StorageMap>&)>& edit);
    void editDuplicates(const std::function<void(std::optional<DuplicateReport>&)>& edit);

    // ---- the injected facilities that are not observable ----
    [[nodiscard]] HelperRegistry& registry() const { return *m_registry; }
    [[nodiscard]] Workspace& workspace() const { return *m_workspace; }
    [[nodiscard]] FolderPicker& folderPicker() const { return *m_folderPicker; }
    [[nodiscard]] Date now() const { return m_clock(); }
    [[nodiscard]] const Clock& clock() const { return m_clock; }

    // ---- derived values, computed on every call ----
    // The user-side guard over the home folder, the applications folder and `exclusions`.
    [[nodiscard]] PathGuard pathGuard() const;
    // The two folders the storage views measure: home, then the applications folder.
    [[nodiscard]] std::vector<std::string> storageRoots() const;
    // The user's data folder: home + "/Library/Application Support/Velmora".
    [[nodiscard]] std::string dataDir() const;
    // Summed bytes of all findings, of all leftovers; saturate rather than overflow.
    [[nodiscard]] std::int64_t reclaimable() const;
    [[nodiscard]] std::int64_t orphanBytes() const;
    // Login items whose program is missing.
    [[nodiscard]] int brokenStartup() const;
    // Applications with a newer version available.
    [[nodiscard]] int availableUpdates() const;
    // The login-item catalogue over home, the system Library folder and `runner`.
    [[nodiscard]] Startup startupStore() const;

    // ---- shared operations ----
    // Re-reads the never-delete list into `exclusions`, builds a new engine,
    // stores it in `core` and returns it. Throws the list's or the engine's
    // error; `core` then keeps its previous value.
    std::shared_ptr<SafetyCore> makeCore();
    // `running` becomes the bundle identifiers of the running applications.
    void refreshRunning();
    // `helper` becomes the registry's state (`on` in the sandbox).
    void refreshHelperState();
    // The launch sequence: engine, reconcile, expired quarantine, history,
    // helper state, the helper's own expiry. Never throws; reports through
    // `message` and `error`.
    QCoro::Task<> start();

    QCoro::Task<> loadStartup();
    // Switches one item on or off and reloads the list. An item is switched
    // once at a time: while its switch is under way (a stop can wait for the
    // agent's ExitTimeOut) another one for it does nothing, so a late stop
    // never undoes a later switch and its banner is the one that holds.
    QCoro::Task<> setStartup(StartupItem item, bool enabled);

    // The registry's registration calls, run on a worker thread because
    // they may wait for an administrator's approval; each resumes on the
    // main thread with nothing on success or the failure's description.
    QCoro::Task<std::optional<std::string>> registerHelper();
    QCoro::Task<std::optional<std::string>> unregisterHelper();

    // ---- cleaning operations (scan, cleanup, Trash, quitting an application) ----
    // The junk scan with its preselection, the Trash plan, unused and running
    // applications and the iCloud Drive trash count. Reports a failed engine
    // or rule table in `error`.
    QCoro::Task<> scan();
    // `apps` becomes the running applications but this one, largest memory first.
    void refreshApps();
    // Names directly in home + "/Library/Mobile Documents/.Trash" but ".DS_Store"; 0 when unreadable.
    [[nodiscard]] static std::int64_t cloudTrashCount(const std::string& home);
    // Paths of the findings whose owning applications do not run.
    [[nodiscard]] Paths selectablePaths() const;
    // The chosen, unblocked findings as a plan of the last scan's engine, then
    // `confirmPlan`; the choice is gone through on a worker, with the plan.
    // Does nothing while `planning`, which it holds until the plan is stored.
    // A plan whose engine was replaced meanwhile (a rescan) is dropped unshown.
    QCoro::Task<> prepareClean();
    // Carries out a confirmed plan after its gates; an uninstall ends the
    // application's helpers first and stops at its first failure.
    QCoro::Task<> executePlan(CleanupPlan plan);
    // Empties the Trash as the confirmed plan lists it, on the current engine;
    // `emptyProgress` counts the entries settled while it runs.
    // A plan that engine does not know (another page rebuilt the engine since
    // the scan) or that has outlived its time is planned again: the same
    // entries, as measured then, are emptied at once; a Trash that changed
    // becomes `trash` and asks for its own confirmation (`confirmTrash`).
    QCoro::Task<> emptyTrash(TrashPlan plan);
    // After a cleanup: prunes the storage and duplicate views, reloads the
    // history, rescans and reports "Hotovo: …". A result with failures goes
    // to `error`, each of the first five failed names with the engine's
    // reason, and the failed items are left unticked after the rescan.
    QCoro::Task<> applyResults(std::vector<ItemResult> results, std::shared_ptr<SafetyCore> core);
    // Asks the application to end only while its pid still runs that name;
    // refreshes the running lists two seconds later.
    void quit(const RunningApp& app);


    // ---- safety operations (history, never-delete list, self-test) ----
    // Checks the finished records of `history` against the disk on a worker
    // thread (one lstat each) and stores the set-aside ones in `stored`;
    // the answer of a check begun before `history` last changed, or one
    // overtaken by a later check's answer, is dropped. Meanwhile `stored`
    // keeps its last value. One check runs at a time: asked for meanwhile,
    // the next begins once it ends.
    QCoro::Task<> recheckStored();
    // Put back, or delete for good, one set-aside item through the current
    // engine (built when there is none). Each clears the banners first and
    // reports in one of them; on success `history` is read again, and a purge
    // of an entry of the Trash plan plans the Trash again. A restore reads
    // again each list what came back belongs on (a new scan when one ran, the
    // applications when read), then reports, a failed history read beside
    // its success (the scan clears the banners). Restoring an item whose
    // permanent deletion was interrupted says it came back incomplete.
    QCoro::Task<> restore(LogRecord record);
    QCoro::Task<> purge(LogRecord record);
    // Deletes each record's item in turn under `busy`; the message counts
    // those deleted and those that failed. `purgeProgress` counts the
    // records settled while it runs; as it ends, `stored` drops the items
    // gone, before the history is read again. The Trash plan follows as above.
    QCoro::Task<> purgeAll(RecordList records);
    // Add a path to, or take one off, the never-delete list file, then scan
    // again: the new engine's guard follows the list, and the findings, the
    // selection and the Trash plan are the new engine's. The file is read and
    // written on this thread with no suspension between, so two changes
    // never interleave; a failure of either leaves the banners' description
    // in `error` and changes nothing more.
    QCoro::Task<> addExclusion(std::string path);
    QCoro::Task<> removeExclusion(std::string path);
    // Moves the never-delete list file aside while its read finds a damage
    // (`exclusionsDamage`), beside itself under a name with today's date that
    // says it is damaged, so a new list starts empty, and runs the launch
    // sequence again, which the damage stopped.
    // The message names the file kept; a list that reads by now stays where
    // it is. A failure leaves the banners' description in `error`.
    QCoro::Task<> setAsideExclusions();
    // The safety self-test: a throw-away sandbox, a live engine over it, six
    // checks recorded in `steps`, and the sandbox removed on every way out.
    // A thrown error ends the run with its description in `error`.
    QCoro::Task<> runSelfTest();
    void addStep(const QString& name, bool ok);
    // Tests replace how the self-test builds its engine over the sandbox
    // (by default a live engine with no never-delete entries, the sandbox's
    // own Trash and the current date).
    using SelfTestEngine = std::function<std::unique_ptr<SafetyCore>(const Fixture& sandbox)>;
    void setSelfTestEngine(SelfTestEngine maker);

    // ---- application and leftover operations ----
    // Engine, history, the installed applications (published at once), then
    // the leftovers; keeps `pickedApp` while it is still installed. Reports
    // only a failure to build the engine or read the journal.
    QCoro::Task<> loadApps();
    // Chooses an application (or none) and reads its related files; a result
    // that arrives after another pick is dropped.
    QCoro::Task<> pick(std::optional<std::string> path);
    // Plans moving the bundle and the chosen related files to the Trash and
    // opens the plan dialog, but only when the bundle is the plan's first item.
    QCoro::Task<> uninstall(InstalledApp app);
    // Plans moving the chosen leftover files into the quarantine and opens the plan dialog.
    QCoro::Task<> removeOrphans();
    // The application's main program runs; its helpers alone do not count.
    [[nodiscard]] bool isRunning(const InstalledApp& app) const;

    // ---- system and update operations ----
    // Put in front of every system path: empty, or the sandbox root + "/sys".
    [[nodiscard]] std::string systemRoot() const;
    // Registers the helper; a registration held for approval opens the
    // place where the user approves it and is no error.
    QCoro::Task<> enableHelper();
    QCoro::Task<> disableHelper();
    // Helper state, system items, selection and the helper's quarantine.
    QCoro::Task<> refreshSystem();
    // Sends a confirmed action to the helper, refreshes, then reports; an
    // uninstall the helper answered reloads the application list first,
    // whether the bundle went or stayed.
    QCoro::Task<> runSystemAction(SystemAction action);
    QCoro::Task<> restoreSystem(LogRecord record);
    // Builds the helper uninstall of an application another user owns and
    // asks for its confirmation, or leaves one sentence in `error`.
    QCoro::Task<> prepareSystemUninstall(InstalledApp app);
    // Asks every installed application's source for a newer version; does
    // nothing while a check runs.
    QCoro::Task<> checkUpdates();

    // ---- disk operations (duplicates, storage) ----
    // Adds the folders the user picks (window-modal over `parent`) that are
    // not listed yet; every confirmed pick clears the report and the selection.
    QCoro::Task<> chooseDupFolders(QWidget* parent = nullptr);
    // Removes every listed copy of `folder`, then clears the report and the selection.
    void removeDupFolder(const std::string& folder);
    // A folder chip's remove: at once while there are no groups to lose,
    // else only once the user agrees (`removingDupFolder`, `confirmRemoveDupFolder`).
    void askRemoveDupFolder(const std::string& folder);
    // Searches `dupFolders` on a worker thread; `dupProgress` follows every
    // 25th candidate file and the last. Nothing happens with no folders or
    // while a search runs. A cancelled search keeps the previous report.
    QCoro::Task<> findDuplicates();
    // Sets the running search's cancel flag; nothing without one.
    void cancelDuplicates();
    // Whether the copy's control may change now: never while `busy`, never
    // for a copy the guard refuses; an unselected copy only while another
    // copy of its group stays unselected (a refused copy counts as one), and
    // never one whose data stays under another name, which would free nothing.
    [[nodiscard]] bool mayToggleDuplicate(const DuplicateGroup& group, const std::string& path) const;
    // Selects or unselects one copy when mayToggleDuplicate() allows it.
    void setDuplicateSelected(const DuplicateGroup& group, const std::string& path, bool selected);
    // What moving the selected copies frees on disk, over all groups, as the
    // plan of them measures it; saturates instead of overflowing.
    [[nodiscard]] std::int64_t dupSelectedBytes() const;
    // Plans the selected copies for the Trash, each with the proof of the copy
    // that stays, and opens the plan dialog; nothing plannable reports why.
    QCoro::Task<> trashDuplicates();

    // Measures `storageRoots()` on a worker thread and the home's volume.
    // A cancel at any moment before the result is back discards it whole.
    QCoro::Task<> scanStorage();
    // Sets the running scan's cancel flag; nothing without one.
    void cancelStorageScan();
    // Plans one item for the Trash and opens the plan dialog; an application
    // bundle (name ending exactly in ".app") that runs is refused instead.
    QCoro::Task<> trashStorageItem(StorageItem item);

    // ---- activity operations (overview, monitor) ----
    // One sample of memory and CPU taken here, the process table read on a
    // worker thread. `cpu` compares the new sample with `stats` and keeps
    // its value when there is none; `stats` is replaced every time, `cpu`
    // and `top` only notify when they change. Never fails.
    QCoro::Task<> refreshMonitor();
    // `hasFDA` becomes what the Full Disk Access probe answers now.
    void recheckAccess();
    // Tests give the samples refreshMonitor() takes (the running system's by default).
    void setStatsSource(std::function<SystemStats()> source);

signals:
    void changed(velmora::Model::Field field);

private:
    // The never-delete list file's entries, with `exclusionsDamage` brought
    // up to date; a damaged file, or one its user may not read, throws with
    // the advice where the user sets it aside.
    std::vector<std::string> readExclusions();
    // Applies `change` to the never-delete list file and scans again (see addExclusion).
    QCoro::Task<> changeExclusions(std::function<void(std::vector<std::string>&)> change);
    void requireMainThread() const;
    template <typename T>
    void storeIfChanged(T& slot, T value, Field field);
    template <typename T>
    void storeAlways(T& slot, T value, Field field);
    // makeCore(), or nothing once `error` holds the failure's sentence.
    std::shared_ptr<SafetyCore> makeCoreOrReport();
    // The engine's count of settled items, called on its thread, handed to
    // `set` on the main thread as (settled, total) through `relay`: an
    // object of the operation's frame, which resumes only after the worker's
    // last report has been delivered, so every report finds it.
    std::function<void(std::size_t)> relayProgress(QObject& relay, std::int64_t total, void (Model::*set)(Progress));
    // A removal is about to be planned: no banner, no skipped list, no uninstall pending.
    void clearBeforePlanning();
    // Marks and counts the selected findings over the whole list, once per new list or selection.
    void markSelectedFindings();
    // A scan's findings with their preselection, `ticked` marking by index
    // which are selected: both made on a worker, so the window's thread
    // neither looks up nor frees tens of thousands of paths.
    void storeScan(std::vector<Finding> findings, Paths selected, std::vector<bool> ticked);

    // ---- cleaning operations (scan, cleanup, Trash, quitting an application): private state ----
    // The engine of the last scan, with `busy` set and the banners cleared;
    // nothing, with the error shown, when no scan has built one.
    std::shared_ptr<SafetyCore> beginRunOnCore();
    // Ends an operation of the cleanup road with an error banner.
    void failCleanup(const QString& text);
    // Reads again the lists a cleanup or a restore changes: the findings by
    // a new scan when `rescan`, and the applications and their leftovers
    // when they were read (even when no application was found).
    QCoro::Task<> reloadChangedLists(bool rescan);

    // ---- safety operations (history, never-delete list, self-test): private state ----
    // `core`, or a new engine when there is none; throws what makeCore() throws.
    std::shared_ptr<SafetyCore> currentCore();
    // Runs `act` on the engine on a worker thread; then `history` is read
    // again, after a failed act too. The act's failure, or else the read's,
    // goes to `fail`. Answers whether `act` succeeded (the
    // history may still have failed); the caller reports success when all
    // it changes is shown.
    QCoro::Task<bool> onStoredItem(std::function<void(SafetyCore&)> act,
                                   std::function<void(const std::exception_ptr&)> fail);
    // Reads the engine's journal on a worker thread into `history`; false,
    // with the error given to `fail`, when it cannot be read.
    QCoro::Task<bool> reloadHistory(std::shared_ptr<SafetyCore> core,
                                    std::function<void(const std::exception_ptr&)> fail);
    // Counts a read of the history (the launch's too) as under way, then done,
    // and brings `historyLoading` up to date.
    void beginHistoryRead();
    void endHistoryRead();
    void noteHistoryLoading();
    int m_historyReads = 0;
    // A read that stored a history counts on until the check it queued has begun.
    bool m_checkHoldsRead = false;
    // The checks of `stored` begun, the last begun before `history` last
    // changed, and the last whose answer was kept.
    std::uint64_t m_storedChecks = 0;
    std::uint64_t m_storedStale = 0;
    std::uint64_t m_storedAnswered = 0;
    bool m_storedCheckQueued = false;
    bool m_storedChecking = false;
    bool m_storedCheckAgain = false;
    // A check the history asked for while an operation ran, begun once it ends.
    bool m_storedCheckWhenIdle = false;
    SelfTestEngine m_selfTestEngine;

    // ---- application and leftover operations: private state ----
    [[nodiscard]] std::string applicationsDir() const;

    // ---- system and update operations: private state ----

    // ---- disk operations (duplicates, storage): private state ----

    // ---- activity operations (overview, monitor): private state ----
    std::function<bool()> m_accessProbe;
    std::function<SystemStats()> m_statsSource = [] { return SystemStats::read(); };

    bool m_hasFDA = false;
    // Shared with the workers that read it, never copied on the window's thread.
    std::shared_ptr<const std::vector<Finding>> m_findings = std::make_shared<const std::vector<Finding>>();
    Paths m_selected;
    SelectedFindings m_selectedFindings;
    std::vector<bool> m_findingSelected;  // by index into m_findings
    bool m_scanned = false;
    bool m_busy = false;
    std::optional<Section> m_section = Section::smart;
    std::optional<CleanupPlan> m_plan;
    std::optional<TrashPlan> m_trash;
    bool m_confirmPlan = false;
    bool m_planning = false;
    bool m_confirmTrash = false;
    Progress m_emptyProgress;
    std::int64_t m_cloudTrash = 0;
    std::vector<UnusedApp> m_unused;
    std::vector<RunningApp> m_apps;
    std::optional<LogRecord> m_purging;
    bool m_confirmPurge = false;
    std::optional<RunningApp> m_quitting;
    bool m_confirmQuit = false;
    RecordList m_purgingAll = shareRecords({});
    bool m_confirmPurgeAll = false;
    Progress m_purgeProgress;
    std::vector<InstalledApp> m_installed;
    AppsLoad m_appsLoad;
    std::optional<std::string> m_pickedApp;
    std::optional<SystemStats> m_stats;
    double m_cpu = 0;
    std::vector<ProcessUsage> m_top;
    std::vector<StartupItem> m_startup;
    std::optional<StartupItem> m_disabling;
    bool m_confirmDisable = false;
    Switches m_startupSwitching;
    ProcessRunner m_runner;
    std::shared_ptr<DockStore> m_dock;
    Fetcher m_fetcher;
    std::vector<AppUpdate> m_updates;
    bool m_updatesBusy = false;
    std::optional<Date> m_updatesChecked;
    std::shared_ptr<SystemService> m_system;
    HelperState m_helper = HelperState::off;
    std::vector<SystemItem> m_systemItems;
    Paths m_selectedSystem;
    std::vector<LogRecord> m_systemHistory;
    std::optional<SystemAction> m_systemAction;
    bool m_confirmSystem = false;
    std::optional<StorageMap> m_storage;
    bool m_storageBusy = false;
    std::shared_ptr<CancelFlag> m_storageCancel;
    std::optional<std::string> m_storagePath;
    std::optional<DuplicateReport> m_duplicates;
    std::vector<std::string> m_dupFolders;
    Paths m_dupSelected;
    std::int64_t m_dupMinBytes = 1'000'000;
    bool m_dupBusy = false;
    std::shared_ptr<CancelFlag> m_dupCancel;
    Progress m_dupProgress;
    std::optional<std::string> m_removingDupFolder;
    bool m_confirmRemoveDupFolder = false;
    std::int64_t m_diskTotal = 0;
    std::int64_t m_diskFree = 0;
    std::vector<AppProcess> m_helpers;
    std::vector<std::string> m_systemParts;
    std::vector<RelatedFile> m_related;
    Paths m_selectedRelated;
    std::vector<Orphan> m_orphans;
    std::vector<std::string> m_unidentifiedApps;
    Paths m_selectedOrphans;
    std::optional<InstalledApp> m_uninstalling;
    std::vector<std::string> m_skippedRunning;
    std::optional<QString> m_message;
    Tone m_messageTone = Tone::success;
    RecordList m_history = shareRecords({});
    RecordList m_stored;
    bool m_historyLoading = false;
    std::vector<std::string> m_exclusions;
    std::optional<QString> m_exclusionsDamage;
    Paths m_running;
    std::vector<TestStep> m_steps;
    std::optional<QString> m_error;
    const std::shared_ptr<Fixture> m_fixture;
    const std::string m_home;
    std::shared_ptr<SafetyCore> m_core;

    std::shared_ptr<HelperRegistry> m_registry;
    std::shared_ptr<Workspace> m_workspace;
    std::shared_ptr<FolderPicker> m_folderPicker;
    Clock m_clock;
};

} // namespace velmora
