// The plan for many findings: nested, repeated and differently spelt
// requests fold into the plan that the pairwise rules give.
#include "EngineSandbox.h"

#include "Safety/FolderTrash.h"
#include "Support/PathText.h"
#include "Support/Unicode.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <span>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::EngineSandbox;

// The planning rules applied pair by pair, as they read: a request equal to
// or inside a planned item adds nothing, planned items inside a request give
// way to it, and a duplicate whose kept copy is planned (by identity, or by
// lying inside a planned item) is refused after all other refusals.
struct ReferencePlan {
    std::vector<std::string> items;
    std::vector<RefusedItem> refused;
};

ReferencePlan referencePlan(const SafetyCore& engine, const std::vector<CleanupRequest>& requests) {
    struct Planned {
        ApprovedPath approved;
        std::optional<TwinProof> twin;
    };
    std::vector<Planned> planned;
    ReferencePlan plan;
    for (const CleanupRequest& request : requests) {
        const auto approved = engine.pathGuard().check(request.path);
        if (!approved) {
            plan.refused.push_back(RefusedItem{request.path, approved.error()});
            continue;
        }
        if (request.destination == Destination::trash && hasPathPrefix(approved->path, engine.trashRoot())) {
            plan.refused.push_back(RefusedItem{request.path, Refusal::alreadyInTrash()});
            continue;
        }
        if (std::ranges::any_of(planned, [&](const Planned& p) { return hasPathPrefix(approved->path, p.approved.path); }))
            continue;
        std::erase_if(planned, [&](const Planned& p) { return hasPathPrefix(p.approved.path, approved->path); });
        planned.push_back(Planned{*approved, request.twin});
    }
    const std::vector<Planned> snapshot = planned;
    for (const Planned& p : planned) {
        const bool keptCopyPlanned = p.twin && std::ranges::any_of(snapshot, [&](const Planned& other) {
            return other.approved.identity == p.twin->keepIdentity || hasPathPrefix(p.twin->keep, other.approved.path);
        });
        if (keptCopyPlanned)
            plan.refused.push_back(RefusedItem{p.approved.path, Refusal::lastCopy()});
        else
            plan.items.push_back(p.approved.path);
    }
    return plan;
}

std::vector<std::string> foldedPaths(const CleanupPlan& plan) {
    std::vector<std::string> out;
    for (const PlanItem& item : plan.items) out.push_back(item.approved.path);
    return out;
}

// Requests and what their plan must hold: the paths planned and the paths
// refused, each in order.
struct FoldingCase {
    const char* rule;
    std::vector<std::string> requests;
    std::vector<std::string> planned;
    std::vector<std::string> refused;
};

class PlanFolding : public EngineSandbox {
protected:
    std::string file(const std::string& relative) { return fixture->write(relative, relative); }
    void link(const std::string& existing, const std::string& relative) { fs::create_hard_link(existing, path(relative)); }
    TwinProof keeping(const std::string& keep) { return TwinProof{keep, fileInfo(keep)->identity, {}}; }

    // Plans each case's requests; with `everyRefusal`, each refusal must be that one.
    void expectPlans(SafetyCore& engine, std::span<const FoldingCase> cases,
                     const std::optional<Refusal>& everyRefusal = std::nullopt) {
        for (const FoldingCase& c : cases) {
            std::vector<CleanupRequest> requests;
            for (const std::string& p : c.requests) requests.push_back(request(p));
            const CleanupPlan plan = engine.prepare(requests);
            EXPECT_EQ(foldedPaths(plan), c.planned) << c.rule;
            std::vector<std::string> refused;
            for (const RefusedItem& item : plan.refused) {
                refused.push_back(item.path);
                if (everyRefusal) {
                    EXPECT_EQ(item.refusal, *everyRefusal) << c.rule;
                }
            }
            EXPECT_EQ(refused, c.refused) << c.rule;
        }
    }
};

