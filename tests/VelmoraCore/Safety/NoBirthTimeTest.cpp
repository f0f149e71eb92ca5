// Homes on file systems that keep no birth time: ext4 with 128-byte inodes
// and ext2, each a small image mounted from a loop device inside a private
// mount namespace. Every place an item is kept meets a stranger given its
// freed inode in the second it was stored, a purge stopped part way and then
// taken up again, and a restore of the whole item after its status changed
// (the rename to its remains, for the helper's store a change of mode), and
// an entry nothing can be known by stays where it is, unless a planned
// folder takes it in. Emptying the Trash
// leaves a stranger that took an entry's name once the deletion was journalled.
// Files set aside there are opened once each, from their check to their move.

#include "VelmoraCore/Safety/MountNamespace.h"
#include "VelmoraCore/Safety/TrialFindings.h"

#include "Platform/DurableStep.h"
#include "Platform/FileInfo.h"
#include "Platform/UniqueFd.h"
#include "Safety/Fixture.h"
#include "Safety/EntryMark.h"
#include "Safety/FolderTrash.h"
#include "Safety/JournalTexts.h"
#include "Safety/OperationLog.h"
#include "Safety/PurgeRemains.h"
#include "Safety/SafetyError.h"
#include "Safety/StoredItem.h"
#include "Safety/SystemTrash.h"
#include "Support/PathText.h"
#include "Support/StoppedPurge.h"
#include "Support/ThrowawayTree.h"
#include "System/SystemError.h"
#include "System/SystemStore.h"
#include "VelmoraCore/System/FakeLaunchctl.h"
#include "VelmoraCore/System/SystemSandbox.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <fstream>
#include <functional>
#include <map>
#include <string_view>
#include <thread>
#include <tuple>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// `name` becomes part of the test's name, where GoogleTest takes letters, digits and underscores.
// `mkfs` is the command onImage() runs through the shell.
struct ImageKind {
    const char* name;
    const char* type;  // as mount(2) names it
    const char* mkfs;
};

// Where the item is kept. helperStore runs through storeTrial() and a SystemStore; the other three
// run through engineTrial(), which gives the engine a different trasher or none.
enum class Keeper { quarantine, userTrash, folderTrash, helperStore };
// What happens to the item once it is kept. unrecognisableEntry is the exception: its link must be
// refused, so that trial returns before anything is stored.
enum class Trial { sameSecondStranger, stoppedPurgeThenPurge, restoreAfterAStatusChange, unrecognisableEntry };

// Waits (boundedly) until the file system dates a change in a later second
// than `entry`'s last one: its status changes then carry whole seconds, so
// only a change in another second would show the stand-in failing.
void awaitALaterSecond(const std::string& entry) {
    // The probe is made in the entry's own folder, so the same file system dates both. If the
    // entry last changed at 12:00:05, probes dated 12:00:05 are passed over and the first one at
    // 12:00:06 ends the wait. After 300 rounds of 10 ms, about three seconds, it returns all the
    // same, and without an entry it returns at once.
    const auto before = fileInfo(entry);
    if (!before) return;
    const std::string probe = parentPath(entry) + "/.second-probe";
    for (int wait = 0; wait < 300; ++wait) {
        std::ofstream{probe}.put('x');
        const auto info = fileInfo(probe);
        fs::remove(probe);
        if (info && std::chrono::floor<std::chrono::seconds>(info->changed) >
                        std::chrono::floor<std::chrono::seconds>(before->changed))
            return;
        std::this_thread::sleep_for(10ms);
    }
}

// Removes the stored file and makes files in `madeIn` until one takes its
// freed inode, which then takes its name; at once, in the same second.
bool plantStranger(const std::string& stored, const std::string& madeIn) {
    // The identity has to be read before the removal, as it is what the candidates are compared
    // with.
    const auto old = fileInfo(stored);
    if (!old) return false;
    fs::remove(stored);
    // Candidates with the wrong inode are kept until the search ends. Removing one at once would
    // free its inode, and the next candidate could get that same number again and again. If 12 and
    // 13 are free besides the freed 15, the first two candidates use them up and a later one can
    // reach 15.
    std::vector<std::string> others;
    bool planted = false;
    for (int n = 0; n < 200 && !planted; ++n) {
        const std::string candidate = madeIn + "/.stranger-" + std::to_string(n);
        std::ofstream{candidate} << "a stranger";
        const auto info = fileInfo(candidate);
        if (info && info->identity == old->identity) {
            // A rename keeps the inode, so the stranger now has both the name and the identity of
            // the stored file, with other content and another generation.
            fs::rename(candidate, stored);
            planted = true;
        } else {
            others.push_back(candidate);
        }
    }
    // The planted file is not in this list, so clearing up leaves it alone. When no candidate fits
    // in 200 tries the stored file is gone and the answer is false, which the trials report as a
    // text.
    for (const std::string& other : others) fs::remove(other);
    return planted;
}

// Where several records carry the id, the last one in the log's order wins. The answer is empty
// when none does, so callers that dereference it rely on the id having been journalled.
std::optional<LogRecord> latestOf(const OperationLog& log, const Uuid& id) {
    std::optional<LogRecord> found;
    for (LogRecord& record : log.current())
        if (record.id == id) found = std::move(record);
    return found;
}

