/*
 * Splits the used disk space into labelled, coloured parts and gives the scale to draw them at.
 * diskParts() sizes folders through folderSize(), which leaves out junk so that it is counted
 * once, as reclaimable, and gives what no folder accounts for to the system part. The arithmetic
 * saturates throughout.
 */
#include "Pages/Activity/DiskParts.h"

#include "Theme/Theme.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace velmora {

namespace {

QString overviewText(const char* text) { return QCoreApplication::translate("OverviewView", text); }

// Sums and differences of byte counts saturate: a corrupt map must not wrap the bar.
std::int64_t plus(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // A sum overflows only when both operands have the same sign, so the sign of b tells which end
    // was passed.
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t minus(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    // Taking away a negative b can only overflow upwards, a positive one only downwards.
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t atLeastZero(std::int64_t bytes) { return bytes < 1 ? 0 : bytes; }

} // namespace

std::int64_t folderSize(const std::string& folder, const StorageMap& storage, const std::vector<Finding>& findings) {
    // A folder the map has no total for counts as 0.
    std::int64_t bytes = storage.total(folder).value_or(0);
    // The slash keeps a sibling such as "Documents2" from counting as inside "Documents".
    const std::string inside = folder + "/";
    // Junk that cannot be set aside (Finding::unmarked) is not counted as
    // junk, so it stays part of its folder.
    for (const Finding& finding : findings)
        if (!finding.unmarked && finding.path.starts_with(inside)) bytes = minus(bytes, finding.measurement.bytes);
    return atLeastZero(bytes);
}

std::vector<DiskPart> diskParts(std::int64_t used, std::int64_t reclaimable, const std::optional<StorageMap>& storage,
                                const std::vector<Finding>& findings, const std::vector<std::string>& roots) {
    // Without a map or a second root only two parts can be told apart: 100 used with 30
    // reclaimable gives 70 and 30.
    if (!storage || roots.size() < 2) {
        std::vector<DiskPart> parts{{overviewText("Obsazeno"), atLeastZero(minus(used, reclaimable)), Theme::diskApps()}};
        if (reclaimable >= 1) parts.push_back({overviewText("K uklizení"), reclaimable, Theme::diskReclaimable()});
        return parts;
    }
    // The order of the roots matters: the home folder first, the applications folder second.
    const std::string& home = roots[0];
    const auto size = [&](const std::string& folder) { return folderSize(folder, *storage, findings); };
    const std::int64_t apps = size(roots[1]);
    const std::int64_t docs = plus(size(home + "/Documents"), size(home + "/Desktop"));
    const std::int64_t media = plus(plus(size(home + "/Pictures"), size(home + "/Movies")), size(home + "/Music"));
    // Junk in these subfolders is already missing from the home size too, so the subtraction does
    // not remove it twice.
    const std::int64_t homeRest = atLeastZero(minus(minus(size(home), docs), media));
    // The system part is the remainder: 500 used less 100, 30, 20, 50 and 40 leaves 260. It may
    // fall below zero when the map and the used figure disagree, hence the clamp below.
    std::int64_t system = used;
    for (std::int64_t part : {apps, docs, media, homeRest, reclaimable}) system = minus(system, part);

    std::vector<DiskPart> parts;
    for (DiskPart part : {DiskPart{overviewText("Systém a ostatní"), atLeastZero(system), Theme::diskSystem()},
                          DiskPart{overviewText("Aplikace"), apps, Theme::diskApps()},
                          DiskPart{overviewText("Dokumenty"), docs, Theme::diskDocuments()},
                          DiskPart{overviewText("Média"), media, Theme::diskMedia()},
                          DiskPart{overviewText("Domov"), homeRest, Theme::diskHome()},
                          DiskPart{overviewText("K uklizení"), reclaimable, Theme::diskReclaimable()}})
        if (part.bytes > 0) parts.push_back(std::move(part));
    return parts;
}

std::int64_t barScale(std::int64_t total, const std::vector<DiskPart>& parts) {
    std::int64_t sum = 0;
    for (const DiskPart& part : parts) sum = plus(sum, part.bytes);
    // When the parts add up to more than the disk, say 120 against 100, their sum becomes the
    // scale and they still fit the bar.
    return std::max<std::int64_t>({total, sum, 1});
}

} // namespace velmora