TEST_F(PlanFolding, KeepsOnlyTheOutermostItemsInRequestOrder) {
    // Names that extend a folder's name (" 2", "-old", ".bak") sort between
    // the folder and what lies inside it, yet lie beside it, not inside.
    const std::string cache = path("Library/Caches/App");
    const std::string inner = file("Library/Caches/App/data.bin");
    const std::string deep = file("Library/Caches/App/Sub/Deeper/blob");
    const std::string sub = path("Library/Caches/App/Sub");
    const std::string spaced = file("Library/Caches/App 2/data.bin");
    const std::string dashed = file("Library/Caches/App-old");
    const std::string dotted = file("Library/Caches/App.bak");
    const std::string cafe = file("Downloads/Caf\xC3\xA9.txt");
    link(cafe, "Downloads/Cafe\xCC\x81.txt");
    const std::string cafeNfd = path("Downloads/Cafe\xCC\x81.txt");
    const std::string report = file("Downloads/Report.pdf");
    link(report, "Downloads/REPORT.pdf");
    const std::string reportUpper = path("Downloads/REPORT.pdf");
    const std::string documents = path("Documents");
    const std::string missing = path("Downloads/none");

    const FoldingCase cases[] = {
        {"a folder after its grandchildren takes their place at its own turn",
         {deep, spaced, inner, cache}, {spaced, cache}, {}},
        {"a folder before its grandchildren leaves them out", {cache, deep, inner}, {cache}, {}},
        {"a middle folder gathers what lies below it only", {deep, inner, sub}, {inner, sub}, {}},
        {"names extending a folder's name lie beside it",
         {dashed, spaced, dotted, cache}, {dashed, spaced, dotted, cache}, {}},
        {"the same item twice, and in NFD after NFC, is one item", {cafe, report, cafeNfd, report}, {cafe, report}, {}},
        {"letter case names one item", {reportUpper, report}, {reportUpper}, {}},
        {"doubled slashes name one item", {inner, path("Library//Caches/App//data.bin")}, {inner}, {}},
        {"a refused request folds nothing and keeps its place among refusals",
         {documents, inner, missing, cache}, {cache}, {documents, missing}},
    };
    expectPlans(*core(), cases);
}

TEST_F(PlanFolding, RefusesDuplicatesWhoseKeptCopyIsPlannedInAnyWay) {
    const std::string keptInFolder = file("Library/Caches/Photos/photo.jpg");
    const std::string copy = file("Downloads/photo.jpg");
    const std::string other = file("Downloads/other.jpg");
    const std::string otherCopy = file("Downloads/other copy.jpg");
    const std::string folder = path("Library/Caches/Photos");
    const std::string linkedKeep = file("Downloads/linked.jpg");
    link(linkedKeep, "Downloads/linked again.jpg");
    const std::string linkedCopy = file("Downloads/linked copy.jpg");
    const std::string linkedAgain = path("Downloads/linked again.jpg");

    auto engine = core();
    const CleanupPlan plan = engine->prepare({
        request(copy, Destination::quarantine, keeping(keptInFolder)),
        request(otherCopy, Destination::quarantine, keeping(other)),
        request(path("Documents")),
        request(linkedCopy, Destination::quarantine, keeping(linkedKeep)),
        request(folder),
        request(linkedAgain),
    });
    EXPECT_EQ(foldedPaths(plan), (std::vector<std::string>{otherCopy, folder, linkedAgain}));
    ASSERT_EQ(plan.refused.size(), 3u);
    EXPECT_EQ(plan.refused[0].path, path("Documents")) << "the guard's refusals come first";
    EXPECT_EQ(plan.refused[1], (RefusedItem{copy, Refusal::lastCopy()})) << "kept copy inside a planned folder";
    EXPECT_EQ(plan.refused[2], (RefusedItem{linkedCopy, Refusal::lastCopy()})) << "kept copy planned under another name";
}

TEST_F(PlanFolding, AnEntryWithoutAMarkIsRefusedOnlyWhereNoPlannedItemHoldsIt) {
    // Where the file system keeps neither a birth nor a generation (a link
    // on a disk without births), the guard's look finds no mark: such an
    // entry alone is refused, but one inside a planned folder goes with the
    // folder, whichever was asked first, and is never listed as staying.
    const std::string folder = path("Library/Caches/App");
    file("Library/Caches/App/data.bin");
    const std::string inner = folder + "/odkaz";
    fs::create_symlink("data.bin", inner);
    const std::string lone = path("Downloads/odkaz");
    fs::create_symlink("instalace.dmg", lone);
    PathGuard guard = fixture->pathGuard();
    guard.setLookup([](const std::string& entry) {
        auto info = fileInfo(entry);
        if (info && info->isSymlink) {
            info->born.reset();
            info->generation.reset();
        }
        return info;
    });
    SafetyCore engine(std::move(guard), Mode::live, fixture->dataDir(), std::make_shared<FolderTrash>(fixture->trash()),
                      fixture->trash(), clock());

    const FoldingCase cases[] = {
        {"the link before its folder goes with it", {inner, folder}, {folder}, {}},
        {"the link after its folder goes with it", {folder, inner}, {folder}, {}},
        {"a link alone stays", {lone}, {}, {lone}},
        {"refusals keep request order around the folded link", {inner, lone, folder}, {folder}, {lone}},
    };
    expectPlans(engine, cases, Refusal::unrecognisable());
}