// Turns an operation's outcome into a text the trials can compare: the error's technical
// description, or "no error". Only `Error` is caught; another kind of exception passes up to the
// catch around the mounted body, which reports it as "threw: ...".
template <typename Error, typename Operation>
std::string thrownText(Operation&& operation) {
    try {
        operation();
    } catch (const Error& error) {
        return error.technicalDescription();
    }
    return "no error";
}

// The engine, keeping its items in the quarantine or one of the two Trash folders.
std::string engineTrial(Keeper keeper, Trial trial) {
    Fixture fixture;
    // The engine's clock reads this variable by reference, so a trial can move the time on by
    // adding to it, with no real waiting.
    Date clockNow = systemNow();
    std::shared_ptr<const Trashing> trasher;
    if (keeper == Keeper::userTrash) trasher = std::make_shared<SystemTrash>(fixture.trash());
    if (keeper == Keeper::folderTrash) trasher = std::make_shared<FolderTrash>(fixture.trash());
    // Both Trash keepers use the same destination; the trasher made above decides which
    // implementation moves the item. For the quarantine the trasher stays null.
    const Destination destination = keeper == Keeper::quarantine ? Destination::quarantine : Destination::trash;
    auto engine = fixture.core(Mode::live, {}, trasher, [&] { return clockNow; });
    test::TrialFindings findings;
    // Plans and sets aside a single path. A refused request leaves the plan without an item, so
    // the results do not number one and the answer is empty.
    const auto setAside = [&](const std::string& path) -> std::optional<ItemResult> {
        const auto results = engine->execute(engine->prepare({CleanupRequest{path, "test", destination, {}}}), false);
        return results.size() == 1 ? std::optional(results[0]) : std::nullopt;
    };
    const auto failure = [&](auto&& operation) { return thrownText<SafetyError>(operation); };

    // The refusal is expected from prepare() itself, so the plan is never executed. The link must
    // then still be in place and the journal empty.
    if (trial == Trial::unrecognisableEntry) {
        const std::string link = fixture.path("Downloads/odkaz");
        fs::create_symlink("instalace.dmg", link);
        const CleanupPlan plan = engine->prepare({CleanupRequest{link, "test", destination, {}}});
        findings.expect(plan.items.empty() && plan.refused.size() == 1 &&
                            plan.refused[0].refusal == Refusal::unrecognisable(),
                        "a link has neither birth nor generation: refused when planned, saying why");
        findings.expect(fs::is_symlink(fs::symlink_status(link)), "the link stays where it was");
        findings.expect(engine->log().records().empty(), "nothing journalled for it");
        return findings.text();
    }

    // The stranger's trial needs a plain file, since plantStranger() makes files and removes the
    // stored one with a plain remove. The other trials need a folder, so that a part of it can be
    // deleted or the whole checked after the move back.
    const bool folder = trial != Trial::sameSecondStranger;
    const std::string item = fixture.path(folder ? "Library/Caches/com.example.app" : "Downloads/instalace.dmg");
    const auto result = setAside(item);
    if (!result || result->error) return "not set aside: " + (result && result->error ? result->error->technicalDescription() : "");
    const Uuid id = result->id;
    const LogRecord record = *latestOf(engine->log(), id);
    const std::string stored = *record.storedPath;
    // The trial's premise: with a birth in the record, the checks below could pass without the
    // generation being looked at.
    findings.expect(record.generation && !record.born, "the record keeps the generation");
    findings.expect(isRecordedItem(*fileInfo(stored), record), "the item itself is listed as kept");
    // The name a purge gives the item before it deletes it, in the same folder as the stored item.
    // The trials use it to find what a stopped purge left, or to put the item there themselves.
    const std::string remains = parentPath(stored) + "/" + purgeRemainsName(id);

    switch (trial) {
    case Trial::sameSecondStranger: {
        // The item was made in Downloads, so files made there are the likeliest to get its inode.
        // There is no wait before this: the stranger should share the item's second, so that
        // whole-second times cannot tell the two apart and the generation has to.
        if (!plantStranger(stored, fixture.path("Downloads"))) return "no stranger took the freed inode";
        findings.expect(!isRecordedItem(*fileInfo(stored), record), "History does not list the stranger");
        findings.expect(failure([&] { engine->restore(id); }) == "notRestorable", "restore refuses the stranger");
        findings.expect(!fs::exists(item), "nothing moved to the item's place");
        findings.expect(failure([&] { engine->purge(id); }) == "notRestorable", "purge refuses the stranger");
        // Purging a list does not throw for an item it refuses but counts it, so 1 stands for the
        // one stranger.
        findings.expect(engine->purge(std::vector{id}) == 1, "a purge list refuses the stranger");
        // 31 days on, a quarantined item would be due. grownInodesTrial() moves the clock by the
        // same step and sees a real item expire, so 0 here comes from the refusal and not from the
        // date.
        clockNow += 24h * 31;
        findings.expect(engine->purgeExpired() == 0, "expiry passes the stranger over");
        findings.expect(test::readWholeFile(stored) == "a stranger", "the stranger is whole");
        break;
    }
    case Trial::stoppedPurgeThenPurge: {
        // The purge renames the item, which changes its status time. Waiting first puts that
        // change in another second than the recorded one, so a comparison of those times would no
        // longer know the item.
        awaitALaterSecond(stored);
        findings.expect(test::purgeStoppedAfter(*engine, {id}, 2) == 1, "the purge stops part way");
        // Without remains the checks below would have nothing to look at, so the trial ends here
        // with what it has found so far.
        if (!fs::exists(remains)) return findings.text() + "no remains left";
        fs::remove_all(remains + "/sub");  // as far as the deletion got
        // Neither the rename nor the loss of a subfolder gives the folder another inode or
        // generation, so the record must still match what is left of it.
        findings.expect(isRecordedItem(*fileInfo(remains), record), "History lists the remains");
        // The journal only gains records, so an unchanged count shows that reconcile() closed
        // nothing while the remains still stand.
        const auto before = engine->log().records().size();
        engine->reconcile();
        findings.expect(engine->log().records().size() == before, "reconcile leaves what still stands");
        findings.expect(failure([&] { engine->purge(id); }) == "no error", "the purge is taken up again");
        findings.expect(latestOf(engine->log(), id)->phase == Phase::purged, "recorded as deleted");
        findings.expect(!fs::exists(remains), "nothing is left of it");
        break;
    }
    case Trial::restoreAfterAStatusChange: {
        // Builds by hand the state of a purge stopped before it deleted anything: the same record
        // again with the message of a purge begun, then the rename. The intent is journalled
        // first, as the engine must find it for an item it meets under the remains' name.
        LogRecord began = record;
        began.message = std::string(journal::kPurgeBegan);
        OperationLog(fixture.dataDir() + "/operations.jsonl").append(began);
        awaitALaterSecond(stored);
        fs::rename(stored, remains);  // a purge's first step, and no more
        findings.expect(failure([&] { engine->restore(id); }) == "no error", "the whole item is restored");
        // The same identity shows that the folder itself was moved back and not a copy of it.
        findings.expect(fileInfo(item) && fileInfo(item)->identity == record.identity, "back at its origin");
        findings.expect(test::readWholeFile(item + "/data.bin").size() == 50'000, "whole");
        findings.expect(latestOf(engine->log(), id)->phase == Phase::restored, "recorded as restored");
        break;
    }
    // Handled before the switch; the case is listed so that the switch names each value of Trial.
    case Trial::unrecognisableEntry: break;
    }
    return findings.text();
}

// The helper's store, in a system root on the image.
std::string storeTrial(const std::string& root, Trial trial) {
    // The root has to lie on the mounted image, or the store would keep its items on a file system
    // that may have birth times.
    test::buildSystemRoot(root);
    test::FakeLaunchctl launchctl;
    Date clockNow = systemNow();
    SystemStore store(root, ::getuid(), launchctl.runner(), [&] { return clockNow; });
    // The journal the store itself uses under this root. The stopped-purge trial appends to it
    // from outside, so the path must stay the same as the store's.
    const std::string journal = root + "/Library/Application Support/Velmora System/operations.jsonl";
    test::TrialFindings findings;
    const auto failure = [&](auto&& operation) { return thrownText<SystemError>(operation); };

    if (trial == Trial::unrecognisableEntry) {
        const std::string link = root + "/Library/Caches/com.example.link";
        fs::create_symlink("elsewhere", link);
        const auto info = fileInfo(link);
        // The store takes the identity and the mark from its caller, with no plan before it, so
        // here the refusal has to come from quarantine(). The trial asks for some error and not
        // for a particular one.
        findings.expect(failure([&] { (void)store.quarantine(link, info->identity, markOf(*info), "test"); }) !=
                            "no error",
                        "a link has neither birth nor generation: refused");
        findings.expect(fs::is_symlink(fs::symlink_status(link)), "the link stays where it was");
        // The history need not be empty, as an attempt may leave a record; what counts is that
        // none of them reached `done`.
        for (const LogRecord& record : store.history())
            findings.expect(record.phase != Phase::done, "nothing recorded as stored");
        return findings.text();
    }

    const bool folder = trial != Trial::sameSecondStranger;
    const std::string item = root + "/Library/Caches/com.example.c";
    if (folder) {
        fs::create_directories(item + "/a/b");
        std::ofstream(item + "/a/b/c") << "c";
        std::ofstream(item + "/data") << "data";
    } else {
        std::ofstream(item) << "the item";
    }
    const Uuid id = store.quarantine(item, fileInfo(item)->identity, markOf(*fileInfo(item)), "test");
    // The root is new and holds one stored item, so its record is the first. at() throws on an
    // empty history, which the catch around the body turns into a finding.
    const LogRecord record = store.history().at(0);
    const std::string stored = *record.storedPath;
    findings.expect(record.generation && !record.born, "the record keeps the generation");

    switch (trial) {
    case Trial::sameSecondStranger: {
        // The item was made in Library/Caches, so the candidates are made there too, and at once,
        // to share its second.
        if (!plantStranger(stored, root + "/Library/Caches")) return "no stranger took the freed inode";
        findings.expect(failure([&] { store.restore(id); }) == "notRestorable", "restore refuses the stranger");
        findings.expect(!fs::exists(item), "nothing moved to the item's place");
        findings.expect(failure([&] { store.purge(id); }) == "notRestorable", "purge refuses the stranger");
        clockNow += 24h * 31;
        findings.expect(store.purgeExpired() == 0, "expiry passes the stranger over");
        findings.expect(test::readWholeFile(stored) == "a stranger", "the stranger is whole");
        break;
    }
    case Trial::stoppedPurgeThenPurge: {
        // Here the state of a stopped purge is made without the store's help: the intent is
        // written to its journal, then a part of the item is deleted. Unlike in engineTrial(), the
        // remains keep the stored path, so no rename takes place.
        LogRecord began = record;
        began.message = std::string(journal::kPurgeBegan);
        OperationLog(journal).append(began);
        awaitALaterSecond(stored);
        fs::remove_all(stored + "/a");  // as far as the deletion got
        store.reconcile();
        // The folder is incomplete but still there, so its record must stay `done`; closing it
        // would leave the remains with nothing to purge them by.
        findings.expect(store.history().at(0).phase == Phase::done, "reconcile leaves what still stands");
        findings.expect(failure([&] { store.purge(id); }) == "no error", "the purge is taken up again");
        findings.expect(store.history().at(0).phase == Phase::purged, "recorded as deleted");
        findings.expect(!fs::exists(stored), "nothing is left of it");
        break;
    }
    case Trial::restoreAfterAStatusChange: {
        awaitALaterSecond(stored);
        // A change of mode moves the status time to a later second and leaves content, inode and
        // generation as they were. The restore must not take this for another entry.
        fs::permissions(stored, fs::perms::owner_all);
        findings.expect(failure([&] { store.restore(id); }) == "no error", "the whole item is restored");
        findings.expect(test::readWholeFile(item + "/a/b/c") == "c", "back at its origin, whole");
        findings.expect(store.history().at(0).phase == Phase::restored, "recorded as restored");
        break;
    }
    case Trial::unrecognisableEntry: break;
    }
    return findings.text();
}

// Emptying the Trash while a stranger's folder takes an entry's name right
// after the intent to delete it is journalled: the entry proven is held from
// its proof to its deletion, so the stranger stays whole, whatever the file system keeps to
// tell entries apart.
std::string emptyingTrial(const std::string& entryName, bool folder) {
    Fixture fixture;
    const std::string stranger = fixture.path("Documents/Cizí");
    fixture.write("Documents/Cizí/keep", "keep");
    const std::string entry = fixture.trash() + "/" + entryName;
    if (folder)
        fixture.write(".Trash/" + entryName + "/a.jpg", "jpg");
    else
        fixture.write(".Trash/" + entryName, "text");
    // Kept from before the emptying, to recognise the entry at the end, when it stands under the
    // name "aside".
    const FileIdentity identity = fileInfo(entry)->identity;
    auto engine = fixture.core(Mode::live, {}, std::make_shared<SystemTrash>(fixture.trash()));
    const TrashPlan plan = engine->prepareEmptyTrash();
    if (plan.items.size() != 1) return "the plan holds " + std::to_string(plan.items.size()) + " entries";

    bool swapped = false;
    // The hook is called at durable steps within emptyTrash(). The first call that finds the entry
    // in place swaps it for the stranger; `swapped` keeps later calls from doing so again, which
    // would move the stranger aside in its turn.
    setDurableStepHook([&] {
        if (swapped || !fileInfo(entry)) return;
        fs::rename(entry, fixture.trash() + "/aside");
        fs::rename(stranger, entry);
        swapped = true;
    });
    const std::vector<ItemResult> results = engine->emptyTrash(plan);
    // The hook refers to local variables of this function, so it has to be taken off before they
    // go.
    setDurableStepHook({});

    test::TrialFindings findings;
    // Without the swap the emptying was an ordinary one, and the checks below would say nothing
    // about strangers.
    if (!swapped) return "the name was never taken";
    findings.expect(results.size() == 1 && results[0].error == SafetyError::changedSincePlan(),
                    "the entry fails as changed since the plan");
    findings.expect(test::readWholeFile(entry + "/keep") == "keep", "the stranger's folder is whole");
    const auto aside = fileInfo(fixture.trash() + "/aside");
    // The entry moved aside must survive as well: once its name leads elsewhere, neither the
    // stranger nor the entry may be deleted, and the journal may not claim that it was.
    findings.expect(aside && aside->identity == identity, "the entry still stands");
    if (results.size() == 1)
        findings.expect(latestOf(engine->log(), results[0].id)->phase != Phase::emptied,
                        "never recorded emptied while it stands");
    return findings.text();
}

// A link inside a folder, both asked for: the link has no mark of its own,
// so it goes with its planned folder whichever request comes first, and
// only a link that no planned folder holds is refused and stays.
std::string nestingTrial(bool linkFirst) {
    Fixture fixture;
    const std::string data = fixture.write("Library/Caches/com.example.nested/data.bin", "data");
    const std::string planned = parentPath(data);
    const std::string inner = planned + "/odkaz";
    fs::create_symlink("data.bin", inner);
    // The counterpart to `inner`: a link of the same kind with no planned folder around it, to
    // show that the refusal still works when the other link is let through.
    const std::string lone = fixture.path("Downloads/odkaz");
    fs::create_symlink("instalace.dmg", lone);
    auto engine = fixture.core(Mode::live);
    std::vector<CleanupRequest> requests;
    // The lone link stays in the middle in both orders; only the folder and the link inside it
    // change places.
    for (const std::string& path : linkFirst ? std::vector{inner, lone, planned} : std::vector{planned, lone, inner})
        requests.push_back(CleanupRequest{path, "test", Destination::quarantine, {}});
    const CleanupPlan plan = engine->prepare(requests);

    test::TrialFindings findings;
    // Three requests give one item and one refusal. The inner link must appear in neither list,
    // since the folder carries it along.
    findings.expect(plan.items.size() == 1 && plan.items[0].approved.path == planned, "the folder is planned");
    findings.expect(plan.refused.size() == 1 && plan.refused[0].path == lone &&
                        plan.refused[0].refusal == Refusal::unrecognisable(),
                    "only the link no planned folder holds is refused");
    const auto results = engine->execute(plan, false);
    findings.expect(results.size() == 1 && !results[0].error, "the folder is set aside");
    // symlink_status() looks at the link itself. A plain exists() would follow it to data.bin,
    // which left with the folder, and would answer false even if the link had stayed behind.
    findings.expect(!fs::exists(fs::symlink_status(inner)), "the link went with it");
    findings.expect(fs::is_symlink(fs::symlink_status(lone)), "the link refused stays where it was");
    return findings.text();
}

// Files set aside with a folder, each known by its generation: the check
// before a file's intent and its move read that generation once, through
// one descriptor held from the one to the other (a folder is opened again
// to be walked). Where the process may open few descriptors, fewer are
// held and every item still moves.
std::string setAsideTrial(int files, rlim_t descriptorLimit) {
    Fixture fixture;
    std::vector<CleanupRequest> requests;
    for (int n = 0; n < files; ++n)
        requests.push_back(CleanupRequest{
            fixture.write("Downloads/Odloženo/soubor " + std::to_string(n) + ".bin", "data"), "test",
            Destination::quarantine, {}});
    // One folder joins the files, so a case of 3 files makes 4 requests. The folder lies beside
    // the files in the watched folder.
    requests.push_back(CleanupRequest{parentPath(fixture.write("Downloads/Odloženo/Složka/uvnitř.bin", "data")),
                                      "test", Destination::quarantine, {}});
    auto engine = fixture.core(Mode::live);
    const CleanupPlan plan = engine->prepare(requests);
    if (plan.items.size() != requests.size()) return "not every file is planned";
    // The limit is set after planning, so it bears on execute() alone. The hard limit goes down
    // too and could not be relied on to come back, but this runs in the forked child, so the other
    // tests keep their own limit.
    if (descriptorLimit != 0) {
        const rlimit limit{descriptorLimit, descriptorLimit};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return "the limit cannot be set";
    }
    // The kernel reports each open for reading of an entry of the folder.
    const UniqueFd watch{::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)};
    if (!watch || ::inotify_add_watch(watch.get(), fixture.path("Downloads/Odloženo").c_str(), IN_OPEN) < 0)
        return "the folder cannot be watched";
    const auto results = engine->execute(plan, false);

    test::TrialFindings findings;
    findings.expect(std::ranges::none_of(results, [](const ItemResult& r) { return r.error.has_value(); }),
                    "an item was not set aside");
    findings.expect(fs::is_empty(fixture.path("Downloads/Odloženo")), "an item stayed");
    std::map<std::string, int> opens;
    // Events are read in place through a cast pointer, so the buffer needs the alignment of
    // inotify_event.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watch.get(), buffer, sizeof buffer)) > 0;) {
        // One read may bring many events of different lengths: a fixed header, then `len` bytes of
        // name padded with null bytes. For "soubor 0.bin" the header has 16 bytes and the padded
        // name 16, so the next event starts 32 bytes on.
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // An event with no name concerns the watched folder itself. The prefix leaves out the
            // folder "Složka", which is rightly opened more than once.
            if ((event->mask & IN_OPEN) != 0 && event->len > 0 && std::string_view(event->name).starts_with("soubor"))
                ++opens[event->name];
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    // Under a low limit some descriptors cannot be held from the check to the move, so such a file
    // is opened once for each: two in all. Without a limit a second open means that the held
    // descriptor was not used.
    const int most = descriptorLimit == 0 ? 1 : 2;
    findings.expect(std::ranges::all_of(opens, [&](const auto& entry) { return entry.second <= most; }),
                    descriptorLimit == 0 ? "a file was opened more than once" : "a file was opened more than twice");
    return findings.text();
}

