// RecordingSystemService.h: a helper client that records each call and answers what the test set.
//
// Every operation appends its name (with its arguments, a mark as
// Support/MarkText.h writes it) to `calls` and completes at once with the
// answers below; the five messages without a
// value take the front of `outcomes` (nothing for success, else the failure)
// while it holds any, else `answer`. The answers are handed out as copies:
// QCoro's promise moves from an lvalue given to co_return, which would leave
// every later call an empty answer.
#pragma once

#include "Services/SystemService.h"
#include "Support/MarkText.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

class RecordingSystemService final : public SystemService {
public:
    std::vector<std::string> calls;
    ServiceResult<std::string> versionAnswer = std::string("4");
    ServiceResult<std::vector<LogRecord>> historyAnswer = std::vector<LogRecord>{};
    ServiceResult<void> answer;  // of the five messages without a value
    std::deque<std::optional<ServiceError>> outcomes;

    QCoro::Task<ServiceResult<std::string>> version() override {
        calls.push_back("version");
        co_return ServiceResult<std::string>(versionAnswer);
    }
    QCoro::Task<ServiceResult<std::vector<LogRecord>>> history() override {
        calls.push_back("history");
        co_return ServiceResult<std::vector<LogRecord>>(historyAnswer);
    }
    QCoro::Task<ServiceResult<void>> quarantine(std::string path, std::int32_t device, std::uint64_t inode,
                                                EntryMark mark, std::string reason) override {
        calls.push_back("quarantine " + path + " " + std::to_string(device) + " " + std::to_string(inode) + " " +
                        markText(mark) + " " + reason);
        co_return next();
    }
    QCoro::Task<ServiceResult<void>> restore(Uuid id) override {
        calls.push_back("restore " + id.text());
        co_return next();
    }
    QCoro::Task<ServiceResult<void>> purge(Uuid id) override {
        calls.push_back("purge " + id.text());
        co_return next();
    }
    QCoro::Task<ServiceResult<void>> purgeExpired() override {
        calls.push_back("purgeExpired");
        co_return next();
    }
    QCoro::Task<ServiceResult<void>> setDaemon(std::string plistPath, bool enabled) override {
        calls.push_back("setDaemon " + plistPath + (enabled ? " on" : " off"));
        co_return next();
    }

private:
    ServiceResult<void> next() {
        if (outcomes.empty()) return answer;
        const std::optional<ServiceError> front = outcomes.front();
        outcomes.pop_front();
        if (front) return std::unexpected(*front);
        return {};
    }
};

} // namespace velmora::test
