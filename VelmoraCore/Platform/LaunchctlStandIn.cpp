#include "Platform/LaunchctlStandIn.h"

#include "Platform/AtomicFile.h"
#include "Platform/JobProcesses.h"
#include "Platform/LaunchdJob.h"
#include "Platform/ProcessTable.h"
#include "Platform/ProgramProcesses.h"
#include "Platform/PropertyList.h"
#include "Platform/PropertyListWriter.h"
#include "Platform/StartFailure.h"
#include "Platform/UniqueFd.h"
#include "Support/Localization.h"
#include "Support/Unicode.h"
#include "Support/WholeNumber.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// launchctl's exit statuses for the refusals it shares with us.
constexpr std::int32_t kFailed = 1;
constexpr std::int32_t kNotRunning = 3;      // ESRCH
constexpr std::int32_t kDisabled = 5;        // launchd answers EIO for a disabled service
constexpr std::int32_t kAlreadyRunning = 37; // EALREADY
constexpr std::int32_t kUsage = 64;          // EX_USAGE
constexpr std::int32_t kUnknown = 113;       // launchd's "Could not find service"

constexpr std::chrono::seconds kDefaultExitTimeOut{20};

using Overrides = std::map<std::string, bool>; // label → disabled

struct Domain {
    bool system = false;
    std::uint32_t user = 0; // whose processes its jobs are
};

RunResult standInRefusal(std::int32_t status, const std::string& text) { return {status, text + "\n"}; }

// A character that shows as nothing, moves the text around it or breaks its
// line; the blank alone is ordinary.
bool unshowable(char32_t scalar) { return scalar != U' ' && isOtherOrSeparator(scalar); }

// The caller's text with every character nobody could see written as its
// code point ("<U+202E>"), so that a refusal never passes a trick on.
std::string shownText(const std::string& value) {
    std::u32string shown;
    for (const char32_t scalar : scalars(value)) {
        if (!unshowable(scalar)) {
            shown += scalar;
            continue;
        }
        for (const char c : fmt::format("<U+{:04X}>", static_cast<std::uint32_t>(scalar))) shown += static_cast<char32_t>(c);
    }
    return utf8(shown);
}

std::string standInText(std::string_view czech, const std::string& value) {
    return fmt::format(fmt::runtime(localized(czech)), shownText(value));
}

std::optional<Domain> standInDomain(const LaunchdPlaces& places, std::string_view name) {
    if (name == "system") return Domain{true, 0};
    if (!name.starts_with("gui/") || places.home.empty()) return std::nullopt;
    const auto user = parseWhole<std::uint32_t>(name.substr(4));
    // Only the caller's own session is ours to answer for.
    if (!user || *user != ::getuid()) return std::nullopt;
    return Domain{false, *user};
}

// A label the output forms show whole, so that no label passes for another:
// UTF-8 with no character a reader cannot see (a NUL would also cut short
// the mark its processes carry, a line break would add a line, a direction
// override would turn the rest around), no quote that would end it early,
// no blank at either end that a reader trims.
bool plainJobLabel(std::string_view label) {
    return !label.empty() && label.front() != ' ' && label.back() != ' ' && isValidUtf8(label) &&
           std::ranges::none_of(scalars(label), [](char32_t c) { return c == U'"' || unshowable(c); });
}

std::vector<std::string> domainJobFolders(const LaunchdPlaces& places, const Domain& domain) {
    if (domain.system) return {places.systemRoot + "/Library/LaunchDaemons"};
    return {places.home + "/Library/LaunchAgents", places.systemRoot + "/Library/LaunchAgents"};
}

std::string domainOverridesFile(const LaunchdPlaces& places, const Domain& domain) {
    return domain.system ? systemOverridesFile(places.systemRoot) : guiOverridesFile(places.home);
}

struct FoundJob {
    std::string path;
    LaunchdJob job;
};

