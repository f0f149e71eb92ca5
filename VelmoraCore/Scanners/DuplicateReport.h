// DuplicateReport.h: groups of files with identical content, and what the
// search that found them met on its way.
//
// A group's files share a length and a whole-content SHA-256, oldest copy
// first; the groups come largest saving on disk first. A file with several
// names (hard links) is one copy listed under one of them: moving that name
// frees nothing while another keeps the data, so such a copy counts nothing
// in any saving, and a group only stands while one of its copies would free
// its space. remove() keeps a report right after a cleanup: it drops a
// removed path and every group that no longer stands, and leaves the
// counters alone. Paths compare as whole texts.
#pragma once

#include "Platform/Clock.h"
#include "Platform/FileIdentity.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

struct DuplicateFile {
    std::string path;  // the root's canonical path followed by the names below it
    FileIdentity identity;
    Date modified;  // whole seconds
    // What the copy takes on disk as the search met it, the measure of the
    // space that moving it frees (the Trash, once emptied) and of every plan.
    std::int64_t allocatedBytes = 0;
    // How many names the file had (its hard links) as the search met it.
    long links = 1;

    // The space moving this copy frees: nothing while another name keeps its data.
    [[nodiscard]] std::int64_t freedBytes() const;

    friend bool operator==(const DuplicateFile&, const DuplicateFile&) = default;
};

struct DuplicateGroup {
    std::string hash;  // SHA-256 of the whole content, 64 lower-case hexadecimal digits
    std::int64_t bytes = 0;  // the length of one copy
    std::vector<DuplicateFile> files;  // oldest first, then by path

    // The most space on disk that keeping one copy frees: every copy's
    // freedBytes but the smallest, so no choice of copies frees more.
    // Space on disk rather than length, the measure of every selection and
    // plan; 0 for a group without files.
    [[nodiscard]] std::int64_t extraBytes() const;
    // Two copies or more, one of which has no other name: keeping any
    // other copy, that one can go and free its space.
    [[nodiscard]] bool offersSpace() const;

    friend bool operator==(const DuplicateGroup&, const DuplicateGroup&) = default;
};

struct DuplicateReport {
    std::vector<DuplicateGroup> groups;
    int scanned = 0;          // visible regular files met that are not cloud-only
    int skippedCloud = 0;     // cloud-only folders (once each) and files
    int skippedPackages = 0;  // roots inside a package and packages met below a root
    int unreadable = 0;       // roots, entries and candidates that could not be read or changed meanwhile

    [[nodiscard]] std::int64_t extraBytes() const;
    void remove(const std::string& path);

    friend bool operator==(const DuplicateReport&, const DuplicateReport&) = default;
};

} // namespace velmora
