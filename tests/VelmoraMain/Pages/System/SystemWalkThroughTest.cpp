// The system road on the whole window: the system page opened from the
// sidebar, a daemon and a cache ticked, the removal confirmed in the system
// dialog, the helper asked daemon first with each item's identity, and the
// page showing the inventory and the helper's quarantine as they are after
// the move. Then the helper waiting for approval: switching it on leads to
// the approval settings, and so does the banner's button.
#include "Model/Model.h"
#include "Model/WorkPool.h"
#include "Pages/System/SystemPage.h"
#include "Platform/FileInfo.h"
#include "Shell/ContentView.h"
#include "Shell/MainWindow.h"
#include "Shell/PageHost.h"
#include "Shell/Sidebar.h"
#include "Shell/SidebarRow.h"
#include "Support/MarkText.h"
#include "VelmoraMain/Doubles/DialogButtons.h"
#include "VelmoraMain/Doubles/PlantedApps.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WindowScan.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Missing parent folders are made first, since an ofstream opens no file below a folder that is
// not there. The stream is a temporary that closes at the end of its statement, so the bytes are
// on disk before the path is returned. The returned string serves as the item's path in the later
// comparisons.
std::string plant(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// The label goes into the XML as it is, so it must hold no character that XML reserves, such as &
// or <.
std::string daemonPlist(const std::string& label) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key><string>" +
           label + "</string><key>ProgramArguments</key><array><string>/bin/true</string></array></dict></plist>\n";
}

// Plays the helper over the recording client: a quarantined item leaves its
// place for the helper's store and its record joins the history, newest
// first, so the refresh after the action sees what a real helper would leave.
class PlayedHelper final : public SystemService {
public:
    // The recording is shared with the test's doubles, so calls that pass through here can still
    // be read from doubles.system.
    PlayedHelper(std::shared_ptr<test::RecordingSystemService> recording, fs::path store)
        : m_recording(std::move(recording)), m_store(std::move(store)) {}

    // Forwarded untouched, so these calls land in the same recorded list as quarantine().
    // history() hands on the recording's own answer, which is where quarantine() files its new
    // records.
    QCoro::Task<ServiceResult<std::string>> version() override { return m_recording->version(); }
    QCoro::Task<ServiceResult<std::vector<LogRecord>>> history() override { return m_recording->history(); }
    QCoro::Task<ServiceResult<void>> quarantine(std::string path, std::int32_t device, std::uint64_t inode,
                                                EntryMark mark, std::string reason) override {
        // The call is recorded with exactly the arguments that came in, before any file moves, so
        // the test can compare path, device, inode, mark and reason even when the answer is a
        // failure.
        QCoro::Task<ServiceResult<void>> recorded = m_recording->quarantine(path, device, inode, mark, reason);
        ServiceResult<void> answer = co_await std::move(recorded);
        // A failed answer ends here: no file is moved and no record is written.
        if (!answer) co_return answer;
        LogRecord record;
        record.id = Uuid::random();
        record.date = systemNow();
        record.phase = Phase::done;
        record.originalPath = path;
        // Each item gets a folder named by its record's id, so two items with the same file name
        // cannot overwrite each other. The daemon lands in
        // sys/quarantine/<id>/cz.pisar.editor.updater.plist.
        record.storedPath = (m_store / record.id.text() / fs::path(path).filename()).string();
        record.identity = {device, inode};
        record.reason = reason;
        // rename() does not create folders, so the id's folder must exist before the move. It also
        // cannot cross file systems, which holds here because the store lies under the same
        // fixture root as the items.
        fs::create_directories(fs::path(*record.storedPath).parent_path());
        fs::rename(path, *record.storedPath);
        // Inserted at the front to keep newest first: after the daemon and then the cache, the
        // history reads cache, daemon.
        m_recording->historyAnswer->insert(m_recording->historyAnswer->begin(), record);
        co_return answer;
    }
    QCoro::Task<ServiceResult<void>> restore(Uuid id) override { return m_recording->restore(id); }
    QCoro::Task<ServiceResult<void>> purge(Uuid id) override { return m_recording->purge(id); }
    QCoro::Task<ServiceResult<void>> purgeExpired() override { return m_recording->purgeExpired(); }
    QCoro::Task<ServiceResult<void>> setDaemon(std::string plistPath, bool enabled) override {
        return m_recording->setDaemon(std::move(plistPath), enabled);
    }

private:
    std::shared_ptr<test::RecordingSystemService> m_recording;
    fs::path m_store;
};