// The domain's jobs with a plain label, folder by folder, each folder in name order.
std::vector<FoundJob> domainJobs(const LaunchdPlaces& places, const Domain& domain) {
    std::vector<FoundJob> jobs;
    for (const std::string& folder : domainJobFolders(places, domain)) {
        std::vector<std::string> names;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->path().filename().string().ends_with(".plist")) names.push_back(it->path().filename().string());
        std::ranges::sort(names);
        for (const std::string& name : names) {
            LaunchdJob job = readLaunchdJob(folder + "/" + name);
            if (job.label && plainJobLabel(*job.label)) jobs.push_back({folder + "/" + name, std::move(job)});
        }
    }
    return jobs;
}

// Nothing when the file exists but is no list of overrides: it is then
// neither shown as empty nor written over. The file is the user's own, so
// its keys may be any text: each is kept as it is, and only plain labels are
// ever shown.
std::optional<Overrides> readJobOverrides(const std::string& path) {
    struct stat status{};
    if (::lstat(path.c_str(), &status) != 0 && errno == ENOENT) return Overrides{};
    const std::optional<PlistValue> plist = readPropertyList(path, {.finalLink = FinalLink::refuse});
    const PlistDictionary* dictionary = plist ? plist->dictionary() : nullptr;
    if (!dictionary) return std::nullopt;
    Overrides overrides;
    for (const auto& [label, value] : *dictionary)
        if (value.boolean()) overrides[label] = *value.boolean();
    return overrides;
}

// The system domain's folder must be root's alone to write, or anyone could
// switch the daemons back on.
bool prepareSystemOverridesFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0755) == 0) {
        if (::chmod(folder.c_str(), 0755) != 0) return false;
    } else if (errno != EEXIST) {
        return false;
    }
    struct stat status{};
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == 0 &&
           (status.st_mode & 022) == 0;
}

