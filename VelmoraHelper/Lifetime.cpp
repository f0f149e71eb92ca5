/*
 * Decides when the process should end, from the executable's file identity and the time since the
 * last connection closed. Timer and connection calls meet in m_open, m_idleSince and m_ending,
 * which m_lock guards.
 */
#include "Lifetime.h"

#include "Platform/FileStatus.h"

namespace velmora {
namespace {

std::optional<FileIdentity> identityOf(const std::string& path) {
    if (path.empty()) return std::nullopt;
    const auto info = statFollowing(path);
    if (!info) return std::nullopt;
    return info->identity;
}

} // namespace

Lifetime::Lifetime(std::string executablePath, std::chrono::milliseconds idleLimit, MonotonicClock now)
    : m_path(std::move(executablePath)),
      m_original(identityOf(m_path)),
      m_idleLimit(idleLimit),
      m_now(std::move(now)),
      m_idleSince(m_now()) {}

bool Lifetime::executableChanged() const {
    if (!m_original) return true;
    // A file that is gone yields nullopt, which differs from the stored identity and so counts as
    // changed.
    return identityOf(m_path) != m_original;
}

bool Lifetime::tick() {
    if (executableChanged()) return true;
    std::lock_guard lock(m_lock);
    if (m_open != 0) return false;
    // Idleness of exactly the limit still keeps the helper running.
    m_ending = m_now() - m_idleSince > m_idleLimit;
    return m_ending;
}

bool Lifetime::connectionOpened() {
    std::lock_guard lock(m_lock);
    if (m_ending) return false;
    ++m_open;
    return true;
}

void Lifetime::connectionClosed() {
    std::lock_guard lock(m_lock);
    if (--m_open == 0) m_idleSince = m_now();
}

} // namespace velmora