// Both lists are indexed by the enumerators' values, so their order must follow Keeper and Trial.
// A value added in one place and not the other would give tests a wrong name or read past the end.
constexpr const char* kKeepers[] = {"quarantine", "userTrash", "folderTrash", "helperStore"};
constexpr const char* kTrials[] = {"sameSecondStranger", "stoppedPurgeThenPurge", "restoreAfterAStatusChange",
                                   "unrecognisableEntry"};

// GoogleTest finds PrintTo() through the parameter's type, so these functions stay in the
// namespace of the types. Without them a failure would show the parameter as raw bytes.
void PrintTo(const ImageKind& kind, std::ostream* os) { *os << kind.name; }
void PrintTo(Keeper keeper, std::ostream* os) { *os << kKeepers[int(keeper)]; }
void PrintTo(Trial trial, std::ostream* os) { *os << kTrials[int(trial)]; }

// A fresh image of each kind, mounted in a mount namespace of its own.
class OnImages : public test::ThrowawayTree {
protected:
    // A skip here keeps the test's body from running, so the tests themselves can take root and a
    // loop device for granted.
    void SetUp() override {
        ThrowawayTree::SetUp();
        if (!test::runningAsRoot()) GTEST_SKIP() << "mounting an image needs root";
        if (!test::loopDevicesAvailable()) GTEST_SKIP() << "this machine gives root no loop device";
    }

