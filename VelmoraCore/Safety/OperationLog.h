// OperationLog.h: the append-only journal "operations.jsonl".
//
// Every destructive step writes an intent record before it acts and an
// outcome record afterwards; after an interruption the last record of an
// operation tells its state. One record per line, each closed by LF. An
// append is on disk (fsync) when it returns, and only ever adds bytes: a line
// torn by an earlier crash is closed with an LF first and then skipped by
// every reader. Nothing is rewritten, truncated or rotated. An append may
// carry several records (the intents of many items, say): they are written
// in one write and synced once, and the file's bytes are those of the same
// records appended one by one.
//
// Each object serialises its own calls with a mutex. Appends also hold an
// exclusive flock() and reads a shared one, so several objects or processes
// on one file never overwrite each other's records or read a half-written one. Failures throw
// std::system_error naming the operation and the path; a record whose texts
// are not valid UTF-8 throws nlohmann::json::type_error before anything is written.
#pragma once

#include "Safety/LogRecord.h"

#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace velmora {

class OperationLog {
public:
    // Creates the containing folders and, when no file exists, an empty file
    // with mode 0600. An existing file is kept as it is.
    explicit OperationLog(std::string path);
    OperationLog(const OperationLog&) = delete;
    OperationLog& operator=(const OperationLog&) = delete;

    [[nodiscard]] const std::string& path() const { return m_path; }

    // Fails when the file has gone; it is never created again here.
    void append(const LogRecord& record);
    // The records in order, with one open, one sync and one close; none is
    // written when any of them cannot be encoded. Nothing at all for none.
    void append(std::span<const LogRecord> records);
    // Every decodable line, in file order; undecodable lines are skipped.
    [[nodiscard]] std::vector<LogRecord> records() const;
    // The last record of every operation, operations ordered by their first
    // record, newest first.
    [[nodiscard]] std::vector<LogRecord> current() const;

private:
    std::string m_path;
    mutable std::mutex m_mutex;
};

} // namespace velmora
