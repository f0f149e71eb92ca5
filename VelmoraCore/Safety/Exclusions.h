// Exclusions.h: the never-delete list, kept in "exclusions.json" in the data folder.
//
// The file is a JSON array of path strings. save() writes it compact, with
// "/" escaped, each path once (canonically equivalent texts count as one,
// the first kept as given) and in ascending order of NFC scalar values; the
// write is atomic, so a reader sees the old list or the new one and a failed
// save leaves the old file. load() accepts any JSON array of strings and
// gives the entries in file order, unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct Exclusions {
    explicit Exclusions(const std::string& dataDir);

    std::string path;  // dataDir + "/exclusions.json"

    // No file is an empty list. Throws std::system_error when the file cannot be
    // read, DamagedFile (Support/DamagedFile.h) naming it and what is wrong when
    // it is no array of strings.
    [[nodiscard]] std::vector<std::string> load() const;
    // Moves the file aside, beside itself, to "exclusions.json.poškozený-<day>"
    // (then "-2", "-3", …: a name already taken is never replaced), so a new
    // list starts empty and the old one keeps every byte. Answers the path it
    // took; throws std::system_error, also when there is no file.
    [[nodiscard]] std::string setAside(std::string_view day) const;
    // Creates the data folder when needed. Throws std::system_error, also for a
    // text that is not valid UTF-8.
    void save(const std::vector<std::string>& list) const;
};

} // namespace velmora
