// proveEntry() where the file system keeps no birth time (ext4 with 128-byte
// inodes, on an image mounted in a mount namespace of its own), for each
// kind of entry: a file or a folder is opened for reading once, by the hold,
// so its generation is read through what holds it and is the one a look by
// name reads; a link and a pipe are held as entries alone, never opened for
// reading, and so is a file its reader may not read (as uid 65534). Each is
// then deleted as proven.

#include "Files/DirectoryTree.h"

#include "Platform/FileInfo.h"
#include "Support/ThrowawayTree.h"
#include "VelmoraCore/Safety/MountNamespace.h"
#include "VelmoraCore/Safety/TrialFindings.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace velmora {
namespace {

namespace fs = std::filesystem;

enum class Kind { file, folder, unreadableFile, pipe, link };

struct HeldKind {
    const char* rule;
    Kind kind;
    bool readThroughTheHold;  // its generation is read through the descriptor that holds it
};

void PrintTo(const HeldKind& held, std::ostream* os) { *os << held.rule; }

std::optional<std::uint32_t> generationThrough(int fd) {
    int generation = 0;
    if (::ioctl(fd, FS_IOC_GETVERSION, &generation) != 0) return std::nullopt;
    return static_cast<std::uint32_t>(generation);
}

// How many times the watched folder's entry `name` was opened since the last call.
int opensOf(int watch, const std::string& name) {
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask & IN_OPEN) != 0 && event->len > 0 && name == event->name) ++opens;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return opens;
}

// Proves and deletes `entry` inside `folder`, as `kind` asks, and tells what went wrong.
std::string proveAndDelete(const std::string& folder, const HeldKind& kind) {
    test::TrialFindings findings;
    const std::string entry = folder + "/položka";
    const UniqueFd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (!dir) return "the folder cannot be opened";
    const auto byName = fileInfo(entry);
    if (!byName) return "nothing to prove";
    // The kernel reports each open for reading of an entry of the folder, and none of one held as an entry alone.
    const UniqueFd watch{::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)};
    if (!watch || ::inotify_add_watch(watch.get(), folder.c_str(), IN_OPEN) < 0) return "the folder cannot be watched";
    const auto proven = proveEntry(dir.get(), "položka", [](const FileInfo&) { return true; });
    if (!proven) return "not proven: errno " + std::to_string(errno);
    findings.expect(opensOf(watch.get(), "položka") == (kind.readThroughTheHold ? 1 : 0),
                    kind.readThroughTheHold ? "not opened for reading exactly once" : "opened for reading");

    const auto throughHold = generationThrough(proven->held.get());
    findings.expect(throughHold.has_value() == kind.readThroughTheHold,
                    kind.readThroughTheHold ? "the generation cannot be read through the hold"
                                            : "a generation is read through the hold");
    findings.expect(proven->info.generation == byName->generation, "the proof shows another generation than the name");
    if (kind.readThroughTheHold)
        findings.expect(throughHold && proven->info.generation == throughHold,
                        "the proof's generation is not the held one's");
    if (kind.kind == Kind::pipe) {
        // A writer's open without blocking finds a reader only where one has the pipe open.
        const int writer = ::open(entry.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        findings.expect(writer < 0 && errno == ENXIO, "the pipe has a reader");
        if (writer >= 0) ::close(writer);
    }
    if (kind.kind == Kind::link) {
        struct stat held {};
        findings.expect(::fstat(proven->held.get(), &held) == 0 && S_ISLNK(held.st_mode),
                        "the link is not what is held");
    }
    findings.expect(removeProven(dir.get(), "položka", *proven, byName->identity.device, ".remains") == 0,
                    "not deleted");
    findings.expect(!fs::exists(fs::symlink_status(entry)), "the entry still stands");
    return findings.text();
}

class HeldProofWithoutBirthTimes : public test::ThrowawayTree, public ::testing::WithParamInterface<HeldKind> {};

TEST_P(HeldProofWithoutBirthTimes, HoldsForReadingOnlyWhatItsGenerationIsReadThrough) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "mounting an image needs root";
    if (!test::loopDevicesAvailable()) GTEST_SKIP() << "this machine gives root no loop device";
    const HeldKind& kind = GetParam();
    const std::string image = path("home.img");
    const std::string mounted = path("mounted");
    fs::create_directories(mounted);
    std::ofstream{image}.close();
    fs::resize_file(image, 8 << 20);
    ASSERT_EQ(std::system(("mkfs.ext4 -q -F -I 128 '" + image + "' >/dev/null 2>&1").c_str()), 0);

    const auto answer = test::inMountNamespace([&]() -> std::string {
        if (auto failed = test::mountImage(image, "ext4", mounted); !failed.empty()) return "mount: " + failed;
        if (fileInfo(mounted)->born) return "the image keeps birth times";
        const std::string folder = mounted + "/Koš";
        fs::create_directory(folder);
        const std::string entry = folder + "/položka";
        switch (kind.kind) {
        case Kind::file:
        case Kind::unreadableFile: std::ofstream(entry) << "data"; break;
        case Kind::folder:
            fs::create_directories(entry + "/uvnitř");
            std::ofstream(entry + "/uvnitř/data") << "data";
            break;
        case Kind::pipe:
            if (::mkfifo(entry.c_str(), 0600) != 0) return "mkfifo failed";
            break;
        case Kind::link: fs::create_symlink("jinam", entry); break;
        }
        if (kind.kind != Kind::unreadableFile) return proveAndDelete(folder, kind);

        // Root reads any file, so the proof runs as a user the file refuses,
        // in a folder of that user's own.
        fs::permissions(m_root, fs::perms(0755));
        if (::chown(folder.c_str(), 65534, 65534) != 0 || ::chown(entry.c_str(), 65534, 65534) != 0 ||
            ::chmod(entry.c_str(), 0) != 0)
            return "the file cannot be given away";
        int found[2];
        if (::pipe(found) != 0) return "no pipe";
        const int status = test::runAsNobody([&] {
            const std::string text = proveAndDelete(folder, kind);
            return ::write(found[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1;
        });
        ::close(found[1]);
        std::string text;
        char buffer[512];
        for (ssize_t n; (n = ::read(found[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        ::close(found[0]);
        return status == 0 ? text : "the proof as uid 65534 ended with " + std::to_string(status);
    });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "");
}

INSTANTIATE_TEST_SUITE_P(Images, HeldProofWithoutBirthTimes,
                         ::testing::Values(HeldKind{"aFile", Kind::file, true},
                                           HeldKind{"aFolder", Kind::folder, true},
                                           HeldKind{"aFileItsReaderMayNotRead", Kind::unreadableFile, false},
                                           HeldKind{"aPipe", Kind::pipe, false},
                                           HeldKind{"aLink", Kind::link, false}),
                         [](const auto& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
