/*
 * Checks file hashing against the sha256sum tool, and checks what surrounds the digest: which
 * entries are refused, what a change during the read does, when cancellation is asked about and
 * what stays in the page cache. Files are filled with a repeatable pattern, hashed whole or up to
 * a limit, and the results compared as whole values. The polling callback doubles as a probe,
 * since it runs between reads and can alter the file or count the reads. The cache tests first
 * empty the cache, then compare the number of resident pages before and after a hash, and skip
 * where the file system does not let its pages go.
 */
#include "Platform/UncachedRead.h"
#include "Platform/UniqueFd.h"
#include "Files/FileHash.h"
#include "Support/ThrowawayTree.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace velmora {
namespace {

using test::ThrowawayTree;
namespace fs = std::filesystem;

constexpr const char* kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The reference: the coreutils tool over the same bytes ("head -c" for a prefix).
std::string referenceDigest(const std::string& path, std::optional<std::int64_t> prefix = std::nullopt) {
    // The path stands inside single quotes in a shell command, so it must not contain one itself.
    const std::string command = prefix ? "head -c " + std::to_string(*prefix) + " '" + path + "' | sha256sum"
                                       : "sha256sum < '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    // An empty string equals no digest, so a tool that could not be started fails the comparison.
    if (pipe == nullptr) return {};
    char buffer[65] = {};
    // The tool prints 64 hex digits, then spaces and a name. Reading just 64 characters leaves the
    // rest out.
    const std::size_t read = std::fread(buffer, 1, 64, pipe);
    ::pclose(pipe);
    return std::string(buffer, read);
}

std::string patterned(std::size_t size) {
    std::string data(size, '\0');
    // The second term grows by one every 4,096 bytes, so neighbouring blocks differ: byte 0 is 0,
    // while byte 4096 is 1, as 4096 * 131 is a multiple of 256. A block read twice or left out
    // therefore changes the digest.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
    return data;
}

class FileHashing : public ThrowawayTree {};

// Without a limit the whole file is hashed; the rule is the text shown when the case fails.
struct SizeCase {
    std::size_t size;
    std::optional<std::int64_t> limit;
    const char* rule;
};

TEST_F(FileHashing, DigestsEqualTheReferenceTool) {
    // Sizes sit on and around the edges of the reads. With the limit of 1,572,867 one full chunk
    // of 1,048,576 bytes leaves 524,291, so the second read has to be cut short.
    const SizeCase cases[] = {
        {0, std::nullopt, "empty file, whole"},
        {1, std::nullopt, "one byte"},
        {65'535, std::nullopt, "just below the first stage"},
        {1'048'576, std::nullopt, "exactly one chunk"},
        {3 * 1'048'576 + 17, std::nullopt, "several chunks and a tail"},
        {10, 65'536, "short file under a limit: its 10 bytes"},
        {200'000, 65'536, "first stage reads one chunk"},
        {3 * 1'048'576, 1'572'867, "limit above a chunk and no multiple of it is not overshot"},
        {5'000, 0, "limit 0 reads nothing"},
    };
    for (const SizeCase& c : cases) {
        const std::string file = write("f.bin", patterned(c.size));
        const auto hash = fileHash(file, c.limit);
        ASSERT_TRUE(hash) << c.rule;
        // The smaller of size and limit: 10 bytes under a limit of 65,536 give 10, 200,000 bytes
        // give 65,536, and a limit of 0 gives 0.
        const std::int64_t expected =
            c.limit ? std::min<std::int64_t>(*c.limit, static_cast<std::int64_t>(c.size)) : static_cast<std::int64_t>(c.size);
        EXPECT_EQ(hash->bytes, expected) << c.rule;
        EXPECT_EQ(hash->digest, referenceDigest(file, c.limit)) << c.rule;
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(hash->identity.inode, st.st_ino) << c.rule;
        // A callback that never cancels must change nothing, so the whole result is compared and
        // not just the digest.
        EXPECT_EQ(fileHash(file, c.limit, [] { return false; }), hash) << c.rule << " (cancellable form)";
    }
    EXPECT_EQ(fileHash(write("empty"), 0)->digest, kEmptyDigest);
    EXPECT_EQ(fileHash(write("empty2", ""), std::nullopt)->digest, kEmptyDigest);
}

TEST_F(FileHashing, AnythingButARegularFileGivesNoResult) {
    const std::string file = write("real.txt", "content");
    fs::create_symlink(file, path("link"));
    fs::create_directory(path("folder"));
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);

    // /dev/null could be opened and read as empty, yet it is refused because it is not a regular
    // file.
    for (const std::string& p : {path("link"), path("folder"), path("fifo"), path("missing"), std::string("/dev/null")})
        EXPECT_FALSE(fileHash(p, std::nullopt)) << p;
    EXPECT_FALSE(fileHash(file, -1)) << "a negative limit";
    // The same file without the negative limit does hash, so the refusal above comes from the
    // limit.
    EXPECT_TRUE(fileHash(file, std::nullopt));
}

// Inside a folder's descriptor only a single name is taken: nothing on the
// way is looked up, so nothing on the way can be a link.
TEST_F(FileHashing, AFileInsideAnOpenFolderIsHashedByItsNameAlone) {
    const std::string file = write("folder/real.txt", "content");
    write("folder/sub/inner.txt", "content");
    fs::create_symlink(file, path("folder/link"));
    fs::create_directory_symlink(path("folder/sub"), path("folder/subLink"));
    const UniqueFd folder{::open(path("folder").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    ASSERT_TRUE(folder);

    // Equal results include the identity, so both forms reached the same file and not just the
    // same bytes.
    EXPECT_EQ(fileHash(folder.get(), "real.txt", std::nullopt, {}), fileHash(file, std::nullopt));
    EXPECT_EQ(fileHash(folder.get(), "real.txt", 3, {}), fileHash(file, 3));
    // "sub/inner.txt" is a regular file with no link on its way; it is refused for being two
    // steps.
    for (const char* name : {"link", "sub/inner.txt", "subLink/inner.txt", "sub", "missing", "", "."})
        EXPECT_FALSE(fileHash(folder.get(), name, std::nullopt, {})) << name;
}

TEST_F(FileHashing, AChangeWhileReadingGivesNoResult) {
    const std::string file = write("grow.bin", patterned(3 * 1'048'576));
    using Change = std::function<void()>;
    const std::pair<const char*, Change> changes[] = {
        {"appended", [&] { std::ofstream(file, std::ios::app) << "more"; }},
        {"truncated", [&] { fs::resize_file(file, 10); }},
        {"touched",
         [&] {
             // The access time is left alone and the modification time set far in the past. Size
             // and content stay the same, so only the file's times can give this change away.
             const struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000, 5}};
             ::utimensat(AT_FDCWD, file.c_str(), times, 0);
         }},
    };
    for (const auto& [rule, change] : changes) {
        // Written afresh for each case, as the one before has changed it: after "truncated" only
        // 10 bytes are left.
        write("grow.bin", patterned(3 * 1'048'576));
        int reads = 0;
        // The poll before the second read is a moment between the two status records.
        const auto hash = fileHash(file, std::nullopt, [&] {
            // Runs once, after the first chunk of three has been read and before the second.
            if (++reads == 2) change();
            return false;
        });
        EXPECT_FALSE(hash) << rule;
    }
}

TEST_F(FileHashing, CancellationIsPolledBeforeEveryRead) {
    const std::string file = write("big.bin", patterned(2 * 1'048'576 + 1));
    int polls = 0;
    // A cancelled hash gives no result at all, not the digest of what was read so far.
    EXPECT_FALSE(fileHash(file, std::nullopt, [&] { ++polls; return true; }));
    EXPECT_EQ(polls, 1) << "cancelled at once, before any read";

    polls = 0;
    // 2,097,153 bytes arrive as two chunks of 1,048,576 and a single byte; the fourth read returns
    // nothing.
    EXPECT_TRUE(fileHash(file, std::nullopt, [&] { ++polls; return false; }));
    EXPECT_EQ(polls, 4) << "three reads with data and one that finds the end";

    polls = 0;
    // The one read fills the limit of 65,536, so no further read is needed to look for the end.
    EXPECT_TRUE(fileHash(file, 65'536, [&] { ++polls; return false; }));
    EXPECT_EQ(polls, 1) << "a file above the first stage takes a single read";

    const auto whole = fileHash(file, std::nullopt);
    ASSERT_TRUE(whole);
    // Calling an empty std::function throws, so the hash has to test for one before it polls.
    EXPECT_EQ(fileHash(file, std::nullopt, std::function<bool()>()), whole) << "an empty callback never cancels";
}

// Which pages of a file the page cache holds now.
std::size_t residentPages(const std::string& file) {
    const UniqueFd fd{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat st {};
    // mmap() refuses a length of 0, so an empty file is answered here.
    if (!fd || ::fstat(fd.get(), &st) != 0 || st.st_size == 0) return 0;
    const auto length = static_cast<std::size_t>(st.st_size);
    // Mapping alone reads no page in, so counting does not disturb what is counted.
    void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd.get(), 0);
    if (map == MAP_FAILED) return 0;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // One flag for each page, rounded up: 12,388 bytes with pages of 4,096 need four.
    std::vector<unsigned char> flags((length + page - 1) / page);
    std::size_t count = 0;
    // Only the lowest bit of each flag says whether the page is resident.
    if (::mincore(map, length, flags.data()) == 0)
        for (unsigned char f : flags) count += f & 1;
    ::munmap(map, length);
    return count;
}

// Pages not yet written out cannot be dropped, so the data is synced first. A length of 0 in the
// advice means up to the end of the file.
void dropFromCache(const std::string& file) {
    const UniqueFd fd{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    ::fdatasync(fd.get());
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
}

TEST_F(FileHashing, ReadsLeaveThePageCacheAsTheyFoundIt) {
    const std::string cold = write("cold.bin", patterned(4 * 1'048'576));
    dropFromCache(cold);
    if (residentPages(cold) != 0) GTEST_SKIP() << "this file system keeps file pages in memory regardless";

    ASSERT_TRUE(fileHash(cold, std::nullopt));
    EXPECT_EQ(residentPages(cold), 0u) << "what the hash brought in is dropped again";

    // Warm the middle only: those pages were cached before and must stay.
    {
        const UniqueFd fd{::open(cold.c_str(), O_RDONLY | O_CLOEXEC)};
        ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_RANDOM);  // no readahead landing later
        std::vector<char> buffer(1'048'576);
        // With pages of 4,096 bytes this caches pages 256 to 511, the second of the four chunks.
        ASSERT_EQ(::pread(fd.get(), buffer.data(), buffer.size(), 1'048'576), 1'048'576);
    }
    const std::size_t warm = residentPages(cold);
    ASSERT_GE(warm, 256u);
    ASSERT_TRUE(fileHash(cold, std::nullopt));
    // Fewer pages would mean the hash dropped some that were cached before it, more that it left
    // some of its own.
    EXPECT_EQ(residentPages(cold), warm);
}

// A small file is read whole by its first read, and the read that finds its
// end brings in nothing.
TEST_F(FileHashing, ASmallFileLeavesThePageCacheAsItFoundIt) {
    const std::string small = write("small.bin", patterned(3 * 4096 + 100));
    // Both limits lie beyond the file's 12,388 bytes, so either way all of it is read.
    for (const std::optional<std::int64_t> limit : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{65'536}}) {
        dropFromCache(small);
        if (residentPages(small) != 0) GTEST_SKIP() << "this file system keeps file pages in memory regardless";
        ASSERT_TRUE(fileHash(small, limit));
        EXPECT_EQ(residentPages(small), 0u) << (limit ? "first stage" : "whole");
    }
    {
        const UniqueFd fd{::open(small.c_str(), O_RDONLY | O_CLOEXEC)};
        ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_RANDOM);  // that page alone
        char byte = 0;
        // Offset 4096 is the first byte of the second page, so a single page in the middle of the
        // read is warm.
        ASSERT_EQ(::pread(fd.get(), &byte, 1, 4096), 1);
    }
    const std::size_t warm = residentPages(small);
    ASSERT_EQ(warm, 1u);
    ASSERT_TRUE(fileHash(small, 65'536));
    EXPECT_EQ(residentPages(small), warm) << "what was cached before stays";
}

// A chunk partly cached before the read is dropped page by page, and a last
// page the file only partly fills is dropped with the rest.
TEST_F(FileHashing, ReadsDropOnlyTheirOwnPagesInsideAChunk) {
    // Two full chunks and 1,000 bytes, which fill only part of the last page.
    const std::string file = write("mixed.bin", patterned(2 * 1'048'576 + 1000));
    dropFromCache(file);
    if (residentPages(file) != 0) GTEST_SKIP() << "this file system keeps file pages in memory regardless";

    ASSERT_TRUE(fileHash(file, std::nullopt));
    EXPECT_EQ(residentPages(file), 0u) << "the partly filled last page goes too";

    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    {
        const UniqueFd fd{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
        ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_RANDOM);
        std::vector<char> buffer(8 * page);
        ASSERT_EQ(::pread(fd.get(), buffer.data(), buffer.size(), static_cast<off_t>(10 * page)),
                  static_cast<ssize_t>(buffer.size()));
        ASSERT_EQ(::pread(fd.get(), buffer.data(), page, static_cast<off_t>(300 * page)), static_cast<ssize_t>(page));
        // With pages of 4,096 bytes the three reads warm pages 10 to 17, page 300 in the second
        // chunk and the partly filled last page: ten in all, the least the check below accepts.
        ASSERT_EQ(::pread(fd.get(), buffer.data(), 100, 2 * 1'048'576 + 10), 100);
    }
    const std::size_t warm = residentPages(file);
    ASSERT_GE(warm, 10u);
    // The first 65,536 bytes are pages 0 to 15, so this read ends in the middle of the warm run;
    // the whole hash then crosses all the warm pages.
    ASSERT_TRUE(fileHash(file, 65'536));
    ASSERT_TRUE(fileHash(file, std::nullopt));
    EXPECT_EQ(residentPages(file), warm);
}

} // namespace
} // namespace velmora
