/*
 * Fills a sandbox laid out like the system's Library folders with property lists, caches, logs and
 * helper tools, then checks which of them the catalog lists, in what order, and which kind, label
 * and owner each gets. Expected items take their identity, mark and size from the same files on
 * disk, so they have to be built once the files are in their final state. A fake launchctl stands
 * in for the real one: tests set what it reports as disabled and can read which calls it received.
 * The last test needs no files and pins the Czech texts shown for an item.
 */
#include "Scanners/SystemCatalog.h"
#include "Files/Measure.h"

#include "VelmoraCore/System/FakeLaunchctl.h"
#include "VelmoraCore/System/SystemSandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace velmora {

// GoogleTest finds this by argument-dependent lookup in the type's own namespace. Such a lookup
// does not see into an unnamed namespace nested there, so the function stands outside the one
// below.
static void PrintTo(const SystemItem& item, std::ostream* out) {
    *out << item.path << " kind " << static_cast<int>(item.kind) << " zone " << static_cast<int>(item.zone)
         << " label " << item.label.value_or("-") << " owner " << item.owner.value_or("-") << " bytes "
         << item.bytes << (item.disabled ? " disabled" : "");
}

namespace {

using Kind = SystemItem::Kind;
using Zone = SystemGuard::Zone;
namespace fs = std::filesystem;

// Only path, name and identifier are set; the tests here match owners by identifier and show them
// by name.
InstalledApp installed(const std::string& name, const std::string& bundleId) {
    InstalledApp app;
    app.path = "/Applications/" + name + ".app";
    app.name = name;
    app.bundleId = bundleId;
    return app;
}

class SystemCatalogItems : public test::SystemSandbox {
protected:
    // Each call builds a new catalog on the sandbox root, so it sees the files as they are at that
    // moment and keeps nothing from an earlier call.
    std::vector<SystemItem> items(const std::vector<InstalledApp>& apps = {},
                                  const std::vector<std::string>& exclusions = {}) {
        return SystemCatalog{root()}.items(apps, exclusions, m_launchctl.runner());
    }
    // What the catalog should make of an entry the guard approves.
    SystemItem expected(const std::string& path, Zone zone, Kind kind, std::optional<std::string> label,
                        std::optional<std::string> owner = std::nullopt, bool disabled = false) {
        // Identity, mark and size are read from disk when this runs. Changing the file between
        // this call and the comparison can make the two differ.
        return SystemItem{path,  identityOf(path), markAt(path),        kind, zone, std::move(label),
                          std::move(owner), measure(path).bytes, disabled};
    }
    // Lets uid 65534 reach every folder of the sandbox.
    void openSandboxToOthers() {
        // Links are left alone because setting permissions through one would change its target.
        // The iterator does not report the folder it starts from, so the sandbox root is opened
        // separately after the loop. The modes of files stay as they are.
        for (auto it = fs::recursive_directory_iterator(m_root); it != fs::recursive_directory_iterator(); ++it)
            if (it->is_directory() && !it->is_symlink())
                fs::permissions(it->path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
        fs::permissions(m_root, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    }

    // Shared by all calls within one test, so the recorded calls add up over them.
    test::FakeLaunchctl m_launchctl;
};

TEST_F(SystemCatalogItems, NamesOwnersByIdentifierThenByVendor) {
    const std::string helper = daemon("com.example.tool.helper.plist", "com.example.tool.helper");
    const std::string other = daemon("com.example.other.plist", "com.example.other");
    // File name, label and the application's identifier differ in letter case only, and the daemon
    // must still be given to Tool.
    const std::string exact = daemon("COM.Example.Tool.plist", "com.example.tool");
    const std::string lone = daemon("org.lone.daemon.plist", "org.lone.daemon");
    const std::string toolbox = daemon("com.example.toolbox.plist", "com.example.toolbox");
    // The vendor match of the first application must not beat the identifier match of a later one.
    const std::vector<InstalledApp> apps{installed("Zeta", "com.example.zeta"), installed("Tool", "Com.Example.Tool")};

    // The helper belongs to Tool because its label continues Tool's identifier with a whole
    // component. The other and toolbox daemons share only com.example, so they go to Zeta, which
    // comes first in the list of applications. '.' sorts before 'b', which puts tool.helper ahead
    // of toolbox.
    EXPECT_EQ(items(apps), (std::vector<SystemItem>{
                               expected(exact, Zone::daemons, Kind::owned, "com.example.tool", "Tool"),
                               expected(other, Zone::daemons, Kind::owned, "com.example.other", "Zeta"),
                               expected(helper, Zone::daemons, Kind::owned, "com.example.tool.helper", "Tool"),
                               expected(toolbox, Zone::daemons, Kind::owned, "com.example.toolbox", "Zeta"),
                               expected(lone, Zone::daemons, Kind::orphan, "org.lone.daemon"),
                           }))
        << "upper-case names first; com.example.toolbox is no component of com.example.tool";
    EXPECT_EQ(items(), (std::vector<SystemItem>{
                           expected(exact, Zone::daemons, Kind::orphan, "com.example.tool"),
                           expected(other, Zone::daemons, Kind::orphan, "com.example.other"),
                           expected(helper, Zone::daemons, Kind::orphan, "com.example.tool.helper"),
                           expected(toolbox, Zone::daemons, Kind::orphan, "com.example.toolbox"),
                           expected(lone, Zone::daemons, Kind::orphan, "org.lone.daemon"),
                       }))
        << "without applications every daemon is an orphan";
}

TEST_F(SystemCatalogItems, ListsEveryZoneInOrderAndKeepsCacheOwners) {
    // The entries are created in another order than the one expected below, where the zones run
    // daemons, agents, tools, caches, logs.
    write("Library/Logs/com.example.tool/today.log", std::string(20000, 'l'));
    write("Library/Caches/com.example.tool/blob", std::string(50000, 'c'));
    write("Library/Caches/org.lone.cache/blob");
    write("Library/PrivilegedHelperTools/com.example.tool.helper", "binary");
    const std::string agent = plist("Library/LaunchAgents", "com.example.tool.agent.plist", "com.example.tool.agent");
    const std::string daemonPath = daemon("com.example.tool.d.plist", "com.example.tool.d");
    const std::vector<InstalledApp> apps{installed("Tool", "com.example.tool")};

    const std::vector<SystemItem> found = items(apps);
    // Only daemons and agents carry a label, as the others are no property lists. A cache nobody
    // owns is still of kind cache, not an orphan.
    EXPECT_EQ(found, (std::vector<SystemItem>{
                         expected(daemonPath, Zone::daemons, Kind::owned, "com.example.tool.d", "Tool"),
                         expected(agent, Zone::agents, Kind::owned, "com.example.tool.agent", "Tool"),
                         expected(path("Library/PrivilegedHelperTools/com.example.tool.helper"), Zone::tools,
                                  Kind::owned, std::nullopt, "Tool"),
                         expected(path("Library/Caches/com.example.tool"), Zone::caches, Kind::cache, std::nullopt,
                                  "Tool"),
                         expected(path("Library/Caches/org.lone.cache"), Zone::caches, Kind::cache, std::nullopt),
                         expected(path("Library/Logs/com.example.tool"), Zone::logs, Kind::cache, std::nullopt,
                                  "Tool"),
                     }));
    ASSERT_EQ(found.size(), 6u);
    EXPECT_EQ(found[0].path, m_root.string() + "/Library/LaunchDaemons/com.example.tool.d.plist");
    EXPECT_GE(found[3].bytes, 50000) << "a cache folder is measured whole";
    // The disabled services are fetched with a single call for the whole catalog, not one per
    // daemon.
    EXPECT_EQ(m_launchctl.calls, (std::vector<std::vector<std::string>>{{"print-disabled", "system"}}));
}

TEST_F(SystemCatalogItems, LeavesOutWhatTheGuardRefuses) {
    // From here on each entry breaks one rule: an Apple file name, an Apple label under another
    // name, text that is no property list, a wrong extension, a hidden name, or a folder where a
    // file belongs.
    daemon("com.apple.secret.plist", "com.apple.secret");
    daemon("com.example.apple-label.plist", "com.apple.pretend");
    daemon("com.example.nolabel.plist", "");
    write("Library/LaunchDaemons/com.example.text.plist", "not a property list");
    write("Library/LaunchDaemons/notes.txt");
    daemon(".hidden.plist", "com.example.hidden");
    fs::create_directories(m_root / "Library/LaunchDaemons/com.example.folder.plist");
    fs::create_directories(m_root / "Library/PrivilegedHelperTools/com.example.folder");
    // On its own this would be listed as a proper daemon; it is the second hard link made below
    // that rules it out.
    const std::string target = daemon("com.example.target.plist", "com.example.target");
    fs::create_symlink(target, m_root / "Library/LaunchDaemons/com.example.link.plist");
    fs::create_hard_link(target, m_root / "Library/LaunchAgents/com.example.hardlink.plist");
    write("Library/Caches/not a bundle id/blob");
    // With the folder missing altogether, the catalog must simply find nothing there and carry on.
    fs::remove_all(m_root / "Library/Logs");

    const std::vector<SystemItem> found = items();
    // The message reads found[0] only when the check fails, and then the list has at least one
    // element.
    ASSERT_EQ(found.size(), 0u) << "the hard-linked target is refused too; first: " << found[0].path;
}

TEST_F(SystemCatalogItems, NeverDeleteListWorksBothWays) {
    // Of the three caches and one daemon, only com.example.free is neither excluded itself nor
    // above or below an excluded path.
    write("Library/Caches/com.example.keep/inner/blob");
    write("Library/Caches/com.example.parent/blob");
    write("Library/Caches/com.example.free/blob");
    daemon("com.example.kept.plist", "com.example.kept");
    const std::vector<std::string> exclusions{
        path("Library/Caches/com.example.keep/inner"),  // inside an item
        path("library/caches/COM.EXAMPLE.PARENT"),      // the item itself, in other letter case
        path("Library/LaunchDaemons"),                  // above an item
    };
    EXPECT_EQ(items({}, exclusions), (std::vector<SystemItem>{expected(path("Library/Caches/com.example.free"),
                                                                         Zone::caches, Kind::cache, std::nullopt)}));
}

TEST_F(SystemCatalogItems, DisabledOnlyForLaunchDaemons) {
    const std::string off = daemon("com.example.off.plist", "com.example.off");
    const std::string on = daemon("com.example.on.plist", "com.example.on");
    // Has the same label as the disabled daemon, which shows that the zone counts and not the
    // label alone.
    const std::string agent = plist("Library/LaunchAgents", "com.example.off.plist", "com.example.off");
    m_launchctl.disabled = {"com.example.off"};

    const std::vector<SystemItem> found = items();
    EXPECT_EQ(found, (std::vector<SystemItem>{
                         expected(off, Zone::daemons, Kind::orphan, "com.example.off", std::nullopt, true),
                         expected(on, Zone::daemons, Kind::orphan, "com.example.on"),
                         expected(agent, Zone::agents, Kind::orphan, "com.example.off"),
                     }));
    ASSERT_EQ(found.size(), 3u);
    EXPECT_TRUE(found[0].explanation().ends_with(" Vypnuto."));
    EXPECT_FALSE(found[2].explanation().ends_with("Vypnuto."));

    // If the listing cannot be had, no item may be marked as disabled, although the label is still
    // set in the fake.
    m_launchctl.listingFails = true;
    for (const SystemItem& item : items()) EXPECT_FALSE(item.disabled) << item.path;
}

TEST_F(SystemCatalogItems, RootOnlyPropertyListIsListedWithoutLabel) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "needs root to drop to another user";
    // The label differs from the file name, so the result tells whether the property list was read
    // or only its name was used.
    const std::string secret = daemon("com.example.Secret.plist", "com.example.other-label");
    const std::string agent = plist("Library/LaunchAgents", "com.example.secret.plist", "com.example.secret");
    // Anyone can read this one and it carries an Apple label, so it must be refused and not kept
    // as an unreadable list.
    const std::string readable = daemon("com.example.apple.plist", "com.apple.pretend");
    const std::string unreadableLink = path("Library/LaunchDaemons/com.example.link.plist");
    fs::create_symlink(secret, unreadableLink);
    const std::string unreadableDir = path("Library/LaunchDaemons/com.example.dir.plist");
    fs::create_directories(unreadableDir);
    // Has to come before the folder is closed with 0700 below, because it opens every folder it
    // finds to other users.
    openSandboxToOthers();
    for (const std::string& file : {secret, agent, readable})
        ASSERT_EQ(::chmod(file.c_str(), file == readable ? 0644 : 0600), 0);
    ASSERT_EQ(::chmod(unreadableDir.c_str(), 0700), 0);
    // Lower case, while the daemon's file is named com.example.Secret.plist: the base name is
    // compared without regard to case.
    m_launchctl.disabled = {"com.example.secret"};

    // Built before the switch to the other user, since measuring and identifying the files is done
    // here with root's rights. The agent's base name is among the disabled ones too, yet it stays
    // enabled, as only daemons can be disabled.
    const std::vector<SystemItem> want{
        expected(secret, Zone::daemons, Kind::orphan, std::nullopt, std::nullopt, true),
        expected(agent, Zone::agents, Kind::orphan, std::nullopt),
    };
    const SystemCatalog catalog{root()};
    const ProcessRunner run = m_launchctl.runner();
    const int status = test::runAsNobody([&] { return catalog.items({}, {}, run) == want ? 0 : 1; });
    EXPECT_EQ(status, 0) << "unreadable lists are kept by identity, disabled by their base name; a readable one "
                            "the guard refuses, a link and a folder are not";

    // Now the label is known and used in place of the base name. com.example.other-label is not
    // among the disabled ones, so the daemon no longer counts as disabled.
    EXPECT_EQ(items(), (std::vector<SystemItem>{expected(secret, Zone::daemons, Kind::orphan,
                                                         "com.example.other-label"),
                                                expected(agent, Zone::agents, Kind::orphan, "com.example.secret")}))
        << "root reads them and the guard decides";
}

TEST(SystemItemTexts, ExplanationJoinsZoneOwnerAndState) {
    SystemItem item;
    item.path = "/Library/LaunchDaemons/com.example.tool.plist";
    EXPECT_EQ(item.name(), "com.example.tool.plist");
    // No zone has been set on this item, and the text is the one for daemons.
    EXPECT_EQ(item.explanation(), "Služba na pozadí (běží s právy systému).");
    item.owner = "Tool Pro";
    item.disabled = true;
    // The parts come in a fixed order: the zone's sentence, then the owner, then the state.
    EXPECT_EQ(item.explanation(), "Služba na pozadí (běží s právy systému). Patří k: Tool Pro. Vypnuto.");

    // The remaining zones, each on an item without owner or state, so the explanation is the bare
    // sentence with nothing after it.
    const std::vector<std::pair<Zone, const char*>> zones{
        {Zone::agents, "Spouští se po přihlášení."},
        {Zone::tools, "Pomocný program s právy systému."},
        {Zone::caches, "Systémová cache, aplikace si ji vytvoří znovu."},
        {Zone::logs, "Systémové záznamy aplikace."},
        {Zone::applications, "Aplikace."},
    };
    for (const auto& [zone, sentence] : zones) {
        SystemItem other;
        other.zone = zone;
        EXPECT_EQ(other.explanation(), sentence);
    }

    EXPECT_EQ(title(Kind::orphan), "Zbytky po aplikacích, které na Macu nejsou");
    EXPECT_EQ(title(Kind::owned), "Součásti nainstalovaných aplikací");
    EXPECT_EQ(title(Kind::cache), "Systémové cache a logy");
}

} // namespace
} // namespace velmora