RunResult writeJobOverride(const LaunchdPlaces& places, const Domain& domain, const std::string& label, bool disabled) {
    const std::string path = domainOverridesFile(places, domain);
    const std::string folder = fs::path(path).parent_path().string();
    if (domain.system) {
        if (::getuid() != 0) return standInRefusal(kFailed, localized("Doménu system může měnit jen správce."));
        if (!prepareSystemOverridesFolder(folder)) return standInRefusal(kFailed, standInText("Složka {} není bezpečná pro záznam služeb.", folder));
    } else {
        std::error_code error;
        fs::create_directories(folder, error);
    }
    const UniqueFd lock{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    // Two switches at once would otherwise each write the list without the other's change.
    if (!lock || ::flock(lock.get(), LOCK_EX) != 0) return standInRefusal(kFailed, standInText("Záznam služeb {} nejde uložit.", path));
    std::optional<Overrides> overrides = readJobOverrides(path);
    if (!overrides) return standInRefusal(kFailed, standInText("Záznam služeb {} nejde přečíst.", path));
    (*overrides)[label] = disabled;
    PlistDictionary dictionary;
    for (const auto& [name, value] : *overrides) dictionary[name] = PlistValue{value};
    const std::optional<std::string> bytes = xmlPropertyList(PlistValue{std::move(dictionary)});
    try {
        if (!bytes) throw std::system_error(std::make_error_code(std::errc::invalid_argument));
        writeFileAtomically(path, *bytes, 0644, ModeRule::exact);
    } catch (const std::system_error&) {
        return standInRefusal(kFailed, standInText("Záznam služeb {} nejde uložit.", path));
    }
    return {0, ""};
}

RunResult printOverrides(const LaunchdPlaces& places, const Domain& domain) {
    const std::string path = domainOverridesFile(places, domain);
    const std::optional<Overrides> overrides = readJobOverrides(path);
    if (!overrides) return standInRefusal(kFailed, standInText("Záznam služeb {} nejde přečíst.", path));
    std::string out = "disabled services = {\n";
    for (const auto& [label, disabled] : *overrides)
        if (plainJobLabel(label)) out += "\t\"" + label + "\" => " + (disabled ? "disabled" : "enabled") + "\n";
    return {0, out + "}\n"};
}

// launchd names the job in the environment of every process it starts; only
// processes so marked are the job's.
EnvironmentMark jobMark(const std::string& label) { return "XPC_SERVICE_NAME=" + label; }

// The job's program and how far its processes reach; nothing when the program is not found.
std::optional<JobProgram> jobProgram(const LaunchdJob& job) {
    std::optional<ProgramIdentity> program = programIdentity(job.executable());
    if (!program || !job.label) return std::nullopt;
    return JobProgram{{std::move(*program), jobMark(*job.label)}, job.abandonsProcessGroup};
}

RunResult listRunningJobs(const LaunchdPlaces& places) {
    std::string out = "PID\tStatus\tLabel\n";
    const std::optional<Domain> domain = standInDomain(places, "gui/" + std::to_string(::getuid()));
    if (!domain) return {0, out};
    std::vector<JobProgram> wanted;
    std::vector<std::string> labels;
    for (const FoundJob& found : domainJobs(places, *domain)) {
        std::optional<JobProgram> program = jobProgram(found.job);
        if (!program) continue;
        wanted.push_back(std::move(*program));
        labels.push_back(*found.job.label);
    }
    // A fixed number of looks at the process table for all the jobs: a home
    // of thousands of agents must not read it thousands of times.
    const std::vector<std::vector<std::int32_t>> pids = jobProcessesEach(wanted, domain->user);
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (!pids[i].empty()) out += std::to_string(pids[i].front()) + "\t0\t" + labels[i] + "\n";
    return {0, out};
}

// A script whose "#!" line goes through env runs env first, and a process in
// the middle of its exec shows neither command line nor environment: the job
// counts as started once it runs its own program or last interpreter (or has
// already ended), so a list right after the bootstrap names it as launchd's would.
void awaitJobProgram(std::int32_t pid, const ProgramIdentity& program, const EnvironmentMark& mark, std::uint32_t user) {
    const auto settled = [&] {
        const std::optional<std::string> executable = processExecutable(pid);
        const bool last = executable && (*executable == program.file ||
                                         (!program.interpreters.empty() && *executable == program.interpreters.back()));
        return last && !processesRunning(program, mark, user).empty();
    };
    constexpr auto kLongest = std::chrono::seconds(2);
    const auto deadline = std::chrono::steady_clock::now() + kLongest;
    while (::kill(pid, 0) == 0 && !settled() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

RunResult bootstrapJob(const LaunchdPlaces& places, const Domain& domain, const std::string& path) {
    const LaunchdJob job = readLaunchdJob(path);
    if (!job.label || !plainJobLabel(*job.label))
        return standInRefusal(kFailed, standInText("Soubor {} nepopisuje žádnou službu.", path));
    const std::optional<Overrides> overrides = readJobOverrides(domainOverridesFile(places, domain));
    if (!overrides) return standInRefusal(kFailed, standInText("Záznam služeb {} nejde přečíst.", domainOverridesFile(places, domain)));
    if (const auto found = overrides->find(*job.label); found != overrides->end() && found->second)
        return standInRefusal(kDisabled, standInText("Služba {} je vypnutá.", *job.label));
    const std::optional<JobProgram> running = jobProgram(job);
    if (!running) return standInRefusal(kFailed, startFailureText(job.executable(), ENOENT));
    if (!jobProcesses(*running, domain.user).empty())
        return standInRefusal(kAlreadyRunning, standInText("Služba {} už běží.", *job.label));
    const ProgramIdentity& program = running->marked.program;
    // A job that starts on demand or on a schedule is only loaded by launchd;
    // nothing here would start it later, so it stays as it is.
    if (!job.runsAtLogin && !job.keepsRunning) return {0, ""};
    const auto started = startDetached(program, job.arguments.empty() ? std::vector{program.path} : job.arguments,
                                       jobMark(*job.label));
    if (!started) return standInRefusal(kFailed, startFailureText(program.path, started.error().value()));
    awaitJobProgram(*started, program, jobMark(*job.label), domain.user);
    return {0, ""};
}

RunResult bootoutJob(const LaunchdPlaces& places, const Domain& domain, const std::string& label) {
    const std::vector<FoundJob> jobs = domainJobs(places, domain);
    const auto found = std::ranges::find(jobs, std::optional(label), [](const FoundJob& f) { return f.job.label; });
    if (found == jobs.end()) return standInRefusal(kUnknown, standInText("Služba {} tu není.", label));
    const std::optional<JobProgram> program = jobProgram(found->job);
    if (!program || jobProcesses(*program, domain.user).empty())
        return standInRefusal(kNotRunning, standInText("Služba {} neběží.", label));
    const std::chrono::milliseconds grace =
        found->job.exitTimeOut && *found->job.exitTimeOut > 0 ? std::chrono::seconds(*found->job.exitTimeOut)
                                                              : kDefaultExitTimeOut;
    const bool ended = endJobProcesses(*program, domain.user, grace);
    if (!ended) return standInRefusal(kFailed, standInText("Službu {} nejde ukončit.", label));
    return {0, ""};
}

// "gui/<uid>/<label>" or "system/<label>".
std::optional<std::pair<Domain, std::string>> standInTarget(const LaunchdPlaces& places, std::string_view target) {
    const std::size_t slash = target.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::optional<Domain> domain = standInDomain(places, target.substr(0, slash));
    const std::string label(target.substr(slash + 1));
    if (!domain || !plainJobLabel(label)) return std::nullopt;
    return std::pair{*domain, label};
}

} // namespace

std::string guiOverridesFile(const std::string& home) {
    return home + "/Library/Application Support/Velmora/Launchd/disabled.plist";
}

std::string systemOverridesFile(const std::string& systemRoot) {
    return systemRoot + "/Library/Application Support/Velmora Launchd/disabled.plist";
}

RunResult launchctlStandIn(const LaunchdPlaces& places, const std::vector<std::string>& arguments) {
    const std::string verb = arguments.empty() ? std::string() : arguments[0];
    if (verb == "list" && arguments.size() == 1) return listRunningJobs(places);
    if ((verb == "print-disabled" || verb == "bootstrap") && arguments.size() == (verb == "bootstrap" ? 3u : 2u)) {
        const std::optional<Domain> domain = standInDomain(places, arguments[1]);
        if (!domain) return standInRefusal(kUnknown, standInText("Doména {} tu není.", arguments[1]));
        return verb == "bootstrap" ? bootstrapJob(places, *domain, arguments[2]) : printOverrides(places, *domain);
    }
    if ((verb == "enable" || verb == "disable" || verb == "bootout") && arguments.size() == 2) {
        const auto target = standInTarget(places, arguments[1]);
        if (!target) return standInRefusal(kUnknown, standInText("Služba {} tu není.", arguments[1]));
        if (verb == "bootout") return bootoutJob(places, target->first, target->second);
        return writeJobOverride(places, target->first, target->second, verb == "disable");
    }
    return standInRefusal(kUsage, localized("Tenhle launchctl umí jen print-disabled, list, enable, disable, bootstrap a bootout."));
}

ProcessRunner withLaunchctlStandIn(ProcessRunner inner, LaunchdPlaces places) {
    return [inner = std::move(inner), places = std::move(places)](
               const std::string& executable, const std::vector<std::string>& arguments,
               const RunLimits& limits) -> RunResult {
        // Where the system has a launchctl of its own, that one answers.
        if (executable == kLaunchctl && ::access(executable.c_str(), F_OK) != 0 && errno == ENOENT)
            return launchctlStandIn(places, arguments);
        return inner(executable, arguments, limits);
    };
}

} // namespace velmora
