#include "Safety/OperationLog.h"

#include "Platform/DescriptorTransfer.h"
#include "Platform/DurableStep.h"
#include "Platform/UniqueFd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <unordered_map>

namespace velmora {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int error = errno) {
    throw std::system_error(error, std::generic_category(), what + " " + path);
}

UniqueFd openJournal(const std::string& path, int flags) {
    UniqueFd fd{::open(path.c_str(), flags | O_CLOEXEC)};
    if (!fd) fail("Cannot open the journal", path);
    return fd;
}

void lockFile(int fd, int operation, const std::string& path) {
    while (::flock(fd, operation) != 0)
        if (errno != EINTR) fail("Cannot lock the journal", path);
}

// Whether the file ends in the middle of a line (a record torn by a crash).
bool endsInsideLine(int fd, const std::string& path) {
    struct stat status{};
    if (::fstat(fd, &status) != 0) fail("Cannot examine the journal", path);
    if (status.st_size == 0) return false;
    char last = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, &last, 1, status.st_size - 1);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail("Cannot read the journal", path);
        return got == 0 || last != '\n';
    }
}

} // namespace

OperationLog::OperationLog(std::string path) : m_path(std::move(path)) {
    const std::filesystem::path folder = std::filesystem::path(m_path).parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw std::system_error(error, "Cannot create the folder " + folder.string());

    UniqueFd fd{::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    if (!fd) {
        if (errno == EEXIST) return;
        fail("Cannot create the journal", m_path);
    }
    // The mode must not depend on the caller's umask.
    if (::fchmod(fd.get(), 0600) != 0) fail("Cannot set the mode of the journal", m_path);
}

void OperationLog::append(const LogRecord& record) { append(std::span(&record, 1)); }

void OperationLog::append(std::span<const LogRecord> records) {
    if (records.empty()) return;
    std::string lines;
    for (const LogRecord& record : records) lines += journalLine(record) + '\n';
    std::lock_guard guard(m_mutex);
    {
        // O_APPEND and the flock together: another object or process on the
        // same file can neither write between our last-byte check and our
        // write, nor have its records overwritten by ours.
        UniqueFd fd = openJournal(m_path, O_RDWR | O_APPEND);
        lockFile(fd.get(), LOCK_EX, m_path);
        // One write, so the repair LF and the lines land together.
        if (endsInsideLine(fd.get(), m_path)) lines.insert(lines.begin(), '\n');
        if (const std::error_code error = writeAll(fd.get(), lines)) fail("Cannot write to the journal", m_path, error.value());
        if (const int error = syncToDisk(fd.get())) fail("Cannot sync the journal", m_path, error);
    }
    durableStepTaken();
}

std::vector<LogRecord> OperationLog::records() const {
    std::string bytes;
    {
        std::lock_guard guard(m_mutex);
        UniqueFd fd = openJournal(m_path, O_RDONLY);
        lockFile(fd.get(), LOCK_SH, m_path);
        auto all = readToEnd(fd.get(), std::string().max_size());
        if (!all) fail("Cannot read the journal", m_path, all.error().value());
        bytes = std::move(*all);
    }
    std::vector<LogRecord> result;
    result.reserve(static_cast<std::size_t>(std::ranges::count(bytes, '\n')) + 1);
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        if (end > start) {
            if (auto record = decodeJournalLine(std::string_view(bytes).substr(start, end - start)))
                result.push_back(std::move(*record));
        }
        start = end + 1;
    }
    return result;
}

std::vector<LogRecord> OperationLog::current() const {
    std::vector<LogRecord> all = records();
    std::unordered_map<Uuid, std::size_t> latest;  // id → index of its last record
    std::vector<Uuid> firstSeen;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto [it, isNew] = latest.insert_or_assign(all[i].id, i);
        if (isNew) firstSeen.push_back(all[i].id);
    }
    std::vector<LogRecord> result;
    result.reserve(firstSeen.size());
    for (auto id = firstSeen.rbegin(); id != firstSeen.rend(); ++id) result.push_back(std::move(all[latest[*id]]));
    return result;
}

} // namespace velmora
