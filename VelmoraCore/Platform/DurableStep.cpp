#include "Platform/DurableStep.h"

#include <mutex>

namespace velmora {
namespace {

std::mutex& hookMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void()>& hook() {
    static std::function<void()> instance;
    return instance;
}

} // namespace

void durableStepTaken() {
    std::function<void()> current;
    {
        std::lock_guard lock(hookMutex());
        current = hook();
    }
    if (current) current();
}

void setDurableStepHook(std::function<void()> newHook) {
    std::lock_guard lock(hookMutex());
    hook() = std::move(newHook);
}

} // namespace velmora
