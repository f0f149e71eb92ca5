// Crash safety: a child runs an engine operation on a sandbox and is killed
// after its k-th durable step (every journal append, rename and deletion),
// for k = 1, 2, … until the operation finishes untouched, and then at a few
// dozen random moments. After each kill the parent reconciles and checks
// that every item is in one allowed end state. The durable steps are what
// the tests require to be covered; where a random moment lands depends on
// the machine's speed, so those kills add checks, never to a required count.
#include "EngineSandbox.h"
#include "VelmoraCore/Safety/Newcomer.h"

#include "Platform/DurableStep.h"
#include "Safety/JournalTexts.h"
#include "Safety/PurgeRemains.h"
#include "Support/PathText.h"
#include "Support/ThrowawayTree.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::EngineSandbox;

// An item the operation acts on: where it was, what it is and how many entries it holds.
struct Tracked {
    std::string origin;
    FileIdentity identity;
    std::size_t entries;
};

std::size_t entriesBelow(const std::string& path) {
    if (!fs::is_directory(fs::symlink_status(path))) return 0;
    const auto all = fs::recursive_directory_iterator(path);
    return static_cast<std::size_t>(std::distance(fs::begin(all), fs::end(all)));
}

bool holds(const std::string& path, const FileIdentity& identity) {
    const auto info = fileInfo(path);
    return info && info->identity == identity;
}

enum class Operation { execute, restore, purge, emptyTrash };

class Kills : public EngineSandbox {
protected:
    // Builds a fresh sandbox in the state the operation starts from; answers the items.
    std::vector<Tracked> arrange(Operation operation) {
        fixture.emplace();
        m_ids.clear();
        std::vector<Tracked> items;
        const auto track = [&](const std::string& path) {
            items.push_back({path, fileInfo(path)->identity, entriesBelow(path)});
        };
        if (operation == Operation::emptyTrash) {
            track(fixture->write(".Trash/a.txt", "a"));
            fixture->write(".Trash/folder/deep/b.txt", "b");
            track(fixture->trash() + "/folder");
            fs::create_symlink(path("Documents"), fixture->trash() + "/link");
            track(fixture->trash() + "/link");
            return items;
        }
        track(path("Library/Caches/com.example.app"));
        track(path("Downloads/film.crdownload"));
        track(path("Downloads/instalace.dmg"));
        if (operation != Operation::execute) {
            auto engine = core();
            for (const ItemResult& result : engine->execute(engine->prepare(requests()), false))
                m_ids.push_back(result.id);
        }
        return items;
    }

    std::vector<CleanupRequest> requests() const {
        return {request(path("Library/Caches/com.example.app")), request(path("Downloads/film.crdownload")),
                request(path("Downloads/instalace.dmg"), Destination::trash)};
    }

    // What the child does; it never returns.
    [[noreturn]] void runChild(Operation operation, int killAt) {
        int steps = 0;
        if (killAt > 0)
            setDurableStepHook([&] {
                if (++steps == killAt) ::kill(::getpid(), SIGKILL);
            });
        try {
            auto engine = core();
            switch (operation) {
            case Operation::execute: (void)engine->execute(engine->prepare(requests()), false); break;
            case Operation::restore:
                for (const Uuid& id : m_ids) engine->restore(id);
                break;
            case Operation::purge:
                if (engine->purge(m_ids) != 0) ::_exit(3);
                break;
            case Operation::emptyTrash: (void)engine->emptyTrash(engine->prepareEmptyTrash()); break;
            }
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }

    // Runs the child; killAt 0 with a delay kills it after that delay instead. Answers whether it was killed.
    bool runKilled(Operation operation, int killAt, std::chrono::microseconds delay = {}) {
        const pid_t child = ::fork();
        if (child == 0) runChild(operation, killAt);
        if (delay.count() > 0) {
            std::this_thread::sleep_for(delay);
            ::kill(child, SIGKILL);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status)) return true;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the operation itself failed";
        return false;
    }