// The control of that name as shown: a rebuilt page hides its old rows at
// once and deletes them later.
template <typename Control>
Control* shown(QWidget& page, const QString& name) {
    // isHidden() is true only for a control that is itself hidden, not for one whose page is not
    // on screen yet. That lets the approval test below look up controls on a page it never shows,
    // where isVisible() would find none.
    for (Control* control : page.findChildren<Control*>(name))
        if (!control->isHidden()) return control;
    return nullptr;
}

// Rows are found by the object name "check:" plus the item's full path. Null means that no
// unhidden row for the path exists, which is what the wait after the removal relies on.
QCheckBox* tick(SystemPage& page, const std::string& path) {
    return shown<QCheckBox>(page, QStringLiteral("check:") + QString::fromStdString(path));
}

// The whole text has to match, not a part of it. Labels at any depth below root are searched, and
// whether a label is hidden plays no part.
bool labelShown(const QWidget& root, const QString& text) {
    for (const QLabel* label : root.findChildren<QLabel*>())
        if (label->text() == text) return true;
    return false;
}

TEST(SystemWalkThrough, TickConfirmAndSeeTheItemsInTheHelpersQuarantine) {
    // The order of the locals matters: they are destroyed in reverse, so the window goes before
    // the model it shows, and the model before the doubles and the fixture.
    auto fixture = std::make_shared<Fixture>();
    // The daemon's label below extends this application's identifier, cz.pisar.editor, so the page
    // is expected to list the daemon among the components of installed applications. The two
    // caches carry identifiers that no planted application has.
    test::plantApp(fixture->applications(), "Písař", "cz.pisar.editor");
    const fs::path library = fs::path(fixture->root()) / "sys/Library";
    const std::string daemon =
        plant(library / "LaunchDaemons/cz.pisar.editor.updater.plist", daemonPlist("cz.pisar.editor.updater"));
    // The item is the cache folder, not the file inside it, so this folder path is what gets
    // ticked, sent to the helper and moved.
    const std::string cache = library / "Caches/org.zkouska.mezipamet";
    plant(fs::path(cache) / "data.bin", std::string(4000, 'c'));
    const std::string kept = library / "Caches/org.zkouska.zustava";
    plant(fs::path(kept) / "data.bin", "zustava");

    test::TestFacilities doubles;
    doubles.registry->state = HelperState::on;
    ModelFacilities facilities = doubles.facilities();
    // The playing helper replaces the plain recording one. This must happen before the facilities
    // are moved into the model.
    facilities.system = std::make_shared<PlayedHelper>(doubles.system, fs::path(fixture->root()) / "sys/quarantine");
    Model model(fixture, std::move(facilities));
    MainWindow window(model);
    ASSERT_TRUE(test::showLaunched(window));

    QTest::mouseClick(window.content().sidebar().row(Section::system), Qt::LeftButton);
    ASSERT_EQ(model.section(), Section::system);
    auto* page = qobject_cast<SystemPage*>(window.content().pageHost().currentPage());
    ASSERT_NE(page, nullptr);
    // Both halves are needed: a model whose inventory has not started is idle too, and only the
    // count shows that the result has arrived. The three items are the daemon and the two cache
    // folders.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy() && model.systemItems().size() == 3; }, 20000))
        << "showing the page takes the inventory";
    // The streamed text is evaluated only when the comparison fails, that is, when there is an
    // error to dereference.
    EXPECT_EQ(model.error(), std::nullopt) << model.error()->toStdString();
    EXPECT_TRUE(labelShown(*page, QStringLiteral("Systémový pomocník je zapnutý")));
    EXPECT_TRUE(labelShown(*page, QStringLiteral("Součásti nainstalovaných aplikací"))) << "the daemon's owner is found";
    // A copy, because the model's list shrinks to one item after the removal, while the expected
    // helper calls are built afterwards from the identities of the items that left it.
    const std::vector<SystemItem> listed = model.systemItems();
    const auto listedAs = [&](const std::string& path) {
        const auto found = std::ranges::find(listed, path, &SystemItem::path);
        // An unknown path yields an empty item, so the comparison fails with a message instead of
        // dereferencing the end iterator.
        return found == listed.end() ? SystemItem{} : *found;
    };
    struct stat onDisk {};
    ASSERT_EQ(::lstat(daemon.c_str(), &onDisk), 0);
    EXPECT_EQ(listedAs(daemon).identity.inode, onDisk.st_ino) << "the inventory names the item on disk";
    const auto info = fileInfo(daemon);
    ASSERT_TRUE(info);
    EXPECT_EQ(listedAs(daemon).mark, markOf(*info)) << "the inventory keeps the mark the item bears";

    auto* remove = page->findChild<QAbstractButton*>(QStringLiteral("removeSelected"));
    ASSERT_NE(remove, nullptr);
    EXPECT_FALSE(remove->isEnabled()) << "nothing ticked yet";
    // Ticked cache first and daemon second, the reverse of what the dialog and the helper must
    // show. The expected order therefore cannot come from the order of the clicks.
    for (const std::string& path : {cache, daemon}) {
        QCheckBox* check = tick(*page, path);
        ASSERT_NE(check, nullptr) << path;
        ASSERT_TRUE(QTest::qWaitFor([&] { return check->isVisible(); })) << "rows are shown once laid out";
        QTest::mouseClick(check, Qt::LeftButton);
        EXPECT_TRUE(check->isChecked()) << path;
    }
    EXPECT_EQ(model.selectedSystem(), (Model::Paths{cache, daemon}));
    ASSERT_TRUE(remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton);

    QAbstractButton* confirm = test::dialogButton(window, QStringLiteral("Odstranit"));
    ASSERT_NE(confirm, nullptr) << "the system dialog with its confirming button";
    // The button's top-level window is the dialog itself, and the cast makes sure it is a message
    // box whose texts can be read.
    auto* dialog = qobject_cast<QMessageBox*>(confirm->window());
    ASSERT_NE(dialog, nullptr);
    // Two is the number of ticked items. The warning's count of one is the daemon alone, since the
    // cache has no installed owner.
    EXPECT_EQ(dialog->text(), QStringLiteral("Odložit 2 systémových položek?"));
    EXPECT_EQ(dialog->informativeText(),
              QStringLiteral("Přesunou se do systémové karantény, odkud je jde 30 dní obnovit:\n"
                             "cz.pisar.editor.updater.plist\norg.zkouska.mezipamet\n\n"
                             "Pozor: 1 položek patří k nainstalovaným aplikacím, které bez nich nemusí fungovat."))
        << "the items in the inventory's order, the daemon's owner warned about";
    QTest::mouseClick(confirm, Qt::LeftButton);
    // Waiting for the message as well as for idleness keeps the wait from ending before the
    // removal has begun. If it times out, the model's error, if it has one, is printed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.message().has_value() && !model.busy(); }, 20000))
        << model.error().value_or(QString()).toStdString();

    EXPECT_EQ(model.message(), QStringLiteral("Hotovo: 2."));
    EXPECT_EQ(model.error(), std::nullopt) << model.error()->toStdString();
    EXPECT_FALSE(model.confirmSystem()) << "the dialog closed";
    // Rebuilds the line the recording should hold from the inventory taken before the move. A path
    // /p with device 1 and inode 42 would give "quarantine /p 1 42 ", then the mark and the
    // reason.
    const auto call = [&](const std::string& path) {
        const SystemItem item = listedAs(path);
        return "quarantine " + path + " " + std::to_string(item.identity.device) + " " +
               std::to_string(item.identity.inode) + " " + test::markText(item.mark) + " Systémová položka";
    };
    // Other calls, such as reading the history, sit in the same list, so only the quarantine lines
    // are picked out, in the order they were made.
    std::vector<std::string> sent;
    std::ranges::copy_if(doubles.system->calls, std::back_inserter(sent),
                         [](const std::string& c) { return c.starts_with("quarantine "); });
    EXPECT_EQ(sent, (std::vector<std::string>{call(daemon), call(cache)}))
        << "the daemon first, each with the identity and mark the inventory found";
    ASSERT_FALSE(doubles.system->calls.empty());
    EXPECT_EQ(doubles.system->calls.back(), "history") << "the helper's journal is read again after the action";

    // The refresh after the action: the moved items have left the list for the quarantine.
    EXPECT_TRUE(model.selectedSystem().empty());
    // Three items less the two moved ones. The assertion also guards the front() below, which
    // needs a non-empty list.
    ASSERT_EQ(model.systemItems().size(), 1u);
    EXPECT_EQ(model.systemItems().front().path, kept);
    // The page redraws its rows in a turn of the event loop after the change.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tick(*page, daemon) && !tick(*page, cache); }, 10000))
        << "the moved items' rows are gone";
    QCheckBox* left = tick(*page, kept);
    ASSERT_NE(left, nullptr);
    EXPECT_FALSE(left->isChecked());
    EXPECT_FALSE(remove->isEnabled()) << "the selection was emptied";
    EXPECT_TRUE(labelShown(*page, QStringLiteral("Systémová karanténa (30 dní)")));
    ASSERT_EQ(model.systemHistory().size(), 2u);
    // One record per moved item, put there by PlayedHelper. The page must offer a restore button
    // named by the record's id and show the original file name, not the path in the store.
    for (const LogRecord& record : model.systemHistory()) {
        EXPECT_NE(shown<QAbstractButton>(*page, QStringLiteral("restore:") + QString::fromStdString(record.id.text())),
                  nullptr)
            << record.originalPath;
        EXPECT_TRUE(labelShown(*page, QString::fromStdString(fs::path(record.originalPath).filename().string())));
    }
    EXPECT_TRUE(fs::exists(fs::path(kept) / "data.bin")) << "the unticked cache stays";

    // The window's launch and the page's operations end before the model goes.
    workPool()->waitForDone();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy(); }, 10000));
    QCoreApplication::processEvents();
}

