/*
 * Tests SystemGuard in two stages. classify() judges the text of a path and yields a zone or a
 * refusal, so its tables need no such items on disk. check() also looks at the item itself and
 * yields an Approved record or a refusal, so those tests build real files, links and bundles in a
 * sandbox root and never touch the real /Library. Outcomes are compared mostly as short texts,
 * through describe() and refusalOf(), which keeps the tables and failure messages readable.
 */
#include "System/SystemGuard.h"

#include "Platform/UniqueFd.h"
#include "Support/BinaryPlist.h"
#include "VelmoraCore/System/SystemSandbox.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <variant>

namespace velmora {
namespace {

using test::ImmutableFlag;
using test::SystemSandbox;
using test::plistText;
namespace fs = std::filesystem;
using Zone = SystemGuard::Zone;

// The zone a path is classified in, or the refusal it gets.
using Outcome = std::variant<Zone, Refusal>;

// Folds the guard's result into one variant, so that a table row can expect either a zone or a
// refusal.
Outcome classified(const SystemGuard& guard, const std::string& path) {
    const auto result = guard.classify(path);
    if (result) return result->zone;
    return result.error();
}

// Turns both kinds of outcome into text: a zone becomes its raw value, such as Library/Caches, and
// a refusal its technical description with the payload. A refusal for the right reason but the
// wrong name therefore still fails.
std::string describe(const Outcome& outcome) {
    if (const auto* refusal = std::get_if<Refusal>(&outcome)) return refusal->technicalDescription();
    return std::string(SystemGuard::rawValue(std::get<Zone>(outcome)));
}

struct ClassifyCase {
    std::string path;
    Outcome expected;
    const char* rule;
    // GoogleTest uses this operator to print the parameter, so a failure shows the rule instead of
    // a dump of the struct's bytes.
    friend std::ostream& operator<<(std::ostream& out, const ClassifyCase& c) { return out << c.rule; }
};

class SystemGuardClassify : public ::testing::TestWithParam<ClassifyCase> {};

// An empty root means the zones start at the real /, so the paths in the table are written just as
// they are on a live system.
TEST_P(SystemGuardClassify, OnTheRealRoot) {
    const ClassifyCase& c = GetParam();
    EXPECT_EQ(describe(classified(SystemGuard{""}, c.path)), describe(c.expected)) << c.rule;
}

// These two refusals carry no payload, so one constant serves many rows. Rows with protectedBy
// build their own, because the name in it is part of what is checked.
const Refusal kOutside = Refusal::outsideAllowedZones();
const Refusal kSuspicious = Refusal::suspiciousPath();

// Expected refusals also fix the order of the rules: "Apple" has no bundle shape, yet must come
// out as protected. The payload is the path part that was hit, so "APPLE Pro" and not Example.app.
// Case is ignored for protected names but counts for zone folders and suffixes. The long path has
// 16 bytes of folder, 12 of "com.example." and 990 of filler, 1018 in all and so above 999.
// Utilities x/Example.app and Outer.app/Inner.app are equally deep; only the .app ending of the
// outer folder tells them apart.
INSTANTIATE_TEST_SUITE_P(Rules, SystemGuardClassify, ::testing::Values(
    ClassifyCase{"/Library/LaunchDaemons/com.example.d.plist", Zone::daemons, "daemon property list"},
    ClassifyCase{"/Library/LaunchAgents/com.example.a.plist", Zone::agents, "agent property list"},
    ClassifyCase{"/Library/PrivilegedHelperTools/anything at all", Zone::tools, "tools take any name"},
    ClassifyCase{"/Library/Caches/com.example.cache", Zone::caches, "bundle-shaped cache"},
    ClassifyCase{"/Library/Logs/Com..Example.log", Zone::logs, "bundle shape after lower-casing, doubled dot"},
    ClassifyCase{"/Applications/Example.app", Zone::applications, "application"},
    ClassifyCase{"/Applications/Utilities x/Example.app", Zone::applications, "application one folder deeper"},
    ClassifyCase{"/Library/LaunchDaemons", kOutside, "zone folder itself"},
    ClassifyCase{"/Library/LaunchDaemons/", kSuspicious, "trailing slash"},
    ClassifyCase{"/Library/LaunchDaemons//com.example.d.plist", kSuspicious, "doubled slash"},
    ClassifyCase{"Library/LaunchDaemons/com.example.d.plist", Refusal::notAbsolute(), "no leading slash"},
    ClassifyCase{"", Refusal::notAbsolute(), "empty text"},
    ClassifyCase{"/", kOutside, "the root"},
    ClassifyCase{"/Library/LaunchDaemons/../x.plist", kSuspicious, "dot-dot"},
    ClassifyCase{"/Library/Caches/./com.example.x", kSuspicious, "dot"},
    ClassifyCase{"/Library/Caches/com.example\x01x", kSuspicious, "control character"},
    ClassifyCase{"/Library/Caches/com.example.\x7f", kSuspicious, "delete character"},
    ClassifyCase{"/Library/Caches/com.example.\xC3", kSuspicious, "invalid UTF-8"},
    ClassifyCase{"/Library/Caches/com.example." + std::string(990, 'x'), kSuspicious, "longer than 999 bytes"},
    ClassifyCase{"/Library/LaunchDaemons/com.apple.foo.plist", Refusal::protectedBy("com.apple.foo.plist"),
                 "Apple daemon"},
    ClassifyCase{"/Library/Caches/com.sorvanto.app", Refusal::protectedBy("com.sorvanto.app"), "our own cache"},
    ClassifyCase{"/Library/Caches/Apple", Refusal::protectedBy("Apple"), "Apple name before the shape rule"},
    ClassifyCase{"/Library/LaunchAgents/CZ.Tolvar.Velmora.agent.plist",
                 Refusal::protectedBy("CZ.Tolvar.Velmora.agent.plist"), "former identifier in capitals"},
    ClassifyCase{"/Applications/Sorvanto.app", Refusal::protectedBy("Sorvanto.app"), "the app itself"},
    ClassifyCase{"/Applications/Velmora App.app", Refusal::protectedBy("Velmora App.app"), "the former app"},
    ClassifyCase{"/Applications/APPLE Pro/Example.app", Refusal::protectedBy("APPLE Pro"), "Apple subfolder"},
    ClassifyCase{"/Library/LaunchDaemons/.hidden.plist", kSuspicious, "hidden name"},
    ClassifyCase{"/Library/LaunchDaemons/com.example.d.PLIST", kOutside, "suffix case counts"},
    ClassifyCase{"/Library/Caches/Adobe", kOutside, "no bundle shape"},
    ClassifyCase{"/Library/Caches/example7.domain.app", kOutside, "vendor part too long"},
    ClassifyCase{"/Library/LaunchDaemons/sub/x.plist", kOutside, "two levels in a flat zone"},
    ClassifyCase{"/Applications/Outer.app/Inner.app", kOutside, "application inside a bundle"},
    ClassifyCase{"/Applications/a/b/Example.app", kOutside, "three levels below Applications"},
    ClassifyCase{"/Applications/Example", kOutside, "no .app suffix"},
    ClassifyCase{"/library/caches/com.example.x", kOutside, "zone folders compare with case"},
    ClassifyCase{"/etc/passwd", kOutside, "outside every zone"},
    ClassifyCase{"/System/Library/LaunchDaemons/com.example.d.plist", kOutside, "the system's own daemons"}));

// With another root the same zones move below it, and the real /Library/Caches falls outside. The
// table's suite is registered as Rules/SystemGuardClassify, so this plain TEST can share the name
// without mixing two fixtures in one suite.
TEST(SystemGuardClassify, ZonesFollowTheRoot) {
    const SystemGuard guard{"/tmp/sandbox"};
    EXPECT_EQ(describe(classified(guard, "/tmp/sandbox/Library/Caches/com.example.x")), "Library/Caches");
    EXPECT_EQ(describe(classified(guard, "/Library/Caches/com.example.x")), kOutside.technicalDescription());
    EXPECT_EQ(describe(classified(guard, "/tmp/sandbox/Library/Caches/com.apple.x")),
              Refusal::protectedBy("com.apple.x").technicalDescription())
        << "only names below the zone folder are tested";
}

// Every zone must survive the trip to text and back. Reading is exact: another case or a leading
// slash gives nullopt.
TEST(SystemGuardZone, RawValues) {
    for (Zone zone : SystemGuard::allZones) EXPECT_EQ(SystemGuard::zoneFromRawValue(SystemGuard::rawValue(zone)), zone);
    EXPECT_EQ(SystemGuard::zoneFromRawValue("library/caches"), std::nullopt);
    EXPECT_EQ(SystemGuard::zoneFromRawValue("/Applications"), std::nullopt);
}

// The Apple rule is wide on purpose of its examples: "applesauce" counts although it is another
// word, while "my.apple" does not. Own names count when an identifier goes on after a dot, as in
// com.sorvanto.app.helper, but the shorter com.sorvanto does not, nor does sorvanto.app2, which
// only begins like the app's file name.
TEST(SystemGuardNames, AppleAndOwnNames) {
    for (const char* name : {"com.apple.x", "COM.APPLE.X", "Apple", "applesauce", "developer.apple.com",
                             "group.com.apple.notes"})
        EXPECT_TRUE(isAppleName(name)) << name;
    for (const char* name : {"org.example", "my.apple", "group.com.example"}) EXPECT_FALSE(isAppleName(name)) << name;
    for (const char* name : {"cz.tolvar.velmora", "CZ.TOLVAR.VELMORA.helper", "com.sorvanto.app.helper",
                             "Velmora App.app", "SORVANTO.APP"})
        EXPECT_TRUE(isOwnName(name)) << name;
    for (const char* name : {"com.sorvanto", "sorvanto.app2", "Velmora.app", "com.example.sorvanto"})
        EXPECT_FALSE(isOwnName(name)) << name;
}

class SystemGuardCheck : public SystemSandbox {
protected:
    // Builds a fresh guard on the sandbox root for each call, so no result can depend on an
    // earlier one. "approved" stands for success; the approved record itself is dropped.
    [[nodiscard]] std::string refusalOf(const std::string& path) const {
        const auto result = SystemGuard{root()}.check(path);
        return result ? "approved" : result.error().technicalDescription();
    }
};

TEST_F(SystemGuardCheck, ApprovesEachZoneWithItsIdentityMarkAndLabel) {
    const std::string plistPath = daemon("com.example.d.plist", "com.example.d");
    const auto approved = SystemGuard{root()}.check(plistPath);
    ASSERT_TRUE(approved) << approved.error().technicalDescription();
    // Compares the whole record. Identity and mark are read from the file here, apart from the
    // guard, so the guard must report what is really on disk.
    EXPECT_EQ(*approved, (SystemGuard::Approved{plistPath, Zone::daemons, identityOf(plistPath), markAt(plistPath),
                                                "com.example.d"}));

    const std::string agent = plist("Library/LaunchAgents", "com.example.a.plist", "com.example.a");
    EXPECT_EQ(SystemGuard{root()}.check(agent)->label, "com.example.a");

    const std::string tool = write("Library/PrivilegedHelperTools/com.example.helper");
    // A tool has no property list, so its label must be empty rather than taken from the file
    // name.
    EXPECT_EQ(*SystemGuard{root()}.check(tool), (SystemGuard::Approved{tool, Zone::tools, identityOf(tool), markAt(tool), {}}));

    const std::string cacheFile = write("Library/Caches/com.example.file");
    // Caches accept a file as well as a folder, unlike the tools and property list zones, where a
    // folder is refused.
    const std::string cacheFolder = path("Library/Caches/com.example.folder");
    fs::create_directories(cacheFolder + "/inner");
    EXPECT_EQ(refusalOf(cacheFile), "approved");
    EXPECT_EQ(refusalOf(cacheFolder), "approved");
    EXPECT_EQ(refusalOf(write("Library/Logs/com.example.log")), "approved");

    const std::string bundle = app("Applications/Tools/Example.app", "com.example.app");
    const auto approvedApp = SystemGuard{root()}.check(bundle);
    ASSERT_TRUE(approvedApp);
    EXPECT_EQ(approvedApp->zone, Zone::applications);
    EXPECT_EQ(approvedApp->label, std::nullopt) << "the bundle identifier is not kept";
}

// Every path here has a name that its zone accepts, so the refusals come from looking at the item.
// Where the name is fine but the kind, link or content is not, the answer is suspiciousPath.
TEST_F(SystemGuardCheck, RefusesWhatIsNotTheZonesKindOfItem) {
    const std::string target = daemon("com.example.target.plist", "com.example.target");
    fs::create_symlink(target, path("Library/LaunchDaemons/com.example.link.plist"));
    // After this call the target and the new name share one file with a link count of 2. The
    // target is refused too, although its own path has not changed, so it must not be reused below
    // as a good example.
    fs::create_hard_link(target, path("Library/LaunchDaemons/com.example.hard.plist"));
    EXPECT_EQ(refusalOf(path("Library/LaunchDaemons/com.example.link.plist")), "suspiciousPath") << "symbolic link";
    EXPECT_EQ(refusalOf(path("Library/LaunchDaemons/com.example.hard.plist")), "suspiciousPath") << "hard link";
    EXPECT_EQ(refusalOf(target), "suspiciousPath") << "the other name of a hard link";

    fs::create_directories(path("Library/LaunchDaemons/com.example.dir.plist"));
    EXPECT_EQ(refusalOf(path("Library/LaunchDaemons/com.example.dir.plist")), "suspiciousPath") << "folder";
    EXPECT_EQ(refusalOf(write("Library/LaunchDaemons/com.example.nolabel.plist", plistText("Program", "/bin/x"))),
              "suspiciousPath")
        << "no Label";
    EXPECT_EQ(refusalOf(write("Library/LaunchDaemons/com.example.broken.plist", "<plist><dict>")), "suspiciousPath")
        << "damaged property list";
    // The word Label occurs here as an array entry, not as a key, so a mere search for the text
    // would wrongly find it.
    EXPECT_EQ(refusalOf(write("Library/LaunchDaemons/com.example.array.plist",
                              "<plist version=\"1.0\"><array><string>Label</string></array></plist>")),
              "suspiciousPath")
        << "top level no dictionary";
    // Opening a pipe for reading normally waits for a writer. None ever comes here, so a guard
    // that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(path("Library/LaunchDaemons/com.example.fifo.plist").c_str(), 0600), 0);
    EXPECT_EQ(refusalOf(path("Library/LaunchDaemons/com.example.fifo.plist")), "suspiciousPath")
        << "a pipe is no property list and must not block the read";

    fs::create_directories(path("Library/PrivilegedHelperTools/com.example.dir"));
    EXPECT_EQ(refusalOf(path("Library/PrivilegedHelperTools/com.example.dir")), "suspiciousPath") << "tool folder";

    EXPECT_EQ(refusalOf(write("Applications/Plain.app")), "suspiciousPath") << "application that is a file";
    EXPECT_EQ(refusalOf(app("Applications/NoInfo.app", std::nullopt)), "suspiciousPath") << "no Info.plist";
    // Neither folder name is protected; the identifier in Info.plist decides, and it is the
    // identifier that the refusal names. Renaming a bundle therefore does not get it approved.
    EXPECT_EQ(refusalOf(app("Applications/Mail.app", "com.apple.mail")), "protected(\"com.apple.mail\")");
    EXPECT_EQ(refusalOf(app("Applications/Renamed.app", "com.sorvanto.app")), "protected(\"com.sorvanto.app\")");
}

// A list damaged anywhere gives no label and no identifier, in either
// format, even where the damage lies beside the one key the guard reads.
TEST_F(SystemGuardCheck, AListDamagedBesideItsKeyIsRefused) {
    // {key: value, "Other": UTF-16 text of a lone high surrogate, or `other`}
    const auto binaryBeside = [](const std::string& key, const std::string& value,
                                 const std::string& other = std::string("\x61\xD8\x00", 3)) {
        // The pieces holding zero bytes are built with an explicit length, as a plain C string
        // would end at the first zero. The dictionary refers to the other entries by position, so
        // their order must stay. The length of key and value is written as one byte, which limits
        // each to 255 bytes.
        return test::binaryPlist({std::string("\xD2\x00\x01\x00\x03\x00\x02\x00\x04", 9),
                                  "\x5F\x10" + std::string(1, static_cast<char>(key.size())) + key,
                                  "\x5F\x10" + std::string(1, static_cast<char>(value.size())) + value, "\x55Other",
                                  other});
    };
    // The same in XML, written in UTF-16 (the only form in which XML can hold a lone surrogate).
    const auto xmlBeside = [](const std::string& key, const std::string& value) {
        // The @ marks the spot of the damage and is swapped for the surrogate below, so key and
        // value must not contain that sign.
        const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist><dict><key>" + key +
                                 "</key><string>" + value + "</string><key>Other</key><string>@</string></dict></plist>";
        std::string units;
        // Writes each character as two bytes, high byte first: L becomes 00 4C, and @ becomes D8
        // 00, a high surrogate with no partner.
        for (const char c : text) {
            units += c == '@' ? '\xD8' : '\0';
            units += c == '@' ? '\0' : c;
        }
        return units;
    };
    EXPECT_EQ(refusalOf(write("Library/LaunchDaemons/com.example.bin.plist", binaryBeside("Label", "com.example.bin"))),
              "suspiciousPath");
    EXPECT_EQ(refusalOf(write("Library/LaunchDaemons/com.example.xml.plist", xmlBeside("Label", "com.example.xml"))),
              "suspiciousPath");
    // The bundle is made without an Info.plist, and the damaged one is then written in its place,
    // since app() can only write a sound one.
    const std::string binaryApp = app("Applications/Binary.app", std::nullopt);
    write("Applications/Binary.app/Contents/Info.plist", binaryBeside("CFBundleIdentifier", "com.example.binary"));
    EXPECT_EQ(refusalOf(binaryApp), "suspiciousPath");
    const std::string xmlApp = app("Applications/Xml.app", std::nullopt);
    write("Applications/Xml.app/Contents/Info.plist", xmlBeside("CFBundleIdentifier", "com.example.xml"));
    EXPECT_EQ(refusalOf(xmlApp), "suspiciousPath");

    // The control case: the same builder with a valid UTF-16 letter in the last entry is approved.
    // This shows that the binary lists above are refused for the surrogate and not for a mistake
    // in the builder.
    const std::string sound = write("Library/LaunchDaemons/com.example.sound.plist",
                                    binaryBeside("Label", "com.example.sound", std::string("\x61\x00\x61", 3)));
    EXPECT_EQ(refusalOf(sound), "approved") << "the same list, sound";
}

// The file names are all acceptable, so only the Label inside can cause the refusal. The payload
// must be that label unchanged, even when it is empty. The counter gives each row its own file,
// com.example.l0.plist and so on.
TEST_F(SystemGuardCheck, RefusesLabelsThatAreNotClean) {
    const struct {
        const char* label;
        const char* rule;
    } cases[] = {{"-com.example.x", "leading dash"},  {"com.example x", "blank"},
                 {"com.apple.x", "Apple label"},      {"com.sorvanto.app.helper", "our own helper"},
                 {"", "empty"},                       {"com.example/x", "slash"},
                 {"com.exa\xC3\xA1mple", "letter with a diacritic"}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string item = daemon("com.example.l" + std::to_string(n++) + ".plist", c.label);
        EXPECT_EQ(refusalOf(item), "protected(\"" + std::string(c.label) + "\")") << c.rule;
    }
    // Marks the length limit from both sides: 200 characters are refused, 199 are approved.
    EXPECT_EQ(refusalOf(daemon("com.example.long.plist", std::string(200, 'a'))),
              "protected(\"" + std::string(200, 'a') + "\")");
    EXPECT_EQ(refusalOf(daemon("com.example.max.plist", std::string(199, 'a'))), "approved");
}

TEST_F(SystemGuardCheck, MissingItemsAndParents) {
    EXPECT_EQ(refusalOf(path("Library/LaunchDaemons/com.example.gone.plist")), "missing");
    fs::remove_all(path("Library/Logs"));
    fs::create_directories(path("elsewhere"));
    // Logs is now a link to a folder that does hold the file, so a guard that followed the link
    // would find it and approve. The expected "missing" proves that it did not.
    fs::create_directory_symlink(path("elsewhere"), path("Library/Logs"));
    write("elsewhere/com.example.log");
    EXPECT_EQ(refusalOf(path("Library/Logs/com.example.log")), "missing") << "a link on the way is not followed";
}

TEST_F(SystemGuardCheck, UnreadableLibraryMeansAnotherVolume) {
    const std::string bundle = app("Applications/Example.app", "com.example.app");
    // Without Library there is nothing to compare the application's volume with, and the guard
    // must then refuse rather than assume the same volume. The second check fixes the order: an
    // item that does not exist is reported as missing first.
    fs::remove_all(path("Library"));
    EXPECT_EQ(refusalOf(bundle), "otherVolume");
    EXPECT_EQ(refusalOf(path("Applications/Missing.app")), "missing") << "only items that exist";
}

// The same kind of tool is approved in the test above, so the flag alone makes the difference.
// Runs without root, or on a file system lacking the flag, skip this rule and leave it unchecked.
TEST_F(SystemGuardCheck, ImmutableItemIsSystemProtected) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "setting the immutable flag needs root";
    const std::string tool = write("Library/PrivilegedHelperTools/com.example.helper");
    const ImmutableFlag immutable(tool);
    if (!immutable.isSet()) GTEST_SKIP() << "the file system of the temporary folder has no immutable flag";
    EXPECT_EQ(refusalOf(tool), "systemProtected");
}

TEST_F(SystemGuardCheck, LeavesNoDescriptorOpen) {
    const std::string plistPath = daemon("com.example.d.plist", "com.example.d");
    const std::string bundle = app("Applications/Example.app", "com.example.app");
    // POSIX hands out the lowest free descriptor. If the probe gets 3, the next open must get 4;
    // one descriptor leaked by check() would push it to 5. The paths cover two approvals and one
    // refusal. This holds only while nothing else opens files in between and no higher descriptor
    // was already in use.
    const UniqueFd probe{::open("/", O_RDONLY | O_CLOEXEC)};
    for (const std::string& p : {plistPath, bundle, path("Library/Caches/missing.example.x")})
        (void)SystemGuard{root()}.check(p);
    const UniqueFd next{::open("/", O_RDONLY | O_CLOEXEC)};
    EXPECT_EQ(next.get(), probe.get() + 1) << "the lowest free descriptor is the one after the probe";
}

} // namespace
} // namespace velmora
