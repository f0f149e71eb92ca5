/*
 * Builds the deep folder chains and runs the forked, descriptor-starved child with which tests try
 * out tree walks, and measures a tree with du for comparison.
 */
#include "VelmoraCore/Files/DeepTree.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>

namespace velmora::test {

std::filesystem::path makeChain(const std::filesystem::path& top, int levels, std::size_t fileBytes) {
    std::filesystem::path folder = top;
    std::filesystem::create_directories(folder);
    for (int level = 0; level < levels; ++level) {
        // With `levels` 0 the loop does nothing and `top` itself is answered.
        folder /= "n";
        std::filesystem::create_directory(folder);
        std::ofstream(folder / "f", std::ios::binary) << std::string(fileBytes, 'f');
    }
    return folder;
}

int runShortOfDescriptors(int spare, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        // A limit bounds descriptor numbers, not their count: all but the
        // standard three are closed, so exactly `spare` numbers are free.
        rlimit limit{};
        // 125 reports a failed set-up, so a body should keep to other values.
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(125);
        // Has to come before the limit is lowered, as it runs up to the old one; 65536 bounds the
        // loop when that is huge.
        for (rlim_t fd = 3; fd < limit.rlim_cur && fd < 65536; ++fd) ::close(static_cast<int>(fd));
        limit.rlim_cur = static_cast<rlim_t>(3 + spare);
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(125);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::int64_t duBytes(const std::string& path) {
    const std::string command = "du -sxB1 -- '" + path + "'";
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe{::popen(command.c_str(), "r"), ::pclose};
    long long bytes = -1;
    // Reads only the number at the start of du's line; the path after it is ignored.
    if (!pipe || std::fscanf(pipe.get(), "%lld", &bytes) != 1) return -1;
    return bytes;
}

} // namespace velmora::test