// In the self-test sandbox the helper always counts as on, and a shown page
// without a sandbox would inventory the real system folders, so this road
// runs on the page alone. The system holds the registration for approval:
// registering answers a failure while the status says the helper waits.
TEST(SystemWalkThrough, HelperWaitingForApprovalLeadsToTheApprovalSettings) {
    test::TestFacilities doubles;
    Model model(nullptr, doubles.facilities("/nonexistent/home"));
    // The page is built only after this, so its first banner already reflects the off state.
    model.refreshHelperState();
    ASSERT_EQ(model.helper(), HelperState::off);
    SystemPage page(model);
    // Both controls are looked up afresh on each use, because a change of state rebuilds them and
    // a kept pointer would refer to a hidden or deleted one.
    const auto banner = [&] { return shown<QLabel>(page, QStringLiteral("helperState")); };
    const auto button = [&] { return shown<QAbstractButton>(page, QStringLiteral("helperButton")); };
    ASSERT_NE(button(), nullptr);
    EXPECT_EQ(button()->text(), QStringLiteral("Zapnout pomocníka…"));

    // State and failure are set together before the click, so registering fails while the registry
    // already reports that approval is awaited. The model must tell this case from a real failure.
    doubles.registry->state = HelperState::needsApproval;
    doubles.registry->failure = "Operation not permitted";
    QTest::mouseClick(button(), Qt::LeftButton);
    // Switching on finishes asynchronously, so the count is awaited. The second click below is
    // checked at once, with no wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return doubles.registry->approvalsOpened == 1; }, 10000))
        << "switching the helper on opens the approval settings";
    EXPECT_EQ(doubles.registry->calls, std::vector<std::string>{"register"});
    EXPECT_EQ(model.error(), std::nullopt) << "a registration held for approval is no error";
    EXPECT_EQ(model.helper(), HelperState::needsApproval);
    ASSERT_NE(banner(), nullptr);
    EXPECT_EQ(banner()->text(), QStringLiteral("Pomocník čeká na povolení v Nastavení → Položky při přihlášení"));
    ASSERT_NE(button(), nullptr);
    EXPECT_EQ(button()->text(), QStringLiteral("Otevřít Nastavení"));

    // The same button now carries another action: the count goes from 1 to 2 while the registry's
    // list keeps its single "register".
    QTest::mouseClick(button(), Qt::LeftButton);
    EXPECT_EQ(doubles.registry->approvalsOpened, 2) << "the banner's button opens them again";
    EXPECT_EQ(doubles.registry->calls.size(), 1u) << "and registers nothing";
    // Work still in the pool must end, and its events be delivered, while the page, the model and
    // the doubles are alive.
    workPool()->waitForDone();
    QCoreApplication::processEvents();
}

} // namespace
} // namespace velmora
