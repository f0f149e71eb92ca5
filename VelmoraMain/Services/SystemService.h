// SystemService.h: the app's interface to the privileged helper.
//
// Seven asynchronous operations, one per helper message. Each either
// answers its value or fails with a ServiceError, and applies the retry rule
// itself: after a failed connection it waits 2 seconds and tries once more,
// never after a failure the helper reported. Callers never retry. No
// operation has a time limit, none changes model state, and none blocks the
// calling thread: the work runs elsewhere and the awaiting coroutine resumes
// on the thread it came from.
#pragma once

#include "Platform/Uuid.h"
#include "Safety/EntryMark.h"
#include "Safety/LogRecord.h"
#include "Services/ServiceError.h"

#include <QCoroTask>

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace velmora {

template <typename T>
using ServiceResult = std::expected<T, ServiceError>;

class SystemService {
public:
    virtual ~SystemService() = default;

    // The helper's protocol version.
    virtual QCoro::Task<ServiceResult<std::string>> version() = 0;
    // The helper's journal, latest record of every operation, in the order of the reply.
    virtual QCoro::Task<ServiceResult<std::vector<LogRecord>>> history() = 0;
    // Sets the item aside if it still has this identity and bears `mark`, as the scan saw it.
    virtual QCoro::Task<ServiceResult<void>> quarantine(std::string path, std::int32_t device, std::uint64_t inode,
                                                        EntryMark mark, std::string reason) = 0;
    virtual QCoro::Task<ServiceResult<void>> restore(Uuid id) = 0;
    virtual QCoro::Task<ServiceResult<void>> purge(Uuid id) = 0;
    virtual QCoro::Task<ServiceResult<void>> purgeExpired() = 0;
    virtual QCoro::Task<ServiceResult<void>> setDaemon(std::string plistPath, bool enabled) = 0;
};

} // namespace velmora
