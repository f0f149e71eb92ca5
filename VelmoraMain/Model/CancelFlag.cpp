/*
 * Guards one flag with a mutex, so setting and polling it may happen on different threads.
 */
#include "Model/CancelFlag.h"

namespace velmora {

void CancelFlag::cancel() {
    std::lock_guard lock(m_lock);
    m_cancelled = true;
}

bool CancelFlag::isCancelled() const {
    std::lock_guard lock(m_lock);
    return m_cancelled;
}

std::function<bool()> CancelFlag::callback() {
    // shared_from_this() needs a shared owner, as make() provides; without one it throws.
    return [self = shared_from_this()] { return self->isCancelled(); };
}

} // namespace velmora
