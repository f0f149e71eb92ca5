#include "Platform/ProgramProcesses.h"

#include "Platform/DescriptorTransfer.h"
#include "Platform/ProcessTable.h"
#include "Platform/UniqueFd.h"

extern "C" {
#include <linux/close_range.h>
}
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

extern char** environ;

namespace velmora {
namespace {

std::string withLinksResolved(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved{::realpath(path.c_str(), nullptr), &std::free};
    return resolved ? std::string(resolved.get()) : path;
}

// The first file of that name on the job search path that exists.
std::optional<std::string> onSearchPath(const std::string& name) {
    std::istringstream folders(kJobSearchPath);
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), F_OK) == 0) return candidate;
    }
    return std::nullopt;
}

std::vector<std::string> shebangWords(std::string_view line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
        words.emplace_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

// What a script's "#!" line has the kernel run: the interpreter, and for
// "/usr/bin/env name" also the program env goes on to run.
std::vector<std::string> scriptInterpreters(const std::string& script) {
    const UniqueFd fd{::open(script.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (!fd) return {};
    std::array<char, 256> head{};
    const ssize_t count = ::read(fd.get(), head.data(), head.size());
    if (count < 2 || head[0] != '#' || head[1] != '!') return {};
    std::string_view line(head.data() + 2, static_cast<std::size_t>(count) - 2);
    line = line.substr(0, line.find('\n'));
    const std::vector<std::string> words = shebangWords(line);
    if (words.empty()) return {};
    std::vector<std::string> interpreters{withLinksResolved(words[0])};
    if (words[0].substr(words[0].rfind('/') + 1) != "env") return interpreters;
    const auto named = std::ranges::find_if(words.begin() + 1, words.end(),
                                            [](const std::string& word) { return !word.starts_with('-'); });
    if (named == words.end()) return interpreters;
    const std::optional<std::string> found = named->find('/') == std::string::npos ? onSearchPath(*named) : *named;
    if (found) interpreters.push_back(withLinksResolved(*found));
    return interpreters;
}

// The NUL-separated entries of a /proc file: the command line or the environment.
std::vector<std::string> procEntries(std::int32_t pid, const char* file) {
    const UniqueFd fd{::open(("/proc/" + std::to_string(pid) + "/" + file).c_str(), O_RDONLY | O_CLOEXEC)};
    if (!fd) return {};
    constexpr std::size_t kLongest = 1 << 20;
    const auto bytes = readToEnd(fd.get(), kLongest);
    if (!bytes) return {};
    std::vector<std::string> arguments;
    std::istringstream pieces(*bytes);
    for (std::string piece; std::getline(pieces, piece, '\0');) arguments.push_back(std::move(piece));
    return arguments;
}

// Whether the process, whose executable is `executable`, runs the program:
// the program's file itself, or one of its interpreters with the script as
// an argument (the command line is read only then).
bool executesProgram(std::int32_t pid, const std::string& executable, const ProgramIdentity& program) {
    if (executable == program.file) return true;
    if (std::ranges::find(program.interpreters, executable) == program.interpreters.end()) return false;
    // The kernel passes the script to the interpreter after the one word a
    // "#!" line may add (an option, or the name env looks up).
    const std::vector<std::string> arguments = procEntries(pid, "cmdline");
    const auto isScript = [&](const std::string& argument) {
        return argument == program.path || argument == program.file;
    };
    return (arguments.size() > 1 && isScript(arguments[1])) || (arguments.size() > 2 && isScript(arguments[2]));
}

// What the two processes of a start tell the caller through the pipe.
struct StartReport {
    int started = 0; // 1: `value` is the program's identifier; 0: `value` is an errno
    int value = 0;
};

[[noreturn]] void reportStartAndExit(int pipe, StartReport report) {
    (void)!::write(pipe, &report, sizeof report);
    ::_exit(127);
}

// Runs in the forked program before exec: only async-signal-safe calls.
[[noreturn]] void becomeDetachedProgram(const char* path, char* const* argv, char* const* envp, int pipe,
                                        int openLimit) {
    if (::setsid() < 0) reportStartAndExit(pipe, {0, errno});
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard{};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &standard, nullptr);
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0) reportStartAndExit(pipe, {0, errno});
    for (int standardFd = 0; standardFd <= 2; ++standardFd)
        if (::dup2(null, standardFd) < 0) reportStartAndExit(pipe, {0, errno});
    if (null > 2) ::close(null);
    if (::chdir("/") != 0) reportStartAndExit(pipe, {0, errno});
    // Every other descriptor closes at exec; the pipe, already close-on-exec,
    // stays open until then to carry a failure.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
        for (int fd = 3; fd < openLimit; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::execve(path, argv, envp);
    reportStartAndExit(pipe, {0, errno});
}

} // namespace

std::optional<ProgramIdentity> programIdentity(const std::string& program) {
    if (program.empty()) return std::nullopt;
    const std::optional<std::string> path = program.find('/') == std::string::npos ? onSearchPath(program) : program;
    if (!path || !path->starts_with('/')) return std::nullopt;
    return ProgramIdentity{*path, withLinksResolved(*path), scriptInterpreters(*path)};
}

bool runsProgram(std::int32_t pid, const ProgramIdentity& program, const EnvironmentMark& mark) {
    const std::optional<std::string> executable = processExecutable(pid);
    if (!executable || !executesProgram(pid, *executable, program)) return false;
    const std::vector<std::string> environment = processEnvironment(pid);
    return std::ranges::find(environment, mark) != environment.end();
}

std::vector<std::string> processEnvironment(std::int32_t pid) { return procEntries(pid, "environ"); }

std::vector<std::int32_t> processesRunning(const ProgramIdentity& program, const EnvironmentMark& mark,
                                           std::uint32_t user) {
    return processesRunningEach({{program, mark}}, user).front();
}

std::vector<std::vector<std::int32_t>> processesRunningEach(const std::vector<MarkedProgram>& wanted,
                                                            std::uint32_t user) {
    std::vector<std::vector<std::int32_t>> found(wanted.size());
    if (wanted.empty()) return found;
    // Only a process whose executable some entry names can be one of
    // theirs; its environment is then read once and its entries looked up.
    std::unordered_set<std::string_view> executables;
    std::unordered_multimap<std::string_view, std::size_t> byMark;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        executables.insert(wanted[i].program.file);
        executables.insert(wanted[i].program.interpreters.begin(), wanted[i].program.interpreters.end());
        byMark.emplace(wanted[i].mark, i);
    }
    for (const std::int32_t pid : processIds()) {
        const std::optional<std::string> executable = processExecutable(pid);
        if (!executable || !executables.contains(*executable) || processEffectiveUser(pid) != user) continue;
        for (const std::string& entry : procEntries(pid, "environ")) {
            const auto [first, last] = byMark.equal_range(entry);
            for (auto match = first; match != last; ++match) {
                std::vector<std::int32_t>& pids = found[match->second];
                // An environment may carry the same entry twice.
                if ((pids.empty() || pids.back() != pid) &&
                    executesProgram(pid, *executable, wanted[match->second].program))
                    pids.push_back(pid);
            }
        }
    }
    return found;
}

