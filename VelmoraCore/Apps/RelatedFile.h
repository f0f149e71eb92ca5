// RelatedFile.h: Library entries attributed to an application, and groups of leftovers.
//
// Plain values. A RelatedFile is identified by its path, an Orphan group by
// its vendor key; `why` holds the localised reason shown beside the entry.
// Leftovers is what one leftover search gives: the groups it offers and the
// bundles that kept them back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

struct RelatedFile {
    std::string path;     // folder + "/" + entry name, as listed
    std::string why;      // the localised reason
    bool certain = false; // belongs to the application beyond reasonable doubt
    std::int64_t bytes = 0;

    [[nodiscard]] const std::string& id() const { return path; }

    friend bool operator==(const RelatedFile&, const RelatedFile&) = default;
};

struct Orphan {
    std::string bundleId;           // the vendor prefix the group's entries share, e.g. "com.example"
    std::vector<RelatedFile> files; // in the order found, none certain

    [[nodiscard]] const std::string& id() const { return bundleId; }
    [[nodiscard]] std::int64_t bytes() const;

    friend bool operator==(const Orphan&, const Orphan&) = default;
};

struct Leftovers {
    std::vector<Orphan> groups; // largest group first
    // The application bundles that name no identifier, as listed: while there
    // is one, `groups` is empty, as any entry of the Library might be its data.
    std::vector<std::string> unidentified;

    friend bool operator==(const Leftovers&, const Leftovers&) = default;
};

} // namespace velmora
