// The history's actions (restore, permanent deletion of one item or of
// several) and the never-delete list's changes.
#include "Model/Model.h"

#include "Model/PurgeInterrupted.h"
#include "Model/SetAside.h"
#include "Model/WorkPool.h"
#include "Safety/Exclusions.h"
#include "Safety/SafetyError.h"
#include "Support/Error.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QPointer>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <expected>
#include <filesystem>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace velmora {
namespace {

// The engine's step on a worker thread: the engine serialises its own
// operations, and the main thread stays free meanwhile. The error travels
// back as it was thrown, so the main thread can tell its kind.
template <typename Step>
QFuture<std::exception_ptr> onWorker(Step step) {
    return QtConcurrent::run(workPool(), [step = std::move(step)]() -> std::exception_ptr {
        try {
            step();
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    });
}

QString describe(const std::exception& error) { return QString::fromStdString(userDescription(error)); }
QString describe(const std::exception_ptr& error) { return QString::fromStdString(userDescription(error)); }

bool isDestinationExists(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SafetyError& thrown) {
        return thrown.kind() == SafetyError::Kind::destinationExists;
    } catch (...) {
        return false;
    }
}

// Whether the shown Trash plan lists the stored item of any of `records`.
bool anyListedInTrash(const std::optional<TrashPlan>& trash, const std::vector<LogRecord>& records) {
    if (!trash) return false;
    std::unordered_set<std::string_view> paths;
    for (const TrashItem& item : trash->items) paths.insert(item.path);
    return std::ranges::any_of(records, [&](const LogRecord& record) {
        return record.storedPath && paths.contains(std::string_view(*record.storedPath));
    });
}

// Deleting a stored item that lay in the Trash leaves the Trash plan listing
// an entry that is gone, and emptying it would report that entry failed. The
// engine that deleted it plans the Trash again.
QCoro::Task<> planTrashWithout(Model& model, std::shared_ptr<SafetyCore> core, RecordList deleted) {
    if (!anyListedInTrash(model.trash(), *deleted)) co_return;
    const QPointer<Model> alive(&model);
    QFuture<TrashPlan> planning = QtConcurrent::run(workPool(), [core] { return core->prepareEmptyTrash(); });
    TrashPlan plan = co_await planning;
    if (!alive) co_return;
    model.setTrash(std::move(plan));
}

// What the engine's purge of everything answered, and the records shown
// before it whose items are still set aside.
struct PurgeOutcome {
    std::expected<int, std::string> failed;
    RecordList left;
};

// The records of `shown` still set aside: `shown` itself when all are, null when `shown` is.
RecordList stillSetAside(const RecordList& shown) {
    if (!shown) return nullptr;
    std::vector<const LogRecord*> kept;
    kept.reserve(shown->size());
    for (const LogRecord& record : *shown)
        if (isSetAside(record)) kept.push_back(&record);
    if (kept.size() == shown->size()) return shown;
    std::vector<LogRecord> left;
    left.reserve(kept.size());
    for (const LogRecord* record : kept) left.push_back(*record);
    return shareRecords(std::move(left));
}

} // namespace

QCoro::Task<> Model::recheckStored() {
    // Two checks at once, each 50,000 lstat calls, left the window's thread
    // waiting its turn on a busy machine.
    if (m_storedChecking) {
        m_storedCheckAgain = true;
        co_return;
    }
    m_storedChecking = true;
    const std::uint64_t check = ++m_storedChecks;
    const QPointer<Model> alive(this);
    // The first check is the last step of loading the history.
    const bool first = !m_stored;
    if (first) beginHistoryRead();
    const auto ended = qScopeGuard([this, alive, first] {
        if (!alive) return;
        m_storedChecking = false;
        // Begun before this one's read ends, so the history stays loading throughout.
        if (std::exchange(m_storedCheckAgain, false)) {
            QCoro::Task<> again = recheckStored();
            (void)again;  // runs on by itself
        }
        if (first) endHistoryRead();
    });
    QFuture<RecordList> checking = QtConcurrent::run(workPool(), [history = m_history, before = m_stored]() -> RecordList {
        std::vector<const LogRecord*> kept;
        kept.reserve(history->size());
        for (const LogRecord& record : *history)
            if (record.phase == Phase::done && record.storedPath && isSetAside(record)) kept.push_back(&record);
        // Copying 50,000 records here took the processor from the window's
        // thread on a busy machine: the list shown stays when nothing
        // changed (and the page has nothing to compare), and when every
        // record of the history is still set aside, the history is the list.
        const auto keptAsIn = [&kept](const std::vector<LogRecord>& list) {
            return std::ranges::equal(kept, list, [](const LogRecord* a, const LogRecord& b) { return *a == b; });
        };
        if (before && keptAsIn(*before)) return before;
        if (kept.size() == history->size()) return history;
        std::vector<LogRecord> stored;
        stored.reserve(kept.size());
        for (const LogRecord* record : kept) stored.push_back(*record);
        return shareRecords(std::move(stored));
    });
    QFuture<void> checked(checking);  // taken, not copied: see reloadHistory()
    co_await checked;
    RecordList stored = checking.takeResult();
    // Stale when the history changed after it began, or when a later check has answered already.
    if (!alive || check <= m_storedStale || check <= m_storedAnswered) {
        letGoOnWorker(std::move(stored));
        co_return;
    }
    m_storedAnswered = check;
    setStored(std::move(stored));
}

