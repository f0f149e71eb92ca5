// The duplicate search and the storage scan, and their roads to the plan dialog.
#include "Model/Model.h"

#include "Apps/AppProcess.h"
#include "Model/WorkPool.h"
#include "Platform/MemoryTrim.h"
#include "Scanners/DuplicateScanner.h"
#include "Scanners/StorageScanner.h"
#include "Services/FolderPicker.h"
#include "Support/Error.h"

#include <QCoroFuture>
#include <QMetaObject>
#include <QPointer>
#include <QStorageInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>

namespace velmora {
namespace {

// Reports reach the main thread as posted tasks; every 25th file and the
// last keep a search over many files from flooding it.
constexpr int kProgressStep = 25;

bool flaggedDataless(const std::string&, std::uint32_t flags) { return (flags & kDatalessFlag) != 0; }

bool endsWith(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

QCoro::Task<> Model::chooseDupFolders(QWidget* parent) {
    const QPointer<Model> alive(this);
    // The copy keeps the picker alive should the model go while it is open.
    const std::shared_ptr<FolderPicker> picker = m_folderPicker;
    QCoro::Task<std::vector<std::string>> picking =
        picker->pickFolders(parent, tr("Vyber složky, ve kterých hledat stejné soubory."), m_home);
    const std::vector<std::string> chosen = co_await std::move(picking);
    if (!alive || chosen.empty()) co_return;
    std::vector<std::string> folders = m_dupFolders;
    for (const std::string& folder : chosen)
        if (std::ranges::find(folders, folder) == folders.end()) folders.push_back(folder);
    setDupFolders(std::move(folders));
    setDuplicates(std::nullopt);
    setDupSelected({});
}

void Model::removeDupFolder(const std::string& folder) {
    std::vector<std::string> folders = m_dupFolders;
    std::erase(folders, folder);
    setDupFolders(std::move(folders));
    setDuplicates(std::nullopt);
    setDupSelected({});
}

void Model::askRemoveDupFolder(const std::string& folder) {
    if (!m_duplicates || m_duplicates->groups.empty()) {
        removeDupFolder(folder);
        return;
    }
    setRemovingDupFolder(folder);
    setConfirmRemoveDupFolder(true);
}

QCoro::Task<> Model::findDuplicates() {
    if (m_dupFolders.empty() || m_dupBusy) co_return;
    setDupBusy(true);
    setError(std::nullopt);
    setMessage(std::nullopt);
    setDupProgress(std::nullopt);
    try {
        (void)makeCore();  // re-reads the never-delete list that the rows' locks use
    } catch (const std::exception& error) {
        setError(QString::fromStdString(userDescription(error)));
        setDupBusy(false);
        setDupCancel(nullptr);
        co_return;
    }
    std::shared_ptr<CancelFlag> cancel = CancelFlag::make();
    setDupCancel(cancel);

    DuplicateScanner::Progress progress = [model = this](int done, int total) {
        if (done % kProgressStep != 0 && done != total) return;
        // The model is only the context here: Qt drops the task if the model is gone.
        QMetaObject::invokeMethod(
            model, [model, done, total] { model->setDupProgress(std::pair<std::int64_t, std::int64_t>(done, total)); },
            Qt::QueuedConnection);
    };
    QFuture<DuplicateReport> search =
        QtConcurrent::run(workPool(), [folders = m_dupFolders, home = m_home, minBytes = m_dupMinBytes,
                           cancelled = cancel->callback(), progress = std::move(progress)] {
            return DuplicateScanner::scan(folders, home, minBytes, cancelled, flaggedDataless, progress);
        });
    const QPointer<Model> alive(this);
    DuplicateReport report = co_await search;
    if (!alive) co_return;

    if (cancel->isCancelled()) {
        setMessage(tr("Hledání zrušeno."));
    } else {
        setDuplicates(std::move(report));
        setDupSelected({});
    }
    setDupBusy(false);
    setDupCancel(nullptr);
}

void Model::cancelDuplicates() {
    if (m_dupCancel) m_dupCancel->cancel();
}

bool Model::mayToggleDuplicate(const DuplicateGroup& group, const std::string& path) const {
    if (m_busy) return false;
    const PathGuard guard = pathGuard();
    if (guard.quickRefusal(path)) return false;
    if (m_dupSelected.contains(path)) return true;
    const auto copy = std::ranges::find(group.files, path, &DuplicateFile::path);
    if (copy != group.files.end() && copy->links > 1) return false;
    const auto unselected = std::ranges::count_if(group.files, [&](const DuplicateFile& file) {
        return !m_dupSelected.contains(file.path) || guard.quickRefusal(file.path).has_value();
    });
    return unselected >= 2;
}

void Model::setDuplicateSelected(const DuplicateGroup& group, const std::string& path, bool selected) {
    if (m_dupSelected.contains(path) == selected || !mayToggleDuplicate(group, path)) return;
    Paths paths = m_dupSelected;
    if (selected)
        paths.insert(path);
    else
        paths.erase(path);
    setDupSelected(std::move(paths));
}

std::int64_t Model::dupSelectedBytes() const {
    if (!m_duplicates) return 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t sum = 0;
    // What a copy takes on disk, not its length: the plan of the same copies
    // is measured so, and a copy takes whole blocks, or fewer where it has
    // holes, so its length is not the space it frees; nothing for a copy
    // whose data stays under another name.
    for (const DuplicateGroup& group : m_duplicates->groups)
        for (const DuplicateFile& file : group.files)
            if (m_dupSelected.contains(file.path) && __builtin_add_overflow(sum, file.freedBytes(), &sum)) return kMax;
    return sum;
}

QCoro::Task<> Model::trashDuplicates() {
    if (!m_duplicates) co_return;
    clearBeforePlanning();
    const std::shared_ptr<SafetyCore> core = makeCoreOrReport();
    if (!core) co_return;
    std::vector<CleanupRequest> requests = DuplicateScanner::requests(m_duplicates->groups, m_dupSelected);
    QFuture<CleanupPlan> preparing = QtConcurrent::run(workPool(), [core, requests = std::move(requests)] {
        return core->prepare(requests);
    });
    const QPointer<Model> alive(this);
    CleanupPlan plan = co_await preparing;
    if (!alive) co_return;
    if (plan.items.empty()) {
        setError(plan.refused.empty() ? tr("Nic k přesunu.")
                                      : QString::fromStdString(plan.refused.front().refusal.explanation()));
        co_return;
    }
    setPlan(std::move(plan));
    setConfirmPlan(true);
}

QCoro::Task<> Model::scanStorage() {
    setStorageBusy(true);
    setError(std::nullopt);
    setMessage(std::nullopt);
    // A new engine re-reads the never-delete list that the rows' locks use.
    if (!makeCoreOrReport()) {
        setStorageBusy(false);
        co_return;
    }
    std::shared_ptr<CancelFlag> cancel = CancelFlag::make();
    setStorageCancel(cancel);
    // The future keeps its result as long as it lives, and awaiting it copies
    // the result: the map is shared and moved out, never held twice.
    QFuture<std::shared_ptr<StorageMap>> walk =
        QtConcurrent::run(workPool(), [roots = storageRoots(), cancelled = cancel->callback()] {
            return std::make_shared<StorageMap>(StorageScanner::scan(roots, cancelled, flaggedDataless));
        });
    const QPointer<Model> alive(this);
    StorageMap map = std::move(*co_await walk);
    if (!alive) co_return;
    setStorageCancel(nullptr);
    // Read only now, so a cancel that came after the walk ended still discards its map.
    const bool cancelled = cancel->isCancelled();
    if (!cancelled) setStorage(std::move(map));
    // One of two maps is gone now, the new one or the previous one. The walk
    // built the new one on a worker thread, whose arena would keep the pages
    // of whichever goes for that thread alone: the app would grow by a map
    // with each rescan.
    map = StorageMap{};
    returnFreeMemory();
    if (cancelled) {
        setMessage(tr("Sken zrušen."));
        setStorageBusy(false);
        co_return;
    }
    setStoragePath(std::nullopt);
    const QStorageInfo volume(QString::fromStdString(m_home));
    const bool known = volume.isValid() && volume.isReady();
    setDiskTotal(known ? std::max<std::int64_t>(volume.bytesTotal(), 0) : 0);
    setDiskFree(known ? std::max<std::int64_t>(volume.bytesAvailable(), 0) : 0);
    setStorageBusy(false);
}

void Model::cancelStorageScan() {
    if (m_storageCancel) m_storageCancel->cancel();
}

QCoro::Task<> Model::trashStorageItem(StorageItem item) {
    clearBeforePlanning();
    const std::shared_ptr<SafetyCore> core = makeCoreOrReport();
    if (!core) co_return;
    const CleanupRequest request{item.path, "Úložiště", Destination::trash, std::nullopt};
    const bool bundle = endsWith(item.name(), ".app");
    QFuture<std::pair<CleanupPlan, bool>> preparing = QtConcurrent::run(workPool(), [core, request, bundle] {
        CleanupPlan plan = core->prepare({request});
        // Listing processes reads the process table, so it stays off the main thread too.
        const bool running = bundle && !plan.items.empty() && !processes(request.path).empty();
        return std::pair{std::move(plan), running};
    });
    const QPointer<Model> alive(this);
    auto [plan, running] = co_await preparing;
    if (!alive) co_return;
    if (plan.items.empty()) {
        setError(plan.refused.empty() ? tr("Přesunout nejde.")
                                      : QString::fromStdString(plan.refused.front().refusal.explanation()));
        co_return;
    }
    if (running) {
        setError(tr("Aplikace běží, nejdřív ji ukonči."));
        co_return;
    }
    setPlan(std::move(plan));
    setConfirmPlan(true);
}

} // namespace velmora
