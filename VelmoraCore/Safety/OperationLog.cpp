#include "Safety/OperationLog.h"

#include "Platform/DescriptorTransfer.h"
#include "Platform/DurableStep.h"
#include "Platform/UniqueFd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace velmora {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int error = errno) {
    throw std::system_error(error, std::generic_category(), what + " " + path);
}

UniqueFd openJournal(const std::string& path, int flags) {
    UniqueFd fd{::open(path.c_str(), flags | O_CLOEXEC)};
    if (!fd) fail("Otevření deníku", path);
    return fd;
}

void lockFile(int fd, int operation, const std::string& path) {
    while (::flock(fd, operation) != 0)
        if (errno != EINTR) fail("Zamčení deníku", path);
}

// Whether the file ends in the middle of a line (a record torn by a crash).
bool endsInsideLine(int fd, const std::string& path) {
    struct stat status{};
    if (::fstat(fd, &status) != 0) fail("Zjištění stavu deníku", path);
    if (status.st_size == 0) return false;
    char last = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, &last, 1, status.st_size - 1);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail("Čtení deníku", path);
        return got == 0 || last != '\n';
    }
}

// Hands `each` every non-empty line of the file with its offset, the last
// line even without its LF, reading a block at a time: a journal of years
// need not fit in memory whole.
template <typename Each>
void forEachLine(int fd, const std::string& path, Each each) {
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::string buffer;
    off_t read = 0;        // the file's bytes read so far
    std::size_t held = 0;  // the start of a line whose LF has not come yet
    for (;;) {
        buffer.resize(held + kBlock);
        const ssize_t got = ::pread(fd, buffer.data() + held, kBlock, read);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail("Čtení deníku", path);
        if (got == 0) break;
        read += got;
        const std::string_view bytes(buffer.data(), held + static_cast<std::size_t>(got));
        const off_t bytesAt = read - static_cast<off_t>(bytes.size());
        std::size_t start = 0;
        // The held bytes hold no LF: a line longer than a block is searched once.
        for (std::size_t end = bytes.find('\n', held); end != std::string_view::npos;
             end = bytes.find('\n', start)) {
            if (end > start) each(bytesAt + static_cast<off_t>(start), bytes.substr(start, end - start));
            start = end + 1;
        }
        held = bytes.size() - start;
        if (start > 0) std::memmove(buffer.data(), buffer.data() + start, held);
    }
    if (held > 0) each(read - static_cast<off_t>(held), std::string_view(buffer.data(), held));
}

} // namespace

OperationLog::OperationLog(std::string path) : m_path(std::move(path)) {
    const std::filesystem::path folder = std::filesystem::path(m_path).parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw std::system_error(error, "Vytvoření složky " + folder.string());

    UniqueFd fd{::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    if (!fd) {
        if (errno == EEXIST) return;
        fail("Vytvoření deníku", m_path);
    }
    // The mode must not depend on the caller's umask.
    if (::fchmod(fd.get(), 0600) != 0) fail("Nastavení práv deníku", m_path);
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
        if (const std::error_code error = writeAll(fd.get(), lines)) fail("Zápis do deníku", m_path, error.value());
        if (const int error = syncToDisk(fd.get())) fail("Uložení deníku na disk", m_path, error);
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
        if (!all) fail("Čtení deníku", m_path, all.error().value());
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
    // Most lines are of the shape journalLine() writes: of those the first
    // reading takes only the id, and the second decodes the last line of
    // each operation whole. A line of any other shape (a torn one, one
    // another writer left) is decoded at once, so it counts only where it
    // decodes. The lock holds the file still between the two readings.
    struct Latest {
        off_t offset = 0;  // of its last line of the written shape, when record is empty
        std::size_t length = 0;
        std::unique_ptr<LogRecord> record;
    };
    std::vector<Latest> operations;  // in order of their first decodable record
    std::unordered_map<Uuid, std::size_t> indexOf;
    const auto latestOf = [&](const Uuid& id) -> Latest& {
        const auto [it, isNew] = indexOf.try_emplace(id, operations.size());
        if (isNew) operations.emplace_back();
        return operations[it->second];
    };
    std::lock_guard guard(m_mutex);
    UniqueFd fd = openJournal(m_path, O_RDONLY);
    lockFile(fd.get(), LOCK_SH, m_path);
    forEachLine(fd.get(), m_path, [&](off_t offset, std::string_view line) {
        if (const auto id = journalLineId(line)) {
            latestOf(*id) = Latest{offset, line.size(), nullptr};
        } else if (auto record = decodeJournalLine(line)) {
            latestOf(record->id).record = std::make_unique<LogRecord>(std::move(*record));
        }
    });

    // Newest first; the lines still to decode, in file order.
    std::vector<LogRecord> result(operations.size());
    struct Pending {
        off_t offset;
        std::size_t length;
        std::size_t index;  // in result
    };
    std::vector<Pending> pending;
    for (std::size_t i = 0; i < operations.size(); ++i) {
        Latest& latest = operations[operations.size() - 1 - i];
        if (latest.record) result[i] = std::move(*latest.record);
        else pending.push_back({latest.offset, latest.length, i});
    }
    std::ranges::sort(pending, {}, &Pending::offset);
    auto next = pending.begin();
    forEachLine(fd.get(), m_path, [&](off_t offset, std::string_view line) {
        if (next == pending.end() || next->offset != offset) return;
        // The very bytes journalLineId() answered for, so they decode.
        result[next->index] = decodeJournalLine(line.substr(0, next->length)).value();
        ++next;
    });
    return result;
}

} // namespace velmora
