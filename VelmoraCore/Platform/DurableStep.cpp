#include "Platform/DurableStep.h"

#include <mutex>

namespace velmora {
namespace {

std::mutex& hookMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void()>& afterHook() {
    static std::function<void()> instance;
    return instance;
}

std::function<void()>& aheadHook() {
    static std::function<void()> instance;
    return instance;
}

// The hook runs outside the lock, so it may replace itself.
void run(std::function<void()>& hook) {
    std::function<void()> current;
    {
        std::lock_guard lock(hookMutex());
        current = hook;
    }
    if (current) current();
}

} // namespace

void durableStepTaken() { run(afterHook()); }

void setDurableStepHook(std::function<void()> newHook) {
    std::lock_guard lock(hookMutex());
    afterHook() = std::move(newHook);
}

void durableStepAhead() { run(aheadHook()); }

void setDurableStepAheadHook(std::function<void()> newHook) {
    std::lock_guard lock(hookMutex());
    aheadHook() = std::move(newHook);
}

} // namespace velmora
