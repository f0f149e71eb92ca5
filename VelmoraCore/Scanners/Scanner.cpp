#include "Scanners/Scanner.h"

#include "Files/FolderEntries.h"
#include "Platform/FileInfo.h"
#include "Platform/FileTimes.h"
#include "Safety/StoredItem.h"
#include "Support/Unicode.h"
#include "Support/BundleIdentifiers.h"
#include "Files/NewestModification.h"
#include "Support/Localization.h"
#include "Support/PathText.h"

#include <algorithm>
#include <unordered_map>

namespace velmora {
namespace {

bool listed(const std::optional<std::vector<std::string>>& items, const std::string& lower) {
    return items && std::ranges::any_of(*items, [&](const std::string& item) { return canonicallyEqual(lower, item); });
}

// The text tests, cheapest first; only entries that pass them are dated,
// checked and measured.
bool selects(const Rule& rule, const std::string& name) {
    if (name == ".DS_Store") return false;
    const std::string lower = lowercased(name);
    if (rule.names && !listed(rule.names, lower)) return false;
    if (listed(rule.exclude, lower)) return false;
    switch (rule.match) {
    case Rule::Match::all: return true;
    case Rule::Match::ext: return listed(rule.ext, pathExtension(lower));
    case Rule::Match::bundleId: return looksLikeBundleId(name);
    case Rule::Match::notBundleId: return !looksLikeBundleId(name);
    }
    return false;
}

// Strictly older than the rule's minimum age; an entry whose age cannot be
// told (nothing readable, or a part below it unreadable) is never old enough.
bool oldEnough(const Rule& rule, const std::string& path, Date now) {
    if (!rule.minAgeHours) return true;
    const auto newest = newestModification(path);
    if (!newest) return false;
    const double age = secondsBetween(*newest, now);
    return age > *rule.minAgeHours * 3600.0;
}

Finding makeFinding(const Rule& rule, std::string approvedPath, const std::string& name) {
    Finding finding;
    finding.why = localized(rule.why);
    finding.effect = localized(rule.effect);
    finding.category = localized(rule.category);
    finding.level = rule.level;
    finding.destination = rule.destination;
    finding.mustBeClosed = rule.closed.value_or(std::vector<std::string>{});
    if (rule.appFromName.value_or(false)) finding.mustBeClosed.push_back(name);
    finding.measurement = measure(approvedPath);
    const auto info = fileInfo(approvedPath);
    finding.unmarked = info && !isRecognisable(*info);
    finding.path = std::move(approvedPath);
    return finding;
}

} // namespace

std::vector<Finding> Scanner::scan(Date now) const {
    PathGuard::Scope scope = guardian.scope();
    std::unordered_map<std::string, Finding> found;
    for (const Rule& rule : rules) {
        const std::string folder = guardian.home() + "/" + rule.dir;
        // Listed as the user sees it, links followed. The guard approves
        // anything in an allowed place, so a rule folder that is a link into
        // another one (a cache folder leading to Downloads) would offer that
        // place's entries under the rule's level: an approved path must still
        // lie in the rule's own folder. The guard's home is canonical.
        for (const std::string& name : folderEntries(folder)) {
            if (!selects(rule, name)) continue;
            const std::string path = folder + "/" + name;
            if (!oldEnough(rule, path, now)) continue;
            const auto approved = guardian.check(path, scope);
            if (!approved || !hasPathPrefix(approved->path, folder) || found.contains(approved->path)) continue;
            found.emplace(approved->path, makeFinding(rule, approved->path, name));
        }
    }
    std::vector<Finding> findings;
    findings.reserve(found.size());
    for (auto& [path, finding] : found) findings.push_back(std::move(finding));
    // The map's order changes from run to run; equal sizes go by their paths.
    std::ranges::sort(findings, [](const Finding& a, const Finding& b) {
        if (a.measurement.bytes != b.measurement.bytes) return a.measurement.bytes > b.measurement.bytes;
        return a.path < b.path;
    });
    return findings;
}

} // namespace velmora