std::expected<std::int32_t, std::error_code> startDetached(const ProgramIdentity& program,
                                                           const std::vector<std::string>& arguments,
                                                           const EnvironmentMark& mark) {
    if (mark.find('\0') != std::string::npos) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    const std::string markName = mark.substr(0, mark.find('=') + 1);
    std::vector<char*> envp;
    for (char** entry = environ; *entry; ++entry)
        if (!std::string_view(*entry).starts_with(markName)) envp.push_back(*entry);
    envp.push_back(const_cast<char*>(mark.c_str()));
    envp.push_back(nullptr);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(arguments.empty() ? program.path.c_str() : arguments.front().c_str()));
    for (std::size_t i = 1; i < arguments.size(); ++i) argv.push_back(const_cast<char*>(arguments[i].c_str()));
    argv.push_back(nullptr);
    const int openLimit = static_cast<int>(std::clamp<long>(::sysconf(_SC_OPEN_MAX), 3, 65536));

    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) return std::unexpected(std::error_code(errno, std::generic_category()));
    UniqueFd readEnd{ends[0]};
    UniqueFd writeEnd{ends[1]};
    // The program's standard descriptors are replaced before exec: the pipe must not be one of them.
    if (writeEnd.get() <= 2) writeEnd = UniqueFd{::fcntl(writeEnd.get(), F_DUPFD_CLOEXEC, 3)};
    if (!writeEnd) return std::unexpected(std::error_code(errno, std::generic_category()));

    // The middle process starts the program and ends at once, so the program
    // is nobody's child here and never waits to be collected by us.
    const pid_t middle = ::fork();
    if (middle < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
    if (middle == 0) {
        const pid_t started = ::fork();
        if (started < 0) reportStartAndExit(writeEnd.get(), {0, errno});
        if (started == 0) becomeDetachedProgram(program.path.c_str(), argv.data(), envp.data(), writeEnd.get(), openLimit);
        const StartReport report{1, started};
        (void)!::write(writeEnd.get(), &report, sizeof report);
        ::_exit(0);
    }
    writeEnd.reset();
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {}
    // The pipe closes once the program has exec'd or said why it could not.
    std::optional<std::int32_t> started;
    std::optional<int> failure;
    for (;;) {
        StartReport report;
        const ssize_t count = ::read(readEnd.get(), &report, sizeof report);
        if (count < 0 && errno == EINTR) continue;
        if (count != static_cast<ssize_t>(sizeof report)) break;
        if (report.started == 1) started = report.value;
        else failure = report.value;
    }
    if (failure || !started) return std::unexpected(std::error_code(failure.value_or(ECHILD), std::generic_category()));
    return *started;
}

} // namespace velmora