    // What `body` answered on the mounted image, with the temporary folder on
    // it; or why it could not run there.
    std::expected<std::string, std::string> onImage(const ImageKind& kind,
                                                    const std::function<std::string(const std::string&)>& body) {
        const std::string image = path("home.img");
        const std::string mounted = path("mounted");
        fs::create_directories(mounted);
        {
            std::ofstream{image};
        }
        // 8 << 20 is 8,388,608 bytes, 8 MiB. The file has to get its size before mkfs runs, which
        // fits the file system to it.
        fs::resize_file(image, 8 << 20);
        // The 128-byte inodes are the point of the image: ext4 keeps the birth time in the part of
        // an inode beyond its first 128 bytes, so here there is no room for it. -F lets mkfs work
        // on a plain file without asking. A missing mkfs also gives a non-zero answer and ends as
        // an error.
        const std::string mkfs = std::string(kind.mkfs) + " -q -F -I 128 '" + image + "' >/dev/null 2>&1";
        if (std::system(mkfs.c_str()) != 0) return std::unexpected("failed: " + mkfs);
        // This lambda runs in the forked child, and its text is all that comes back. A GoogleTest
        // assertion made inside would be recorded in the child and lost, which is why the trials
        // collect findings and return them.
        return test::inMountNamespace([&]() -> std::string {
            if (auto failed = test::mountImage(image, kind.type, mounted); !failed.empty()) return "mount: " + failed;
            // Stops the trial when the image does keep births, since its results would then prove
            // nothing about generations.
            if (fileInfo(mounted)->born) return "the image keeps birth times";
            ::setenv("TMPDIR", mounted.c_str(), 1);
            // An exception let out here would unwind into the child's copy of the test runner,
            // which would go on as if it were the parent. TMPDIR was changed in the child as well,
            // so the parent's temporary folder stays as it was.
            try {
                return body(mounted);
            } catch (const std::exception& error) {
                return std::string("threw: ") + error.what();
            }
        });
    }