QCoro::Task<bool> Model::reloadHistory(std::shared_ptr<SafetyCore> core,
                                       std::function<void(const std::exception_ptr&)> fail) {
    beginHistoryRead();
    const QPointer<Model> alive(this);
    // Ends with the read, unless the read stored a history whose check it leaves queued.
    auto ended = qScopeGuard([this, alive] {
        if (alive) endHistoryRead();
    });
    // A journal of many operations takes long enough to read that the window would stand still.
    QFuture<std::expected<std::vector<LogRecord>, std::exception_ptr>> reading =
        QtConcurrent::run(workPool(), [core]() -> std::expected<std::vector<LogRecord>, std::exception_ptr> {
            try {
                return core->log().current();
            } catch (const std::exception&) {
                return std::unexpected(std::current_exception());
            }
        });
    // QCoro's co_await on a QFuture copies the result: the records are moved out instead.
    QFuture<void> read(reading);
    co_await read;
    if (!alive) co_return false;
    std::expected<std::vector<LogRecord>, std::exception_ptr> history = reading.takeResult();
    if (!history) {
        fail(history.error());
        co_return false;
    }
    setHistory(std::move(*history));
    if (m_storedCheckQueued && !m_checkHoldsRead) {
        m_checkHoldsRead = true;
        ended.dismiss();
    }
    co_return true;
}

std::shared_ptr<SafetyCore> Model::currentCore() { return m_core ? m_core : makeCore(); }

QCoro::Task<> Model::restore(LogRecord record) {
    setError(std::nullopt);
    setMessage(std::nullopt);
    const auto fail = [this](const std::exception_ptr& error) {
        if (isDestinationExists(error))
            setError(tr("Na původním místě už něco je, nic jsem nepřepsal."));
        else
            setError(tr("Obnovit nejde: %1").arg(describe(error)));
    };

    // An item whose permanent deletion was interrupted comes back without
    // what that deletion took: the report must not call it whole.
    const bool partial = purgeInterrupted(record);
    const QString done = partial
                             ? tr("Obnoveno jen zčásti: trvalé mazání položky bylo přerušeno a část obsahu chybí.")
                             : tr("Obnoveno.");
    const QPointer<Model> alive(this);
    QCoro::Task<bool> restoring =
        onStoredItem([id = record.id](SafetyCore& core) { core.restore(id); }, fail);
    const bool restored = co_await std::move(restoring);
    if (!alive || !restored) co_return;
    // Restored, so any error now is the history's read, which stays beside the report.
    const std::optional<QString> unread = m_error;

    // What came back belongs on other pages' lists: a cache among the scan's
    // findings, an application or its leftovers in the catalog, and the Trash
    // plan no longer holds what left the Trash. Each list read before is read
    // again; the scan clears the banners, so the report comes after.
    QCoro::Task<> reloading = reloadChangedLists(m_scanned);
    co_await std::move(reloading);
    if (!alive) co_return;
    setMessage(done, partial ? Tone::warning : Tone::success);
    if (unread) setError(unread);
}

QCoro::Task<> Model::purge(LogRecord record) {
    setError(std::nullopt);
    setMessage(std::nullopt);
    const auto fail = [this](const std::exception_ptr& error) {
        setError(tr("Smazat nejde: %1").arg(describe(error)));
    };

    const QPointer<Model> alive(this);
    QCoro::Task<bool> purging =
        onStoredItem([id = record.id](SafetyCore& core) { core.purge(id); }, fail);
    const bool purged = co_await std::move(purging);
    if (!alive || !purged) co_return;
    setMessage(tr("Trvale smazáno."));
    QCoro::Task<> replanning = planTrashWithout(*this, m_core, shareRecords({std::move(record)}));
    co_await std::move(replanning);
}

QCoro::Task<bool> Model::onStoredItem(std::function<void(SafetyCore&)> act,
                                      std::function<void(const std::exception_ptr&)> fail) {
    std::shared_ptr<SafetyCore> core;
    try {
        core = currentCore();
    } catch (...) {
        fail(std::current_exception());
        co_return false;
    }
    const QPointer<Model> alive(this);
    QFuture<std::exception_ptr> acting = onWorker([core, act] { act(*core); });
    const std::exception_ptr error = co_await acting;
    if (!alive) co_return false;
    if (error) {
        fail(error);
        // A purge that stopped part way journalled its beginning and left the
        // item's remains under another name: read again, the history lists
        // them. The act's failure stays the one reported.
        QCoro::Task<bool> rereading = reloadHistory(core, [](const std::exception_ptr&) {});
        (void)co_await std::move(rereading);
        co_return false;
    }
    QCoro::Task<bool> reloading = reloadHistory(core, fail);
    (void)co_await std::move(reloading);
    co_return true;
}

