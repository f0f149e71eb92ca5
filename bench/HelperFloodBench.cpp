// HelperFloodBench: how long another user waits for the helper while one member floods it.
//
//   sudo build/release/bench/HelperFloodBench LAUNCHER TEST_HOST [REQUESTS]
//
// Runs the helper's test host under HelperLauncher in a throw-away folder
// under /run, as the end-to-end tests do, with this program as the allowed client. A
// child running as uid 65534 (a member of the helper's group by the user
// database, the check that looks the user up) connects and closes from 8
// threads as fast as it can, while this program, as root, asks for the
// helper's version REQUESTS times (26 by default), one after another. It
// prints each request's time and how many were answered within 1 s; the same
// requests without the flood come first, for comparison. Pass the launcher
// and test host of another build to compare builds on the same machine.
#include "Helper/HelperClient.h"
#include "Platform/UnixSocket.h"

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFloodThreads = 8;

gid_t unlistedGroup() {
    gid_t gid = 61000;
    while (::getgrgid(gid) != nullptr) ++gid;
    return gid;
}

pid_t startLauncher(const std::vector<std::string>& command) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        std::vector<char*> argv;
        for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

pid_t startFlood(const std::string& socket, gid_t sessionGroup) {
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t member = 65534;
        if (::setgroups(1, &member) != 0 || ::setgid(sessionGroup) != 0 || ::setuid(65534) != 0) ::_exit(125);
        for (int i = 0; i < kFloodThreads; ++i)
            std::thread([&] {
                for (;;) (void)velmora::connectUnixSocket(socket);
            }).detach();
        for (;;) ::pause();
    }
    return child;
}

// Each request's time in milliseconds; -1 for one that failed.
std::vector<double> timeRequests(const std::string& socket, int requests) {
    std::vector<double> times;
    for (int i = 0; i < requests; ++i) {
        const auto start = Clock::now();
        bool answered = false;
        try {
            answered = velmora::HelperClient(socket).version() == "4";
        } catch (...) {
        }
        times.push_back(answered ? std::chrono::duration<double, std::milli>(Clock::now() - start).count() : -1);
    }
    return times;
}

void report(const char* what, std::vector<double> times) {
    std::printf("%s:", what);
    for (const double t : times) std::printf(" %.0f", t);
    const auto within = std::ranges::count_if(times, [](double t) { return t >= 0 && t <= 1000; });
    std::ranges::sort(times);
    std::printf(" ms\n  answered within 1 s: %td of %zu, median %.0f ms, slowest %.0f ms\n", within, times.size(),
                times[times.size() / 2], times.back());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || ::getuid() != 0) {
        std::fputs("usage (as root): HelperFloodBench LAUNCHER TEST_HOST [REQUESTS]\n", stderr);
        return 64;
    }
    const int requests = argc > 3 ? std::max(1, std::atoi(argv[3])) : 26;
    // The app talks only to a socket in folders that root alone controls.
    std::string pattern = "/run/velmora-flood-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return 71;
    const fs::path work = fs::canonical(pattern);
    fs::permissions(work, fs::perms(0755));  // open to uid 65534 on the way to the socket
    const std::string storeRoot = (work / "root").string(), socket = (work / "helper.socket").string();
    fs::create_directories(storeRoot + "/Library/Caches");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const pid_t launcher = startLauncher({fs::absolute(argv[1]).string(), socket, "65534",
                                          storeRoot + "/Library/Application Support", fs::absolute(argv[2]).string(),
                                          storeRoot, self, "65534", "60000", "5000", "5000"});
    for (int i = 0; i < 500 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!fs::exists(socket)) {
        std::fputs("the launcher made no socket\n", stderr);
        return 70;
    }

    report("quiet", timeRequests(socket, requests));
    const pid_t flood = startFlood(socket, unlistedGroup());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    report("flooded", timeRequests(socket, requests));

    ::kill(flood, SIGKILL);
    ::waitpid(flood, nullptr, 0);
    ::kill(-launcher, SIGKILL);
    ::waitpid(launcher, nullptr, 0);
    fs::remove_all(work);
    return 0;
}