    // Runs `body` on the image and expects it to find nothing wrong.
    void expectNothingWrong(const ImageKind& kind, const std::function<std::string(const std::string&)>& body) {
        // There are two ways to fail: no answer means that the image or the namespace could not be
        // made, while a text that is not empty holds the trial's findings or a failed mount.
        const auto answer = onImage(kind, body);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(*answer, "");
    }
};

class WithoutBirthTimes : public OnImages,
                          public ::testing::WithParamInterface<std::tuple<ImageKind, Keeper, Trial>> {};

TEST_P(WithoutBirthTimes, TheGenerationKnowsTheItem) {
    const auto& [kind, keeper, trial] = GetParam();
    expectNothingWrong(kind, [&](const std::string& mounted) {
        // The store gets its root below the mount point. The engine's trials get no path: their
        // Fixture is made in the temporary folder, which TMPDIR has put on the image.
        return keeper == Keeper::helperStore ? storeTrial(mounted + "/root", trial) : engineTrial(keeper, trial);
    });
}

// Two images, four keepers and four trials make 32 tests, each with an image of its own, named
// like ext2_quarantine_sameSecondStranger.
INSTANTIATE_TEST_SUITE_P(
    Images, WithoutBirthTimes,
    ::testing::Combine(::testing::Values(ImageKind{"ext4With128ByteInodes", "ext4", "mkfs.ext4"},
                                         ImageKind{"ext2", "ext2", "mkfs.ext2"}),
                       ::testing::Values(Keeper::quarantine, Keeper::userTrash, Keeper::folderTrash,
                                         Keeper::helperStore),
                       ::testing::Values(Trial::sameSecondStranger, Trial::stoppedPurgeThenPurge,
                                         Trial::restoreAfterAStatusChange, Trial::unrecognisableEntry)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + kKeepers[int(std::get<1>(info.param))] + "_" +
               kTrials[int(std::get<2>(info.param))];
    });

