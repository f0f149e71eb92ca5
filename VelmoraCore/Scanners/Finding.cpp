#include "Scanners/Finding.h"

#include "Support/Unicode.h"
#include "Support/PathText.h"

#include <algorithm>

namespace velmora {
namespace {

// `outer` followed by "." and more: com.example lies above com.example.app.
bool liesAbove(const std::string& outer, const std::string& inner) {
    return inner.size() > outer.size() && inner.starts_with(outer) && inner[outer.size()] == '.';
}

} // namespace

std::string Finding::name() const { return lastPathComponent(path); }

CleanupRequest Finding::request() const { return CleanupRequest{path, why, destination, std::nullopt}; }

std::vector<std::string> Finding::blockers(const std::unordered_set<std::string>& running) const {
    // Pages ask this of every finding as they lay out; nothing running blocks nothing.
    if (running.empty() || mustBeClosed.empty()) return {};
    // Compared in NFC, so canonically equivalent identifiers are one and the same.
    std::vector<std::string> runningForms;
    runningForms.reserve(running.size());
    for (const std::string& id : running) runningForms.push_back(nfc(id));

    std::vector<std::string> blocked;
    for (const std::string& wanted : mustBeClosed) {
        const std::string form = nfc(wanted);
        const bool isBlocked = std::ranges::any_of(runningForms, [&](const std::string& id) {
            return id == form || liesAbove(form, id) || liesAbove(id, form);
        });
        if (isBlocked) blocked.push_back(wanted);
    }
    return blocked;
}

} // namespace velmora
