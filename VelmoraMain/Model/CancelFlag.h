// CancelFlag.h: the cancel token a page shares with the background scan it started.
//
// cancel() may be called from any thread; the scan polls isCancelled(). A
// flag is never reset: each scan gets a new one. callback() gives the scan
// the polling function the core's scanners take; it keeps the flag alive.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace velmora {

class CancelFlag final : public std::enable_shared_from_this<CancelFlag> {
public:
    [[nodiscard]] static std::shared_ptr<CancelFlag> make() { return std::make_shared<CancelFlag>(); }

    void cancel();
    [[nodiscard]] bool isCancelled() const;
    [[nodiscard]] std::function<bool()> callback();

private:
    mutable std::mutex m_lock;
    bool m_cancelled = false;
};

} // namespace velmora