// `rule` stands for the entry in the test's name, because `name` has spaces, dots and accented
// letters that a test's name may not hold.
struct NamedEntry {
    const char* rule;
    const char* name;  // as the Trash names what it takes in
    bool folder;
};

void PrintTo(const NamedEntry& entry, std::ostream* os) { *os << entry.rule; }

class EmptyingWithoutBirthTimes : public OnImages,
                                  public ::testing::WithParamInterface<std::tuple<ImageKind, NamedEntry>> {};

TEST_P(EmptyingWithoutBirthTimes, LeavesTheStrangerThatTookAnEntrysName) {
    const auto& [kind, entry] = GetParam();
    expectNothingWrong(kind, [&](const std::string&) { return emptyingTrial(entry.name, entry.folder); });
}

// Two images with a file and a folder make four tests, such as ext2_aFile. The file's name starts
// with a dot, so a hidden entry is covered too.
INSTANTIATE_TEST_SUITE_P(
    Images, EmptyingWithoutBirthTimes,
    ::testing::Combine(::testing::Values(ImageKind{"ext4With128ByteInodes", "ext4", "mkfs.ext4"},
                                         ImageKind{"ext2", "ext2", "mkfs.ext2"}),
                       ::testing::Values(NamedEntry{"aFile", ".zpráva 2.txt", false},
                                         NamedEntry{"aFolder", "Dovolená 2024 2", true})),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).rule; });

struct RequestOrder {
    const char* rule;
    bool linkFirst;
};

void PrintTo(const RequestOrder& order, std::ostream* os) { *os << order.rule; }

class NestingWithoutBirthTimes : public OnImages,
                                 public ::testing::WithParamInterface<std::tuple<ImageKind, RequestOrder>> {};