QCoro::Task<> Model::purgeAll(RecordList records) {
    setError(std::nullopt);
    setMessage(std::nullopt);
    setBusy(true);
    const auto fail = [this](const std::exception& error) {
        setError(tr("Smazat nejde: %1").arg(describe(error)));
    };

    std::shared_ptr<SafetyCore> core;
    try {
        core = currentCore();
    } catch (const std::exception& error) {
        fail(error);
        setBusy(false);
        co_return;
    }
    const auto total = static_cast<std::int64_t>(records->size());
    std::vector<Uuid> ids;
    ids.reserve(records->size());
    for (const LogRecord& record : *records) ids.push_back(record.id);
    setPurgeProgress(std::pair<std::int64_t, std::int64_t>(0, total));
    // A check begun before looked at the items before they went: its answer
    // would bring their rows back.
    m_storedStale = m_storedChecks;
    const RecordList shown = m_stored;

    const QPointer<Model> alive(this);
    QObject relay;
    const auto progress = relayProgress(relay, total, &Model::setPurgeProgress);
    QFuture<PurgeOutcome> purging =
        QtConcurrent::run(workPool(), [core, ids = std::move(ids), progress, shown]() -> PurgeOutcome {
            PurgeOutcome outcome;
            try {
                outcome.failed = core->purge(ids, progress);
            } catch (const std::exception& error) {
                outcome.failed = std::unexpected(userDescription(error));
            }
            outcome.left = stillSetAside(shown);
            return outcome;
        });
    PurgeOutcome outcome = co_await purging;
    if (!alive) co_return;
    // The rows of the items gone leave as the marks of the deletion end.
    // Left for the check after the work, they were drawn meanwhile with
    // buttons that offered to restore nothing.
    if (m_stored == shown && outcome.left) setStored(std::move(outcome.left));
    setPurgeProgress(std::nullopt);
    const std::expected<int, std::string>& failed = outcome.failed;
    if (!failed) {
        setError(tr("Smazat nejde: %1").arg(QString::fromStdString(failed.error())));
        setBusy(false);
        co_return;
    }

    QString text = tr("Trvale smazáno: %1 položek.").arg(total - *failed);
    if (*failed > 0) text += QLatin1Char(' ') + tr("Nepodařilo se: %1.").arg(*failed);
    setMessage(text);
    QCoro::Task<bool> reloading =
        reloadHistory(core, [this](const std::exception_ptr& error) { setError(tr("Smazat nejde: %1").arg(describe(error))); });
    (void)co_await std::move(reloading);
    if (!alive) co_return;
    QCoro::Task<> replanning = planTrashWithout(*this, core, std::move(records));
    co_await std::move(replanning);
    if (!alive) co_return;
    setBusy(false);
}

QCoro::Task<> Model::addExclusion(std::string path) {
    return changeExclusions([path = std::move(path)](std::vector<std::string>& list) { list.push_back(path); });
}

QCoro::Task<> Model::removeExclusion(std::string path) {
    return changeExclusions([path = std::move(path)](std::vector<std::string>& list) { std::erase(list, path); });
}

QCoro::Task<> Model::changeExclusions(std::function<void(std::vector<std::string>&)> change) {
    const Exclusions store(dataDir());
    try {
        std::vector<std::string> list = readExclusions();
        change(list);
        store.save(list);
    } catch (const std::exception& error) {
        setError(describe(error));
        co_return;
    }
    // The scan builds the engine anew, whose guard reads the list again, and
    // replaces the findings, the selection and the Trash plan of the old one.
    QCoro::Task<> rescanning = scan();
    co_await std::move(rescanning);
}

QCoro::Task<> Model::setAsideExclusions() {
    setError(std::nullopt);
    setMessage(std::nullopt);
    try {
        (void)readExclusions();  // mended by hand meanwhile: nothing to set aside
    } catch (const std::exception& error) {
        if (!m_exclusionsDamage) {
            setError(describe(error));
            co_return;
        }
        try {
            const QString day = QDateTime::fromMSecsSinceEpoch(
                                    std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count())
                                    .date()
                                    .toString(Qt::ISODate);
            const std::string kept = Exclusions(dataDir()).setAside(day.toStdString());
            setExclusionsDamage(std::nullopt);
            setMessage(tr("Seznam výjimek je odložený vedle jako %1, nic z něj se neztratilo. Nový seznam "
                          "začíná prázdný.")
                           .arg(QString::fromStdString(std::filesystem::path(kept).filename().string())));
        } catch (const std::exception& error) {
            setError(describe(error));
            co_return;
        }
    }
    // A damaged list stops the launch at its first step; run now, it settles,
    // purges and reads the history as a launch does.
    QCoro::Task<> launching = start();
    co_await std::move(launching);
}

} // namespace velmora
