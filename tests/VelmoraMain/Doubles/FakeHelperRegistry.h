// FakeHelperRegistry.h: a helper registry whose state the test sets.
//
// registerHelper() and unregisterHelper() record the call and the thread it
// ran on, then answer `failure` or switch `state` to on or off.
// openApprovalSettings() only counts.
#pragma once

#include "Services/HelperRegistry.h"

#include <QThread>

#include <atomic>
#include <mutex>
#include <vector>

namespace velmora::test {

class FakeHelperRegistry final : public HelperRegistry {
public:
    std::atomic<HelperState> state = HelperState::off;
    std::optional<std::string> failure;
    std::vector<std::string> calls;
    std::vector<QThread*> threads;
    int approvalsOpened = 0;

    [[nodiscard]] HelperState status() const override { return state; }
    [[nodiscard]] std::optional<std::string> registerHelper() override { return change("register", HelperState::on); }
    [[nodiscard]] std::optional<std::string> unregisterHelper() override {
        return change("unregister", HelperState::off);
    }
    void openApprovalSettings() override { ++approvalsOpened; }

private:
    std::optional<std::string> change(const char* call, HelperState after) {
        std::lock_guard lock(m_mutex);
        calls.emplace_back(call);
        threads.push_back(QThread::currentThread());
        if (failure) return failure;
        state = after;
        return std::nullopt;
    }

    std::mutex m_mutex;
};

} // namespace velmora::test