TEST_P(NestingWithoutBirthTimes, ALinkGoesWithItsPlannedFolderUnrefused) {
    const auto& [kind, order] = GetParam();
    expectNothingWrong(kind, [&](const std::string&) { return nestingTrial(order.linkFirst); });
}

INSTANTIATE_TEST_SUITE_P(
    Images, NestingWithoutBirthTimes,
    ::testing::Combine(::testing::Values(ImageKind{"ext4With128ByteInodes", "ext4", "mkfs.ext4"},
                                         ImageKind{"ext2", "ext2", "mkfs.ext2"}),
                       ::testing::Values(RequestOrder{"linkFirst", true}, RequestOrder{"folderFirst", false})),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).rule; });

// `files` counts the plain files; setAsideTrial() adds a folder to them. A limit other than 0 also
// raises the number of opens allowed per file from one to two.
struct SetAsideCase {
    const char* rule;
    int files;
    rlim_t descriptorLimit;  // 0: as the process has it
};

void PrintTo(const SetAsideCase& setAside, std::ostream* os) { *os << setAside.rule; }

class SetAsideWithoutBirthTimes : public OnImages,
                                  public ::testing::WithParamInterface<std::tuple<ImageKind, SetAsideCase>> {};

TEST_P(SetAsideWithoutBirthTimes, ReadsEachGenerationOnceThroughAHoldThatFitsTheLimit) {
    const auto& [kind, setAside] = GetParam();
    expectNothingWrong(kind,
                       [&](const std::string&) { return setAsideTrial(setAside.files, setAside.descriptorLimit); });
}

// 600 files make two chunks, the second checked while the first moves:
// holding them all would take more descriptors than 300 allow.
INSTANTIATE_TEST_SUITE_P(
    Images, SetAsideWithoutBirthTimes,
    ::testing::Combine(::testing::Values(ImageKind{"ext4With128ByteInodes", "ext4", "mkfs.ext4"},
                                         ImageKind{"ext2", "ext2", "mkfs.ext2"}),
                       ::testing::Values(SetAsideCase{"aFewFilesAndAFolder", 3, 0},
                                         SetAsideCase{"moreFilesThanDescriptors", 600, 300})),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).rule; });

// An ext2 made with 128-byte inodes and given 256-byte ones afterwards
// (mke2fs warns that small inodes are deprecated; tune2fs -I 256 is the
// remedy): the kernel then shows every inode made before a birth of exactly
// the epoch. Whatever was set aside before stays known by its generation:
// it is restored, deleted and let expire as before.
std::string grownInodesTrial(Keeper keeper, const std::function<std::string()>& growInodes) {
    Fixture fixture;
    Date clockNow = systemNow();
    const auto clock = [&] { return clockNow; };
    const std::string root = fixture.root() + "/system";
    // The store's items and journal live under `root`, the engine's under the fixture. Both lie on
    // the same image, so growInodes() changes the inodes of either.
    const bool inStore = keeper == Keeper::helperStore;
    if (inStore) test::buildSystemRoot(root);
    const std::string journal = root + "/Library/Application Support/Velmora System/operations.jsonl";
    test::FakeLaunchctl launchctl;
    std::shared_ptr<const Trashing> trasher;
    if (keeper == Keeper::userTrash) trasher = std::make_shared<SystemTrash>(fixture.trash());
    if (keeper == Keeper::folderTrash) trasher = std::make_shared<FolderTrash>(fixture.trash());
    const Destination destination = keeper == Keeper::quarantine ? Destination::quarantine : Destination::trash;

    // Restored, deleted, let expire (or, from the Trash, deleted in a list).
    std::vector<std::string> items;
    // The position decides what becomes of an item: the first is restored, the second deleted, the
    // third left to expire. ids[n] must belong to items[n], as the last check reads items[0] after
    // restoring ids[0].
    for (const char* name : {"obnovit", "smazat", "vyprší"}) {
        const std::string item = inStore ? root + "/Library/Caches/com.example." + name
                                         : fixture.path(std::string("Library/Caches/com.example.") + name);
        fs::create_directories(item + "/a");
        std::ofstream(item + "/a/data") << name;
        items.push_back(item);
    }
    std::vector<Uuid> ids;
    {
        // Every descriptor on the image closes with these, so it can be unmounted.
        if (inStore) {
            SystemStore store(root, ::getuid(), launchctl.runner(), clock);
            for (const std::string& item : items)
                ids.push_back(store.quarantine(item, fileInfo(item)->identity, markOf(*fileInfo(item)), "test"));
        } else {
            auto engine = fixture.core(Mode::live, {}, trasher, clock);
            std::vector<CleanupRequest> requests;
            for (const std::string& item : items) requests.push_back(CleanupRequest{item, "test", destination, {}});
            for (const ItemResult& result : engine->execute(engine->prepare(requests), false)) {
                if (result.error) return "not set aside: " + result.error->technicalDescription();
                ids.push_back(result.id);
            }
        }
    }
    // The steps below index ids[0] to ids[2], so a shorter list has to end the trial here.
    if (ids.size() != 3) return "set aside " + std::to_string(ids.size()) + " of 3";
    // This unmounts the image and mounts it again, so no store, engine or open file on it may be
    // alive at this point.
    if (auto failed = growInodes(); !failed.empty()) return "growing the inodes: " + failed;

    test::TrialFindings findings;
    // All three items are now past their time. The first two are restored and deleted by name
    // before purgeExpired() runs, so it must find exactly one left.
    clockNow += 24h * 31;
    if (inStore) {
        // A new store, which knows the items only from the journal and the files on the image, as
        // after a restart.
        SystemStore store(root, ::getuid(), launchctl.runner(), clock);
        const auto failure = [&](auto&& operation) { return thrownText<SystemError>(operation); };
        findings.expect(failure([&] { store.restore(ids[0]); }) == "no error", "restored");
        findings.expect(failure([&] { store.purge(ids[1]); }) == "no error", "deleted");
        findings.expect(store.purgeExpired() == 1, "the third expires");
        // Reads the journal the store has just written, to see the expiry recorded there and not
        // only counted.
        OperationLog log(journal);
        findings.expect(latestOf(log, ids[2]) && latestOf(log, ids[2])->phase == Phase::purged, "recorded as expired");
    } else {
        auto engine = fixture.core(Mode::live, {}, trasher, clock);
        const auto failure = [&](auto&& operation) { return thrownText<SafetyError>(operation); };
        findings.expect(failure([&] { engine->restore(ids[0]); }) == "no error", "restored");
        findings.expect(failure([&] { engine->purge(ids[1]); }) == "no error", "deleted");
        // Only the quarantine expires; what went to the Trash goes in a purge list.
        if (destination == Destination::quarantine)
            findings.expect(engine->purgeExpired() == 1, "the third expires");
        else
            findings.expect(engine->purge(std::vector{ids[2]}) == 0, "the third goes in a purge list");
        // Holds for both branches: an expired item and one deleted in a list must each end as
        // `purged`.
        findings.expect(latestOf(engine->log(), ids[2])->phase == Phase::purged, "recorded as deleted");
    }
    findings.expect(test::readWholeFile(items[0] + "/a/data") == "obnovit", "the restored item is whole at its origin");
    return findings.text();
}