    // After reconcile: each item in exactly one allowed place, with a record that says so.
    void checkEndStates(Operation operation, const std::vector<Tracked>& items, const std::string& when) {
        auto engine = core();
        ASSERT_NO_THROW(engine->reconcile()) << when;
        std::vector<LogRecord> current;
        ASSERT_NO_THROW(current = engine->log().current()) << when << ": the journal stays readable";
        const bool deletes = operation == Operation::purge || operation == Operation::emptyTrash;

        for (const Tracked& item : items) {
            const auto atOrigin = fileInfo(item.origin);
            const bool home = atOrigin && atOrigin->identity == item.identity;
            const LogRecord* latest = nullptr;
            for (const LogRecord& record : current)
                if (record.originalPath == item.origin && record.identity == item.identity) latest = &record;
            const std::string where = when + ", " + item.origin;
            // Items the operation found already stored must have their records.
            ASSERT_TRUE(latest || operation == Operation::execute || operation == Operation::emptyTrash) << where;
            if (!latest) {
                EXPECT_TRUE(home) << where << ": untouched items stay at home";
                continue;
            }
            const bool kept = latest->storedPath && holds(*latest->storedPath, item.identity);
            // Once its own deletion began, an item lies under its remains' name, and may miss part of itself.
            const bool begun = latest->storedPath &&
                               holds(parentPath(*latest->storedPath) + "/" + purgeRemainsName(latest->id), item.identity);
            EXPECT_LE(int(home) + int(kept) + int(begun), 1) << where << ": never in two places";
            if (kept) {
                EXPECT_EQ(entriesBelow(*latest->storedPath), item.entries)
                    << where << ": an item under its stored name is whole";
            }
            // What reconcile settled leaves no item folder behind in the quarantine.
            const bool settledFromQuarantine =
                latest->message == journal::kSettled && latest->destination == Destination::quarantine;
            switch (latest->phase) {
            case Phase::intent: ADD_FAILURE() << where << ": an intent outlived reconcile"; break;
            case Phase::failed: EXPECT_TRUE(home) << where << ": failed"; break;
            case Phase::restored:
                EXPECT_TRUE(home) << where << ": restored";
                if (settledFromQuarantine) {
                    EXPECT_FALSE(fs::exists(parentPath(*latest->storedPath))) << where;
                }
                break;
            case Phase::done:
                EXPECT_TRUE(kept || (begun && purgeBegan(*latest))) << where << ": done but not stored";
                break;
            case Phase::purged:
            case Phase::emptied:
                EXPECT_TRUE(deletes) << where << ": deleted by an operation that does not delete";
                EXPECT_FALSE(home || kept || begun) << where << ": " << rawValue(latest->phase) << " but still there";
                if (settledFromQuarantine) {
                    EXPECT_FALSE(fs::exists(parentPath(*latest->storedPath))) << where;
                }
                break;
            }
        }
    }

