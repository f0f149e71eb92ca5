/*
 * Tests the platform helpers: identifiers, dates, file stamps, Unicode text, descriptor paths,
 * renames and file information. Some work on values in memory; those built on the ThrowawayTree
 * fixture create real files under m_root and query the system about them. The file-stamp cases run
 * as one parameterized test, whose table pairs each stamp with the date expected for it, including
 * stamps beyond what the clock holds.
 */
#include "Platform/Clock.h"
#include "Platform/ExclusiveRename.h"
#include "Platform/KernelPath.h"
#include "Support/Unicode.h"
#include "Platform/UniqueFd.h"
#include "Platform/Uuid.h"
#include "Platform/FileInfo.h"
#include "Platform/FileTimes.h"
#include "Support/ThrowawayTree.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

namespace velmora {
namespace {

using test::ThrowawayTree;
namespace fs = std::filesystem;

TEST(UuidText, IsUpperCaseAndRoundTrips) {
    std::unordered_set<std::string> seen;
    for (int i = 0; i < 500; ++i) {
        const Uuid id = Uuid::random();
        const std::string text = id.text();
        ASSERT_EQ(text.size(), 36u);
        for (char c : text) ASSERT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << text;
        ASSERT_EQ(text[14], '4') << "version 4";
        ASSERT_EQ(Uuid::parse(text), id);
        std::string lower = text;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ASSERT_EQ(Uuid::parse(lower), id) << "either case parses";
        ASSERT_TRUE(seen.insert(text).second);
    }
    EXPECT_EQ(Uuid::parse("e621E1f8-c36C-495a-93FC-0c247a3e6e5F"), Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    // Several of these keep the right length of 36, so a length check alone would accept them: a
    // hyphen moved by one place, a plus for a hyphen, a space, or a 0x prefix that a lenient
    // number parser takes.
    for (const char* bad : {"", "not-a-uuid", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",
                            "E621E1F8-C36C-495A-93FC-0C247A3E6E5G", "E621E1F8C-36C-495A-93FC-0C247A3E6E5F",
                            "E621E1F8-C36C-495A-93FC-0C247A3E6E5F\n", "E621E1F8-C36C-495A-93FC+0C247A3E6E5F",
                            "E621E1F8-C36C-495A-93FC-0C247A3E6E 5", "0x21E1F8-C36C-495A-93FC-0C247A3E6E5F",
                            "E621E1F8-C36C-495A-93FC-0C247A3E6E5\xC5"})
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
}

TEST(Iso8601, WritesWholeSecondsAndReadsOnlyThatForm) {
    const auto date = parseIso8601("2025-03-01T08:15:00Z");
    ASSERT_TRUE(date);
    EXPECT_EQ(iso8601(*date), "2025-03-01T08:15:00Z");
    // 999 ms more still prints second 00: the fraction is cut off, not rounded.
    EXPECT_EQ(iso8601(*date + std::chrono::milliseconds(999)), "2025-03-01T08:15:00Z");
    // 30 February has the right shape but is no date. The years 1000 and 9999 lie outside a 64-bit
    // nanosecond clock, which reaches from 1677 to 2262.
    for (const char* bad : {"2025-03-01T08:15:00.5Z", "2025-03-01T08:15:00+01:00", "2025-02-30T00:00:00Z",
                            "2025-3-01T08:15:00Z", "", "1000-01-01T00:00:00Z", "9999-12-31T23:59:59Z"})
        EXPECT_FALSE(parseIso8601(bad)) << bad << ": no crash, and nothing the clock cannot hold";
    EXPECT_DOUBLE_EQ(secondsSinceReferenceDate(*parseIso8601("2001-01-01T00:01:00Z")), 60.0);
    EXPECT_EQ(dateFromReferenceSeconds(60.0), parseIso8601("2001-01-01T00:01:00Z"));
    // 1e10 seconds is about 317 years past 2001, beyond the clock's end in 2262.
    for (const double bad : {1e300, -1e300, std::numeric_limits<double>::quiet_NaN(), 1e10})
        EXPECT_FALSE(dateFromReferenceSeconds(bad)) << bad;
}

// A stamp the kernel hands over and the date it reads as.
struct FileTimeCase {
    // Becomes part of the test's name, so it must be unique and consist of letters, digits or
    // underscores.
    const char* rule;
    std::int64_t seconds;
    // Counts forward from the second even before 1970: -86'401 s with 500'000'000 ns is half a
    // second after 23:59:59 on 30 December 1969.
    std::int64_t nanoseconds;
    const char* date;
};

class FileTimeDates : public ::testing::TestWithParam<FileTimeCase> {};

TEST_P(FileTimeDates, StayInTheClocksSpan) {
    const FileTimeCase& c = GetParam();
    const Date date = dateOfFileTime(c.seconds, c.nanoseconds);
    EXPECT_EQ(iso8601(date), c.date);
    // Later steps compare such a date with now: the order must hold.
    const Date reference{std::chrono::seconds{1'800'000'000}};
    // A stamp past the clock's span must still compare as later than the reference; a wrapped
    // conversion could land it in the past.
    EXPECT_EQ(date > reference, c.seconds > 1'800'000'000);
    EXPECT_EQ(secondsBetween(reference, date) > 0, c.seconds > 1'800'000'000);
}

// A signed 64-bit nanosecond count ends about 9'223'372'036.85 seconds either side of 1970, so
// 9'223'372'036 is the last whole second that fits. Stamps beyond it yield the nearest end, and
// -9'223'372'037 thus reads the same as -9'223'372'036.
INSTANTIATE_TEST_SUITE_P(
    Stamps, FileTimeDates,
    ::testing::Values(FileTimeCase{"ordinary", 1'750'000'000, 999'999'999, "2025-06-15T15:06:40Z"},
                      FileTimeCase{"beforeNineteenSeventy", -86'401, 500'000'000, "1969-12-30T23:59:59Z"},
                      FileTimeCase{"lastSecondTheClockHolds", 9'223'372'036, 0, "2262-04-11T23:47:16Z"},
                      FileTimeCase{"pastTheClocksSpan", 9'223'372'800, 0, "2262-04-11T23:47:16Z"},
                      FileTimeCase{"ext4sLatestTime", 15'032'385'535, 999'999'999, "2262-04-11T23:47:16Z"},
                      FileTimeCase{"largestStamp", std::numeric_limits<std::int64_t>::max(), 999'999'999,
                                   "2262-04-11T23:47:16Z"},
                      FileTimeCase{"firstSecondTheClockHolds", -9'223'372'036, 0, "1677-09-21T00:12:44Z"},
                      FileTimeCase{"beforeTheClocksSpan", -9'223'372'037, 0, "1677-09-21T00:12:44Z"},
                      FileTimeCase{"ext4sEarliestTime", -2'147'483'648, 0, "1901-12-13T20:45:52Z"},
                      FileTimeCase{"smallestStamp", std::numeric_limits<std::int64_t>::min(), 0,
                                   "1677-09-21T00:12:44Z"}),
    [](const ::testing::TestParamInfo<FileTimeCase>& info) { return std::string(info.param.rule); });

// Only zero seconds with zero nanoseconds means no birth time; one nanosecond to either side, such
// as -1 s with 999'999'999 ns, is a real date.
TEST(BirthOfFileTime, ExactlyTheEpochIsNone) {
    EXPECT_EQ(birthOfFileTime(0, 0), std::nullopt) << "an inode that had no room for a birth";
    EXPECT_EQ(birthOfFileTime(0, 1), dateOfFileTime(0, 1));
    EXPECT_EQ(birthOfFileTime(-1, 999'999'999), dateOfFileTime(-1, 999'999'999));
    EXPECT_EQ(birthOfFileTime(1'750'000'000, 0), dateOfFileTime(1'750'000'000, 0));
}

// First to last is about 18.4 billion seconds, twice what a signed 64-bit nanosecond difference
// holds, so a plain subtraction would overflow.
TEST(SecondsBetween, SpansTheWholeClockWithoutOverflow) {
    const Date first = dateOfFileTime(std::numeric_limits<std::int64_t>::min(), 0);
    const Date last = dateOfFileTime(std::numeric_limits<std::int64_t>::max(), 0);
    const Date now{std::chrono::seconds{1'750'000'000}};
    EXPECT_DOUBLE_EQ(secondsBetween(now, now + std::chrono::nanoseconds{1}), 1e-9) << "exact where it fits";
    EXPECT_DOUBLE_EQ(secondsBetween(now, now - std::chrono::hours{24}), -86'400.0);
    EXPECT_NEAR(secondsBetween(first, now), 1'750'000'000.0 + 9'223'372'036.0, 1.0);
    EXPECT_NEAR(secondsBetween(now, first), -(1'750'000'000.0 + 9'223'372'036.0), 1.0);
    EXPECT_NEAR(secondsBetween(first, last), 2 * 9'223'372'036.0, 1.0);
}

TEST(UnicodeText, NormalisesAndFolds) {
    EXPECT_EQ(nfc("Cafe\xCC\x81"), "Caf\xC3\xA9");
    EXPECT_EQ(normalized("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(lowercased("STRASSE"), "strasse");
    EXPECT_TRUE(canonicallyEqual("Cafe\xCC\x81", "Caf\xC3\xA9"));
    EXPECT_FALSE(canonicallyEqual("a", "A"));
    EXPECT_TRUE(isValidUtf8("plain \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD"));
    EXPECT_FALSE(isValidUtf8("bad \xFF name"));
    EXPECT_FALSE(isValidUtf8("\xC3"));
    // Five code points, as the accent is separate, but four characters as a reader sees them.
    EXPECT_EQ(graphemes("Cafe\xCC\x81").size(), 4u);
    EXPECT_TRUE(isLetter(U'\u00E1'));
    EXPECT_FALSE(isLetter(U'7'));
    EXPECT_TRUE(isNumber(U'7'));
}

TEST_F(ThrowawayTree, RealPathOfDescriptorIsCanonical) {
    fs::create_directories(m_root / "real/inner");
    fs::create_directory_symlink(m_root / "real", m_root / "link");
    // Opened through the symlink, yet the path found must be the one without it.
    UniqueFd fd{::open(path("link/inner").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    ASSERT_TRUE(fd);
    EXPECT_EQ(realPath(fd.get()), path("real/inner"));

    write("gone");
    UniqueFd file{::open(path("gone").c_str(), O_RDONLY | O_CLOEXEC)};
    fs::remove(m_root / "gone");
    EXPECT_FALSE(realPath(file.get())) << "a deleted file has no path";
}

// A plain rename would replace b silently. Here a taken name must give EEXIST as the return value
// and leave b's content alone, while a free name gives 0.
TEST_F(ThrowawayTree, ExclusiveRenameNeverReplaces) {
    write("a", "first");
    write("b", "second");
    UniqueFd dir{::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    EXPECT_EQ(renameExclusive(dir.get(), "a", dir.get(), "b"), EEXIST);
    EXPECT_EQ(test::readWholeFile(m_root / "b"), "second");
    EXPECT_EQ(renameExclusive(dir.get(), "a", dir.get(), "c"), 0);
    EXPECT_FALSE(fs::exists(m_root / "a"));
    EXPECT_EQ(test::readWholeFile(m_root / "c"), "first");
}

TEST_F(ThrowawayTree, FileInfoDescribesTheEntryItself) {
    write("dir/file", std::string(10000, 'x'));
    fs::create_directory_symlink(m_root / "dir", m_root / "link");
    fs::create_hard_link(m_root / "dir/file", m_root / "hard");

    const auto file = fileInfo(path("dir/file"));
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->isDirectory);
    EXPECT_EQ(file->links, 2);
    // 10000 bytes fill two 4096-byte blocks and part of a third; the bound asks for the two.
    EXPECT_GE(file->allocatedBytes, 8192);
    EXPECT_EQ(file->owner, ::getuid());
    EXPECT_EQ(fileInfo(path("hard"))->identity, file->identity);

    const auto link = fileInfo(path("link"));
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->isSymlink);
    EXPECT_FALSE(link->isDirectory);
    // Following the link would give the directory's identity.
    EXPECT_NE(link->identity, fileInfo(path("dir"))->identity);
    EXPECT_FALSE(fileInfo(path("missing")));
}

} // namespace
} // namespace velmora