// Uses ext2 for all keepers and hands the trial a function that grows the inodes, so that the
// trial chooses the moment: after its items are stored and its engine or store is closed.
class AfterTheInodesGrew : public OnImages, public ::testing::WithParamInterface<Keeper> {
protected:
    std::expected<std::string, std::string> onGrownImage(const std::function<std::string(const std::function<std::string()>&)>& body) {
        const std::string image = path("home.img");
        const std::string mounted = path("mounted");
        fs::create_directories(mounted);
        {
            std::ofstream{image};
        }
        fs::resize_file(image, 8 << 20);
        if (std::system(("mkfs.ext2 -q -F -I 128 '" + image + "' >/dev/null 2>&1").c_str()) != 0)
            return std::unexpected("failed: mkfs.ext2");
        return test::inMountNamespace([&]() -> std::string {
            if (auto failed = test::mountImage(image, "ext2", mounted); !failed.empty()) return "mount: " + failed;
            ::setenv("TMPDIR", mounted.c_str(), 1);
            // The records name the device, so the image comes back on the
            // same loop device: held open, it stays attached through the unmount.
            const auto growInodes = [&]() -> std::string {
                // The mounted file system's device number is that of its loop device, whose minor
                // number gives the name: minor 7 means /dev/loop7.
                struct stat mount {};
                if (::stat(mounted.c_str(), &mount) != 0) return std::string("stat: ") + std::strerror(errno);
                const std::string device = "/dev/loop" + std::to_string(::minor(mount.st_dev));
                const int held = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
                if (held < 0) return device + ": " + std::strerror(errno);
                std::string failed;
                // Fails while a file on the image is still open or a process stands in it.
                // `failed` then keeps the two steps below from running.
                if (::umount(mounted.c_str()) != 0) failed = std::string("umount: ") + std::strerror(errno);
                (void)std::system(("e2fsck -f -p " + device + " >/dev/null 2>&1").c_str());
                // tune2fs changes the inode size only on an unmounted file system that was just
                // checked, hence the forced e2fsck before it. That check also answers non-zero
                // when it has merely repaired something, so its answer is not used.
                if (failed.empty() && std::system(("tune2fs -I 256 " + device + " >/dev/null 2>&1").c_str()) != 0)
                    failed = "tune2fs -I 256 failed";
                // Mounted by hand on the same device. mountImage() would attach the image to
                // whichever device is free, and the device number in the records might no longer
                // match. Once mounted, the file system holds the device itself and `held` can be
                // closed.
                if (failed.empty() && ::mount(device.c_str(), mounted.c_str(), "ext2", 0, nullptr) != 0)
                    failed = std::string("mount: ") + std::strerror(errno);
                ::close(held);
                return failed;
            };
            try {
                return body(growInodes);
            } catch (const std::exception& error) {
                return std::string("threw: ") + error.what();
            }
        });
    }
};

// As in expectNothingWrong(), a missing answer means that the image could not be made or the child
// did not finish, and a text that is not empty names what went wrong on it.
TEST_P(AfterTheInodesGrew, WhatWasSetAsideStaysKnownByItsGeneration) {
    const auto answer = onGrownImage([&](const auto& growInodes) { return grownInodesTrial(GetParam(), growInodes); });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "");
}

// One test for each keeper, named after it alone, as the image is ext2 in all of them.
INSTANTIATE_TEST_SUITE_P(Images, AfterTheInodesGrew,
                         ::testing::Values(Keeper::quarantine, Keeper::userTrash, Keeper::folderTrash,
                                           Keeper::helperStore),
                         [](const auto& info) { return std::string(kKeepers[int(info.param)]); });

} // namespace
} // namespace velmora
