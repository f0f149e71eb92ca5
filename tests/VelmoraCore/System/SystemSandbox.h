// SystemSandbox.h: a throw-away system root for the system guard and store tests.
//
// The sandbox holds the six zone folders, the system's own daemon folder and
// the parent of the store's folder, so a guard or store built on root() acts
// there and never on the real /Library.
#pragma once

#include "Platform/FileIdentity.h"
#include "Safety/EntryMark.h"
#include "Support/ImmutableFlag.h"
#include "Support/ThrowawayTree.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmora::test {

class SystemSandbox : public ThrowawayTree {
protected:
    void SetUp() override;

    [[nodiscard]] std::string root() const { return m_root.string(); }
    // A property list with this Label in the folder (relative to the root); its path.
    std::string plist(const std::string& folder, const std::string& name, std::string_view label);
    std::string daemon(const std::string& name, std::string_view label) {
        return plist("Library/LaunchDaemons", name, label);
    }
    // An application bundle folder, with an Info.plist naming `identifier` when given.
    std::string app(const std::string& relative, const std::optional<std::string>& identifier);
    [[nodiscard]] static FileIdentity identityOf(const std::string& path);
    // The mark the entry at `path` bears now; an empty one when there is no entry.
    [[nodiscard]] static EntryMark markAt(const std::string& path);
};

// The six zone folders, the system's daemon folder and the store's parent under `root`.
void buildSystemRoot(const fs::path& root);

// An XML property list: a dictionary holding `key` with a text value.
[[nodiscard]] std::string plistText(std::string_view key, std::string_view value);

} // namespace velmora::test
