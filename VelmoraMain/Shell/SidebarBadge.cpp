/*
 * Maps a page to a short text drawn from the model's current state: each case either answers
 * nothing or formats a count through digits() or a byte size through byteText(). It reads through
 * a const Model and keeps nothing between calls, so an answer holds only until the model changes
 * and the caller then has to ask again.
 */
#include "Shell/SidebarBadge.h"

#include "Controls/ByteText.h"
#include "Model/Model.h"
#include "Scanners/KempaScore.h"

namespace velmora {

namespace {

// A template so that a container's size_t and the score's type each reach the matching
// QString::number overload without being narrowed to int first.
template <typename Number>
QString digits(Number value) {
    return QString::number(value);
}

} // namespace

std::optional<QString> sidebarBadge(const Model& model, Section section) {
    switch (section) {
    case Section::overview:
        if (!model.scanned()) return std::nullopt;
        return digits(KempaScore(model.findings(), model.orphanBytes(), model.brokenStartup()).value);
    case Section::clean:
        if (!model.scanned() || model.findings().empty()) return std::nullopt;
        return byteText(model.reclaimable());
    case Section::apps:
        if (model.installed().empty()) return std::nullopt;
        return digits(model.installed().size());
    case Section::updates:
        if (model.availableUpdates() <= 0) return std::nullopt;
        return digits(model.availableUpdates());
    case Section::orphans:
        // Tested before the empty list, so the "!" shows even when orphans() holds nothing.
        if (!model.unidentifiedApps().empty()) return QStringLiteral("!");
        if (model.orphans().empty()) return std::nullopt;
        return byteText(model.orphanBytes());
    case Section::duplicates:
        if (!model.duplicates() || model.duplicates()->groups.empty()) return std::nullopt;
        return byteText(model.duplicates()->extraBytes());
    case Section::storage: {
        // Only a missing map hides the badge; a map in which no root has a total still gives one,
        // the text for 0 bytes.
        if (!model.storage()) return std::nullopt;
        std::int64_t total = 0;
        for (const std::string& root : model.storageRoots()) total += model.storage()->total(root).value_or(0);
        return byteText(total);
    }
    case Section::startup:
        if (model.startup().empty()) return std::nullopt;
        return digits(model.startup().size());
    case Section::exclusions:
        if (model.exclusionsDamage()) return QStringLiteral("!");
        if (model.exclusions().empty()) return std::nullopt;
        return digits(model.exclusions().size());
    case Section::smart:
    case Section::monitor:
    case Section::system:
    case Section::history:
    case Section::test:
    case Section::protection: return std::nullopt;
    }
    // The switch has no default label, so a compiler that checks enum switches can point at a
    // section added later; this line answers for a value outside the listed ones.
    return std::nullopt;
}

} // namespace velmora
