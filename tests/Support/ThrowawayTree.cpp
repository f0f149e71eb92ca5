/*
 * Builds and removes a real folder tree around each test, and runs a piece of a test as another
 * user. SetUp() fills m_root, which write() and TearDown() then work under. Permissions come back
 * before the removal, since a closed folder could not be emptied.
 */
#include "Support/ThrowawayTree.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velmora::test {

void ThrowawayTree::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "velmora-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = fs::canonical(pattern);
}

void ThrowawayTree::TearDown() {
    std::error_code ec;
    // Tests may have taken permissions away; give them back before removing.
    for (auto it = fs::recursive_directory_iterator(m_root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // A link is passed over, since is_directory() and permissions() follow it and would change
        // a folder outside the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_root, ec);
}

std::string ThrowawayTree::write(const fs::path& relative, std::string_view content) {
    const fs::path target = m_root / relative;
    fs::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << content;
    return target.string();
}

bool runningAsRoot() { return ::geteuid() == 0; }

int runAsNobody(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the uid is dropped, the process may no longer change its gid.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(125);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    // An exit status keeps eight bits, so body must return 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace velmora::test
