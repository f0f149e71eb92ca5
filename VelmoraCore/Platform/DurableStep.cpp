#include "Platform/DurableStep.h"

#include <unistd.h>

#include <cerrno>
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

std::function<void(int)>& syncHook() {
    static std::function<void(int)> instance;
    return instance;
}

// Held while a hook runs: steps taken on several threads at once reach it
// one at a time, as a test's counting hook expects. Recursive, for a hook
// that takes a step of its own.
std::recursive_mutex& runMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// The hook runs outside the lock, so it may replace itself.
void run(std::function<void()>& hook) {
    std::function<void()> current;
    {
        std::lock_guard lock(hookMutex());
        current = hook;
    }
    if (!current) return;
    const std::lock_guard serial(runMutex());
    current();
}

} // namespace

int syncToDisk(int fd) {
    if (::fsync(fd) != 0) return errno;
    std::function<void(int)> current;
    {
        std::lock_guard lock(hookMutex());
        current = syncHook();
    }
    if (current) current(fd);
    return 0;
}

void setSyncHook(std::function<void(int fd)> newHook) {
    std::lock_guard lock(hookMutex());
    syncHook() = std::move(newHook);
}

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