TEST_F(PlanFolding, ManyFindingsGiveThePlanOfThePairwiseRules) {
    // A generated home: folders in folders, files under several names that
    // differ only in NFC against NFD or in letter case, names that extend
    // their neighbours' names, links to folders, and paths the guard
    // refuses; requests for all of it in a random order, repeated, some of
    // them duplicates with a kept copy.
    std::vector<std::string> leaves;  // files, their other names, and names of nothing
    std::vector<std::string> folders;
    std::vector<std::string> files;
    const std::vector<std::string> names = {"a", "a 2", "a-b", "a.b", "Caf\xC3\xA9", "ab"};
    for (const std::string& top : names) {
        for (const std::string& middle : names) {
            const std::string folder = "Library/Caches/Gen/" + top + "/" + middle;
            for (int i = 0; i < 4; ++i) {
                const std::string name = folder + "/f" + std::to_string(i) + ".log";
                files.push_back(file(name));
                leaves.push_back(path(name));
            }
            folders.push_back(path(folder));
            folders.push_back(path(folder) + "/");
        }
    }
    for (std::size_t i = 0; i < files.size(); i += 7) {
        const std::string folder = parentPath(files[i]);
        for (const char* other : {"Caf\xC3\xA9.log", "Cafe\xCC\x81.log", "CAF\xC3\x89.LOG"}) {
            fs::create_hard_link(files[i], folder + "/" + other);
            leaves.push_back(folder + "/" + other);
        }
        leaves.push_back(folder + "/caf\xC3\xA9.LOG");  // no such entry: refused as missing
    }
    leaves.push_back(path("Documents"));
    fs::create_directory_symlink(path("Library/Caches/Gen/a"), path("Library/Caches/Gen/A link"));
    // A link named in NFD beside the folder it names in NFC: by its text, it holds that folder's contents.
    fs::create_directory_symlink(path("Library/Caches/Gen/Caf\xC3\xA9"), path("Library/Caches/Gen/Cafe\xCC\x81"));
    folders.push_back(path("Library/Caches/Gen/A link/a 2"));  // resolves into Gen/a
    const std::vector<std::string> tops = {path("Library/Caches/Gen/A link"), path("Library/Caches/Gen/a.b"),
                                           path("Library/Caches/Gen/Cafe\xCC\x81")};

    std::mt19937 random(20251);
    std::vector<CleanupRequest> requests;
    for (int i = 0; i < 2'000; ++i) {
        const unsigned kind = random() % 100;
        const std::vector<std::string>& from = kind < 1 ? tops : kind < 4 ? folders : leaves;
        std::optional<TwinProof> twin;
        if (random() % 5 == 0) {
            const std::string& keep = files[random() % files.size()];
            twin = TwinProof{keep, fileInfo(files[random() % files.size()])->identity, {}};
        }
        requests.push_back(CleanupRequest{from[random() % from.size()], "r" + std::to_string(i),
                                          Destination::quarantine, std::move(twin)});
    }
    // The outermost folder takes in everything; with it last, every item gives way.
    std::vector<CleanupRequest> withTop = requests;
    withTop.push_back(request(path("Library/Caches/Gen")));

    auto engine = core();
    for (const auto& [batch, name] : {std::pair{&requests, "folded at every depth"},
                                      std::pair{&withTop, "then the outermost folder"}}) {
        const ReferencePlan expected = referencePlan(*engine, *batch);
        const CleanupPlan plan = engine->prepare(*batch);
        EXPECT_EQ(foldedPaths(plan), expected.items) << name;
        EXPECT_EQ(plan.refused, expected.refused) << name;
    }
    const ReferencePlan folded = referencePlan(*engine, requests);
    EXPECT_GT(folded.items.size(), 20u) << "the generated requests must leave many items to fold";
    EXPECT_TRUE(std::ranges::any_of(folded.refused, [](const RefusedItem& r) { return r.refusal == Refusal::lastCopy(); }))
        << "the generated requests must exercise the last-copy rule";
}

} // namespace
} // namespace velmora