    // Kills at every durable step, then at random moments; answers the durable steps covered.
    int exercise(Operation operation, int randomKills) {
        for (int k = 1;; ++k) {
            const auto items = arrange(operation);
            const auto started = std::chrono::steady_clock::now();
            const bool killed = runKilled(operation, k);
            const auto took = std::chrono::steady_clock::now() - started;
            checkEndStates(operation, items, "killed after step " + std::to_string(k));
            if (::testing::Test::HasFailure()) return k - 1;
            if (!killed) {
                // Random moments spread over the time an untouched run takes.
                std::mt19937 random(20250301u + static_cast<unsigned>(operation));
                const auto span = std::max<long>(
                    1, static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
                std::uniform_int_distribution<long> moment(0, span);
                for (int i = 0; i < randomKills; ++i) {
                    const auto randomItems = arrange(operation);
                    const std::chrono::microseconds delay(1 + moment(random));
                    (void)runKilled(operation, 0, delay);
                    checkEndStates(operation, randomItems, "killed after " + std::to_string(delay.count()) + " µs");
                    if (::testing::Test::HasFailure()) break;
                }
                return k - 1;
            }
            if (k > 100) {
                ADD_FAILURE() << "more durable steps than any of these operations takes";
                return k;
            }
        }
    }

    std::vector<Uuid> m_ids;
};

// Under AddressSanitizer every fork costs half a second (its atfork handler
// touches the whole stack depot), so that build takes a smaller sample.
#ifdef __SANITIZE_ADDRESS__
constexpr int kRandomKills = 8;
#else
constexpr int kRandomKills = 60;
#endif

// Each requires exactly the durable steps its operation takes on this
// sandbox: a step more is a write nobody planned, a step less one skipped.
TEST_F(Kills, Execute) {
    const int covered = exercise(Operation::execute, kRandomKills);
    std::printf("execute: %d durable steps covered\n", covered);
    EXPECT_EQ(covered, 5) << "exactly the intents, three moves, the outcomes";
}

TEST_F(Kills, Restore) {
    const int covered = exercise(Operation::restore, kRandomKills);
    std::printf("restore: %d durable steps covered\n", covered);
    EXPECT_EQ(covered, 8) << "exactly, per item its move back and its record, per quarantined item its folder";
}

TEST_F(Kills, Purge) {
    const int covered = exercise(Operation::purge, kRandomKills);
    std::printf("purge: %d durable steps covered\n", covered);
    EXPECT_EQ(covered, 8) << "exactly the began records, three renames, three deletions, the purged records";
}

TEST_F(Kills, EmptyTrash) {
    const int covered = exercise(Operation::emptyTrash, kRandomKills);
    std::printf("emptyTrash: %d durable steps covered\n", covered);
    EXPECT_EQ(covered, 8) << "exactly the intents, three renames, three deletions, the outcomes";
}

// An emptying of one file killed after its k-th durable step, and then
// another file of that name trashed before the next launch: where the
// entry still stood (under its remains' name) it goes back under the next
// free name and is recorded failed; where it was deleted, and the newcomer
// got its freed inode, it is recorded emptied. The newcomer is untouched.
struct NewcomerAfterAKill {
    const char* rule;
    int killAfter;       // 2: the remains' rename; 3: the deletion
    bool entryDeleted;
};

void PrintTo(const NewcomerAfterAKill& c, std::ostream* os) { *os << c.rule; }

class KilledEmptying : public Kills, public ::testing::WithParamInterface<NewcomerAfterAKill> {};

TEST_P(KilledEmptying, ANewcomerTrashedUnderTheEntrysNameIsToldFromIt) {
    const NewcomerAfterAKill& c = GetParam();
    fixture.emplace();
    const std::string entry = fixture->write(".Trash/zpráva.txt", "entry");
    const FileInfo planned = *fileInfo(entry);
    ASSERT_TRUE(runKilled(Operation::emptyTrash, c.killAfter));
    ASSERT_EQ(fileInfo(entry).has_value(), false) << "the entry left its name before the kill";
    if (c.entryDeleted) {
        if (!test::newcomerInPlaceOf(planned, entry, fixture->trash(), Date{}, "newcomer"))
            GTEST_SKIP() << "this file system does not hand out a freed inode again";
        ASSERT_EQ(fileInfo(entry)->identity, planned.identity);
    } else {
        fixture->write(".Trash/zpráva.txt", "newcomer");
    }

    auto engine = core();
    engine->reconcile();
    std::optional<LogRecord> settled;
    for (LogRecord& record : engine->log().current())
        if (record.originalPath == entry) settled = std::move(record);
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->phase, c.entryDeleted ? Phase::emptied : Phase::failed);
    EXPECT_EQ(test::readWholeFile(entry), "newcomer") << "the newcomer is untouched";
    const auto beside = fileInfo(fixture->trash() + "/zpráva 2.txt");
    EXPECT_EQ(beside && beside->identity == planned.identity, !c.entryDeleted)
        << "the entry that stood is back under the next free name";
    for (const auto& left : fs::directory_iterator(fixture->trash()))
        EXPECT_FALSE(left.path().filename().string().starts_with(".purging-")) << left.path();
}

INSTANTIATE_TEST_SUITE_P(
    Instants, KilledEmptying,
    ::testing::Values(NewcomerAfterAKill{"afterTheRemainsRename", 2, false},
                      NewcomerAfterAKill{"afterTheDeletion", 3, true}),
    [](const auto& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
