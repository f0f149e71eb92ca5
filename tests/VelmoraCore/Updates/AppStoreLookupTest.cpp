/*
 * Pins down how an App Store lookup answer becomes an update status and a track number, and how
 * the lookup address is built. Each table row passes raw answer bytes and an installed version to
 * storeAnswer, with macOS fixed at 15.0.0, and compares the whole StoreAnswer. The rows follow the
 * order of decisions: readable JSON object, matching entry, usable track and version, kind,
 * version comparison, minimum system. A separate test covers the escaping of query values.
 */
#include "Updates/AppStoreLookup.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Status = AppUpdate::Status;

struct StoreCase {
    // nullopt stands for a request that brought nothing back; a string is the raw body, which need
    // not be JSON.
    std::optional<std::string> answer;
    const char* installed;
    StoreAnswer expected;
    const char* rule;
};

// Names each case after its rule in test listings.
void PrintTo(const StoreCase& c, std::ostream* out) { *out << c.rule; }

// Only the version varies between cases. The build is empty and there is no feed address, so
// nothing but the lookup can decide the status.
UpdateChecker::Local storeApp(const char* version) {
    return {"/Applications/Editor.app", "Editor", "com.example.editor", version, "", true, false, std::nullopt};
}

// Wraps the given fields in one entry whose identifier matches storeApp, so a case built with it
// can fail only on its own fields.
std::string result(const std::string& fields) {
    return R"({"resultCount": 1, "results": [{"bundleId": "com.example.editor", )" + fields + "}]}";
}

// An answer that cannot be read as a JSON object gives kSilent; a readable object without a usable
// entry gives kNotFound. Neither carries a track number.
const StoreAnswer kSilent{Status::unknown("App Store neodpověděl."), std::nullopt};
const StoreAnswer kNotFound{Status::unknown("V App Storu jsem ji nenašel."), std::nullopt};

class AppStoreAnswer : public ::testing::TestWithParam<StoreCase> {};

TEST_P(AppStoreAnswer, ReadsTheLookup) {
    const StoreCase& c = GetParam();
    EXPECT_EQ(storeAnswer(c.answer, storeApp(c.installed), "15.0.0"), c.expected) << c.rule;
}

// The large track is 2^53 + 1, which a double cannot hold, so it must be read as an integer. A
// minimum of 14.0 is met by 15.0.0 and 16.1 is not; a minimum that is no version blocks too, and
// is quoted as it stands. Without the Mac kind, only an equal version is conclusive: 1.0.0 equals
// 1.0, while 2.0 yields a hint to look in the store.
INSTANTIATE_TEST_SUITE_P(Rules, AppStoreAnswer, ::testing::Values(
    StoreCase{std::nullopt, "1.0", kSilent, "no bytes"},
    StoreCase{"<html>", "1.0", kSilent, "not JSON"},
    StoreCase{"[]", "1.0", kSilent, "not an object"},
    StoreCase{R"({"results": []})", "1.0", kNotFound, "no results"},
    StoreCase{R"({"resultCount": 0})", "1.0", kNotFound, "no results array"},
    StoreCase{R"({"results": [{"bundleId": "com.example.other", "trackId": 5, "version": "2.0"}]})", "1.0", kNotFound,
              "another application"},
    StoreCase{R"({"results": [{"bundleId": "COM.EXAMPLE.EDITOR", "trackId": 5, "version": "2.0"}]})", "1.0", kNotFound,
              "identifier differs in case"},
    StoreCase{R"({"results": [7, {"bundleId": "com.example.editor", "trackId": 5, "version": "2.0"}]})", "1.0",
              kNotFound, "results not all objects"},
    StoreCase{result(R"("trackId": 0, "version": "2.0", "kind": "mac-software")"), "1.0", kNotFound, "track 0"},
    StoreCase{result(R"("trackId": "5", "version": "2.0", "kind": "mac-software")"), "1.0", kNotFound, "track as text"},
    StoreCase{result(R"("trackId": 5.5, "version": "2.0", "kind": "mac-software")"), "1.0", kNotFound,
              "track not whole"},
    StoreCase{result(R"("trackId": 5, "version": 2, "kind": "mac-software")"), "1.0", kNotFound, "version not text"},
    StoreCase{result(R"("trackId": 5, "version": "1.0", "kind": "mac-software")"), "1.0", {Status::current(), 5},
              "same version"},
    StoreCase{result(R"("trackId": 9007199254740993, "version": "2.0", "kind": "mac-software")"), "1.0",
              {Status::available("2.0"), 9007199254740993}, "newer, large track, no minimum"},
    StoreCase{result(R"("trackId": 5, "version": "2.0", "kind": "mac-software", "minimumOsVersion": "14.0")"), "1.0",
              {Status::available("2.0"), 5}, "newer, minimum met"},
    StoreCase{result(R"("trackId": 5, "version": "2.0", "kind": "mac-software", "minimumOsVersion": "16.1")"), "1.0",
              {Status::unknown("Novější verze 2.0 vyžaduje macOS 16.1."), 5}, "newer, minimum above"},
    StoreCase{result(R"("trackId": 5, "version": "2.0", "kind": "mac-software", "minimumOsVersion": "Sequoia")"),
              "1.0", {Status::unknown("Novější verze 2.0 vyžaduje macOS Sequoia."), 5}, "minimum not a version"},
    StoreCase{result(R"("trackId": 5, "version": "0.9", "kind": "mac-software", "minimumOsVersion": "16.1")"), "1.0",
              {Status::current(), 5}, "older: the minimum is not asked"},
    StoreCase{result(R"("trackId": 5, "version": "2.0", "kind": "mac-software")"), "?",
              {Status::unknown("Číslo verze nejde porovnat."), 5}, "installed version unknown"},
    StoreCase{result(R"("trackId": 5, "version": "1.0.0", "kind": "software")"), "1.0", {Status::current(), 5},
              "iPhone kind, same version"},
    StoreCase{result(R"("trackId": 5, "version": "2.0")"), "1.0",
              {Status::unknown("App Store uvádí jen verzi pro iPhone (2.0). Ověř ji v App Storu."), 5},
              "no kind, other version"},
    StoreCase{result(R"("trackId": 5, "version": "%@ 2", "kind": 3)"), "1.0",
              {Status::unknown("App Store uvádí jen verzi pro iPhone (%@ 2). Ověř ji v App Storu."), 5},
              "a placeholder in the version stays as it is"}));

TEST(AppStoreLookupAddress, EncodesEveryValueSoNoneAddsAQueryItem) {
    EXPECT_EQ(lookupAddress("com.example.editor", "cz"),
              "https://itunes.apple.com/lookup?bundleId=com.example.editor&country=cz&entity=macSoftware");
    // An unescaped & would start a second entity item and # would cut the query off. A space
    // becomes %20 and a plus %2B, so the two stay distinct; é is escaped as its two UTF-8 bytes.
    EXPECT_EQ(lookupAddress("a&entity=x y+z#é", "c/z"),
              "https://itunes.apple.com/lookup?bundleId=a%26entity%3Dx%20y%2Bz%23%C3%A9&country=c%2Fz&entity=macSoftware");
}

} // namespace
} // namespace velmora
