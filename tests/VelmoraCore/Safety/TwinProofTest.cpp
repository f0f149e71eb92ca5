/*
 * Checks when a proof that a copy duplicates a kept file still holds. Each trial writes a pair of
 * equal files and records the kept file's path, identity and digest before anything else happens,
 * so later changes on disk can be told from that record. One test leaves the pair alone and
 * expects verify() to accept the copy. The other walks a table whose rows each disturb a pair or
 * choose another candidate, then expects a refusal.
 */
#include "Files/FileHash.h"
#include "Platform/FileInfo.h"
#include "Safety/TwinProof.h"
#include "Support/ThrowawayTree.h"

#include <gtest/gtest.h>

#include <fstream>

namespace velmora {
namespace {

using test::ThrowawayTree;
namespace fs = std::filesystem;

// A kept file and its copy in a folder of their own, with the proof a scan would make.
struct Twins {
    std::string keep, copy;
    TwinProof proof;
    FileIdentity copyIdentity;
};

class TwinProofs : public ThrowawayTree {
protected:
    Twins makeTwins(const std::string& folder, const std::string& keepName = "Fotka.jpg") {
        Twins t;
        t.keep = write(folder + "/Keep/" + keepName, "same bytes");
        t.copy = write(folder + "/Downloads/Fotka kopie.jpg", "same bytes");
        // Both results are dereferenced unchecked, so the kept file must already be written here.
        t.proof = TwinProof{t.keep, fileInfo(t.keep)->identity, fileHash(t.keep, std::nullopt)->digest};
        t.copyIdentity = fileInfo(t.copy)->identity;
        return t;
    }
};

TEST_F(TwinProofs, HoldsForTwoDistinctFilesOfEqualContent) {
    const Twins t = makeTwins("a");
    EXPECT_TRUE(t.proof.verify(t.copy, t.copyIdentity));
}

TEST_F(TwinProofs, FailsWhenRemovingTheCopyCouldLoseTheContent) {
    // A file of the kept content at `at`, with the identity it really has.
    const auto realTwin = [](const std::string& at) {
        // The unnamed stream closes at the end of this statement, so the bytes are on file before
        // the identity is read.
        std::ofstream(at) << "same bytes";
        return std::pair{at, fileInfo(at)->identity};
    };
    struct Case {
        const char* rule;
        // Gets the pair by reference, as a row may replace it whole, proof included; returns the
        // path and identity to hand to verify().
        std::function<std::pair<std::string, FileIdentity>(Twins&)> arrange;
    };
    const Case cases[] = {
        {"the candidate is the kept file by identity (a hard link)",
         [](Twins& t) {
             const std::string link = t.copy + ".link";
             fs::create_hard_link(t.keep, link);
             return std::pair{link, t.proof.keepIdentity};
         }},
        // On Linux these two names are separate files, each a real twin of
        // the kept one; only the path rule can refuse them, since on the
        // system's own file system they name the kept file itself.
        {"the candidate path differs from keep only in letter case",
         [&](Twins& t) {
             std::string upper = t.keep;
             // "Fotka.jpg" is 9 bytes, so only the file name changes and the new file lands in the
             // same folder.
             upper.replace(upper.size() - 9, 9, "FOTKA.JPG");
             return realTwin(upper);
         }},
        {"the candidate path differs from keep only in composition",
         [&](Twins& t) {
             t = makeTwins("nfd", "Cafe\xCC\x81.jpg");
             std::string composed = t.keep;
             // The decomposed name is 10 bytes: "Cafe", a two-byte combining accent, ".jpg". The
             // composed one takes 9, with é as a single two-byte character.
             composed.replace(composed.size() - 10, 10, "Caf\xC3\xA9.jpg");
             return realTwin(composed);
         }},
        {"the kept copy was deleted",
         [](Twins& t) {
             fs::remove(t.keep);
             return std::pair{t.copy, t.copyIdentity};
         }},
        {"the kept copy was replaced by an equal file (other inode)",
         [](Twins& t) {
             const std::string fresh = t.keep + ".new";
             // Written while the old file still exists, so the two cannot share an inode; the
             // rename then puts the new one in its place.
             std::ofstream(fresh) << "same bytes";
             fs::rename(fresh, t.keep);
             return std::pair{t.copy, t.copyIdentity};
         }},
        {"the kept copy became a symbolic link to an equal file",
         [](Twins& t) {
             const std::string other = t.keep + ".other";
             std::ofstream(other) << "same bytes";
             fs::remove(t.keep);
             fs::create_symlink(other, t.keep);
             return std::pair{t.copy, t.copyIdentity};
         }},
        {"the kept copy's content changed",
         [](Twins& t) {
             // Adding std::ios::in keeps the stream from truncating: "same bytes" becomes "SAME
             // bytes", with inode and length unchanged, so the content alone differs.
             std::ofstream(t.keep, std::ios::binary | std::ios::in) << "SAME";
             return std::pair{t.copy, t.copyIdentity};
         }},
        {"the candidate's content changed",
         [](Twins& t) {
             std::ofstream(t.copy, std::ios::binary | std::ios::in) << "SAME";
             return std::pair{t.copy, t.copyIdentity};
         }},
        {"the candidate is no longer the planned file",
         [](Twins& t) {
             const std::string fresh = t.copy + ".new";
             std::ofstream(fresh) << "same bytes";
             fs::rename(fresh, t.copy);
             // The identity is the one read before the rename, while the path now leads to another
             // inode.
             return std::pair{t.copy, t.copyIdentity};
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new folder for each row keeps one row's changes from reaching the next.
        Twins t = makeTwins("case" + std::to_string(++n));
        const auto [candidate, identity] = c.arrange(t);
        EXPECT_FALSE(t.proof.verify(candidate, identity)) << c.rule;
    }
}

} // namespace
} // namespace velmora
